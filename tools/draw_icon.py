#!/usr/bin/env python3
"""Draws the game's icon at every size it ships in, from the one drawing below (no image library
needed): a horseshoe magnet on its line over the water, coins below it, under level 1's sky. The
maskable copy for phones' home screens (which cut icons to their own shapes) fills the whole
square and keeps the drawing inside the middle 80 %, the part every such shape shows.

Usage: tools/draw_icon.py packaging/icons

Each shape is a signed distance in the unit square (0..1, y down); a pixel's coverage of a shape
comes from its distance in pixels, so every size is drawn from the same shapes, sharp at 48 and
at 512 alike.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZES = (48, 64, 128, 192, 256, 512)

# Level 1's sky (its palette's first colours, Themes/Lagoon.asset.json) and the water under it.
SKY_TOP = (0.30, 0.70, 0.90)
SKY_BOTTOM = (0.80, 0.95, 0.94)
WATER_TOP = (0.16, 0.50, 0.78)
WATER_BOTTOM = (0.04, 0.24, 0.36)
HORIZON = 0.58
MAGNET = (0.86, 0.11, 0.13)
STEEL = (0.86, 0.88, 0.90)
LINE = (0.20, 0.16, 0.12)
GOLD = (0.99, 0.78, 0.18)
GOLD_RIM = (0.80, 0.55, 0.08)


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius
    return d


def arch(cx, cy, r, width):
    """The upper half of a ring: the bend of the horseshoe."""
    return lambda x, y: max(abs(math.hypot(x - cx, y - cy) - r) - width / 2, y - cy)


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def intersect(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


# The drawing: (shape, colour at (x, y)) painted in order, each over what is below.
MAGNET_CX, MAGNET_CY, MAGNET_R, MAGNET_W = 0.5, 0.40, 0.15, 0.11
LEG_BOTTOM = 0.62
# The legs reach up into the bend, so the two shapes overlap instead of meeting at an edge (where
# each would cover half a pixel and leave a seam).
LEG_TOP = MAGNET_CY - 0.03
legs = union(box(MAGNET_CX - MAGNET_R - MAGNET_W / 2, LEG_TOP, MAGNET_CX - MAGNET_R + MAGNET_W / 2, LEG_BOTTOM),
             box(MAGNET_CX + MAGNET_R - MAGNET_W / 2, LEG_TOP, MAGNET_CX + MAGNET_R + MAGNET_W / 2, LEG_BOTTOM))
horseshoe = union(arch(MAGNET_CX, MAGNET_CY, MAGNET_R, MAGNET_W), legs)
tips = intersect(legs, box(0, LEG_BOTTOM - 0.075, 1, 1))
background = box(0.0, 0.0, 1.0, 1.0, 0.19)
# Reaches past the square however far the maskable copy shrinks the drawing.
full_background = box(-1.0, -1.0, 2.0, 2.0)
MASKABLE_SCALE = 0.8


def sky_and_water(x, y):
    if y < HORIZON:
        return mix(SKY_TOP, SKY_BOTTOM, y / HORIZON)
    return mix(WATER_TOP, WATER_BOTTOM, (y - HORIZON) / (1 - HORIZON))


LAYERS = [
    (background, sky_and_water),
    (box(-1.0, HORIZON - 0.004, 2.0, HORIZON + 0.012), lambda x, y: (0.92, 0.98, 1.0)),
    (box(MAGNET_CX - 0.012, -1.0, MAGNET_CX + 0.012, MAGNET_CY - MAGNET_R), lambda x, y: LINE),
    (horseshoe, lambda x, y: MAGNET),
    (tips, lambda x, y: STEEL),
    (circle(0.27, 0.80, 0.085), lambda x, y: GOLD_RIM),
    (circle(0.27, 0.80, 0.062), lambda x, y: GOLD),
    (circle(0.70, 0.84, 0.075), lambda x, y: GOLD_RIM),
    (circle(0.70, 0.84, 0.054), lambda x, y: GOLD),
    (circle(0.52, 0.76, 0.05), lambda x, y: GOLD_RIM),
    (circle(0.52, 0.76, 0.034), lambda x, y: GOLD),
]


def draw(size, maskable=False):
    layers = [(full_background, LAYERS[0][1])] + LAYERS[1:] if maskable else LAYERS
    scale = MASKABLE_SCALE if maskable else 1.0
    rows = bytearray()
    for py in range(size):
        rows.append(0)
        y = 0.5 + ((py + 0.5) / size - 0.5) / scale
        for px in range(size):
            x = 0.5 + ((px + 0.5) / size - 0.5) / scale
            r = g = b = a = 0.0
            for shape, colour in layers:
                cover = min(1.0, max(0.0, 0.5 - shape(x, y) * size * scale))
                if cover <= 0.0:
                    continue
                cr, cg, cb = colour(x, y)
                keep = 1.0 - cover
                r, g, b = cr * cover + r * keep, cg * cover + g * keep, cb * cover + b * keep
                a = cover + a * keep
            # Colours are kept premultiplied while painting; the file wants them straight.
            if a > 0:
                r, g, b = r / a, g / a, b / a
            rows.extend(round(max(0.0, min(1.0, v)) * 255) for v in (r, g, b, a))
    return bytes(rows)


def write_png(path, size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        write_png(out / f"tidewick-{size}.png", size, draw(size))
    write_png(out / "tidewick-maskable-512.png", 512, draw(512, maskable=True))


if __name__ == "__main__":
    main()
