#!/usr/bin/env python3
"""The on-screen paths' screenshots against their reference pictures.

  shots.py compare REFERENCE.png SHOT.bmp LARGEST SHARE
      Both pictures are brought to the reference's size by area averaging;
      the shot passes when no pixel differs from the reference by more than
      LARGEST (0-255, in any channel) in more than SHARE (0-1) of the
      pixels, and the largest difference of all is printed. Exit 0 on a
      pass, 1 on a fail, 2 on a picture that cannot be read.
  shots.py make SHOTS_FOLDER REFERENCE_FOLDER [README_PICTURE]
      Makes the reference pictures (a quarter of the window's pixels) from
      the screenshots the play-through, the editor's painting path, its
      page-by-page path (on the map of side 32), the online play and the
      sample campaign's play kept, and the
      README's picture from the play-through's in-game view at full size.
"""
import pathlib
import sys

import numpy
from PIL import Image

# The reference pictures are a quarter of the shots' pixels: small in the
# repository, and the averaging takes out single-pixel noise of the
# rasterizer.
REFERENCE_SCALE = 2
README_SHOT = "play-through-selected.bmp"
# Shots that get no reference: their views follow where the arrow keys and
# the window's edge have scrolled them, which depends on how long they were
# held at the machine's frame rate.
NO_REFERENCE = {"play-through-berries.bmp", "play-through-epoch.bmp", "play-through-scrolled.bmp",
                # The sample campaign's third scenario opens with the camera
                # flying over the town: where it is depends on the moment.
                "campaign-sample-scenario3-in-game.bmp"}
# Of the online play's pictures (its step pictures, "online-*.bmp"), the
# forms that get a reference: the log-on form, the welcome form with its
# room chosen and the chat lobby with both players listed. The others show
# chat, timings and the game, and are kept for a look only.
ONLINE_REFERENCES = {"online-A-log-on-form.bmp", "online-A-room-selected.bmp", "online-A-B-listed.bmp"}


def load(path):
    try:
        with Image.open(path) as picture:
            return picture.convert("RGB")
    except (OSError, ValueError) as fault:
        print(f"{path}: cannot be read: {fault}")
        sys.exit(2)


def compare(reference_path, shot_path, largest, share):
    reference = load(reference_path)
    shot = load(shot_path).resize(reference.size, Image.BOX)
    difference = numpy.abs(numpy.asarray(reference, dtype=numpy.int16) - numpy.asarray(shot, dtype=numpy.int16))
    per_pixel = difference.max(axis=2)
    beyond = float((per_pixel > largest).mean())
    print(f"largest difference {int(per_pixel.max())}, {beyond:.4f} of the pixels beyond {largest}")
    return 0 if beyond <= share else 1


def make(shots, references, readme):
    shots = pathlib.Path(shots)
    references = pathlib.Path(references)
    references.mkdir(parents=True, exist_ok=True)
    made = 0
    online = [shot for shot in sorted(shots.glob("online-*.bmp")) if shot.name in ONLINE_REFERENCES]
    # The page-by-page path's pictures of another side than 32 are named
    # "editor-made-SIDE-NAME" and get no reference.
    page_by_page = [shot for shot in sorted(shots.glob("editor-made-*.bmp")) if not shot.stem.split("-")[2].isdigit()]
    kept = (sorted(shots.glob("play-through-*.bmp")) + sorted(shots.glob("editor-paint-*.bmp")) + page_by_page + online +
            sorted(shots.glob("campaign-sample-*.bmp")))
    for shot in kept:
        # A first take the play-through took again is kept for a look only.
        if shot.name in NO_REFERENCE or shot.stem.endswith("-first"):
            continue
        picture = load(shot)
        size = (picture.width // REFERENCE_SCALE, picture.height // REFERENCE_SCALE)
        picture.resize(size, Image.BOX).save(references / (shot.stem + ".png"), optimize=True)
        made += 1
        if readme and shot.name == README_SHOT:
            picture.save(readme, optimize=True)
    print(f"{made} reference pictures in {references}")
    return 0 if made > 0 else 1


def main(argv):
    if len(argv) == 6 and argv[1] == "compare":
        return compare(argv[2], argv[3], int(argv[4]), float(argv[5]))
    if len(argv) in (4, 5) and argv[1] == "make":
        return make(argv[2], argv[3], argv[4] if len(argv) == 5 else None)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
