#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_hybrid_decoder: small hybrid frames with RLE, JPEG and PNG blocks,
plain and compressed. The first byte of each input holds the reader's settings. Needs cjpeg."""
import hashlib
import os
import struct
import subprocess
import sys
import zlib


def header(width, height, number=1):
    return struct.pack(">IHH", number, width, height)


def rle(x, y, w, h, colors, spans):
    out = struct.pack(">BHHHHB", 0, x, y, w, h, len(colors) & 0xFF)
    out += b"".join(struct.pack(">I", c) for c in colors)
    out += struct.pack(">H", len(spans)) + b"".join(struct.pack(">BB", i, n) for i, n in spans)
    return out


def png(w, h, rgb):
    raw = b"".join(b"\0" + bytes(rgb) * w for _ in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def jpeg(w, h, rgb):
    ppm = b"P6 %d %d 255\n" % (w, h) + bytes(rgb) * (w * h)
    return subprocess.run(["cjpeg", "-quality", "50"], input=ppm, capture_output=True, check=True).stdout


def image_block(kind, x, y, data):
    return struct.pack(">BIHH", kind, len(data), x, y) + data


def frames():
    blocks = [
        rle(0, 0, 4, 4, [0xFF102030, 0xFF405060], [(0, 8), (1, 8)]),
        rle(4, 0, 16, 16, list(range(0xFF000000, 0xFF000000 + 256)), [(i, 1) for i in range(256)]),
        image_block(1, 0, 4, jpeg(8, 8, (200, 10, 10))),
        image_block(2, 8, 4, png(6, 5, (10, 200, 10))),
    ]
    yield header(32, 20)
    for block in blocks:
        yield header(32, 20) + block
    yield header(32, 20) + b"".join(blocks)
    yield header(32, 20) + blocks[0] + b"\x07" + blocks[3]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "hybrid_decoder")
    os.makedirs(out, exist_ok=True)
    for frame in frames():
        for options in (0, 2, 4):
            compressed = struct.pack(">I", len(frame)) + zlib.compress(frame)
            seeds = [bytes([options]) + frame, bytes([options | 1]) + compressed]
            for seed in seeds:
                name = hashlib.sha1(seed).hexdigest()
                with open(os.path.join(out, name), "wb") as f:
                    f.write(seed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
