"""Decodes a file of BC7 blocks with Pillow: blocks row by row for an image of
WIDTH x HEIGHT texels, written out as RGBA bytes in raster order.

usage: pillow_bc7_decode.py BLOCKS WIDTH HEIGHT OUTPUT
"""

import sys

from PIL import Image


def main():
    blocks, width, height, output = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    with open(blocks, "rb") as f:
        data = f.read()
    image = Image.frombytes("RGBA", (width, height), data, "bcn", 7)
    with open(output, "wb") as f:
        f.write(image.tobytes())


if __name__ == "__main__":
    main()
