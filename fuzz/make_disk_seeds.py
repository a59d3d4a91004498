#!/usr/bin/env python3
"""Writes the seed inputs of disk_image_fuzzer into a directory.

An input is: one byte (bits 0-3: the kind, as disk_image_fuzzer.cc lists them; bit 4: cut),
two bytes of cut length, then patches of an image of zeros: a sector number (16-bit LE) and
256 bytes. The seeds are small sound images of each file system: a DOS 3.3 catalog with a B
file, a ProDOS volume with a folder and a sapling file, a D64 directory with a PRG; and a 2IMG
file, whole and cut inside its header.
"""
import os
import struct
import sys


def patches(sectors):
    return b"".join(struct.pack("<H", number) + data.ljust(256, b"\0") for number, data in sectors)


def dos33():
    vtoc = bytearray(256)
    vtoc[1], vtoc[2], vtoc[3], vtoc[6], vtoc[0x35] = 17, 15, 3, 254, 16
    vtoc[0x27], vtoc[0x34] = 122, 35
    vtoc[0x36:0x38] = struct.pack("<H", 256)
    catalog = bytearray(256)
    entry = bytes([18, 0, 0x04]) + bytes(c | 0x80 for c in b"BORIS".ljust(30)) + struct.pack("<H", 4)
    catalog[0x0B:0x0B + 35] = entry
    tslist = bytearray(256)
    tslist[0x0C:0x12] = bytes([18, 1, 18, 2, 18, 3])
    data = struct.pack("<HH", 0x5800, 572) + bytes(i * 7 % 256 for i in range(572))
    return [(17 * 16, bytes(vtoc)), (17 * 16 + 15, bytes(catalog)), (18 * 16, bytes(tslist))] + [
        (18 * 16 + 1 + i, data[i * 256:(i + 1) * 256]) for i in range(3)]


def prodos_blocks():
    volume = bytearray(512)
    volume[4] = 0xF0 | 5
    volume[5:10] = b"CLIP1"
    volume[0x23], volume[0x24] = 0x27, 0x0D
    volume[0x29:0x2B] = struct.pack("<H", 280)
    folder = bytearray(0x27)
    folder[0] = 0xD0 | 3
    folder[1:4] = b"ART"
    folder[0x10], folder[0x11:0x13] = 0x0F, struct.pack("<H", 7)
    volume[4 + 0x27:4 + 2 * 0x27] = folder
    art = bytearray(512)
    art[4] = 0xE0 | 3
    art[5:8] = b"ART"
    art[0x23], art[0x24] = 0x27, 0x0D
    boris = bytearray(0x27)
    boris[0] = 0x20 | 5
    boris[1:6] = b"BORIS"
    boris[0x10], boris[0x11:0x13], boris[0x15:0x17] = 0x06, struct.pack("<H", 10), struct.pack("<H", 572)
    boris[0x1F:0x21] = struct.pack("<H", 0x5800)
    art[4 + 0x27:4 + 2 * 0x27] = boris
    index = bytearray(512)
    index[0], index[1] = 8, 9
    data = bytes(i * 7 % 256 for i in range(1024))
    return {2: bytes(volume), 7: bytes(art), 10: bytes(index), 8: data[:512], 9: data[512:]}


def prodos(dos_order):
    other = lambda p: p if p in (0, 15) else 15 - p
    sectors = []
    for block, data in prodos_blocks().items():
        for half in range(2):
            position = 2 * block + half
            if dos_order:
                position = position // 16 * 16 + other(position % 16)
            sectors.append((position, data[half * 256:(half + 1) * 256]))
    return sectors


def d64():
    bam = bytearray(256)
    bam[0], bam[1], bam[2] = 18, 1, 0x41
    bam[0x90:0xA0] = b"CLIP ART".ljust(16, b"\xA0")
    directory = bytearray(256)
    directory[1] = 0xFF
    directory[2:5] = bytes([0x82, 1, 0])
    directory[5:21] = b"PH.TOWN".ljust(16, b"\xA0")
    first = bytes([1, 1]) + b"\x00\xA0" + bytes(252)
    last = bytes([0, 11]) + bytes(range(10))
    return [(357, bytes(bam)), (358, bytes(directory)), (0, first), (1, last)]


def prodos_volume():
    """The blocks of prodos_blocks() up to the last it writes, in ProDOS order: a small image
    (its volume says 280 blocks)."""
    image = bytearray((max(prodos_blocks()) + 1) * 512)
    for block, data in prodos_blocks().items():
        image[block * 512:block * 512 + len(data)] = data
    return bytes(image)


def two_img(data):
    """`data` in a 2IMG wrapper of ProDOS order."""
    header = b"2IMG" + b"MLDX" + struct.pack("<HHIIIII", 64, 1, 1, 0, len(data) // 512, 64,
                                               len(data))
    return header.ljust(64, b"\0") + data


def main():
    directory = sys.argv[1]
    os.makedirs(directory, exist_ok=True)
    seeds = {
        "dos33-dos": bytes([0, 0, 0]) + patches(dos33()),
        "prodos-po": bytes([1, 0, 0]) + patches(prodos(False)),
        "prodos-dsk": bytes([0, 0, 0]) + patches(prodos(True)),
        "prodos-cut": bytes([0x11, 10, 0]) + patches(prodos(False)),
        "d64": bytes([5, 0, 0]) + patches(d64()),
        "d64-40": bytes([7, 0, 0]) + patches(d64()),
        # A 2IMG file cut inside its header, and one whole around a ProDOS volume.
        "2img-cut": bytes([9, 0, 0]) + b"2IMG",
        "2img": bytes([9, 0, 0]) + two_img(prodos_volume()),
    }
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
