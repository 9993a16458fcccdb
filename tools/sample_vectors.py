#!/usr/bin/env python3
"""Writes the first COUNT vectors of every file of a 68000 vector folder into another folder, in the
same format (a file's header holds its vector count, and every vector block begins with its length).

Usage: sample_vectors.py FROM TO [COUNT]   (COUNT defaults to 200)
"""
import os
import struct
import sys

MAGIC = 0x1A3F5D71


def sample(source, count):
    magic, total = struct.unpack_from("<II", source, 0)
    if magic != MAGIC:
        raise ValueError("not a vector file")
    kept = min(count, total)
    end = 8
    for _ in range(kept):
        (length,) = struct.unpack_from("<I", source, end)
        end += length
    return struct.pack("<II", MAGIC, kept) + source[8:end]


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    src, dst = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) == 4 else 200
    os.makedirs(dst, exist_ok=True)
    for name in sorted(os.listdir(src)):
        if not name.endswith(".json.bin"):
            continue
        with open(os.path.join(src, name), "rb") as f:
            data = sample(f.read(), count)
        with open(os.path.join(dst, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
