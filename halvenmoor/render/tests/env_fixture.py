#!/usr/bin/python3
# Writes an environment file of the version asked (1.0 to 1.4) to standard
# output, every field a distinct value, from the file layout alone.
import struct
import sys

major, minor = (int(x) for x in sys.argv[1].split("."))
out = bytearray()
u32 = lambda v: out.extend(struct.pack("<I", v))
f32 = lambda v: out.extend(struct.pack("<f", v))
def name(text):
    data = text.encode("ascii")
    u32(len(data))
    out.extend(data)

u32(0x52454E56)
u32(major)
u32(minor)
u32(6)
for i in range(6):
    for c in (0.1 * i, 0.2, 0.3, 0.4, 0.5 + 0.01 * i, 0.6):
        f32(c)
    f32(0.25 + i)   # ambient intensity
    f32(2.0 + i)    # light intensity
    f32(10.0 * i)   # elevation
    f32(45.0 * i)   # azimuth
u32(10)
for i in range(10):
    name("Tex%d" % i)
if (major, minor) >= (1, 4):
    u32(2)
    name("SkyA")
    name("SkyB")
name("glint")
for c in (0.11, 0.12, 0.13):  # first terrain colour
    f32(c)
for c in (0.21, 0.22, 0.23):  # fog colour
    f32(c)
u32(90)    # animation period
u32(16)    # caustic count
u32(40)    # caustic frame time
f32(1.5)   # fog end offset
f32(0.75)  # fog start fraction
if (major, minor) >= (1, 1):
    for c in (0.31, 0.32, 0.33):
        f32(c)
if (major, minor) >= (1, 2):
    u32(7000)
if (major, minor) >= (1, 3):
    for c in (0.41, 0.42, 0.43):
        f32(c)
sys.stdout.buffer.write(bytes(out))
