"""The tunings a lab plays: this tree, and with BASE a second one to hold it against. BASE is an
asset folder (played by this tree's program with TIDEWICK_ASSETS pointing at it) or a git
revision. A revision whose program sources (PROGRAM_SOURCES) are those of this tree needs no build
of its own: its assets are exported with `git archive` and played by this tree's program. Any other
revision is exported whole and built in its own release build folder, and its program plays its
own assets. Both are kept under build/lab-base/<commit>/ for the next lab against the same base."""
import os
import shutil
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# What the game's program is built from; the rest of the tree (assets, tools, tests, docs, the
# browser build) leaves the native program as it is.
PROGRAM_SOURCES = ["app", "engine", "game", "CMakeLists.txt", "CMakePresets.json"]


class Side:
    def __init__(self, key, label, program, assets, how):
        self.key = key          # "this" or "base": folder names in the lab
        self.label = label      # shown in the plots and tables
        self.program = program
        self.assets = assets    # TIDEWICK_ASSETS for its sessions, or None: the program's own
        self.how = how          # one sentence on how it was made, for the report

    def to_json(self):
        return {"key": self.key, "label": self.label, "program": self.program,
                "assets": self.assets, "how": self.how}

    @staticmethod
    def from_json(d):
        return Side(d["key"], d["label"], d["program"], d["assets"], d["how"])


def _git(*args, capture=True):
    return subprocess.run(["git", "-C", ROOT] + list(args), check=True, text=True,
                          capture_output=capture).stdout.strip()


def this_tree(program):
    try:
        head = _git("rev-parse", "--short", "HEAD")
        dirty = _git("status", "--porcelain", "--untracked-files=no")
        label = f"this tree ({head}{' + changes' if dirty else ''})"
    except (OSError, subprocess.CalledProcessError):
        label = "this tree"
    return Side("this", label, os.path.abspath(program), None,
                f"{os.path.relpath(os.path.abspath(program), ROOT)} with its own assets")


def base(named, program, jobs=8):
    """The side BASE names: an asset folder or a git revision."""
    if os.path.isdir(named):
        folder = os.path.abspath(named)
        if not os.path.isdir(os.path.join(folder, "Scenes")):
            raise SystemExit(f"lab: BASE {named} is a folder without Scenes/ in it, not game assets")
        return Side("base", f"base ({os.path.basename(folder.rstrip('/'))})",
                    os.path.abspath(program), folder,
                    f"this tree's program with TIDEWICK_ASSETS={folder}")
    try:
        commit = _git("rev-parse", "--verify", "--quiet", named + "^{commit}")
    except subprocess.CalledProcessError:
        raise SystemExit(f"lab: BASE {named} is neither an asset folder nor a git revision")
    short = commit[:9]
    keep = os.path.join(ROOT, "build", "lab-base", short)
    # Compared with the working tree, so that uncommitted code changes count as a difference too.
    only_assets = subprocess.run(["git", "-C", ROOT, "diff", "--quiet", commit, "--"] +
                                 PROGRAM_SOURCES).returncode == 0
    if only_assets:
        assets = os.path.join(keep, "assets")
        if not os.path.isdir(os.path.join(assets, "Scenes")):
            _export(commit, keep, "assets")
        return Side("base", f"base ({named} = {short})", os.path.abspath(program), assets,
                    f"{named} builds the same program: its assets exported with git archive into "
                    f"{os.path.relpath(assets, ROOT)}, played by this tree's program")
    source = os.path.join(keep, "src")
    built = os.path.join(source, "build", "release", "tidewick")
    if not os.path.exists(built):
        _export(commit, source)
        print(f"lab: building {named} ({short}) in {os.path.relpath(source, ROOT)}/build/release",
              flush=True)
        subprocess.run(["cmake", "--preset", "release"], cwd=source, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "release", "-j", str(jobs), "--target",
                        "tidewick"], cwd=source, check=True, stdout=subprocess.DEVNULL)
    return Side("base", f"base ({named} = {short})", built, None,
                f"{named} exported with git archive and built in "
                f"{os.path.relpath(source, ROOT)}/build/release, playing its own assets")


def _export(commit, into, *paths):
    partial = into + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(partial)
    archive = subprocess.Popen(["git", "-C", ROOT, "archive", commit] + list(paths),
                               stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "-C", partial], stdin=archive.stdout, check=True)
    if archive.wait() != 0:
        raise SystemExit(f"lab: git archive {commit} failed")
    if paths:
        os.makedirs(into, exist_ok=True)
        for p in paths:
            shutil.rmtree(os.path.join(into, p), ignore_errors=True)
            os.rename(os.path.join(partial, p), os.path.join(into, p))
        shutil.rmtree(partial)
    else:
        shutil.rmtree(into, ignore_errors=True)
        os.rename(partial, into)
