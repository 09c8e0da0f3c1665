"""Independent cut of a picture into 256 x 256 cells, for the map background.

Usage: map_cells.py FOLDER WIDTH HEIGHT
Draws a WIDTH x HEIGHT picture, saves it as FOLDER/picture.tga and writes each
cell (column i, row j) as FOLDER/cell_i_j.rgba: the picture's crop from
(256 i, 256 j) on a clear 256 x 256 cell, four bytes a pixel in RGBA order.
"""
import sys

from PIL import Image


def main():
    folder, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    picture = Image.new("RGBA", (width, height))
    picture.putdata([((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255, 255 - (x & 15))
                     for y in range(height) for x in range(width)])
    picture.save(folder + "/picture.tga")
    for i in range((width + 255) // 256):
        for j in range((height + 255) // 256):
            cell = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
            cell.paste(picture.crop((256 * i, 256 * j, min(256 * i + 256, width), min(256 * j + 256, height))))
            with open("%s/cell_%d_%d.rgba" % (folder, i, j), "wb") as out:
                out.write(cell.tobytes())


if __name__ == "__main__":
    main()
