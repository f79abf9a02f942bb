#!/usr/bin/env python3
"""Draws the program's pictures and writes them as files of the project:

  app/art/velmora.ico          the program file's icon (Windows, through velmora.rc):
                               16, 32 and 48 pixels, each in 256 colours and in 32-bit colour
  app/art/velmora-N.png        the window icon: the three 32-bit images of velmora.ico,
                               pixel for pixel, so that each is decoded only when the
                               platform asks for that size
  app/art/hand.png             the link cursor: 32 x 32, 16 colours, fingertip at (12, 1)
  packaging/icons/velmora-N.png  the icon at the hicolor theme sizes

Only the standard library is used, so that it runs on a bare machine:
    python3 packaging/make-art.py
"""
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

BLUE = (31, 95, 168)
DARK = (18, 56, 102)
WHITE = (255, 255, 255)


def icon_sample(u, v):
    """Colour (r, g, b, a) at a point of the unit square."""
    dx, dy = u - 0.5, v - 0.5
    r = (dx * dx + dy * dy) ** 0.5
    colour = None
    if r <= 0.47:
        colour = BLUE if r <= 0.43 else DARK
    # A map pin: a round head over a point.
    cx, cy, head = 0.5, 0.40, 0.21
    hx, hy = u - cx, v - cy
    in_head = hx * hx + hy * hy <= head * head
    tip = 0.86
    in_point = cy <= v <= tip and abs(hx) <= head * (tip - v) / (tip - cy) * 0.95
    if in_head or in_point:
        colour = WHITE
        if hx * hx + hy * hy <= (0.085) ** 2:
            colour = BLUE
    return None if colour is None else colour + (255,)


def render(size, sub=4):
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for j in range(sub):
                for i in range(sub):
                    s = icon_sample((x + (i + 0.5) / sub) / size, (y + (j + 0.5) / sub) / size)
                    if s:
                        for k in range(3):
                            acc[k] += s[k] * 255
                        acc[3] += 255
            n = sub * sub
            a = acc[3] / n
            if a:
                row.append(tuple(round(acc[k] / acc[3]) for k in range(3)) + (round(a),))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def png(width, height, rows, palette=None, transparent=None):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    if palette is None:
        raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)
        header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
        extra = b""
    else:
        raw = b"".join(b"\0" + bytes(row) for row in rows)
        header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
        extra = chunk(b"PLTE", bytes(c for rgb in palette for c in rgb))
        if transparent is not None:
            extra += chunk(b"tRNS", bytes(0 if i == transparent else 255 for i in range(len(palette))))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def palette256():
    levels = [0, 51, 102, 153, 204, 255]
    pal = [(r, g, b) for r in levels for g in levels for b in levels]
    pal += [(v, v, v) for v in range(8, 256, 8)][: 256 - len(pal) - len((BLUE, DARK))]
    pal += [BLUE, DARK]
    return pal + [(0, 0, 0)] * (256 - len(pal))


def nearest(pal, rgb):
    return min(range(len(pal)), key=lambda i: sum((pal[i][k] - rgb[k]) ** 2 for k in range(3)))


def dib(pixels, bits):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         256 if bits == 8 else 0, 0)
    body = b""
    if bits == 8:
        pal = palette256()
        body += b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
        cache = {}
        for row in reversed(pixels):
            line = bytes(cache.setdefault(px[:3], nearest(pal, px[:3])) if px[3] >= 128 else 0
                         for px in row)
            body += line + b"\0" * ((4 - len(line) % 4) % 4)
    else:
        for row in reversed(pixels):
            body += b"".join(bytes((b, g, r, a)) for r, g, b, a in row)
    # The AND mask: 1 where the picture is transparent.
    for row in reversed(pixels):
        bits_row = 0
        line = bytearray((size + 31) // 32 * 4)
        for x, px in enumerate(row):
            if px[3] < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        body += bytes(line)
    return header + body


def ico(images):
    entries, data = b"", b""
    offset = 6 + 16 * len(images)
    for size, bits, blob in images:
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, bits, len(blob), offset + len(data))
        data += blob
    return struct.pack("<HHH", 0, 1, len(images)) + entries + data


def hand():
    inside = set()

    def rect(x0, y0, x1, y1, round_top=True):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if round_top and y == y0 and x in (x0, x1):
                    continue
                inside.add((x, y))

    rect(11, 1, 14, 16)   # index finger, pointing up; its tip is the hot spot
    rect(14, 8, 17, 16)   # middle
    rect(17, 9, 20, 16)   # ring
    rect(20, 11, 23, 16)  # little finger
    rect(7, 14, 10, 20)   # thumb
    rect(9, 15, 23, 25, round_top=False)  # palm
    rect(11, 26, 22, 30, round_top=False)  # cuff
    black, white, clear = 1, 2, 0
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            if (x, y) not in inside:
                row.append(clear)
                continue
            edge = any((x + dx, y + dy) not in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            seam = (x in (14, 17, 20) and y <= 14) or y == 26 or (x == 10 and 15 <= y <= 19)
            row.append(black if edge or seam else white)
        rows.append(row)
    assert rows[1][12] == black, "the hot spot must lie on the fingertip"
    vga = [(0, 0, 0), (0, 0, 0), (255, 255, 255), (128, 0, 0), (0, 128, 0), (128, 128, 0),
           (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192), (128, 128, 128),
           (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255)]
    return png(32, 32, rows, palette=vga, transparent=0)


def main():
    art = os.path.join(ROOT, "app", "art")
    icons = os.path.join(ROOT, "packaging", "icons")
    os.makedirs(art, exist_ok=True)
    os.makedirs(icons, exist_ok=True)
    images = []
    for size in (16, 32, 48):
        pixels = render(size)
        images.append((size, 8, dib(pixels, 8)))
        images.append((size, 32, dib(pixels, 32)))
        with open(os.path.join(art, "velmora-%d.png" % size), "wb") as f:
            f.write(png(size, size, pixels))
    with open(os.path.join(art, "velmora.ico"), "wb") as f:
        f.write(ico(images))
    with open(os.path.join(art, "hand.png"), "wb") as f:
        f.write(hand())
    for size in (16, 32, 48, 64, 128, 256):
        with open(os.path.join(icons, "velmora-%d.png" % size), "wb") as f:
            f.write(png(size, size, render(size, sub=4 if size <= 64 else 2)))


if __name__ == "__main__":
    main()
