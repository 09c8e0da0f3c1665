#!/usr/bin/python3
"""Independent image reader and writer for the image tests, built on Pillow.

Raw pixel files: u32 width, u32 height (little-endian), then width x height
RGBA bytes, rows top to bottom.

  image_oracle.py decode IN RAW          any file Pillow reads -> raw RGBA
  image_oracle.py encode RAW OUT FORMAT [key=value ...]
      FORMAT: tga, tga-rgb, jpeg, bmp, dds, dds-rgb; keys: orientation (1 top
      to bottom, -1 bottom to top), rle (0/1), quality, id (image ID text)
"""
import struct
import sys

from PIL import Image


def read_raw(path):
    with open(path, "rb") as f:
        data = f.read()
    w, h = struct.unpack_from("<II", data, 0)
    return Image.frombytes("RGBA", (w, h), data[8:8 + w * h * 4])


def write_raw(image, path):
    image = image.convert("RGBA")
    with open(path, "wb") as f:
        f.write(struct.pack("<II", image.width, image.height))
        f.write(image.tobytes())


def main(argv):
    if argv[1] == "decode":
        with Image.open(argv[2]) as image:
            image.load()
            write_raw(image, argv[3])
        return 0
    if argv[1] == "encode":
        image = read_raw(argv[2])
        fmt = argv[4]
        options = dict(a.split("=", 1) for a in argv[5:])
        if fmt.endswith("-rgb") or fmt in ("jpeg", "bmp"):
            image = image.convert("RGB")
        base = fmt.split("-")[0]
        kwargs = {}
        if base == "tga":
            if "orientation" in options:
                kwargs["orientation"] = int(options["orientation"])
            if options.get("rle") == "1":
                kwargs["rle"] = True
            if "id" in options:
                kwargs["id_section"] = options["id"].encode()
        if base == "jpeg":
            kwargs["quality"] = int(options.get("quality", "90"))
        image.save(argv[3], {"tga": "TGA", "jpeg": "JPEG", "bmp": "BMP", "dds": "DDS"}[base], **kwargs)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
