#!/usr/bin/env python3
"""Draws the game's small UI sprites as PNG files (no image library needed).

Usage: tools/draw_sprites.py assets/Sprites
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def write_png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def disc(cx, cy, r, x, y):
    """Coverage of a pixel by a disc, with a one-pixel soft edge."""
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    return max(0.0, min(1.0, r - d + 0.5))


def supersampled(size, design, shade, n=4):
    """A pixel function for a sprite of `size` pixels drawn from `shade(u, v)`, an (r, g, b, a)
    colour at a point of a `design`-unit square, averaged over n x n samples a pixel: shapes with
    hard edges come out smooth, and the sprite can be made large enough to stay sharp on a
    screen of any pixel ratio while its geometry stays in the units it was designed in."""
    k = design / size

    def pixel(x, y):
        r = g = b = a = 0.0
        for j in range(n):
            for i in range(n):
                cr, cg, cb, ca = shade((x + (i + 0.5) / n) * k, (y + (j + 0.5) / n) * k)
                r, g, b, a = r + cr * ca, g + cg * ca, b + cb * ca, a + ca
        if a <= 0:
            return bytes((0, 0, 0, 0))
        return bytes((int(r / a), int(g / a), int(b / a), int(255 * a / (n * n))))

    return pixel


def vibration_icon(on):
    size = 128
    body = (255, 255, 255)
    ring = (72, 199, 116) if on else (200, 80, 80)

    def pixel(x, y):
        a = disc(64, 64, 60, x, y)
        inner = disc(64, 64, 52, x, y)
        r, g, b = ring
        # The phone body: a rounded bar in the middle.
        px, py = abs(x + 0.5 - 64), abs(y + 0.5 - 64)
        phone = 1.0 if px < 14 and py < 24 else 0.0
        # Wavy lines either side when vibration is on, a slash when off.
        mark = 0.0
        if on:
            for side in (-1, 1):
                wx = 64 + side * 26 + 3 * math.sin(y / 4.0)
                if abs(x + 0.5 - wx) < 2.5 and py < 18:
                    mark = 1.0
        else:
            if abs((x - 64) - (y - 64)) < 4 and px < 40 and py < 40:
                mark = 1.0
        c = body if (phone or mark) and inner > 0 else ring
        alpha = a if inner <= 0 or phone or mark else a * 0.9
        if inner > 0 and not (phone or mark):
            c = (int(r * 0.55), int(g * 0.55), int(b * 0.55))
        return bytes((c[0], c[1], c[2], int(255 * alpha)))

    return size, size, pixel


def coin_icon():
    size = 96

    def pixel(x, y):
        a = disc(48, 48, 44, x, y)
        inner = disc(48, 48, 34, x, y)
        shade = 0.85 + 0.15 * ((x - y) / 96.0)
        c = (255, 200, 40) if inner <= 0 else (255, 221, 90)
        return bytes((min(255, int(c[0] * shade)), min(255, int(c[1] * shade)), int(c[2] * shade), int(255 * a)))

    return size, size, pixel


def round_button(u, v, ring, inner_shade=0.55):
    """The round backing every HUD icon sits on, in a 128-unit design: a coloured rim round a
    darker face. Returns (colour, alpha, on the face)."""
    d = math.hypot(u - 64, v - 64)
    if d > 60:
        return (0, 0, 0), 0.0, False
    if d > 52:
        return ring, 1.0, False
    return tuple(int(c * inner_shade) for c in ring), 0.9, True


def gear_icon():
    """The settings button: a white eight-toothed gear with a hole, on the HUD's round backing."""
    ring = (90, 140, 200)

    def shade(u, v):
        c, a, face = round_button(u, v, ring)
        if face:
            d = math.hypot(u - 64, v - 64)
            turn = math.atan2(v - 64, u - 64)
            tooth = (math.cos(8 * turn) > 0.2)
            outer = 34 if tooth else 27
            if 12 < d < outer:
                return 255, 255, 255, 1.0
        return c[0], c[1], c[2], a

    return 256, 256, supersampled(256, 128, shade)


def restart_icon():
    """The restart button: a white arrow running three quarters round a circle, on the round
    backing in the game's orange."""
    ring = (240, 140, 50)

    def shade(u, v):
        c, a, face = round_button(u, v, ring)
        if face:
            d = math.hypot(u - 64, v - 64)
            # Clockwise from the top; the gap is the last quarter before the top.
            turn = (math.atan2(u - 64, -(v - 64)) / (2 * math.pi)) % 1.0
            if 19 < d < 29 and turn < 0.78:
                return 255, 255, 255, 1.0
            # The arrow head at the arc's start (the top), pointing along the turn.
            x, y = u - 64, v - 64 + 24
            if -1 < x < 16 and abs(y) < 14 - x * 0.85:
                return 255, 255, 255, 1.0
        return c[0], c[1], c[2], a

    return 256, 256, supersampled(256, 128, shade)


def transition_hole():
    """Black all round a clear disc: the screen transition shrinks it to close over the screen."""
    size = 256

    def pixel(x, y):
        hole = disc(128, 128, 124, x, y)
        return bytes((0, 0, 0, int(255 * (1.0 - hole))))

    return size, size, pixel


def cursor_ring():
    """A white ring, tinted green or red by the magnet's cursor; 2 world units across."""
    size = 200

    def pixel(x, y):
        outer = disc(100, 100, 96, x, y)
        inner = disc(100, 100, 82, x, y)
        return bytes((255, 255, 255, int(255 * max(0.0, outer - inner))))

    return size, size, pixel


def cursor_ring_far():
    """The cursor ring broken into dashes: shown while the object is too far to hold, so the ring
    reads as far by its shape and not only by its red tint."""
    size = 200
    dashes = 8

    def pixel(x, y):
        outer = disc(100, 100, 96, x, y)
        inner = disc(100, 100, 82, x, y)
        turn = (math.atan2(y + 0.5 - 100, x + 0.5 - 100) / (2 * math.pi)) % 1.0
        # Each dash fills the first 55% of its share of the turn; a pixel of soft edge either side.
        along = (turn * dashes) % 1.0
        edge = 1.0 / (2 * math.pi * 89 / dashes)
        gap = min(max(0.0, min(along, 0.55 - along) / edge + 0.5), 1.0)
        return bytes((255, 255, 255, int(255 * max(0.0, outer - inner) * gap)))

    return size, size, pixel


def twice(sprite):
    """A sprite designed pixel by pixel, made at twice the size: its pixel function takes any
    point (it shapes the pixel whose corner it is given, from that corner plus half a pixel), so
    it is asked at the finer grid's points and the edges gain the detail a phone's two or three
    device pixels to a design pixel can show."""
    w, h, pixel = sprite

    def sample(u, v):
        c = pixel(u - 0.5, v - 0.5)
        return c[0], c[1], c[2], c[3] / 255.0

    return 2 * w, 2 * h, supersampled(2 * w, w, sample, 2)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write_png(out / "VibOn.png", *twice(vibration_icon(True)))
    write_png(out / "VibOff.png", *twice(vibration_icon(False)))
    write_png(out / "Coin.png", *twice(coin_icon()))
    write_png(out / "Gear.png", *gear_icon())
    write_png(out / "Restart.png", *restart_icon())
    write_png(out / "TransitionHole.png", *transition_hole())
    write_png(out / "CursorRing.png", *cursor_ring())
    write_png(out / "CursorRingFar.png", *cursor_ring_far())


if __name__ == "__main__":
    main()
