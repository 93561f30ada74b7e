#!/usr/bin/python3
"""Small procedural textures of the sample world map, written as PNG with zlib and struct.

Each texture is a function of its pixel coordinates and a fixed seed, so the files are the
same from one build to the next. TEXTURES maps the file name that materials give under
"_MainTex" to (width, height, pixel function); the pixel function returns (r, g, b, a) in
0..255.

Usage: world_textures.py OUTPUT_FOLDER [NAME.png ...]   (all textures without names)
"""

import os
import struct
import sys
import zlib


def png_bytes(width, height, pixel):
    """An 8-bit RGBA PNG of width x height whose pixel (x, y) is pixel(x, y)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type "none" for every row
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def noise(x, y, seed):
    """A repeatable value in 0..1 for a pixel (an integer hash, no state)."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def shade(base, amount):
    return tuple(max(0, min(255, int(c * amount))) for c in base) + (255,)


def grass(x, y):
    # Light tufts on a mid-tone: the material's colour gives the hue.
    return shade((220, 235, 210), 0.78 + 0.22 * noise(x, y, 1))


def field(x, y):
    # Furrows every 4 pixels, with a little noise along them.
    furrow = 0.82 if y % 4 == 0 else 1.0
    return shade((240, 235, 200), furrow * (0.9 + 0.1 * noise(x, y, 2)))


def stone(x, y):
    # Bricks of 8 x 4 pixels, every other row shifted by half a brick.
    shift = 4 if (y // 4) % 2 else 0
    mortar = y % 4 == 0 or (x + shift) % 8 == 0
    return shade((235, 230, 220), 0.6 if mortar else 0.88 + 0.12 * noise(x, y, 3))


def roof(x, y):
    # Rows of tiles, darker at each row's lower edge.
    return shade((250, 245, 240), 0.7 if y % 4 == 3 else 0.95 + 0.05 * noise(x, y, 4))


TEXTURES = {
    "grass.png": (16, 16, grass),
    "field.png": (16, 16, field),
    "stone.png": (16, 16, stone),
    "roof.png": (8, 8, roof),
}


def write(folder, name):
    if name not in TEXTURES:
        raise KeyError("no texture named %s" % name)
    w, h, pixel = TEXTURES[name]
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(png_bytes(w, h, pixel))
    return path


def main(argv):
    if not argv:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    for name in argv[1:] or sorted(TEXTURES):
        try:
            write(argv[0], name)
        except KeyError as e:
            print("world_textures: %s" % e.args[0], file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
