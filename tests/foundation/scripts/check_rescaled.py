#!/usr/bin/env python3
"""Compares rescaled pictures with Pillow's scaling of the same source.

Usage: check_rescaled.py <folder> <source width> <source height> <width> <height>
The folder holds source.bgra and one <interpolation code>.bgra per result, all 32-bit pixels in
blue, green, red, fourth-byte order. Each result must reach a PSNR of at least 30 dB over the
colour channels against Pillow's filter of the same kind.
"""
import math
import os
import sys

from PIL import Image, ImageChops, ImageStat

FILTERS = [
    (1, "nearest", Image.Resampling.NEAREST),
    (2, "linear", Image.Resampling.BILINEAR),
    (4, "cubic", Image.Resampling.BICUBIC),
    (8, "super-sampling", Image.Resampling.BOX),
    (16, "lanczos", Image.Resampling.LANCZOS),
]
MINIMUM_PSNR = 30.0


def load(path, width, height):
    with open(path, "rb") as f:
        data = f.read()
    return Image.frombuffer("RGB", (width, height), data, "raw", "BGRX", 0, 1)


def psnr(a, b):
    difference = ImageChops.difference(a, b)
    squares = ImageStat.Stat(difference).sum2
    mse = sum(squares) / (a.width * a.height * len(squares))
    return float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)


def main():
    folder = sys.argv[1]
    source_width, source_height, width, height = (int(v) for v in sys.argv[2:6])
    source = load(os.path.join(folder, "source.bgra"), source_width, source_height)
    print("%dx%d -> %dx%d, PSNR against Pillow (at least %.0f dB):"
          % (source_width, source_height, width, height, MINIMUM_PSNR))
    passed = True
    for code, name, pillow_filter in FILTERS:
        ours = load(os.path.join(folder, "%d.bgra" % code), width, height)
        theirs = source.resize((width, height), pillow_filter)
        value = psnr(ours, theirs)
        ok = value >= MINIMUM_PSNR
        passed = passed and ok
        print("  %-15s %6.2f dB  %s" % (name, value, "ok" if ok else "FAILED"))
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
