#!/usr/bin/python3
"""Stands in for the game in the lab's tests: a session whose seed is 2 crashes, 3 hangs, 4 breaks a
check (with --check); any other writes a report of every level asked for, won in as many rounds as
the Length track's startPrice in TIDEWICK_ASSETS (or this tree's assets) divided by 30, so a
changed price shows in the lab's figures."""
import json
import os
import signal
import sys
import time

args = sys.argv[1:]


def value(flag, default=None):
    return args[args.index(flag) + 1] if flag in args else default


seed = int(value("--seed"))
if seed == 2:
    os.kill(os.getpid(), signal.SIGSEGV)
if seed == 3:
    time.sleep(60)
if seed == 4 and "--check" in args:
    print("check failed: the magnet left the lane")
    sys.exit(3)
assets = os.environ.get("TIDEWICK_ASSETS") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
with open(os.path.join(assets, "Managers", "Upgrades", "Length.asset.json")) as f:
    rounds = int(json.load(f)["startPrice"]) // 30
levels = [{"number": n, "scene": f"Level{n}", "layout": 0, "won": True, "rounds": rounds,
           "bigObjectsCaught": n, "moneyEarned": 100 * n, "moneySpent": 60 * (n - 1),
           "upgradesBought": n - 1, "upgrades": {"LENGTH": n - 1} if n > 1 else {},
           "roundEarnings": [100 * n // rounds] * rounds, "gameSeconds": 30.0 * rounds,
           "wallMilliseconds": 1.0}
          for n in range(1, int(value("--levels", "1")) + 1)]
with open(value("--report"), "w") as f:
    json.dump({"levelsAsked": len(levels), "finished": True, "levels": levels, "totals": {}}, f)
