"""A lab's folder and the sessions it plays. build/lab/<name>/lab.json says what was asked (the
players, the seeds, the levels, the tunings); every session leaves its record in
sessions/<tuning>/<player>-<seed>.json, whichever machine played it, and a bad one leaves its
replay files in bad/<tuning>/. Gathering is reading that folder, so a lab played on one machine
and one played by a cluster into a shared folder are reported the same way."""
import json
import os
import tempfile

from . import session
from .sides import Side

PLAYERS = ("autopilot", "careless")


class Lab:
    def __init__(self, folder, settings):
        self.folder = folder
        self.settings = settings
        self.sides = [Side.from_json(s) for s in settings["sides"]]

    @staticmethod
    def create(folder, name, sessions, levels, players, first_seed, careless_fresh, timeout, sides):
        settings = {"name": name, "sessions": sessions, "levels": levels, "players": players,
                    "firstSeed": first_seed, "carelessFresh": careless_fresh,
                    "timeoutSeconds": timeout, "sides": [s.to_json() for s in sides]}
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "lab.json"), "w") as f:
            json.dump(settings, f, indent=1)
        return Lab(folder, settings)

    @staticmethod
    def open(folder):
        with open(os.path.join(folder, "lab.json")) as f:
            return Lab(folder, json.load(f))

    def seeds(self):
        first = self.settings["firstSeed"]
        return range(first, first + self.settings["sessions"])

    def plays(self):
        """Every session of the lab as (tuning, player, seed), in a fixed order."""
        return [(side.key, player, seed) for side in self.sides for player in self.settings["players"]
                for seed in self.seeds()]

    def record_path(self, key, player, seed):
        return os.path.join(self.folder, "sessions", key, f"{player}-{seed}.json")

    def side(self, key):
        return next(s for s in self.sides if s.key == key)

    def play(self, key, player, seed):
        """Plays one session unless its record is already there, and writes the record."""
        path = self.record_path(key, player, seed)
        if os.path.exists(path):
            return
        side = self.side(key)
        kept = os.path.join(self.folder, "bad", key)
        timeout = self.settings["timeoutSeconds"]
        with tempfile.TemporaryDirectory(prefix="tidewick-lab-") as work:
            try:
                if player == "autopilot":
                    record = session.autopilot(side.program, seed, self.settings["levels"], work,
                                               side.assets, timeout)
                else:
                    record = session.careless(side.program, seed, work, kept, side.assets,
                                              self.settings["carelessFresh"], timeout)
            except Exception as e:  # a session that cannot even start is a bad session, not a stop
                command = session.replay(player, side.program, seed, side.assets,
                                         self.settings["levels"], self.settings["carelessFresh"])
                record = {"player": player, "seed": seed, "verdict": f"could not run: {e}",
                          "levels": [], "finished": False, "wallSeconds": 0,
                          "replay": command, "output": repr(e)}
        record["side"] = key
        os.makedirs(os.path.dirname(path), exist_ok=True)
        # Written whole and then renamed, so a reader never sees half a record.
        with open(path + ".part", "w") as f:
            json.dump(record, f)
        os.replace(path + ".part", path)

    def recorded(self):
        return sum(1 for k, p, s in self.plays() if os.path.exists(self.record_path(k, p, s)))

    def gather(self, missing_verdict="no record"):
        """Every session's record; a session without one is listed as a bad session."""
        records = []
        for key, player, seed in self.plays():
            path = self.record_path(key, player, seed)
            try:
                with open(path) as f:
                    records.append(json.load(f))
            except (OSError, ValueError):
                side = self.side(key)
                command = session.replay(player, side.program, seed, side.assets,
                                         self.settings["levels"], self.settings["carelessFresh"])
                records.append({"side": key, "player": player, "seed": seed,
                                "verdict": missing_verdict, "levels": [], "finished": False,
                                "wallSeconds": 0, "replay": command, "output": ""})
        return records
