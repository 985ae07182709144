#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Throw-away tool: cuts the QL's 6 by 10 character set from the public-domain X11 misc-fixed
6x10 font (xfonts-base, 6x10-ISO8859-1.pcf.gz) and prints the hexadecimal literal of
QLFontData.cpp: 24 lines of four glyphs, slot g showing character 32 + g, slot 64 the pound
sign, slot 95 the copyright sign. The cut glyphs must keep the QL's rules (row 0 blank
everywhere; rows 8 and 9 only for the descenders of g j p q y and the low parts of , . : ; Q
_); the tool stops on one that does not. Six glyphs are fixed designs of their own.

usage: make_ql_font.py FONT.pcf.gz > literal.txt
"""
import gzip
import struct
import sys

PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS = 1 << 2, 1 << 3, 1 << 5

FIXED = {  # slot: the ten rows, top first
    0: [0x00] * 10,
    1: [0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x20, 0x00, 0x00],
    33: [0x00, 0x20, 0x50, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x00, 0x00],
    71: [0x00, 0x00, 0x00, 0x78, 0x88, 0x88, 0x78, 0x08, 0x88, 0x70],
    64: [0x00, 0x30, 0x48, 0x40, 0xE0, 0x40, 0x48, 0xB0, 0x00, 0x00],
    95: [0x00, 0x78, 0x84, 0xB4, 0xA4, 0xB4, 0x84, 0x78, 0x00, 0x00],
}
LOW_ALLOWED = set("gjpqy,.:;Q_")


def read_pcf(path):
    data = gzip.open(path).read()
    count = struct.unpack_from("<I", data, 4)[0]
    tables = {}
    for i in range(count):
        ttype, fmt, size, offset = struct.unpack_from("<IIII", data, 8 + 16 * i)
        tables[ttype] = (fmt, offset)

    def fmt_of(t):
        fmt, off = tables[t]
        f = struct.unpack_from("<I", data, off)[0]
        return f, off + 4, ">" if f & 4 else "<"

    # Metrics.
    f, off, e = fmt_of(PCF_METRICS)
    metrics = []
    if f & 0x100:  # compressed
        n = struct.unpack_from(e + "H", data, off)[0]
        off += 2
        for i in range(n):
            lb, rb, w, a, d = (x - 0x80 for x in data[off:off + 5])
            metrics.append((lb, rb, w, a, d))
            off += 5
    else:
        n = struct.unpack_from(e + "I", data, off)[0]
        off += 4
        for i in range(n):
            lb, rb, w, a, d, _ = struct.unpack_from(e + "hhhhhH", data, off)
            metrics.append((lb, rb, w, a, d))
            off += 12
    # Bitmaps.
    f, off, e = fmt_of(PCF_BITMAPS)
    n = struct.unpack_from(e + "I", data, off)[0]
    off += 4
    offsets = struct.unpack_from(e + "%dI" % n, data, off)
    off += 4 * n
    off += 16
    pad = 1 << (f & 3)
    msb_bit = bool(f & 8)
    bitmaps = data[off:]
    # Encodings.
    f, off, e = fmt_of(PCF_BDF_ENCODINGS)
    min2, max2, min1, max1, default = struct.unpack_from(e + "hhhhh", data, off)
    off += 10
    cols = max2 - min2 + 1
    rows_n = max1 - min1 + 1
    index = struct.unpack_from(e + "%dh" % (cols * rows_n), data, off)

    def glyph(code):
        i = index[code - min2]
        if i < 0 or i == 0xFFFF:
            return None
        lb, rb, w, a, d = metrics[i]
        stride = ((rb - lb + 7) // 8 + pad - 1) // pad * pad
        rows = []
        for r in range(a + d):
            b = bitmaps[offsets[i] + r * stride]
            if not msb_bit:
                b = int("{:08b}".format(b)[::-1], 2)
            rows.append(b >> lb if lb >= 0 else b << -lb)
        # Cell rows: ascent 8 above the baseline, descent 2 below.
        cell = [0] * 10
        for r, b in enumerate(rows):
            y = 8 - a + r
            if 0 <= y < 10:
                cell[y] = b & 0xFC
        return cell

    return glyph


def check(ch, cell):
    # The cut glyphs already keep the rules; stop rather than commit one that does not.
    if cell[0]:
        sys.exit("glyph %r uses row 0" % ch)
    if (cell[8] or cell[9]) and ch not in LOW_ALLOWED:
        sys.exit("glyph %r reaches below the baseline" % ch)
    return cell


def main():
    glyph = read_pcf(sys.argv[1])
    slots = []
    for g in range(96):
        if g in FIXED:
            slots.append(FIXED[g])
            continue
        ch = chr(32 + g)
        slots.append(check(ch, glyph(32 + g)))
    out = []
    for line in range(24):
        out.append("".join("%02X" % b for g in slots[4 * line:4 * line + 4] for b in g))
    print("\n".join(out))


if __name__ == "__main__":
    main()
