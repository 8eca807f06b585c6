#!/usr/bin/python3
"""Finds the popup bubbles in a screenshot of a display whose root window has one colour.

Usage: find_bubbles.py SHOT.png ROOT_RGB_HEX COUNT BARS [CLOSE_INDEX]

Passes (exit 0) when the screenshot shows exactly COUNT bubbles stacked upwards from 50 pixels above
the bottom, one pixel apart, each centred on x = right - 200, with nothing else on the root, and
exactly BARS of them carrying a progress bar filled to about 40 % of its frame. With CLOSE_INDEX
(0 = the bubble nearest the anchor) prints the screen position of that bubble's close cross.
"""
import sys

from PIL import Image


def bands_of(image, root):
    width, height = image.size
    data = image.tobytes()
    row_bytes = width * 3
    root_pixel = bytes(root)
    root_row = root_pixel * width
    bands = []
    for y in range(height):
        row = data[y * row_bytes:(y + 1) * row_bytes]
        if row == root_row:
            continue
        xs = [x for x in range(width) if row[3 * x:3 * x + 3] != root_pixel]
        if bands and bands[-1]["bottom"] == y - 1:
            band = bands[-1]
            band["bottom"] = y
            band["left"] = min(band["left"], xs[0])
            band["right"] = max(band["right"], xs[-1])
        else:
            bands.append({"top": y, "bottom": y, "left": xs[0], "right": xs[-1]})
    return bands


def bar_fill(image, band):
    """The fill ratio of the band's progress bar, or None when it has none."""
    pixels = image.load()
    grey = lambda p: all(abs(c - 100) <= 2 for c in p)
    for y in range(band["top"], band["bottom"] + 1):
        run_start, best = None, None
        for x in range(band["left"], band["right"] + 2):
            if x <= band["right"] and grey(pixels[x, y]):
                if run_start is None:
                    run_start = x
            elif run_start is not None:
                if x - run_start >= 40 and (best is None or x - run_start > best[1] - best[0]):
                    best = (run_start, x)
                run_start = None
        if best:
            left, right = best[0], best[1] - 1
            middle = y + 5
            bright = sum(1 for x in range(left, right + 1) if pixels[x, middle][0] > 150)
            return bright / float(right - left + 1)
    return None


def main():
    shot, root_hex, count, bars = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    close_index = int(sys.argv[5]) if len(sys.argv) > 5 else None
    root = tuple(int(root_hex[i:i + 2], 16) for i in (0, 2, 4))
    image = Image.open(shot).convert("RGB")
    width, height = image.size
    anchor_x, anchor_y = width - 1 - 200, height - 1 - 50
    problems = []

    bands = bands_of(image, root)
    bands.reverse()  # nearest the anchor first
    if len(bands) != count:
        problems.append("found %d bubbles, expected %d: %s" % (len(bands), count, bands))
    for index, band in enumerate(bands):
        band_width = band["right"] - band["left"] + 1
        band_height = band["bottom"] - band["top"] + 1
        if band_width > 300 or band_height > 300:
            problems.append("bubble %d is %dx%d: an unmasked window?" % (index, band_width, band_height))
        if abs((band["left"] + band["right"]) / 2.0 - (anchor_x - 0.5)) > 1:
            problems.append("bubble %d spans x %d..%d, not centred on %d" % (index, band["left"], band["right"], anchor_x))
        expected_bottom = anchor_y - 1 if index == 0 else bands[index - 1]["top"] - 2
        if band["bottom"] != expected_bottom:
            problems.append("bubble %d ends at y %d, expected %d" % (index, band["bottom"], expected_bottom))

    fills = [f for f in (bar_fill(image, band) for band in bands) if f is not None]
    if len(fills) != bars:
        problems.append("found %d progress bars, expected %d" % (len(fills), bars))
    for fill in fills:
        if abs(fill - 0.4) > 0.05:
            problems.append("progress bar filled to %.2f of its frame, expected about 0.40" % fill)

    if close_index is not None and close_index < len(bands):
        band = bands[close_index]
        x, y = band["right"] - 13, band["top"] + 12
        if image.getpixel((x, y))[0] < 60:
            problems.append("no close cross at %d,%d" % (x, y))
        print("%d %d" % (x, y))

    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
