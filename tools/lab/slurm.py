"""The lab as a Slurm array job. Everything a task needs is copied into the lab's folder first (each
tuning's program and assets, and these tools), so the folder is all a node has to share with the
machine that submits; the tasks write their records there and this side waits for the array to
leave the queue, showing progress from the records as they arrive."""
import os
import shutil
import subprocess
import sys
import time

from .plan import Lab
from .pool import Progress
from .sides import ROOT, Side

# Sessions of one task play one after another, so more tasks than this only add scheduling.
DEFAULT_TASKS = 64


def stage(folder, sides):
    """Copies every tuning's program and assets and the lab's tools into the folder; returns the
    tunings as the nodes see them."""
    staged = []
    for side in sides:
        into = os.path.join(folder, "stage", side.key)
        os.makedirs(into, exist_ok=True)
        program = os.path.join(into, "tidewick")
        shutil.copy2(side.program, program)
        assets = side.assets or _own_assets(side.program)
        shutil.rmtree(os.path.join(into, "assets"), ignore_errors=True)
        shutil.copytree(assets, os.path.join(into, "assets"))
        staged.append(Side(side.key, side.label, program, os.path.join(into, "assets"),
                           side.how + "; copied into the shared folder for the cluster"))
    tools = os.path.join(folder, "stage", "tools")
    shutil.rmtree(tools, ignore_errors=True)
    shutil.copytree(os.path.join(ROOT, "tools"), tools,
                    ignore=shutil.ignore_patterns("__pycache__", "*.cpp"))
    return staged


def _own_assets(program):
    """The assets a program built from a source tree plays: that tree's assets/ (the program sits
    in <tree>/build/<preset>/)."""
    tree = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(program))))
    return os.path.join(tree, "assets")


def submit(lab, tasks=DEFAULT_TASKS, partition=None):
    plays = len(lab.plays())
    tasks = max(1, min(tasks, plays))
    logs = os.path.join(lab.folder, "slurm")
    os.makedirs(logs, exist_ok=True)
    job = os.path.join(logs, "job.sh")
    with open(job, "w") as f:
        f.write("#!/bin/sh\n"
                f"cd {lab.folder}\n"
                f"PYTHONPATH={os.path.join(lab.folder, 'stage', 'tools')} exec {sys.executable} "
                f"-m lab.batch {lab.folder} \"$SLURM_ARRAY_TASK_ID\" {tasks}\n")
    os.chmod(job, 0o755)
    command = ["sbatch", "--parsable", "--job-name", f"tidewick-lab-{lab.settings['name']}",
               f"--array=0-{tasks - 1}", "--cpus-per-task=1",
               "--output", os.path.join(logs, "task-%a.out")]
    if partition:
        command += ["--partition", partition]
    run = subprocess.run(command + [job], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"lab: sbatch failed: {run.stderr.strip()}")
    job_id = run.stdout.strip().split(";")[0]
    print(f"lab: submitted Slurm array job {job_id} ({tasks} tasks for {plays} sessions)", flush=True)
    return job_id


def wait(lab, job_id, poll_seconds=2.0):
    progress = Progress(len(lab.plays()), f"slurm job {job_id}")
    while True:
        queued = subprocess.run(["squeue", "--noheader", "--jobs", job_id, "--format", "%i %T"],
                                capture_output=True, text=True)
        recorded = lab.recorded()
        if recorded > progress.done:
            progress.step(recorded - progress.done)
        # squeue forgets a job soon after it ends and then reports an invalid job id; any other
        # failure (the controller busy or restarting) is waited out.
        if queued.returncode == 0 and not queued.stdout.strip():
            break
        if queued.returncode != 0 and "Invalid job id" in queued.stderr:
            break
        time.sleep(poll_seconds)
    recorded = lab.recorded()
    if recorded > progress.done:
        progress.step(recorded - progress.done)
    return recorded


def run(folder, lab_args, tasks=DEFAULT_TASKS, partition=None):
    if not shutil.which("sbatch"):
        raise SystemExit("lab: RUNNER=slurm needs sbatch and squeue (scripts/lab/install-deps "
                         "--slurm installs them) and a cluster to submit to")
    sides = stage(folder, lab_args.pop("sides"))
    lab = Lab.create(folder, sides=sides, **lab_args)
    job_id = submit(lab, tasks, partition)
    wait(lab, job_id)
    return lab
