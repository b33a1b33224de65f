#!/usr/bin/env python3
"""Lays PNG pictures side by side, each shrunk by a whole factor, into one PNG: a contact sheet.

Usage: tools/contact_sheet.py OUT.png COLUMNS SHRINK IN.png...

Standard library only, like the other tools: it reads 8-bit RGB or RGBA PNG files (the game's own
screenshots), averages each SHRINK x SHRINK block into one pixel, and leaves a dark gap between
the pictures. Pictures of different sizes sit in cells of the largest one's size.
"""
import struct
import sys
import zlib
from pathlib import Path

GAP = 6
BACKGROUND = (24, 28, 36)


def read_png(path):
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, width = 8, b"", None
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = prev[i], prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        prev = line
    return width, height, channels, rows


def shrink(picture, factor):
    width, height, channels, rows = picture
    w, h = width // factor, height // factor
    out = []
    for y in range(h):
        line = bytearray()
        for x in range(w):
            total = [0, 0, 0]
            for dy in range(factor):
                row = rows[y * factor + dy]
                for dx in range(factor):
                    i = (x * factor + dx) * channels
                    total[0] += row[i]
                    total[1] += row[i + 1]
                    total[2] += row[i + 2]
            n = factor * factor
            line.extend((total[0] // n, total[1] // n, total[2] // n))
        out.append(line)
    return w, h, out


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    out, columns, factor, inputs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
    tiles = [shrink(read_png(p), factor) for p in inputs]
    cw, ch = max(t[0] for t in tiles), max(t[1] for t in tiles)
    lines = (len(tiles) + columns - 1) // columns
    width, height = GAP + columns * (cw + GAP), GAP + lines * (ch + GAP)
    sheet = [bytearray(BACKGROUND * width) for _ in range(height)]
    for k, (w, h, rows) in enumerate(tiles):
        left, top = GAP + (k % columns) * (cw + GAP), GAP + (k // columns) * (ch + GAP)
        for y in range(h):
            sheet[top + y][left * 3:(left + w) * 3] = rows[y]
    write_png(out, width, height, sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
