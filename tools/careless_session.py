#!/usr/bin/env python3
"""A careless player: writes one plausible session of someone who has never read how to play, as
an --input file and the preference store it starts from.

  tools/careless_session.py SEED INPUT_OUT STORE_OUT [--width W] [--height H] [--fresh]
                            [--assets DIR] [--seconds S]

The finger taps anywhere, holds for a moment or for half a minute, lets go mid-lane, drags to the
edges and past them, taps in storms, taps the buttons in the middle of a round and puts a second
finger down now and then. The store holds random progress: levels won, upgrade levels with the
prices the tracks would ask at those levels, and money (`--fresh` leaves it empty, a first launch).
Every session ends the same way: a tap, then a hold of 70 s, which must bring home any magnet in
the water. The same seed gives the same files."""
import argparse
import json
import os
import random
import sqlite3
import sys

FPS = 60
FINAL_HOLD_SECONDS = 70
# The store's value types, as the game writes them.
INT, FLOAT = 1, 2


def price_after(track, level):
    """The price a track asks once `level` levels are bought: each purchase adds
    round(costPerUpdate * coefficient * reached_level / fixedNumber), ties to even."""
    price = float(track["startPrice"])
    for reached in range(1, level + 1):
        price += round(track["costPerUpdate"] * track["coefficient"] * reached / track["fixedNumber"])
    return price


def starting_store(rng, assets, fresh):
    if fresh:
        return []
    values = [("Level", INT, rng.choice([0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9])),
              ("TutorialEnd", INT, rng.choice([0, 1, 1]))]
    tracks = os.path.join(assets, "Managers", "Upgrades")
    for name in sorted(os.listdir(tracks)):
        with open(os.path.join(tracks, name)) as f:
            track = json.load(f)
        level = rng.randint(0, track["maxLevel"]) if rng.random() < 0.7 else 0
        values.append((track["name"] + "lvl", INT, level))
        values.append((track["name"] + "Price", FLOAT, price_after(track, level)))
    money = rng.choice([0, rng.randint(0, 200), rng.randint(0, 1000), rng.randint(0, 5000)])
    values.append(("Currency0", INT, money))
    return values


def write_store(path, values):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID")
    db.executemany("INSERT INTO prefs VALUES (?, ?, ?)", values)
    db.commit()
    db.close()


class Finger:
    """Events of a session in the --input form, laid out along one clock of frames."""

    def __init__(self, rng, width, height):
        self.rng, self.w, self.h = rng, width, height
        self.events = []
        self.frame = 60

    def anywhere(self, past_edges=False):
        m = 0.25 if past_edges else 0.0
        return (self.rng.uniform(-m * self.w, (1 + m) * self.w), self.rng.uniform(-m * self.h, (1 + m) * self.h))

    def event(self, kind, at, finger=0, frame=None):
        self.events.append({"frame": self.frame if frame is None else frame, "kind": kind,
                            "x": round(at[0], 1), "y": round(at[1], 1), **({"finger": finger} if finger else {})})

    def wait(self, seconds):
        self.frame += max(1, int(seconds * FPS))

    def tap(self, at, finger=0):
        self.event("press", at, finger)
        self.wait(self.rng.uniform(0.02, 0.15))
        self.event("release", at, finger)

    def hold(self, at, seconds, wander=0.0, second_finger=False):
        """A finger down for `seconds`, wandering by up to `wander` of the screen's width."""
        self.event("press", at)
        end = self.frame + max(2, int(seconds * FPS))
        x, y = at
        while self.frame < end:
            self.wait(self.rng.uniform(0.05, 0.5))
            self.frame = min(self.frame, end)
            if wander:
                x += self.rng.gauss(0, wander * self.w)
                y += self.rng.gauss(0, wander * self.h * 0.3)
                self.event("move", (x, y))
            if second_finger and self.rng.random() < 0.2:
                self.tap(self.anywhere(), finger=1)
        self.event("release", (x, y))

    def drag_to_edge(self):
        start = self.anywhere()
        edge = self.rng.choice([(-150, start[1]), (self.w + 150, start[1]), (start[0], -150),
                                (start[0], self.h + 150), (0, start[1]), (self.w, start[1])])
        frames = int(self.rng.uniform(0.1, 3) * FPS)
        self.events.append({"frame": self.frame, "kind": "drag", "x": round(start[0], 1), "y": round(start[1], 1),
                            "toFrame": self.frame + frames, "toX": round(edge[0], 1), "toY": round(edge[1], 1)})
        self.frame += frames + 1

    def buttons(self):
        # Screen pixels run from the bottom left, y up: the upgrade row along the bottom, the
        # restart and vibration buttons at the top right, the start prompt below the middle.
        spots = [(0.2, 0.12), (0.5, 0.12), (0.8, 0.12), (0.81, 0.96), (0.92, 0.96), (0.5, 0.4)]
        fx, fy = self.rng.choice(spots)
        self.tap((fx * self.w + self.rng.gauss(0, 10), fy * self.h + self.rng.gauss(0, 10)))


def session(rng, width, height, seconds):
    f = Finger(rng, width, height)
    end = seconds * FPS
    while f.frame < end:
        r = rng.random()
        if r < 0.22:
            f.tap(f.anywhere())
        elif r < 0.34:
            f.hold(f.anywhere(), rng.uniform(0.1, 1.0), wander=rng.choice([0, 0.02]))
        elif r < 0.52:
            f.hold(f.anywhere(), rng.uniform(1, 25), wander=rng.choice([0, 0.01, 0.05, 0.2]),
                   second_finger=rng.random() < 0.25)
        elif r < 0.60:
            f.drag_to_edge()
        elif r < 0.66:
            for _ in range(rng.randint(4, 20)):
                f.tap(f.anywhere(past_edges=True))
                f.wait(rng.uniform(0.02, 0.2))
        elif r < 0.76:
            f.buttons()
        f.wait(rng.choice([0.05, 0.3, 1, 3, 6]) * rng.random())
    # The ending every session shares: a start tap in the middle of the water, a pause while any
    # cast flies, then a long hold that has to bring the magnet home.
    f.wait(1)
    f.tap((width * 0.5, height * 0.55))
    f.wait(5)
    f.hold((width * 0.5, height * 0.7), FINAL_HOLD_SECONDS, wander=rng.choice([0, 0.01]))
    f.wait(2)
    return f.events, f.frame


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("seed", type=int)
    p.add_argument("input_out")
    p.add_argument("store_out")
    p.add_argument("--width", type=int, default=540)
    p.add_argument("--height", type=int, default=960)
    p.add_argument("--seconds", type=float, help="careless play before the final hold (random by default)")
    p.add_argument("--fresh", action="store_true", help="start from an empty store, as on a first launch")
    p.add_argument("--assets", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets"))
    a = p.parse_args()
    rng = random.Random(a.seed)
    write_store(a.store_out, starting_store(rng, a.assets, a.fresh))
    seconds = a.seconds if a.seconds is not None else rng.choice([20, 45, 90, 150, 240])
    events, frames = session(rng, a.width, a.height, seconds)
    with open(a.input_out, "w") as out:
        json.dump({"events": events}, out, indent=0)
    print(frames)


if __name__ == "__main__":
    sys.exit(main())
