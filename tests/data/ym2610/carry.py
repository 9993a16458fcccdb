#!/usr/bin/env python3
"""Refreshes this folder from the full YM2610 reference recordings.

Copies samples.rom and each recording's .script and .reads as they are, and replaces each .out
(12 bytes per frame) by a .sums file: "frames N", then per block of 1,000 frames the FNV-1a
checksums of the three outputs' little-endian bytes, in hex. The reference test checks the sums
against the full recordings whenever those are there.

Usage: carry.py [REFERENCE_DIR]   (default: $QUARVEX_SHARED/ym2610-reference, or ../shared beside
the source tree)
"""
import os
import shutil
import sys

BLOCK = 1000
here = os.path.dirname(os.path.abspath(__file__))


def fnv1a(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def sums(out):
    frames = len(out) // 12
    lines = [f"frames {frames}"]
    for start in range(0, frames, BLOCK):
        block = out[start * 12:min(frames, start + BLOCK) * 12]
        row = []
        for o in range(3):
            data = b"".join(block[i:i + 4] for i in range(o * 4, len(block), 12))
            row.append(f"{fnv1a(data):016x}")
        lines.append(" ".join(row))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) > 1:
        src = sys.argv[1]
    else:
        shared = os.environ.get("QUARVEX_SHARED", os.path.join(here, "..", "..", "..", "..", "shared"))
        src = os.path.normpath(os.path.join(shared, "ym2610-reference"))
    if not os.path.exists(os.path.join(src, "samples.rom")):
        print(f"error: no reference recordings in {src}", file=sys.stderr)
        return 1
    shutil.copyfile(os.path.join(src, "samples.rom"), os.path.join(here, "samples.rom"))
    count = 0
    for sub in ("", "wide"):
        os.makedirs(os.path.join(here, sub), exist_ok=True)
        for name in sorted(os.listdir(os.path.join(src, sub))):
            stem, ext = os.path.splitext(name)
            if ext != ".script":
                continue
            for e in (".script", ".reads"):
                shutil.copyfile(os.path.join(src, sub, stem + e), os.path.join(here, sub, stem + e))
            with open(os.path.join(src, sub, stem + ".out"), "rb") as f:
                text = sums(f.read())
            with open(os.path.join(here, sub, stem + ".sums"), "w") as f:
                f.write(text)
            count += 1
    print(f"{count} recordings carried from {src}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
