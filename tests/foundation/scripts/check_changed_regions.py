#!/usr/bin/env python3
"""Checks changed regions found by the change detector against Pillow's own frame difference.

Reads a manifest whose lines are
    <name> <width> <height> <bytes per pixel> <bytes per line> [x,y,w,h ...]
with the frames in <name>.previous and <name>.current beside it. For every case the
difference of the two frames, with the region's rectangles blacked out, must be empty,
and every rectangle must lie inside the frame.
"""
import os
import sys

from PIL import Image, ImageChops, ImageDraw


def load(path, width, height, bytes_per_pixel, bytes_per_line):
    mode = "RGBA" if bytes_per_pixel == 4 else "RGB"
    raw_mode = "BGRA" if bytes_per_pixel == 4 else "BGR"
    with open(path, "rb") as f:
        data = f.read()
    return Image.frombuffer(mode, (width, height), data, "raw", raw_mode, bytes_per_line, 1)


def check(folder, line):
    fields = line.split()
    name = fields[0]
    width, height, bytes_per_pixel, bytes_per_line = (int(v) for v in fields[1:5])
    rectangles = [tuple(int(v) for v in r.split(",")) for r in fields[5:]]
    base = os.path.join(folder, name)
    previous = load(base + ".previous", width, height, bytes_per_pixel, bytes_per_line)
    current = load(base + ".current", width, height, bytes_per_pixel, bytes_per_line)
    difference = ImageChops.difference(previous, current)
    changed_before = any(band.getbbox() is not None for band in difference.split())

    problems = []
    draw = ImageDraw.Draw(difference)
    for x, y, w, h in rectangles:
        if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > width or y + h > height:
            problems.append("rectangle %d,%d %dx%d leaves the %dx%d frame" % (x, y, w, h, width, height))
        draw.rectangle([x, y, x + w - 1, y + h - 1], fill=(0,) * len(difference.getbands()))
    for band_name, band in zip(difference.getbands(), difference.split()):
        box = band.getbbox()
        if box is not None:
            problems.append("changes outside the region in band %s within %s" % (band_name, box))
    print("%-28s %4dx%-4d %d bytes/pixel  changed: %-5s rectangles: %3d  %s"
          % (name, width, height, bytes_per_pixel, changed_before, len(rectangles),
             "ok" if not problems else "FAILED"))
    for problem in problems:
        print("    " + problem)
    return not problems


def main():
    manifest = sys.argv[1]
    folder = os.path.dirname(manifest)
    with open(manifest) as f:
        lines = [line for line in f if line.strip()]
    if not lines:
        print("empty manifest")
        return 1
    results = [check(folder, line) for line in lines]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
