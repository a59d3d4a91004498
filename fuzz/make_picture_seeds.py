#!/usr/bin/env python3
"""Writes the seed inputs of picture_fuzzer into a directory: small forms of the files crafted to
cost a reader the most (tools/crafted_inputs.py), each behind the byte that picks its reader
(0 PNG, 1 JPEG, 2 GIF, 3 a graphic to trace, as picture_fuzzer.cc reads it).
Usage: make_picture_seeds.py DIR
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import crafted_inputs as crafted  # noqa: E402


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    title = crafted.png_chunk(b"iTXt", b"Title\0\1\0en\0\0" + zlib.compress("Katze \u2665".encode()))
    checkerboard = crafted.pbm_checkerboard(64, 48)
    seeds = {
        "png-text": b"\0" + crafted.png_text_bomb(4096, 12, b"SUNFLOWER"),
        "png-titles": b"\0" + crafted.png_grey(16, 4, chunks=crafted.png_chunk(
            b"tEXt", b"Author\0me") + title),
        "jpeg-scans": b"\1" + crafted.jpeg_scan_bomb(16, 16, 300),
        "jpeg-flat": b"\1" + crafted.jpeg_flat(40, 24),
        "gif-lzw": b"\2" + crafted.gif_lzw_bomb(200, 120),
        "gif-screen": b"\2" + crafted.gif_screen(300, 200),
        # Width 64 (byte 63), then the rows of the checkerboard past its PBM header.
        "trace-checkerboard": b"\3\x3f" + checkerboard[checkerboard.index(b"\n", 3) + 1:],
        "trace-dots": b"\3\x1f" + bytes([0x88, 0x88, 0x88, 0x88, 0, 0, 0, 0] * 16),
    }
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
