#!/usr/bin/env python3
"""Draws the program's own artwork (no outside images): a green rounded square with a white
speech bubble, in the sizes the program uses, the moments cover, plus plain placeholders. Writes PNG and a
32x32 ICO (BMP inside) with only the standard library."""
import math
import pathlib
import struct
import zlib

out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "images"
out.mkdir(parents=True, exist_ok=True)
GREEN = (0x09, 0xC0, 0x5C, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def logo(n, samples=4):
    """The mark at n x n: every pixel is the mean of samples x samples points, so the rounded
    square and the bubble have smooth edges at every size."""
    px = []
    r = n * 0.22
    for y in range(n):
        row = []
        for x in range(n):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    fx = x + (sx + 0.5) / samples
                    fy = y + (sy + 0.5) / samples
                    cx = min(max(fx, r), n - r)
                    cy = min(max(fy, r), n - r)
                    inside = (fx - cx) ** 2 + (fy - cy) ** 2 <= r * r
                    c = GREEN if inside else CLEAR
                    # bubble: an ellipse plus a small tail
                    ex, ey = (fx - n * 0.5) / (n * 0.30), (fy - n * 0.46) / (n * 0.22)
                    tail = n * 0.30 <= fx < n * 0.42 and n * 0.62 <= fy < n * 0.62 + (n * 0.42 - fx) * 0.9
                    if inside and (ex * ex + ey * ey <= 1 or tail):
                        c = WHITE
                    # premultiplied, so edges against transparency do not darken
                    a = c[3] / 255.0
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            k = samples * samples
            alpha = acc[3] / k
            if alpha == 0:
                row.append(CLEAR)
            else:
                row.append(tuple(int(round(acc[i] / acc[3])) for i in range(3)) + (int(round(alpha * 255)),))
        px.append(row)
    return px


def cover(w, h):
    """The moments cover: a sky from light green at the top to the accent green, two soft
    hills and a pale sun, with smooth edges."""
    def mix(a, b, t):
        return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))
    top, bottom = (0xC8, 0xF1, 0xDA), (0x2E, 0xB8, 0x72)
    far, near = (0x1F, 0x9E, 0x5E), (0x0A, 0x7F, 0x47)
    sun = (0xFF, 0xFB, 0xE8)
    px = []
    for y in range(h):
        sky = mix(top, bottom, y / (h - 1))
        row = []
        for x in range(w):
            c = sky
            # the sun, its edge one pixel soft
            d = ((x - w * 0.76) ** 2 + (y - h * 0.30) ** 2) ** 0.5 - h * 0.11
            c = mix(c, sun, max(0.0, min(1.0, 0.5 - d)))
            # two hills: sine ridges, each edge blended over one pixel
            for colour, base, amp, freq, phase in ((far, 0.66, 0.07, 1.6, 0.4), (near, 0.80, 0.06, 2.3, 2.0)):
                ridge = h * (base - amp * math.sin(x / w * math.pi * freq + phase))
                c = mix(c, colour, max(0.0, min(1.0, y - ridge + 0.5)))
            row.append(c + (255,))
        px.append(row)
    return px
def flat(n, m, color):
    return [[color] * n for _ in range(m)]


def png(path, px):
    h, w = len(px), len(px[0])
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in px)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.write_bytes(data)


def ico(path, images):
    """An ICO holding one 32-bit BMP entry per size, smallest first: the tray picks the size
    it draws at, sharp at every scale."""
    entries = []
    for px in images:
        n = len(px)
        xor = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(px) for p in row)
        mask_row = ((n + 31) // 32) * 4  # 1-bit rows padded to 4 bytes; alpha decides
        mask = b"\0" * (mask_row * n)
        bmp = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + mask
        entries.append((n, bmp))
    header = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    directory = b""
    data = b""
    for n, bmp in entries:
        directory += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(bmp), offset + len(data))
        data += bmp
    path.write_bytes(header + directory + data)


png(out / "icon.png", logo(256))
# The tray draws at 16 to 24 points, at scales 1 to 2 (and more on some screens).
ico(out / "icon_tray_32x32.ico", [logo(n) for n in (16, 20, 24, 32, 40, 48, 64, 72, 96)])
png(out / "notice.png", logo(64))
png(out / "red_bag.png", flat(48, 64, (0xE5, 0x4B, 0x3C, 255)))
# Shown 250 high across the moments panel (about 480 wide), at twice that for sharp scaling.
png(out / "moments_bg.png", cover(1000, 520))

# The application icon in the sizes of the desktop's hicolor icon theme, installed with the
# .desktop file (packaging/).
hicolor = out.parent.parent / "packaging" / "icons"
for n in (16, 22, 24, 32, 48, 64, 128, 256, 512):
    folder = hicolor / f"{n}x{n}" / "apps"
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "org.quorix.desktop.png", logo(n))
