#!/usr/bin/env python3
"""Draws the installer's title picture (200 x 167, 256 colours) and its
32 x 32 icon: a clock face over the product name. Writes assets/title.bmp and
assets/tempovar.ico. Needs nothing beyond Python."""
import math
import os
import struct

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
        for ch in s:
            for row, bits in enumerate(GLYPHS[ch]):
                for col, b in enumerate(bits):
                    if b == "#":
                        for dy in range(scale):
                            for dx in range(scale):
                                self.set(x + col * scale + dx, y + row * scale + dy, c)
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


def write_ico32(path, cv, pal, transparent):
    rows = []
    mask_rows = []
    for row in reversed(cv.px):
        rows.append(b"".join(struct.pack("BBBB", pal[c][2], pal[c][1], pal[c][0], 0 if c == transparent else 255)
                             for c in row))
        bits = 0
        for x, c in enumerate(row):
            if c == transparent:
                bits |= 1 << (31 - x)
        mask_rows.append(struct.pack(">I", bits))
    data = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h * 2, 1, 32, 0, 0, 0, 0, 0, 0) + b"".join(rows) + b"".join(mask_rows)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", cv.w, cv.h, 0, 0, 1, 32, len(data), 22))
        f.write(data)


def main():
    pal = palette()
    title = Canvas(200, 167, 0)
    for y in range(167):
        for x in range(200):
            title.px[y][x] = min(127, int(127 * (1 - y / 166) * 0.8 + 18))
    clock(title, 100, 60, 46, FACE, GOLD, INK, RED)
    title.text("TEMPOVAR", 100 - (8 * 18 - 3) // 2, 118, 3, WHITE)
    title.text("SETUP", 100 - (5 * 12 - 2) // 2, 145, 2, SKY)
    write_bmp8(os.path.join(ASSETS, "title.bmp"), title, pal)

    icon = Canvas(32, 32, 255)
    clock(icon, 16, 16, 15.5, FACE, GOLD, INK, RED)
    write_ico32(os.path.join(ASSETS, "tempovar.ico"), icon, pal, 255)


if __name__ == "__main__":
    main()
