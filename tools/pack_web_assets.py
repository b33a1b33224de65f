#!/usr/bin/python3
"""Makes the browser's copy of the game's files, small enough for a phone's download.

    tools/pack_web_assets.py --assets assets --font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --out DIR

DIR/assets is the asset folder with every WAV sound under it encoded as Ogg Vorbis (oggenc from
vorbis-tools) where that is smaller, and every reference to a sound in the JSON files renamed to
match; the WAV files stay the authoring format of our tools. DIR/DejaVuSans.ttf is the font cut to the characters the
game can show: printable ASCII (numbers, prices and readouts are formed at run time) and every
character of every string in the assets' JSON files (scenes, templates, data). Kerning stays,
hinting goes (the renderer rasterises without it). Both are made from the full sources on every
build, so new text or a new sound needs nothing by hand.

Debian's python3 on purpose: the font cutter is Debian's python3-fonttools.
"""
import argparse
import json
import shutil
import subprocess
import sys
from pathlib import Path

from fontTools import subset

OGG_QUALITY = "3"  # oggenc's default, about 110 kbit/s for stereo; our sounds are short mono clips


def json_strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from json_strings(item)
    elif isinstance(value, list):
        for item in value:
            yield from json_strings(item)


def renamed(value, names):
    if isinstance(value, str):
        return names.get(value, value)
    if isinstance(value, dict):
        return {key: renamed(item, names) for key, item in value.items()}
    if isinstance(value, list):
        return [renamed(item, names) for item in value]
    return value


def pack_sounds(out):
    """Encodes every WAV under the copy in place; returns the old to new asset paths. A click of a
    few milliseconds stays a WAV: Vorbis's set-up headers alone are larger."""
    names = {}
    for wav in sorted(out.rglob("*.wav")):
        ogg = wav.with_suffix(".ogg")
        subprocess.run(["oggenc", "--quiet", "--quality", OGG_QUALITY, "--output", str(ogg), str(wav)], check=True)
        if ogg.stat().st_size >= wav.stat().st_size:
            ogg.unlink()
            continue
        wav.unlink()
        names[wav.relative_to(out).as_posix()] = ogg.relative_to(out).as_posix()
    return names


def pack_json(out, names):
    """Renames the sounds in every JSON file; returns the characters of all their strings."""
    characters = set()
    for path in sorted(out.rglob("*.json")):
        data = json.loads(path.read_text(encoding="utf-8"))
        for text in json_strings(data):
            characters.update(text)
        new = renamed(data, names)
        if new != data:
            path.write_text(json.dumps(new, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")
    return characters


def cut_font(font, characters, out_font):
    text = "".join(sorted(characters))
    text_file = out_font.with_suffix(".txt")
    text_file.write_text(text, encoding="utf-8")
    subset.main([str(font), f"--text-file={text_file}", f"--output-file={out_font}", "--no-hinting",
                 "--layout-features=kern", "--name-IDs=1,2", "--drop-tables+=GSUB,MATH,FFTM"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--assets", required=True, type=Path)
    parser.add_argument("--font", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    args = parser.parse_args()

    # Made beside the result and swapped in whole, so a failed run leaves no half package.
    work = args.out.with_name(args.out.name + ".tmp")
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    shutil.copytree(args.assets, work / "assets")
    names = pack_sounds(work / "assets")
    characters = pack_json(work / "assets", names)
    characters.update(chr(c) for c in range(0x20, 0x7F))
    cut_font(args.font, characters, work / args.font.name)
    shutil.rmtree(args.out, ignore_errors=True)
    work.rename(args.out)
    print(f"web assets: {len(names)} sounds as Ogg Vorbis, {len(characters)} characters in {args.font.name}")


if __name__ == "__main__":
    sys.exit(main())
