#!/usr/bin/env python3
"""Independent PNG reader: check_png.py FILE WIDTH HEIGHT RAW_BGRA [OFFSET]

Checks the signature, every chunk's CRC, the IHDR fields, the zlib stream (stored blocks,
Adler-32 via zlib), filter bytes, and that the pixels equal the BGRA bytes of RAW_BGRA at OFFSET.
Prints one line and exits 0 when everything holds."""
import struct
import sys
import zlib


def fail(msg):
    print("bad: " + msg)
    sys.exit(1)


def main():
    path, w, h, raw_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    offset = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("signature")
    pos, chunks = 8, []
    while pos < len(data):
        if pos + 12 > len(data):
            fail("truncated chunk")
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        ctype = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            fail("crc of " + ctype.decode())
        chunks.append((ctype, body))
        pos += 12 + length
    if [c[0] for c in chunks] != [b"IHDR", b"IDAT", b"IEND"]:
        fail("chunk order %r" % [c[0] for c in chunks])
    if chunks[0][1] != struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0):
        fail("IHDR")
    if data[-12:] != b"\x00\x00\x00\x00IEND\xaeB`\x82":
        fail("IEND bytes")
    stream = chunks[1][1]
    if stream[:2] != b"\x78\x01":
        fail("zlib header")
    image = zlib.decompress(stream)
    s = (3 * w + 1) * h
    if len(image) != s:
        fail("image size %d" % len(image))
    blocks = (s + 65534) // 65535
    if len(stream) != 2 + 5 * blocks + s + 4:
        fail("stream length %d" % len(stream))
    raw = open(raw_path, "rb").read()[offset:offset + 4 * w * h]
    expect = bytearray()
    for y in range(h):
        expect.append(0)
        row = raw[4 * w * y:4 * w * (y + 1)]
        rgb = bytearray(3 * w)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        expect += rgb
    if bytes(expect) != image:
        fail("pixels")
    print("ok %d bytes %d blocks" % (len(data), blocks))


main()
