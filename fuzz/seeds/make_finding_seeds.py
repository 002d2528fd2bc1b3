#!/usr/bin/python3
# Writes the seeds made from hostile files found by hand: bitmaps that claim gigapixels in a few
# bytes of RLE, and metafiles whose few records ask for seconds of wide-pen stroking (scaled to fit
# the fuzzers' input length). Run from this folder: ./make_finding_seeds.py
import os
import struct

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)

def bmp(info, palette, bits):
    off = 14 + len(info) + len(palette)
    return b'BM' + struct.pack('<IHHI', off + len(bits), 0, 0, off) + info + palette + bits

# 30000 x 30000 RLE8 whose stream is only the end of the bitmap: 1,080 bytes.
palette = b''.join(struct.pack('<BBBB', i, i, i, 0) for i in range(256))
info = struct.pack('<IiiHHIIiiII', 40, 30000, 30000, 1, 8, 1, 2, 0, 0, 256, 0)
write('bmp/rle8-30000-end-only.bmp', bmp(info, palette, b'\x00\x01'))
# The same claim in RLE4, with one run and a jump across most of the picture.
info = struct.pack('<IiiHHIIiiII', 40, 30000, 30000, 1, 4, 2, 8, 0, 0, 16, 0)
write('bmp/rle4-30000-delta.bmp', bmp(info, palette[:64], b'\x10\x12\x00\x02\xff\xff\x00\x01'))
# An OS/2 2.x header (64 bytes) with RLE24 (compression 4): 80 bytes.
info = struct.pack('<IiiHHIIiiII', 64, 30000, 30000, 1, 24, 4, 2, 0, 0, 0, 0) + bytes(24)
write('bmp/os2-rle24-30000.bmp', bmp(info, b'', b'\x00\x01'))

def emf(records, frame=(0, 0, 26457, 21166), handles=4):
    body = b''.join(struct.pack('<II', t, 8 + len(p)) + p for t, p in records)
    body += struct.pack('<IIIII', 14, 20, 0, 16, 20)
    n = len(records) + 2
    head = struct.pack('<II', 1, 88) + struct.pack('<4i', 0, 0, 999, 799) + struct.pack('<4i', *frame)
    head += struct.pack('<IIIIHHIII', 0x464D4520, 0x10000, 88 + len(body), n, handles, 0, 0, 0, 0)
    head += struct.pack('<iiii', 1000, 800, 265, 212)
    return head + body

def polyline16(count, seed):
    pts = b''.join(struct.pack('<hh', (i * 37 + seed) % 1000, (i * 91 + seed) % 800) for i in range(count))
    return (87, struct.pack('<4iI', 0, 0, 999, 799, count) + pts)

pen = (38, struct.pack('<IIiiI', 1, 0, 300, 0, 0x0000FF))  # CreatePen: solid, 300 units wide
select = (37, struct.pack('<I', 1))
# One Polyline16 with a 300-unit pen; the full-size file in the limits tests has 1,000,000 points in 4 MB.
write('emf/wide-pen-polyline16.emf', emf([pen, select, polyline16(60000, 0)]))
# Ten of them.
write('emf/wide-pen-ten-polylines.emf', emf([pen, select] + [polyline16(6000, k) for k in range(10)]))
# The same inside a path, stroked once.
write('emf/wide-pen-path.emf', emf([pen, select, (59, b''), polyline16(20000, 3), (60, b''),
                                    (64, struct.pack('<4i', 0, 0, 999, 799))]))

def wmf(records):
    body = b''.join(struct.pack('<IH', 3 + len(p) // 2, f) + p for f, p in records) + struct.pack('<IH', 3, 0)
    head = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(body)) // 2, 2, 0, 0)
    place = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 1000, 800, 96, 0)
    place += struct.pack('<H', 0)
    return place + head + body

wpen = (0x02FA, struct.pack('<HhhI', 0, 300, 0, 0x0000FF))
wselect = (0x012D, struct.pack('<H', 0))
pts = b''.join(struct.pack('<hh', (i * 37) % 1000, (i * 91) % 800) for i in range(30000))
write('wmf/wide-pen-polyline.wmf', wmf([wpen, wselect, (0x0325, struct.pack('<h', 30000) + pts)]))
