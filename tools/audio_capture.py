#!/usr/bin/env python3
"""Hear what the game's window really plays, by machine.

  audio_capture.py capture --tidewick BIN [--levels N] [--out DIR]
      Runs BIN --autoplay --levels N --log in the window (SDL's offscreen driver when there is no
      display) with OpenAL Soft's wave writer as its sound device, so the mix the player would hear
      lands in DIR/mix.wav and the log, each line stamped as it arrives, in DIR/game.log. Then
      analyses both as `analyse` does.

  audio_capture.py analyse MIX.wav [--log GAME.log]
      Prints one row per sound that starts in the mix: when, which of the game's clips it is, at
      what pitch and gain, and how loud the mix gets while it sounds; then whether the mix clips,
      whether each rising-pitch sound follows the audio table's pitch rules, and the log's events
      beside the sounds they should make.

  audio_capture.py clips
      Checks the clips themselves: length, peak, DC offset, and whether they start and end on
      silence.

The capture is written as 32-bit float with OpenAL's output limiter off, so a mix that would
clip shows as samples beyond full scale instead of being quietly turned down. Standard library
only: the analysis must run wherever the game builds.
"""

import argparse
import bisect
import cmath
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "assets", "Managers", "AudioTable.asset.json")
ASSETS = os.path.join(ROOT, "assets")

# OpenAL Soft mixes in periods of this many samples (the capture's config sets it) and starts a
# voice only at the start of a period, so every sound in the mix starts on this grid. The analysis
# looks for starts there and nowhere else.
PERIOD = 1024
# Hops of the loudness envelope, and the window each new sound is recognised in.
HOP = PERIOD
WINDOW = 2048
# Below this the mix counts as silence (about -60 dBFS over a period).
FLOOR = 1e-6 * HOP
# A sound starting over another must at least double the loudness of the period before it.
RISE = 2.0
# Quieter than this over a period (RMS) is silence to a listener; the goal is no silence longer
# than LONGEST_SILENCE within a round.
SILENCE_DB = -50.0
LONGEST_SILENCE = 3.0
# The sounds the game loops outside the audio table: labelled where they rise in the mix, but not
# separated from it (a loop's voice has no end to take out).
LOOPS = [("Ambience", "Audio/ambience.wav"), ("Reel", "Audio/reel.wav")]
# The game's "quick repeat" gap of its rising pitch (AudioData's MIN_TIME).
MIN_TIME = 0.5
PITCH_TOLERANCE = 0.02


def read_wav(path):
    """(rate, mono samples in [-1, 1]) from PCM 8/16/24/32-bit or float WAV, extensible or not.
    A header whose sizes were never filled in (a writer that was killed) reads to the file's end."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(path + ": not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size] if size and tag != b"data" else data[pos + 8:]
        if tag == b"fmt ":
            code, channels, rate = struct.unpack_from("<HHI", body, 0)
            bits = struct.unpack_from("<H", body, 14)[0]
            if code == 0xFFFE:
                code = struct.unpack_from("<H", body, 24)[0]
            fmt = (code, channels, rate, bits)
        elif tag == b"data":
            if size and pos + 8 + size <= len(data):
                body = data[pos + 8:pos + 8 + size]
            samples = body
            break
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(path + ": no fmt or data chunk")
    code, channels, rate, bits = fmt
    width = bits // 8
    count = len(samples) // (width * channels) * channels
    if code == 3 and bits == 32:
        values = struct.unpack_from("<%df" % count, samples)
    elif code == 1 and bits == 16:
        values = [v / 32768.0 for v in struct.unpack_from("<%dh" % count, samples)]
    elif code == 1 and bits == 32:
        values = [v / 2147483648.0 for v in struct.unpack_from("<%di" % count, samples)]
    elif code == 1 and bits == 8:
        values = [(v - 128) / 128.0 for v in samples[:count]]
    elif code == 1 and bits == 24:
        values = []
        for i in range(0, count * 3, 3):
            v = samples[i] | samples[i + 1] << 8 | samples[i + 2] << 16
            values.append((v - (1 << 24) if v & 0x800000 else v) / 8388608.0)
    else:
        raise ValueError("%s: unsupported WAV format %d with %d bits" % (path, code, bits))
    if channels == 1:
        return rate, list(values)
    return rate, [sum(values[i:i + channels]) / channels for i in range(0, count, channels)]


def fft(values):
    """Iterative radix-2 FFT of a list whose length is a power of two."""
    n = len(values)
    a = [complex(v) for v in values]
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    size = 2
    while size <= n:
        step = cmath.exp(-2j * math.pi / size)
        half = size // 2
        twiddles = [step ** k for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                u, v = a[start + k], a[start + k + half] * twiddles[k]
                a[start + k], a[start + k + half] = u + v, u - v
        size *= 2
    return a


HANN = [0.5 - 0.5 * math.cos(2 * math.pi * i / (WINDOW - 1)) for i in range(WINDOW)]


def spectrum(segment, rate):
    """Magnitudes of a Hann-windowed segment, from 100 Hz to 9 kHz (where the game's sounds live)."""
    seg = list(segment[:WINDOW]) + [0.0] * max(0, WINDOW - len(segment))
    mags = [abs(c) for c in fft([s * w for s, w in zip(seg, HANN)])]
    lo, hi = int(100 * WINDOW / rate), int(9000 * WINDOW / rate)
    return mags[lo:hi]


def resample(clip, pitch):
    """The clip as a source at `pitch` plays it: faster and higher, by linear interpolation."""
    n = int(len(clip) / pitch)
    out = []
    for i in range(n):
        x = i * pitch
        k = int(x)
        frac = x - k
        nxt = clip[k + 1] if k + 1 < len(clip) else 0.0
        out.append(clip[k] * (1 - frac) + nxt * frac)
    return out


def first_loud(samples, gain=1.0):
    """Index of the first hop whose energy passes FLOOR, in samples."""
    for h in range(0, len(samples) - HOP, HOP):
        if gain * gain * sum(v * v for v in samples[h:h + HOP]) > FLOOR:
            return h
    return 0


def load_table(rate):
    with open(TABLE) as f:
        table = json.load(f)["audioData"]
    sounds = []
    for entry in table:
        clip_rate, clip = read_wav(os.path.join(ASSETS, entry["clip"]))
        if clip_rate != rate:
            clip = resample(clip, clip_rate / rate)
        entry = dict(entry, samples=clip)
        low, high = entry["minPitch"], entry["maxPitch"]
        pitches = [low]
        if entry["picthIncreaseMode"] and high > low:
            steps = int(round((high - low) / 0.01))
            pitches = [low + (high - low) * i / steps for i in range(steps + 1)]
        entry["prints"] = []
        for p in pitches:
            played = resample(clip, p)
            lead = first_loud(played)
            entry["prints"].append((p, lead, spectrum(played[lead:], rate)))
        sounds.append(entry)
    for name, path in LOOPS:
        clip_rate, clip = read_wav(os.path.join(ASSETS, path))
        if clip_rate != rate:
            clip = resample(clip, clip_rate / rate)
        # A loop is heard from anywhere in it: prints from several places along the clip.
        starts = range(0, max(1, len(clip) - WINDOW), max(WINDOW, len(clip) // 6))
        sounds.append({"audioName": name, "clip": path, "volume": 1.0, "minPitch": 1.0, "maxPitch": 1.0,
                       "pitchIncrementValue": 0.0, "picthIncreaseMode": False, "loop": True, "samples": clip,
                       "prints": [(1.0, 0, spectrum(clip[k:k + WINDOW], rate)) for k in starts]})
    return sounds


def longest_silence(samples, rate):
    """Seconds of the longest run of silent periods between the first and the last sound."""
    threshold = HOP * (10 ** (SILENCE_DB / 20.0)) ** 2
    loud = [sum(v * v for v in samples[h:h + HOP]) > threshold for h in range(0, len(samples) - HOP + 1, HOP)]
    if True not in loud:
        return len(samples) / rate
    first, last = loud.index(True), len(loud) - 1 - loud[::-1].index(True)
    longest = run = 0
    for flag in loud[first:last + 1]:
        run = 0 if flag else run + 1
        longest = max(longest, run)
    return longest * HOP / rate


def envelope(samples):
    return [sum(v * v for v in samples[h:h + HOP]) for h in range(0, len(samples) - HOP + 1, HOP)]


def is_start(env, mix_env, h):
    """A sound starts at hop h of the residual: out of silence or in a sharp rise over what still
    sounds, and as a real part of what the mix holds there (not the leftovers of a subtraction)."""
    before = env[h - 1]
    if env[h] <= FLOOR or env[h] < 0.05 * mix_env[h]:
        return False
    return before < FLOOR or env[h] > RISE * before


def identify(samples, rate, at, sounds):
    """Which clip at which pitch starts at sample `at`, and its gain: the template spectrum that
    best matches what the mix gained over the window before it."""
    now = spectrum(samples[at:at + WINDOW], rate)
    before = spectrum(samples[max(0, at - WINDOW):at], rate) if at >= WINDOW else [0.0] * len(now)
    fresh = [max(0.0, a - b) for a, b in zip(now, before)]
    norm = math.sqrt(sum(v * v for v in fresh)) or 1.0
    best = None
    for index, sound in enumerate(sounds):
        scores = []
        for p, lead, tpl in sound["prints"]:
            dot = sum(a * b for a, b in zip(fresh, tpl))
            tn = math.sqrt(sum(b * b for b in tpl)) or 1.0
            scores.append((dot / (norm * tn), p, lead))
        k = max(range(len(scores)), key=lambda i: scores[i][0])
        score, p, lead = scores[k]
        if best is None or score > best[0]:
            best = (score, index, p, lead)
    return best


def correlate(x, t, lags):
    """Normalised correlation of the template t against x shifted by each lag."""
    tn = math.sqrt(sum(v * v for v in t)) or 1.0
    out = []
    for lag in lags:
        seg = x[lag:lag + len(t)] if lag >= 0 else [0.0] * -lag + x[:len(t) + lag]
        xn = math.sqrt(sum(v * v for v in seg)) or 1.0
        out.append(sum(a * b for a, b in zip(seg, t)) / (xn * tn))
    return out


def refine(residual, at, sound, pitch, voices=()):
    """Start, pitch and gain, by correlating the clip as played against the residual at this
    period's start and the one before (a slow swell can stay under the floor for its first
    period). Only the first period counts: the next play of the sound may bend this one's pitch
    from the next period on. A new play of a rising-pitch sound sets the pitch of `voices`, the
    ones still sounding on its source, so each pitch tried is tried with them bent to it."""
    low, high = sound["minPitch"], sound["maxPitch"]
    window = PERIOD
    if not (sound["picthIncreaseMode"] and high > low):
        best = (-2.0, at, pitch)
        t = resample(sound["samples"], pitch)[:window]
        for start in (at, at - PERIOD):
            if start < 2:
                continue
            for shift, score in zip(range(-2, 3), correlate(residual[start - 2:start + window + 2], t, range(5))):
                if score > best[0]:
                    best = (score, start + shift, pitch)
        score, start, p = best
        played = resample(sound["samples"], p)
        energy = sum(v * v for v in played[:window]) or 1.0
        gain = sum(a * b for a, b in zip(residual[start:start + window], played)) / energy
        return start, p, gain, score, played

    # What the sounding voices put in this window as modelled so far, to be swapped for each pitch.
    modelled = [0.0] * window
    for v in voices:
        for i, x in enumerate(render(v.clip, v.position(at), v.stretches[-1][2], window)):
            modelled[i] += v.gain * x
    here = [r + m for r, m in zip(residual[at:at + window], modelled)]

    def score_at(p):
        x = list(here)
        for v in voices:
            for i, y in enumerate(render(v.clip, v.position(at), p, window)):
                x[i] -= v.gain * y
        t = resample(sound["samples"], p)[:window]
        return correlate(x, t, [0])[0], x

    coarse = [low + (high - low) * k / 20 for k in range(21)] + [pitch]
    best = max(coarse, key=lambda p: score_at(p)[0])
    for spacing in (0.01, 0.0025):
        best = max((best + spacing * k for k in range(-2, 3)), key=lambda p: score_at(p)[0])
    score, x = score_at(best)
    played = resample(sound["samples"], best)
    energy = sum(v * v for v in played[:window]) or 1.0
    gain = sum(a * b for a, b in zip(x, played)) / energy
    return at, best, gain, score, played


def render(clip, pos, pitch, n):
    """n samples of the clip from position `pos` (in clip samples) on, at `pitch`."""
    out = []
    for i in range(n):
        x = pos + i * pitch
        k = int(x)
        if k + 1 >= len(clip):
            break
        out.append(clip[k] + (clip[k + 1] - clip[k]) * (x - k))
    return out


class Voice:
    """One play of a clip as the mix holds it. The engine's sources change the pitch of every
    voice they play at once, so a voice's pitch can change part-way: each bend starts a new
    stretch at the position the voice had reached."""

    def __init__(self, clip, start, pitch, gain):
        self.clip, self.gain = clip, gain
        self.stretches = [(start, 0.0, pitch)]

    def position(self, at):
        start, pos, pitch = self.stretches[-1]
        return pos + (at - start) * pitch

    def end(self):
        start, pos, pitch = self.stretches[-1]
        return start + int((len(self.clip) - pos) / pitch)

    def take(self, residual, sign, index=-1):
        """Takes the stretch out of the residual (sign 1) or puts it back (sign -1)."""
        start, pos, pitch = self.stretches[index]
        end = self.stretches[index + 1][0] if index != -1 and index + 1 < len(self.stretches) else len(residual)
        part = render(self.clip, pos, pitch, min(end, len(residual)) - start)
        for i, v in enumerate(part):
            residual[start + i] -= sign * self.gain * v

    def bend(self, residual, at, pitch):
        if at >= self.end():
            return False
        pos = self.position(at)
        self.take(residual, -1)
        self.stretches.append((at, pos, pitch))
        self.take(residual, 1)
        return True

    def unbend(self, residual):
        self.take(residual, -1)
        self.stretches.pop()
        self.take(residual, 1)


def analyse_mix(samples, rate, sounds):
    """Finds the sounds one by one in time order, taking each out of a residual copy of the mix
    once found, so a clip's later notes and the sound under a new one are not mistaken for starts.
    A new play of a rising-pitch sound bends the voices still sounding on its source to its pitch,
    as the engine does, before the new one is measured."""
    # A rise is put down to a loop only where no one-shot sound matches it.
    shots = [s for s in sounds if not s.get("loop")]
    loops = [s for s in sounds if s.get("loop")]
    residual = list(samples)
    mix_env = envelope(samples)
    env = list(mix_env)
    rows = []
    active = {}
    h, last, tries = 1, -1, 0

    def refresh(first, last):
        for k in range(max(0, first // HOP), min(len(env), last // HOP + 1)):
            env[k] = sum(v * v for v in residual[k * HOP:k * HOP + HOP])

    while h < len(env):
        if not is_start(env, mix_env, h):
            h += 1
            continue
        at = h * HOP
        match, index, pitch, _ = identify(residual, rate, at, shots)
        sound = shots[index]
        name = sound["audioName"]
        if match < 0.5 and loops:
            heard, which, _, _ = identify(residual, rate, at, loops)
            if heard >= 0.5:
                rows.append({"time": at / rate, "sound": loops[which]["audioName"], "pitch": 1.0, "gain": 0.0,
                             "volume": 1.0, "match": heard, "loop": True,
                             "peak": max((abs(v) for v in samples[at:at + WINDOW]), default=0.0)})
                h += 1
                continue
        voices = [v for v in active.get(name, []) if v.end() > at] if sound["picthIncreaseMode"] else []
        start, pitch, gain, score, played = refine(residual, at, sound, pitch, voices)
        if score < 0.5:
            # The spectrum can be fooled where sounds crowd; the waveform is not.
            for other in sounds:
                if other is sound or other.get("loop"):
                    continue
                guess = (other["minPitch"] + other["maxPitch"]) / 2 if other["picthIncreaseMode"] else other["minPitch"]
                for p in {other["minPitch"], guess, other["maxPitch"]} if other["picthIncreaseMode"] else {guess}:
                    tried = refine(residual, at, other, p, [v for v in active.get(other["audioName"], [])
                                                            if v.end() > at])
                    if tried[3] > score:
                        sound, name = other, other["audioName"]
                        start, pitch, gain, score, played = tried
        if name != shots[index]["audioName"]:
            voices = [v for v in active.get(name, []) if v.end() > at] if sound["picthIncreaseMode"] else []
        if score < 0.5:
            peak = max((abs(v) for v in samples[at:at + WINDOW]), default=0.0)
            rows.append({"time": at / rate, "sound": "?", "pitch": 0.0, "gain": 0.0, "volume": 1.0,
                         "match": score, "peak": peak})
            h += 1
            continue
        for v in voices:
            v.bend(residual, start, pitch)
        voice = Voice(sound["samples"], start, pitch, gain)
        voice.take(residual, 1)
        active[name] = voices + [voice]
        end = min(len(residual), voice.end())
        refresh(min([start] + [v.stretches[-1][0] for v in voices]), max([end] + [v.end() for v in voices]))
        peak = max((abs(v) for v in samples[start:end]), default=0.0)
        rows.append({"time": start / rate, "sound": name, "pitch": pitch, "gain": gain,
                     "volume": sound["volume"], "match": score, "peak": peak})
        # Different sounds can start in one period (two plays of one sound there are one voice of
        # twice the gain): look at this period again while it still rises.
        tries = tries + 1 if h == last else 1
        last = h
        if tries >= 3 or not is_start(env, mix_env, h):
            h += 1
    rows.sort(key=lambda r: r["time"])
    return rows


def pitch_check(rows, sounds):
    """Each rising-pitch sound's runs against the table's rules. Plays closer than the mix can
    part hide steps of a run: a device mixes in periods of some 20 ms and voices that start in one
    period start at one sample, and plays asked for in one frame sound once but still climb. So
    what is checked is what holds whatever was hidden: a run (plays less than MIN_TIME apart)
    never falls, and every play stays in [minPitch, maxPitch] on the grid of its steps."""
    problems = []
    for sound in sounds:
        if not sound["picthIncreaseMode"]:
            continue
        low, high = sound["minPitch"], sound["maxPitch"]
        step = sound["pitchIncrementValue"] * (high - low)
        last, previous = None, None
        for row in (r for r in rows if r["sound"] == sound["audioName"]):
            p = row["pitch"]
            steps = (p - low) / step if step > 0 else 0.0
            on_grid = abs(steps - round(steps)) * step <= PITCH_TOLERANCE or abs(p - high) <= PITCH_TOLERANCE
            fresh = last is None or row["time"] - last >= MIN_TIME
            why = None
            if p < low - PITCH_TOLERANCE or p > high + PITCH_TOLERANCE:
                why = "outside [%.2f, %.2f]" % (low, high)
            elif not on_grid:
                why = "off the grid of %.3f steps" % step
            elif not fresh and p < previous - PITCH_TOLERANCE:
                why = "fell from %.3f within a run" % previous
            row["steps"] = "%d" % round(steps) if on_grid else "?"
            row["rule"] = why or "ok"
            if why:
                problems.append(row)
            last, previous = row["time"], p
    return problems


def read_log(path):
    events = []
    with open(path) as f:
        for line in f:
            stamp, _, text = line.rstrip("\n").partition(" ")
            try:
                events.append((float(stamp), text))
            except ValueError:
                pass
    return events


# Which sound each logged moment should make, and how long after it.
EXPECTED = [("Cast", "Fly", 1.0), ("Magnet in the water", "WaterBlob", 0.0), ("Reel", "Coin", None)]


def align(events, rows):
    """The log clock's time of the mix's first sample: the shift that puts most of the expected
    sounds nearest their events."""
    anchors = [t for t, text in events if text.startswith("Magnet in the water")]
    blobs = [r["time"] for r in rows if r["sound"] == "WaterBlob"]
    best, best_cost = events[0][0] if events else 0.0, float("inf")
    for a in anchors[:1]:
        for b in blobs:
            shift = a - b
            cost = 0.0
            for t, text in events:
                for prefix, sound, delay in EXPECTED:
                    if text.startswith(prefix) and delay is not None:
                        times = [r["time"] for r in rows if r["sound"] == sound]
                        cost += min((abs(x + shift - t - delay) for x in times), default=10.0)
            if cost < best_cost:
                best, best_cost = shift, cost
    return best


def report(mix_path, log_path):
    rate, samples = read_wav(mix_path)
    sounds = load_table(rate)
    rows = analyse_mix(samples, rate, sounds)
    problems = pitch_check(rows, sounds)
    peak = max((abs(v) for v in samples), default=0.0)
    clipped = sum(1 for v in samples if abs(v) >= 1.0)
    print("mix: %s, %.1f s at %d Hz, peak %.3f (%s), %d samples at or beyond full scale"
          % (mix_path, len(samples) / rate, rate, peak, db(peak), clipped))
    events = read_log(log_path) if log_path and os.path.exists(log_path) else []
    shift = align(events, rows) if events else None
    print()
    # A play's gain is the source's volume times the one-shot's scale, both the table's volume.
    print("  time   sound       pitch steps   gain  expect  match   peak  notes")
    loops = [r for r in rows if r.get("loop")]
    rows = [r for r in rows if not r.get("loop")]
    for r in rows:
        level = r["volume"] ** 2
        notes = [r.get("rule", "")] if r.get("rule", "ok") != "ok" else []
        if r["sound"] != "?" and r["gain"] > 1.5 * level:
            notes.insert(0, "stacked x%.0f" % (r["gain"] / level))
        print("%7.3f  %-10s %6.3f %5s %6.2f  %6.2f  %5.2f  %5.3f  %s"
              % (r["time"], r["sound"], r["pitch"], r.get("steps", "-"), r["gain"], level, r["match"],
                 r["peak"], ", ".join(notes)))
    counts = {}
    for r in rows:
        counts[r["sound"]] = counts.get(r["sound"], 0) + 1
    print()
    print("starts: " + ", ".join("%s %d" % (s["audioName"], counts.get(s["audioName"], 0))
                                 for s in sounds if not s.get("loop")))
    print("loops heard rising (not separated from the mix): "
          + ", ".join("%s %d" % (name, sum(1 for r in loops if r["sound"] == name)) for name, _ in LOOPS)
          + "; unidentified rises: %d" % counts.get("?", 0))
    stacked = [r for r in rows if r["sound"] != "?" and r["gain"] > 1.5 * r["volume"] ** 2]
    print("stacked starts (one clip twice or more in one device period): %d" % len(stacked))
    print("pitch rule breaks: %d" % len(problems))
    for r in problems:
        print("  %.3f %s at %.3f: %s" % (r["time"], r["sound"], r["pitch"], r["rule"]))
    if events:
        print()
        print("log events on the mix's clock (shift %.3f s):" % shift)
        times = [r["time"] for r in rows]
        for t, text in events:
            at = t - shift
            if at < -1 or not any(text.startswith(p) for p in ("Level loaded", "Cast", "Magnet", "Reel",
                                                              "Round over", "Success", "Upgrade")):
                continue
            k = bisect.bisect_left(times, at - 0.05)
            near = ", ".join("%s %.3f" % (r["sound"], r["time"]) for r in rows[k:k + 4] if r["time"] < at + 4.0)
            print("%7.3f  %-40s next sounds: %s" % (at, text[:40], near or "none"))
    silence = longest_silence(samples, rate)
    print("longest silence: %.1f s (quieter than %.0f dBFS; goal at most %.0f s)" % (silence, SILENCE_DB,
                                                                                    LONGEST_SILENCE))
    return 0 if clipped == 0 and not problems and silence <= LONGEST_SILENCE else 1


def db(value):
    return "%.1f dBFS" % (20 * math.log10(value)) if value > 0 else "silent"


def clips():
    with open(TABLE) as f:
        table = json.load(f)["audioData"]
    for entry in table:
        path = os.path.join(ASSETS, entry["clip"])
        rate, s = read_wav(path)
        peak = max(abs(v) for v in s)
        dc = sum(s) / len(s)
        # A click is a step at either end; a struck sound may still reach its peak within ms.
        top = max(range(len(s)), key=lambda i: abs(s[i]))
        print("%-22s %5d Hz %6.3f s  peak %s at %.1f ms  DC %+.5f  first/last sample %+.4f / %+.4f"
              % (entry["clip"], rate, len(s) / rate, db(peak), 1000.0 * top / rate, dc, s[0], s[-1]))
    return 0


def capture(binary, levels, out, extra):
    os.makedirs(out, exist_ok=True)
    mix = os.path.join(out, "mix.wav")
    conf = os.path.join(out, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\ndrivers = wave\nchannels = mono\nsample-type = float32\n"
                "frequency = 44100\nperiod_size = %d\noutput-limiter = false\n[wave]\nfile = %s\n" % (PERIOD, mix))
    if os.path.exists(mix):
        os.remove(mix)
    env = dict(os.environ, ALSOFT_CONF=conf)
    if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
        env["SDL_VIDEODRIVER"] = "offscreen"
    # A store of its own, so the run starts at level 1 whatever the player's own progress.
    for name in ("prefs.db", "prefs.db-wal", "prefs.db-shm", "analytics.jsonl"):
        if os.path.exists(os.path.join(out, name)):
            os.remove(os.path.join(out, name))
    command = [binary, "--autoplay", "--levels", str(levels), "--log", "--prefs", os.path.join(out, "prefs.db"),
               "--analytics", os.path.join(out, "analytics.jsonl")] + extra
    log_path = os.path.join(out, "game.log")
    with open(log_path, "w") as log:
        game = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        for line in game.stdout:
            log.write("%.6f %s" % (time.time(), line))
        code = game.wait()
    if code != 0:
        print("audio_capture: %s ended with %d; see %s" % (binary, code, log_path), file=sys.stderr)
        return code
    if not os.path.exists(mix) or os.path.getsize(mix) <= 44:
        print("audio_capture: nothing was written to %s; is OpenAL Soft's wave writer there?" % mix,
              file=sys.stderr)
        return 1
    return report(mix, log_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    cap = sub.add_parser("capture")
    cap.add_argument("--tidewick", required=True)
    cap.add_argument("--levels", type=int, default=2)
    cap.add_argument("--out", default=os.path.join(ROOT, "build", "audio-check"))
    cap.add_argument("extra", nargs="*")
    ana = sub.add_parser("analyse")
    ana.add_argument("mix")
    ana.add_argument("--log")
    sub.add_parser("clips")
    args = parser.parse_args()
    if args.command == "capture":
        if not shutil.which(args.tidewick) and not os.path.exists(args.tidewick):
            parser.error("no program at " + args.tidewick)
        return capture(args.tidewick, args.levels, args.out, args.extra)
    if args.command == "analyse":
        return report(args.mix, args.log)
    return clips()


if __name__ == "__main__":
    sys.exit(main())
