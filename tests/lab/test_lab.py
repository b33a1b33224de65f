"""The lab end to end with a stand-in for the game (fake_tidewick.py): bad sessions of every kind
are reported with their replay commands without stopping the lab, and a BASE asset folder with a
changed price reaches its sessions and shows as a change in the summary.

  /usr/bin/python3 -m unittest discover tests/lab"""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RUN = os.path.join(ROOT, "scripts", "lab", "run")
FAKE = os.path.join(HERE, "fake_tidewick.py")


class LabTest(unittest.TestCase):
    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="tidewick-lab-test-")
        self.addCleanup(shutil.rmtree, self.out)

    def lab(self, *extra):
        run = subprocess.run([RUN, "--program", FAKE, "--out", self.out, "--name", "t",
                              "--sessions", "5", "--levels", "3", "--time-limit", "2"] + list(extra),
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        folder = os.path.join(self.out, "t")
        records = {}
        for side in os.listdir(os.path.join(folder, "sessions")):
            for name in os.listdir(os.path.join(folder, "sessions", side)):
                with open(os.path.join(folder, "sessions", side, name)) as f:
                    r = json.load(f)
                records[(side, r["player"], r["seed"])] = r
        with open(os.path.join(folder, "index.html")) as f:
            index = f.read()
        return folder, records, index

    def test_bad_sessions_are_listed_with_their_replay_and_the_rest_is_reported(self):
        folder, records, index = self.lab()
        self.assertEqual(len(records), 10)
        cases = [("autopilot", 2, "signal SIGSEGV"), ("autopilot", 3, "hung past 2 s"),
                 ("autopilot", 4, "ok"), ("careless", 2, "signal SIGSEGV"),
                 ("careless", 3, "hung past 2 s"), ("careless", 4, "invariant"),
                 ("careless", 5, "ok")]
        for player, seed, verdict in cases:
            r = records[("this", player, seed)]
            self.assertEqual(r["verdict"], verdict, (player, seed))
            if verdict != "ok":
                self.assertIn(f"--seed {seed}", r["replay"])
                self.assertIn(r["replay"].replace("&", "&amp;"), index)
        kept = os.path.join(folder, "bad", "this", "careless-4")
        self.assertIn("--input " + kept + ".json", records[("this", "careless", 4)]["replay"])
        for ending in (".json", ".db", ".txt"):
            self.assertTrue(os.path.exists(kept + ending), ending)
        self.assertIn("check failed: the magnet left the lane", index)
        for plot in ("rounds", "seconds", "money", "upgrades", "caught", "careless"):
            self.assertIn(f"plots/{plot}.png", index)
        with open(os.path.join(folder, "summary.json")) as f:
            summary = json.load(f)
        # Three good autopilot sessions (1, 4, 5) each won every level in 60 / 30 rounds.
        level1 = summary["autopilot"][0]
        self.assertEqual(level1["won"], {"this": 3})
        self.assertEqual(level1["metrics"][0], ["rounds", {"this": [2.0, 2.0]}])

    def test_a_session_without_a_record_is_listed_with_a_replay_from_its_seed(self):
        folder, records, _ = self.lab("--players", "careless")
        os.remove(os.path.join(folder, "sessions", "this", "careless-5.json"))
        run = subprocess.run([RUN, "--report", folder], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(folder, "index.html")) as f:
            index = f.read()
        self.assertIn("no record", index)
        self.assertIn("careless_session.py 5 /tmp/replay.json /tmp/replay-start.db --fresh", index)
        self.assertIn("--check --seed 5 --input /tmp/replay.json", index)

    def test_a_base_asset_folder_plays_the_same_seeds_and_its_change_is_in_the_summary(self):
        base = os.path.join(self.out, "assets-cheap-length")
        shutil.copytree(os.path.join(ROOT, "assets"), base)
        track = os.path.join(base, "Managers", "Upgrades", "Length.asset.json")
        with open(track) as f:
            length = json.load(f)
        length["startPrice"] = 150
        with open(track, "w") as f:
            json.dump(length, f)
        folder, records, index = self.lab("--base", base, "--players", "autopilot")
        self.assertEqual(sorted(s for s, _, _ in records), ["base"] * 5 + ["this"] * 5)
        with open(os.path.join(folder, "summary.json")) as f:
            rounds = json.load(f)["autopilot"][0]["metrics"][0]
        self.assertEqual(rounds, ["rounds", {"this": [2.0, 2.0], "base": [5.0, 5.0]}])
        self.assertIn("-3 (-60%)", index)
        self.assertIn("TIDEWICK_ASSETS=" + base, index)


if __name__ == "__main__":
    unittest.main()
