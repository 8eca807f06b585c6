#!/usr/bin/env python3
"""Names the tray icon's colour in a screenshot: gray, white or red (or none).

usage: icon_colour.py SHOT X Y W H

Counts the pixels of the rectangle close to each icon's main colour (gray #8c8c8c, white #ffffff,
red #d01818) and names the colour with the most, when it has at least a few pixels.
"""
import sys

from PIL import Image

COLOURS = {"gray": (0x8C, 0x8C, 0x8C), "white": (0xFF, 0xFF, 0xFF), "red": (0xD0, 0x18, 0x18)}
TOLERANCE = 24
ENOUGH = 8


def main():
    shot, x, y, w, h = sys.argv[1], *map(int, sys.argv[2:6])
    image = Image.open(shot).convert("RGB")
    box = image.crop((x, y, x + w, y + h))
    counts = dict.fromkeys(COLOURS, 0)
    for pixel in box.getdata():
        for name, colour in COLOURS.items():
            if all(abs(a - b) <= TOLERANCE for a, b in zip(pixel, colour)):
                counts[name] += 1
    best = max(counts, key=counts.get)
    print(best if counts[best] >= ENOUGH else "none", counts)


if __name__ == "__main__":
    main()
