#!/usr/bin/env python3
"""Writes the seed inputs of library_fuzzer into a directory.

An input is: one byte (bits 0-1: menu choice - 1, bits 2-3: empty answers after the library
name), the name file's length as two bytes little-endian, the name file, the data or shape file.
Libraries made by tools/make_sample_libraries are added when a directory of them is given.
"""
import os
import struct
import sys
import zlib

STANDARD = bytes([11, 52, 88, 0])


def name(text, fill=b"\0"):
    return text.encode("ascii").ljust(16, fill)[:16]


def bitmap(seed, count=572):
    return bytes((seed * 31 + i * 7) % 251 for i in range(count))


def shape(header, seed, trailing=0):
    width, height = header[0], header[1]
    return bytes(header) + bitmap(seed, width * height) + bytes([trailing])


def seed(choice, names, data, answers=0):
    return bytes([(choice - 1) | (answers << 2)]) + struct.pack("<H", len(names)) + names + data


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png(width, height, depth, colour_type, rows, extra=b""):
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def pictures():
    """Single pictures, given to the picture readers as the bytes after an empty name file."""
    art_lines = bytes([0x79, 0x0F, 0xFF, 0x0F])
    title_chunk = chunk(b"tEXt", b"Title\0CAT")
    palette = bytes([0, 0, 0, 128, 128, 128, 255, 255, 255])
    return {
        "art_standard": bytes([0, 0, 12, 0, 0, 0, 2, 0]) + art_lines,
        "art_extra_line": bytes([0, 0, 12, 0, 0, 0, 2, 0]) + art_lines + bytes([0, 0]),
        "art_high_resolution": bytes([0xFF, 0xFF, 0x2C, 1, 0x2C, 1, 12, 0, 2, 0, 1, 0,
                                      0x01, 0x79, 0x0F, 0xFF, 0x0F]),
        "pbm_plain": b"P1\n# comment\n11 2\n10000000001\n01111111110\n",
        "pbm_raw": b"P4\n11 2\n" + bytes([0x80, 0x20, 0x7F, 0xC0]),
        "png_grey_1": png(11, 2, 1, 0, [bytes([0x7F, 0xDF]), bytes([0x80, 0x3F])], title_chunk),
        "png_rgba_8": png(2, 2, 8, 6, [bytes([0, 0, 0, 255, 255, 255, 255, 0])] * 2),
        "png_palette_4": png(3, 1, 4, 3, [bytes([0x01, 0x20])], chunk(b"PLTE", palette)),
        "png_grey_16": png(2, 1, 16, 0, [bytes([0x80, 0x80, 0, 0])]),
    }


def hand_made():
    print_shop_names = name("CAT", b" ") + name("dog", b" ") + name("CAT", b" ")
    print_shop_data = b"".join(bitmap(i) for i in range(3))
    master_names = name("CAT") + name("PARROT") + name("TOP HAT") + name("ABCDEFGHIJKLMNOP", b"Z")
    shapes = (shape(STANDARD, 1) + shape([6, 30, 48, 0], 2) + shape([0, 3, 0, 0], 3)
              + shape([11, 52, 88, 1], 4, trailing=9))
    return {
        "choice1": seed(1, print_shop_names, print_shop_data),
        "choice1_short_data": seed(1, print_shop_names, print_shop_data[:1000]),
        "choice2_duplicate_names": seed(2, print_shop_names, print_shop_data, answers=1),
        "choice3_mixed_sizes": seed(3, master_names, shapes),
        "choice3_cut_shape": seed(3, master_names, shapes[:-7]),
        "choice4_mixed_sizes": seed(4, master_names, shapes, answers=2),
        "choice4_tall_shape": seed(4, name("TALL"), shape([2, 200, 16, 0], 5)),
        "empty_library": seed(1, b"", b""),
    }


def from_samples(directory):
    seeds = {}
    entries = {e.lower(): e for e in os.listdir(directory)}
    for lower, entry in entries.items():
        base, extension = os.path.splitext(lower)
        pairs = {".nam": (".dat", (1, 2)), ".sdr": (".shp", (3, 4))}
        if extension not in pairs or base + pairs[extension][0] not in entries:
            continue
        other = entries[base + pairs[extension][0]]
        with open(os.path.join(directory, entry), "rb") as f:
            names = f.read()
        with open(os.path.join(directory, other), "rb") as f:
            data = f.read()
        if len(names) > 0xFFFF or 3 + len(names) + len(data) > 64 * 1024:
            continue
        for choice in pairs[extension][1]:
            seeds[f"sample_{base}_choice{choice}"] = seed(choice, names, data)
    return seeds


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_seeds.py OUTPUT_DIR [SAMPLE_LIBRARY_DIR]")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = hand_made()
    for file_name, picture in pictures().items():
        seeds[f"{file_name}_choice2"] = seed(2, b"", picture)
    if len(sys.argv) == 3:
        seeds.update(from_samples(sys.argv[2]))
    for file_name, data in seeds.items():
        with open(os.path.join(out, file_name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
