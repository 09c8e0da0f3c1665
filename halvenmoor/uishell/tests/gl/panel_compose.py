#!/usr/bin/python3
"""Composes with Pillow what a framed panel should look like on screen.

Usage: panel_compose.py DIR CASE WIDTH HEIGHT L T R B BORDER

DIR holds frame.ppm (the frame texture), frame_corner.ppm and frame_side.ppm;
the picture (WIDTH x HEIGHT, black) is written to DIR/CASE.ppm. L, T, R, B
is the panel's rectangle (inclusive pixels), BORDER the frame border in
texels, drawn one texel a pixel.

Cases:
  nine      the frame's nine pieces: corners as they are, edges one texel a
            pixel, cut to the edge where it is shorter than its strip
  repeated  the same with the edges repeating their strips one texel a
            pixel
  stretched the nine pieces with edges longer than their strips stretched
            along them, sampled as a linearly filtered texture is: between
            the two nearest texel centres, the texels next to a strip's ends
            taken from the frame around it
  tiled     the centre strip of the frame, twice the border in, repeated
            from the centre's top-left corner
  ornaments the nine pieces inside the side ornaments, the corner texture
            in all four corners mirrored outwards, the side texture at
            the left and turned half round at the right, both centred
"""
import sys

from PIL import Image

TURN = getattr(Image, "Transpose", Image)
NEAREST = getattr(Image, "Resampling", Image).NEAREST
BILINEAR = getattr(Image, "Resampling", Image).BILINEAR


def nine(canvas, frame, left, top, right, bottom, b, repeat=False, filtered=False):
    size_x, size_y = frame.size
    width, height = right - left + 1, bottom - top + 1

    def strip(box, length, across):
        # An edge shorter than its strip shows the strip's start; a longer
        # one repeats it (or stretches it), cut where the edge ends.
        piece = frame.crop(box)
        long_side = piece.size[0] if across else piece.size[1]
        if length < long_side:
            return piece.crop((0, 0, length, b) if across else (0, 0, b, length))
        if filtered:
            # Upscaled, Pillow's bilinear filter weighs the two source texels
            # around each pixel's centre; the box keeps the frame around
            # the strip as the texture's neighbouring texels.
            return frame.resize((length, b) if across else (b, length), BILINEAR, box=box)
        if not repeat:
            return piece.resize((length, b) if across else (b, length), NEAREST)
        edge = Image.new("RGB", (length, b) if across else (b, length))
        for at in range(0, length, long_side):
            edge.paste(piece, (at, 0) if across else (0, at))
        return edge

    across, down = width - 2 * b, height - 2 * b
    if across > 0:
        canvas.paste(strip((b, 0, size_x - b, b), across, True), (left + b, top))
        canvas.paste(strip((b, size_y - b, size_x - b, size_y), across, True), (left + b, bottom - b + 1))
    if down > 0:
        canvas.paste(strip((0, b, b, size_y - b), down, False), (left, top + b))
        canvas.paste(strip((size_x - b, b, size_x, size_y - b), down, False), (right - b + 1, top + b))
    canvas.paste(frame.crop((0, 0, b, b)), (left, top))
    canvas.paste(frame.crop((size_x - b, 0, size_x, b)), (right - b + 1, top))
    canvas.paste(frame.crop((0, size_y - b, b, size_y)), (left, bottom - b + 1))
    canvas.paste(frame.crop((size_x - b, size_y - b, size_x, size_y)), (right - b + 1, bottom - b + 1))


def tiled(canvas, frame, left, top, right, bottom, b):
    size_x, size_y = frame.size
    tile = frame.crop((2 * b, 2 * b, size_x - 2 * b, size_y - 2 * b))
    inner = Image.new("RGB", (right - left + 1 - 2 * b, bottom - top + 1 - 2 * b))
    for y in range(0, inner.size[1], tile.size[1]):
        for x in range(0, inner.size[0], tile.size[0]):
            inner.paste(tile, (x, y))
    canvas.paste(inner, (left + b, top + b))


def ornaments(canvas, frame, corner, side, left, top, right, bottom, b):
    sw, sh = side.size
    nine(canvas, frame, left + sw, top, right - sw, bottom, b)
    cw, ch = corner.size
    canvas.paste(corner, (left + sw, top))
    canvas.paste(corner.transpose(TURN.FLIP_TOP_BOTTOM), (left + sw, bottom - ch + 1))
    canvas.paste(corner.transpose(TURN.ROTATE_180), (right - sw - cw + 1, bottom - ch + 1))
    canvas.paste(corner.transpose(TURN.FLIP_LEFT_RIGHT), (right - sw - cw + 1, top))
    middle = int(top + (bottom - top) * 0.5 - sh * 0.5 + 0.5)
    canvas.paste(side, (left, middle))
    canvas.paste(side.transpose(TURN.ROTATE_180), (right - sw + 1, middle))


def main(argv):
    folder, case = argv[1], argv[2]
    width, height, left, top, right, bottom, border = (int(a) for a in argv[3:10])
    frame = Image.open(folder + "/frame.ppm").convert("RGB")
    canvas = Image.new("RGB", (width, height))
    if case == "nine":
        nine(canvas, frame, left, top, right, bottom, border)
    elif case == "stretched":
        nine(canvas, frame, left, top, right, bottom, border, filtered=True)
    elif case == "repeated":
        nine(canvas, frame, left, top, right, bottom, border, repeat=True)
    elif case == "tiled":
        tiled(canvas, frame, left, top, right, bottom, border)
    elif case == "ornaments":
        corner = Image.open(folder + "/frame_corner.ppm").convert("RGB")
        side = Image.open(folder + "/frame_side.ppm").convert("RGB")
        ornaments(canvas, frame, corner, side, left, top, right, bottom, border)
    else:
        return 2
    canvas.save(folder + "/" + case + ".ppm")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
