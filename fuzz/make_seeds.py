#!/usr/bin/env python3
"""Writes the binary seed inputs of the fuzz corpus (images, alpha tints); the text seeds are kept by hand."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def png(width, height, color_type, bit_depth, rows, palette=None, interlace=0):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\x00" + row for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", palette)
    out += chunk(b"IDAT", zlib.compress(raw))
    return out + chunk(b"IEND", b"")


def jpeg_gray_8x8():
    """A baseline 8 x 8 grey JPEG: one DC category-0 code and an end-of-block, both one bit long."""
    out = b"\xff\xd8"
    out += b"\xff\xdb" + struct.pack(">H", 67) + b"\x00" + b"\x01" * 64                      # quantisation
    out += b"\xff\xc0" + struct.pack(">HBHHB", 11, 8, 8, 8, 1) + b"\x01\x11\x00"             # frame
    dc = b"\x00" + b"\x01" + b"\x00" * 15 + b"\x00"                                          # DC table 0
    ac = b"\x10" + b"\x01" + b"\x00" * 15 + b"\x00"                                          # AC table 0: EOB
    out += b"\xff\xc4" + struct.pack(">H", 2 + len(dc) + len(ac)) + dc + ac
    out += b"\xff\xda" + struct.pack(">HB", 8, 1) + b"\x01\x00" + b"\x00\x3f\x00"             # scan
    out += b"\x3f"                                                                          # 0, 0, padding
    return out + b"\xff\xd9"


def main():
    rgba = png(2, 2, 6, 8, [b"\xff\x00\x00\xff\x00\xff\x00\x80", b"\x00\x00\xff\x00\xff\xff\xff\xff"])
    put("Image", "rgba-2x2.png", rgba)
    put("Image", "palette-3x1.png", png(3, 1, 3, 2, [b"\x1b"], palette=b"\x00\x00\x00\xff\x00\x00\x00\xff\x00"))
    put("Image", "gray16-interlaced-2x2.png", png(2, 2, 0, 16, [b"\x12\x34", b"\xff\xff", b"\x00\x00\x80\x00"], interlace=1))  # Adam7: passes 1, 6, 7
    put("Image", "truncated.png", rgba[:40])
    put("Image", "gray-8x8.jpg", jpeg_gray_8x8())
    put("Image", "truncated.jpg", jpeg_gray_8x8()[:30])

    # Opacity, picture width and height (doubles), then the cell size (32-bit).
    def alpha(a, w, h, cell):
        return struct.pack("<dddi", a, w, h, cell)
    put("AlphaChannel", "half-one-cell", alpha(0.5, 32, 32, 32))
    put("AlphaChannel", "clear-wide", alpha(0.0, 64, 8, 16))
    put("AlphaChannel", "out-of-range", alpha(1.5, 1e300, -1, 0))
    put("AlphaChannel", "nan", alpha(float("nan"), float("nan"), float("inf"), -32))


if __name__ == "__main__":
    main()
