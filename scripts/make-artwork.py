#!/usr/bin/env python3
"""Draws the program's own artwork (no outside images): a green rounded square with a white
speech bubble, in the sizes the program uses, plus plain placeholders. Writes PNG and a
32x32 ICO (BMP inside) with only the standard library."""
import pathlib
import struct
import zlib

out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "images"
out.mkdir(parents=True, exist_ok=True)
GREEN = (0x09, 0xC0, 0x5C, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def logo(n):
    px = []
    r = n * 0.22
    for y in range(n):
        row = []
        for x in range(n):
            cx = min(max(x + 0.5, r), n - r)
            cy = min(max(y + 0.5, r), n - r)
            inside = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r
            c = GREEN if inside else CLEAR
            # bubble: an ellipse plus a small tail
            ex, ey = (x + 0.5 - n * 0.5) / (n * 0.30), (y + 0.5 - n * 0.46) / (n * 0.22)
            tail = n * 0.30 <= x < n * 0.42 and n * 0.62 <= y < n * 0.62 + (n * 0.42 - x) * 0.9
            if inside and (ex * ex + ey * ey <= 1 or tail):
                c = WHITE
            row.append(c)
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


def ico(path, px):
    n = len(px)
    xor = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(px) for p in row)
    mask = b"\0" * (4 * n)  # 32 px rows of 1-bit mask, padded to 4 bytes; alpha decides
    bmp = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + mask
    header = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(bmp), 22)
    path.write_bytes(header + bmp)


png(out / "icon.png", logo(256))
ico(out / "icon_tray_32x32.ico", logo(32))
png(out / "notice.png", logo(64))
png(out / "red_bag.png", flat(48, 64, (0xE5, 0x4B, 0x3C, 255)))
png(out / "moments_bg.png", flat(390, 260, (0x09, 0xC0, 0x5C, 255)))

# The application icon in the sizes of the desktop's hicolor icon theme, installed with the
# .desktop file (packaging/).
hicolor = out.parent.parent / "packaging" / "icons"
for n in (16, 22, 24, 32, 48, 64, 128, 256, 512):
    folder = hicolor / f"{n}x{n}" / "apps"
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "org.quorix.desktop.png", logo(n))
