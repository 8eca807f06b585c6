#!/usr/bin/env python3
"""Counts the About dialog's up-to-date marks in a screenshot: the green tick and the red cross.

usage: version_marks.py SHOT X Y W H

Prints "yes <pixels> no <pixels>": the pixels of the rectangle close to the tick's stroke (#2e8b2e,
#1e7a1e) and to the cross's stroke (#b52020).
"""
import sys

from PIL import Image

YES = ((0x2E, 0x8B, 0x2E), (0x1E, 0x7A, 0x1E))
NO = ((0xB5, 0x20, 0x20),)
TOLERANCE = 40


def near(pixel, colours):
    return any(all(abs(a - b) <= TOLERANCE for a, b in zip(pixel, colour)) for colour in colours)


def main():
    shot, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    box = Image.open(shot).convert("RGB").crop((x, y, x + w, y + h))
    pixels = list(box.getdata())
    print("yes", sum(near(p, YES) for p in pixels), "no", sum(near(p, NO) for p in pixels))


if __name__ == "__main__":
    main()
