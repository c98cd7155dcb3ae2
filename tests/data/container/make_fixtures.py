#!/usr/bin/python3
"""Writes the picture fixtures of the container tests.

plan.wmf: a placeable Windows metafile of 320 x 240 pixels (96 units per
inch) with a pale yellow rectangle framed in blue, a red ellipse, a green
triangle and the text "PLAN".  Written record by record, so that what the
picture holds is known exactly.
plan.bmp / plan.jpg: 200 x 100 pictures, the left half red and the right
half blue (the JPEG at high quality, so the halves stay clearly coloured).
"""
import struct, zlib, sys, os

def rec(function, *words, raw=b''):
    body = b''.join(struct.pack('<h', w) for w in words) + raw
    if len(body) % 2:
        body += b'\0'
    return struct.pack('<IH', 3 + len(body) // 2, function) + body

def colorref(r, g, b):
    return struct.pack('<I', r | g << 8 | b << 16)

def wmf():
    W, H = 320, 240
    records = [
        rec(0x020B, 0, 0),                     # SETWINDOWORG y, x
        rec(0x020C, H, W),                     # SETWINDOWEXT y, x
        rec(0x0102, 1),                        # SETBKMODE transparent
        # object 0: blue pen 4 wide; object 1: yellow brush
        rec(0x02FA, 0, 4, 0, raw=colorref(0, 0, 160)),
        rec(0x02FC, 0, raw=colorref(255, 255, 192) + struct.pack('<h', 0)),
        rec(0x012D, 0), rec(0x012D, 1),
        rec(0x041B, H - 10, W - 10, 10, 10),   # RECTANGLE bottom, right, top, left
        rec(0x01F0, 1),
        # object 1 again: red brush; ellipse
        rec(0x02FC, 0, raw=colorref(220, 0, 0) + struct.pack('<h', 0)),
        rec(0x012D, 1),
        rec(0x0418, 170, 140, 50, 30),         # ELLIPSE bottom, right, top, left
        rec(0x01F0, 1),
        # green brush; triangle
        rec(0x02FC, 0, raw=colorref(0, 150, 0) + struct.pack('<h', 0)),
        rec(0x012D, 1),
        rec(0x0324, 3, 170, 170, 230, 50, 290, 170),  # POLYGON count, points
        rec(0x01F0, 1),
        # object 1: a font; black text
        rec(0x02FB, -28, 0, 0, 0, 700,
            raw=bytes([0, 0, 0, 0, 0, 0, 0, 0]) + b'Arial\0'.ljust(32, b'\0')),
        rec(0x012D, 1),
        rec(0x0209, raw=colorref(0, 0, 0)),
        rec(0x0521, 4, raw=b'PLAN' + struct.pack('<hh', 200, 40)),
        rec(0x01F0, 1), rec(0x01F0, 0),
        rec(0x0000),
    ]
    body = b''.join(records)
    max_record = max(struct.unpack('<I', r[:4])[0] for r in records)
    size_words = 9 + len(body) // 2
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, size_words, 2, max_record, 0)
    placeable = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, W, H, 96, 0)
    checksum = 0
    for (w,) in struct.iter_unpack('<H', placeable):
        checksum ^= w
    return placeable + struct.pack('<H', checksum) + header + body

def bmp(w, h):
    rows = []
    for y in range(h):
        row = b''.join((b'\x00\x00\xdc' if x < w // 2 else b'\xc8\x00\x00') for x in range(w))
        rows.append(row + b'\0' * ((4 - len(row) % 4) % 4))
    pixels = b''.join(rows)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return head + info + pixels

here = os.path.dirname(os.path.abspath(__file__))
open(os.path.join(here, 'plan.wmf'), 'wb').write(wmf())
open(os.path.join(here, 'plan.bmp'), 'wb').write(bmp(200, 100))
print('wrote plan.wmf and plan.bmp; make plan.jpg from plan.bmp with: convert -quality 95 plan.bmp plan.jpg')
