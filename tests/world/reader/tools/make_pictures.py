#!/usr/bin/env python3
"""Writes one small picture in each raster format the reader reads (PNG, JPEG, GIF with two
frames, WebP) into the folder given, by Pillow; each is a gradient so that a wrong decode shows."""
import os
import sys

from PIL import Image


def gradient(width, height, tone):
    picture = Image.new("RGB", (width, height))
    picture.putdata([((x * 255) // width, tone, (y * 255) // height) for y in range(height) for x in range(width)])
    return picture


def main():
    folder = sys.argv[1]
    gradient(64, 48, 40).save(os.path.join(folder, "harbour.png"))
    gradient(80, 60, 120).save(os.path.join(folder, "plate.jpg"), quality=85)
    first, second = gradient(32, 32, 200), gradient(32, 32, 10)
    first.save(os.path.join(folder, "gull.gif"), save_all=True, append_images=[second], duration=200, loop=0)
    gradient(40, 40, 160).save(os.path.join(folder, "wave.webp"), quality=80)


if __name__ == "__main__":
    main()
