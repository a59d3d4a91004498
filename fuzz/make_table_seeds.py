#!/usr/bin/env python3
"""Writes the seed inputs of bmp_fuzzer, family_fuzzer and command_fuzzer into three directories.

bmp_fuzzer takes a BMP file as it is: the seeds are small 1-, 4-, 8- and 24-bit pictures, bottom-up
and top-down. family_fuzzer takes a name byte, a 16-bit length and the file(s): one seed a name.
command_fuzzer takes a byte that picks the formats (low nibble: the readable format, high: the
kind written), a 16-bit length of the first file, the first file and the second: each content
below under every low nibble, so that every readable row of the table starts from bytes it knows.
Libraries made by tools/make_sample_libraries are added when a directory of them is given.
Usage: make_table_seeds.py BMP_DIR FAMILY_DIR COMMAND_DIR [SAMPLES_DIR]
"""
import os
import struct
import sys


def bmp(width, height, bits, top_down=False):
    palette_colours = 1 << bits if bits <= 8 else 0
    row_bytes = ((width * bits + 31) // 32) * 4
    pixels = bytes((x * 37 + y * 11) % 256 for y in range(height) for x in range(row_bytes))
    palette = b"".join(bytes([i * 255 // max(1, palette_colours - 1)] * 3 + [0])
                       for i in range(palette_colours))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, 0,
                       len(pixels), 2835, 2835, palette_colours, 0)
    return header + info + palette + pixels


def pbm(width, height):
    row_bytes = (width + 7) // 8
    return b"P4\n%d %d\n" % (width, height) + bytes((i * 29) % 256 for i in range(row_bytes * height))


def xbm(width, height):
    row_bytes = (width + 7) // 8
    values = ", ".join("0x%02x" % ((i * 13) % 256) for i in range(row_bytes * height))
    return (b"#define s_width %d\n#define s_height %d\nstatic unsigned char s_bits[] = {%s};\n"
            % (width, height, values.encode()))


def framed(selector, first, second=b""):
    return bytes([selector]) + struct.pack("<H", min(len(first), 0xFFFF)) + first + second


def write(directory, name, data):
    with open(os.path.join(directory, name), "wb") as out:
        out.write(data)


def main():
    bmp_dir, family_dir, command_dir = sys.argv[1:4]
    samples = sys.argv[4] if len(sys.argv) > 4 else None
    for directory in (bmp_dir, family_dir, command_dir):
        os.makedirs(directory, exist_ok=True)
    pictures = {
        "bmp1": bmp(16, 4, 1), "bmp4": bmp(9, 3, 4), "bmp8": bmp(5, 5, 8, True),
        "bmp24": bmp(3, 2, 24), "pbm": pbm(16, 3), "xbm": xbm(12, 2),
    }
    for name, data in pictures.items():
        if name.startswith("bmp"):
            write(bmp_dir, name, data)
    for number in range(8):
        write(family_dir, "name%d" % number, framed(number, b"", bytes(range(256)) * 4))
    contents = {name: (data, b"") for name, data in pictures.items()}
    if samples:
        pairs = {"printshop": ("GRSAMPLE.NAM", "GRSAMPLE.DAT"), "printmaster": ("SAMPLE.SDR", "SAMPLE.SHP")}
        for key, (first, second) in pairs.items():
            try:
                with open(os.path.join(samples, first), "rb") as a, \
                        open(os.path.join(samples, second), "rb") as b:
                    contents[key] = (a.read(), b.read()[:16384])
            except OSError:
                pass
    for name, (first, second) in contents.items():
        for nibble in range(16):
            selector = nibble | ((nibble * 5 % 16) << 4)
            write(command_dir, "%s-%d" % (name, nibble), framed(selector, first, second))


if __name__ == "__main__":
    main()
