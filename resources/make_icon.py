#!/usr/bin/env python3
"""Draws the program's icon (a blue disc with a white map pin over an orbit
ring) and writes resources/varnock.ico with a 256 pixel PNG image and 64 to 16
pixel bitmaps, one for each DPI scale of the small and large icons, so Windows
never has to shrink one. Standard library only; run it again after changing the drawing:
    python3 resources/make_icon.py [--preview DIR]
"""
import math
import os
import struct
import sys
import zlib

SIZES = (256, 64, 48, 40, 32, 24, 20, 16)  # every scale step of the 16 and 32 pixel icons

# Geometry on a 256 x 256 canvas.
DISC_C, DISC_R = (128.0, 128.0), 120.0
PIN_C, PIN_R = (128.0, 100.0), 50.0
PIN_TIP = (128.0, 196.0)
HOLE_R = 19.0
RING_C, RING_RX, RING_RY, RING_W = (128.0, 190.0), 66.0, 17.0, 7.0
SHADOW_C, SHADOW_RX, SHADOW_RY = (128.0, 198.0), 30.0, 7.0

TOP = (88, 178, 240)      # disc colour at the top
BOTTOM = (18, 58, 112)    # and at the bottom
RIM = (12, 38, 78)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def over(dst, src):
    """Straight-alpha src over dst; colours 0..1, alpha 0..1."""
    sa = src[3]
    if sa <= 0:
        return dst
    da = dst[3]
    oa = sa + da * (1 - sa)
    if oa <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((src[i] * sa + dst[i] * da * (1 - sa)) / oa for i in range(3)) + (oa,)


def in_triangle(p, a, b, c):
    def side(p1, p2, p3):
        return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
    d1, d2, d3 = side(p, a, b), side(p, b, c), side(p, c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


# The pin: its head circle and the two points where lines from the tip touch it.
_d = PIN_TIP[1] - PIN_C[1]
_cos = PIN_R / _d
_sin = math.sqrt(1 - _cos * _cos)
TANGENT_L = (PIN_C[0] - PIN_R * _sin, PIN_C[1] + PIN_R * _cos)
TANGENT_R = (PIN_C[0] + PIN_R * _sin, PIN_C[1] + PIN_R * _cos)


def in_ellipse(p, c, rx, ry):
    return ((p[0] - c[0]) / rx) ** 2 + ((p[1] - c[1]) / ry) ** 2 <= 1.0


def sample(x, y):
    """Colour (r, g, b, a in 0..1) of the drawing at canvas point x, y."""
    p = (x, y)
    out = (0.0, 0.0, 0.0, 0.0)
    dx, dy = x - DISC_C[0], y - DISC_C[1]
    dist = math.hypot(dx, dy)
    if dist > DISC_R:
        return out
    t = (y - (DISC_C[1] - DISC_R)) / (2 * DISC_R)
    color = lerp(TOP, BOTTOM, t)
    if dist > DISC_R - 6:
        color = lerp(color, RIM, 0.55)
    out = over(out, tuple(c / 255 for c in color) + (1.0,))
    # A soft gloss over the upper half.
    if in_ellipse(p, (128.0, 70.0), 96.0, 58.0):
        out = over(out, (1.0, 1.0, 1.0, 0.10))
    # The orbit ring behind the pin.
    outer = in_ellipse(p, RING_C, RING_RX, RING_RY)
    inner = in_ellipse(p, RING_C, RING_RX - RING_W, RING_RY - RING_W * 0.45)
    if outer and not inner:
        out = over(out, (1.0, 1.0, 1.0, 0.55))
    if in_ellipse(p, SHADOW_C, SHADOW_RX, SHADOW_RY):
        out = over(out, (0.02, 0.08, 0.18, 0.45))
    # The pin, with its hole showing the disc.
    head = math.hypot(x - PIN_C[0], y - PIN_C[1]) <= PIN_R
    body = in_triangle(p, TANGENT_L, TANGENT_R, PIN_TIP)
    hole = math.hypot(x - PIN_C[0], y - PIN_C[1]) <= HOLE_R
    if (head or body) and not hole:
        shade = 1.0 - 0.12 * max(0.0, (x - PIN_C[0]) / PIN_R)  # light from the left
        out = over(out, (shade, shade, min(1.0, shade + 0.02), 1.0))
    return out


def render(size, ss):
    """RGBA bytes, top row first, of the drawing at size x size, ss x ss samples a pixel."""
    scale = 256.0 / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(ss):
                for sx in range(ss):
                    c = sample((px + (sx + 0.5) / ss) * scale, (py + (sy + 0.5) / ss) * scale)
                    r += c[0] * c[3]
                    g += c[1] * c[3]
                    b += c[2] * c[3]
                    a += c[3]
            n = ss * ss
            if a > 0:
                row += bytes((round(255 * r / a), round(255 * g / a), round(255 * b / a),
                              round(255 * a / n)))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(size, rows):
    """A 32-bit icon DIB: header, BGRA rows bottom-up, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(rows):
        for i in range(0, len(row), 4):
            r, g, b, a = row[i:i + 4]
            xor += bytes((b, g, r, a))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x in range(size):
            if row[4 * x + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(xor) + bytes(mask)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    preview = None
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        preview = sys.argv[2]
    images = []
    for size in SIZES:
        rows = render(size, 3 if size == 256 else 8)
        images.append((size, png(size, rows) if size == 256 else dib(size, rows)))
        if preview:
            with open(os.path.join(preview, "icon-%d.png" % size), "wb") as f:
                f.write(png(size, rows))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(os.path.join(here, "varnock.ico"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
