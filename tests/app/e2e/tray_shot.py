#!/usr/bin/env python3
"""Joins the top-right corners of two screenshots side by side into one picture: the README's view of
the tray's status popup and menu.

Usage: tray_shot.py POPUP_PNG MENU_PNG OUTPUT_PNG
"""
import sys

from PIL import Image

WIDTH, HEIGHT, GAP = 300, 175, 12


def corner(path):
    image = Image.open(path).convert("RGB")
    return image.crop((image.width - WIDTH, 0, image.width, HEIGHT))


def main():
    popup, menu, output = sys.argv[1:4]
    joined = Image.new("RGB", (2 * WIDTH + GAP, HEIGHT), "white")
    joined.paste(corner(popup), (0, 0))
    joined.paste(corner(menu), (WIDTH + GAP, 0))
    joined.save(output, optimize=True)


if __name__ == "__main__":
    main()
