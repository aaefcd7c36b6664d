#!/usr/bin/env python3
"""Draws the installer's title picture (200 x 167, 256 colours), a clock face
over the product name, at 100 % and at the scalings 125, 150, 175 and 200 % so that it is drawn sharp at each,
and its icon, the clock at each size Windows shows it. Writes assets/title.bmp, assets/title-120.png ...
assets/title-192.png (named by dpi) and assets/tempovar.ico. Needs nothing beyond Python."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "assets")

# 5 x 7 capitals, one string per row.
GLYPHS = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    " ": ["....."] * 7,
}


class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, width, c):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c)

    def text(self, s, x, y, scale, c):
        """Block letters whose cells are scale pixels (a fraction too): each
        cell covers the pixels between its rounded edges."""
        for ch in s:
            for row, bits in enumerate(GLYPHS[ch]):
                for col, b in enumerate(bits):
                    if b == "#":
                        for py in range(round(y + row * scale), round(y + (row + 1) * scale)):
                            for px in range(round(x + col * scale), round(x + (col + 1) * scale)):
                                self.set(px, py, c)
            x += 6 * scale


def clock(cv, cx, cy, r, face, rim, hand, accent):
    cv.disc(cx, cy, r, rim)
    cv.disc(cx, cy, r * 0.86, face)
    for i in range(12):
        a = math.radians(i * 30)
        inner = r * (0.66 if i % 3 == 0 else 0.74)
        cv.line(cx + inner * math.sin(a), cy - inner * math.cos(a),
                cx + r * 0.8 * math.sin(a), cy - r * 0.8 * math.cos(a), max(1, r / 22), hand)
    cv.line(cx, cy, cx + r * 0.42 * math.sin(math.radians(300)), cy - r * 0.42 * math.cos(math.radians(300)),
            max(2, r / 9), hand)
    cv.line(cx, cy, cx + r * 0.62 * math.sin(math.radians(60)), cy - r * 0.62 * math.cos(math.radians(60)),
            max(1.5, r / 14), hand)
    cv.line(cx, cy, cx + r * 0.7 * math.sin(math.radians(165)), cy - r * 0.7 * math.cos(math.radians(165)),
            max(1, r / 30), accent)
    cv.disc(cx, cy, max(1.5, r / 12), accent)


def palette():
    # Navy shades for the background, then the fixed colours.
    pal = [(16 + i // 2, 24 + i // 2, 64 + i) for i in range(128)]
    pal += [(255, 255, 255), (230, 236, 245), (250, 190, 40), (200, 40, 40), (20, 20, 40), (120, 150, 210)]
    return pal + [(0, 0, 0)] * (256 - len(pal))


WHITE, FACE, GOLD, RED, INK, SKY = range(128, 134)


def rle8_rows(cv):
    """The picture bottom-up, each row as runs of one colour (BI_RLE8): a
    picture of few, wide areas of colour takes a fraction of its plain size."""
    out = bytearray()
    for row in reversed(cv.px):
        x = 0
        while x < cv.w:
            n = 1
            while x + n < cv.w and n < 255 and row[x + n] == row[x]:
                n += 1
            out += bytes((n, row[x]))
            x += n
        out += b"\0\0"  # end of line
    out += b"\0\1"  # end of picture
    return bytes(out)


def write_bmp8(path, cv, pal):
    pixels = rle8_rows(cv)
    header = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h, 1, 8, 1, len(pixels), 2835, 2835, 256, 0)
    table = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in pal)
    offset = 14 + len(header) + len(table)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset))
        f.write(header + table + pixels)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png8(path, cv, pal):
    """The picture as a palette PNG: less than half its run-length size, and
    Windows decodes it itself (the imaging component, Windows 7 on)."""
    used = max(max(row) for row in cv.px) + 1
    raw = b"".join(b"\0" + bytes(row) for row in cv.px)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", cv.w, cv.h, 8, 3, 0, 0, 0)) +
                png_chunk(b"PLTE", b"".join(bytes(c) for c in pal[:used])) +
                png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def bmp_entry(cv, pal, transparent):
    """A 32-bit image with its AND mask, as icons of the classic sizes hold it."""
    rows = []
    mask_rows = []
    stride = (cv.w + 31) // 32 * 4
    for row in reversed(cv.px):
        rows.append(b"".join(struct.pack("BBBB", pal[c][2], pal[c][1], pal[c][0], 0 if c == transparent else 255)
                             for c in row))
        bits = 0
        for x, c in enumerate(row):
            if c == transparent:
                bits |= 1 << (stride * 8 - 1 - x)
        mask_rows.append(bits.to_bytes(stride, "big"))
    return struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h * 2, 1, 32, 0, 0, 0, 0, 0, 0) + b"".join(rows) + b"".join(mask_rows)


def png_entry(cv, pal, transparent):
    """The image as a PNG, which icons hold since Windows Vista: a fraction of
    the size of a 32-bit image at the larger sizes."""
    raw = b"".join(b"\0" + b"".join(bytes((*pal[c], 0 if c == transparent else 255)) for c in row) for row in cv.px)

    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", cv.w, cv.h, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


# The sizes Windows shows a program's icon at: title bar, Start, taskbar,
# Explorer's views and Settings at the usual scalings. The small, common
# ones as 32-bit images, the others as PNG.
ICON_SIZES = [(16, "bmp"), (20, "png"), (24, "png"), (32, "bmp"), (40, "png"), (48, "png"), (64, "png"), (256, "png")]


def write_ico(path, pal, transparent):
    images = []
    for size, kind in ICON_SIZES:
        cv = Canvas(size, size, transparent)
        clock(cv, size / 2, size / 2, size / 2 - 0.5, FACE, GOLD, INK, RED)
        images.append((size, bmp_entry(cv, pal, transparent) if kind == "bmp" else png_entry(cv, pal, transparent)))
    offset = 6 + 16 * len(images)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)))
        for size, data in images:
            f.write(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset))
            offset += len(data)
        for _, data in images:
            f.write(data)


def scaled(pixels, dpi):
    """Pixels at 96 dpi at another dpi, rounded as Windows' MulDiv rounds."""
    return (pixels * dpi + 48) // 96


def title_picture(dpi):
    s = dpi / 96
    w, h = scaled(200, dpi), scaled(167, dpi)
    title = Canvas(w, h, 0)
    for y in range(h):
        shade = min(127, int(127 * (1 - y / (h - 1)) * 0.8 + 18))
        for x in range(w):
            title.px[y][x] = shade
    clock(title, 100 * s, 60 * s, 46 * s, FACE, GOLD, INK, RED)
    title.text("TEMPOVAR", (100 - (8 * 18 - 3) // 2) * s, 118 * s, 3 * s, WHITE)
    title.text("SETUP", (100 - (5 * 12 - 2) // 2) * s, 145 * s, 2 * s, SKY)
    return title


# The window's scalings the picture is kept for; between them the program
# shrinks the next larger one.
TITLE_DPIS = [96, 120, 144, 168, 192]


def main():
    pal = palette()
    # 100 % as a bitmap, which needs nothing to draw; the larger ones as PNG.
    for dpi in TITLE_DPIS:
        if dpi == 96:
            write_bmp8(os.path.join(ASSETS, "title.bmp"), title_picture(dpi), pal)
        else:
            write_png8(os.path.join(ASSETS, "title-%d.png" % dpi), title_picture(dpi), pal)

    write_ico(os.path.join(ASSETS, "tempovar.ico"), pal, 255)


if __name__ == "__main__":
    main()
