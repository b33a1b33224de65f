"""One played session: the program run headless as the autopilot or as a careless player, its
report read back, and a verdict. A session that crashes, hangs past its time limit or breaks one of
the game's own checks is kept (its --input file and starting store) with the command that replays
it; nothing a session does raises out of here, so one bad session never stops the others."""
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import time

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CARELESS = os.path.join(TOOLS, "careless_session.py")
# Well past the longest session's game time at the slowest headless speed seen.
TIMEOUT_SECONDS = 300
# Enough of a failing run's output to see what broke without keeping a whole log per session.
OUTPUT_TAIL = 4000


def _remove(*paths):
    for path in paths:
        for p in (path, path + "-wal", path + "-shm"):
            if os.path.exists(p):
                os.remove(p)


def _run(program, args, env, timeout):
    """Runs the program; returns (verdict, output). The verdict is "ok", "invariant" (exit 3, a
    check failed), "exit N", "signal NAME" or "hung past T s"."""
    try:
        run = subprocess.run([program] + args, capture_output=True, text=True, timeout=timeout,
                             env=env)
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"") + (e.stderr or b"")
        out = out.decode(errors="replace") if isinstance(out, bytes) else out
        return f"hung past {timeout:g} s", out[-OUTPUT_TAIL:]
    output = (run.stdout + run.stderr).strip()[-OUTPUT_TAIL:]
    if run.returncode == 0:
        return "ok", output
    if run.returncode == 3:
        return "invariant", output
    if run.returncode < 0:
        return f"signal {signal.Signals(-run.returncode).name}", output
    return f"exit {run.returncode}", output


def _read_report(path):
    try:
        with open(path) as f:
            report = json.load(f)
        return report.get("levels", []), bool(report.get("finished"))
    except (OSError, ValueError):
        return [], False


def _environment(assets):
    env = dict(os.environ)
    if assets:
        env["TIDEWICK_ASSETS"] = assets
    return env


def _prefix(assets):
    return f"TIDEWICK_ASSETS={shlex.quote(assets)} " if assets else ""


def careless(program, seed, work, kept, assets=None, fresh=False, timeout=TIMEOUT_SECONDS):
    """A careless session (tools/careless_session.py SEED) replayed with --check."""
    began = time.monotonic()
    base = os.path.join(work, f"careless-{seed}")
    script, start = base + ".json", base + ".db"
    generate = [sys.executable, CARELESS, str(seed), script, start] + (["--fresh"] if fresh else [])
    if assets:
        generate += ["--assets", assets]
    frames = subprocess.run(generate, check=True, capture_output=True, text=True).stdout.strip()
    store, report = base + "-play.db", base + "-report.json"
    shutil.copyfile(start, store)
    args = ["--headless", "--check", "--seed", str(seed), "--input", script, "--prefs", store,
            "--frames", frames, "--analytics", "/dev/null"]
    verdict, output = _run(program, args + ["--report", report], _environment(assets), timeout)
    levels, finished = _read_report(report)
    record = {"player": "careless", "seed": seed, "verdict": verdict, "levels": levels,
              "finished": finished, "wallSeconds": round(time.monotonic() - began, 3)}
    if verdict != "ok":
        os.makedirs(kept, exist_ok=True)
        keep = os.path.join(kept, f"careless-{seed}")
        shutil.copyfile(script, keep + ".json")
        shutil.copyfile(start, keep + ".db")
        record["replay"] = (f"cp {keep}.db /tmp/replay.db && {_prefix(assets)}{program} --headless "
                            f"--check --seed {seed} --input {keep}.json --prefs /tmp/replay.db "
                            f"--frames {frames}")
        record["output"] = output
        with open(keep + ".txt", "w") as f:
            f.write(f"{verdict}\n{record['replay']}\n\n{output}\n")
    _remove(script, start, store, report)
    return record


def autopilot(program, seed, levels, work, assets=None, timeout=TIMEOUT_SECONDS):
    """The autopilot from a first launch (an empty store) through `levels` levels."""
    began = time.monotonic()
    base = os.path.join(work, f"autopilot-{seed}")
    store, report = base + ".db", base + "-report.json"
    _remove(store, report)
    args = ["--headless", "--autoplay", "--levels", str(levels), "--seed", str(seed),
            "--prefs", store, "--analytics", "/dev/null"]
    verdict, output = _run(program, args + ["--report", report], _environment(assets), timeout)
    played, finished = _read_report(report)
    if verdict == "ok" and not finished:
        verdict = "stopped before the last level"
    record = {"player": "autopilot", "seed": seed, "verdict": verdict, "levels": played,
              "finished": finished, "wallSeconds": round(time.monotonic() - began, 3)}
    if verdict != "ok":
        record["replay"] = replay("autopilot", program, seed, assets, levels=levels)
        record["output"] = output
    _remove(store, report)
    return record


def replay(player, program, seed, assets=None, levels=1, fresh=False):
    """The shell command that plays a session again from nothing but its seed (a careless session's
    input file and store are made again by the same generator)."""
    if player == "autopilot":
        return (f"rm -f /tmp/replay.db && {_prefix(assets)}{program} --headless --autoplay "
                f"--levels {levels} --seed {seed} --prefs /tmp/replay.db")
    options = (" --fresh" if fresh else "") + (f" --assets {shlex.quote(assets)}" if assets else "")
    return (f"frames=$({sys.executable} {CARELESS} {seed} /tmp/replay.json /tmp/replay-start.db"
            f"{options}) && cp /tmp/replay-start.db /tmp/replay.db && {_prefix(assets)}{program} "
            f"--headless --check --seed {seed} --input /tmp/replay.json --prefs /tmp/replay.db "
            f"--frames $frames")
