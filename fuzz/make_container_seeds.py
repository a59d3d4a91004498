#!/usr/bin/env python3
"""Seeds of container_fuzzer: byte 0 picks the file name (0 "clip.img", 8 "clip.zip"), the rest
is the file: a small FAT12 volume with a long name, a folder and a chain of two clusters, the
same volume inside a ZIP, and a ZIP inside that volume."""
import io
import os
import struct
import sys
import zipfile


def fat_volume(files):
    """64 sectors of 512 bytes: a FAT a sector, 16 root entries; cluster 2 at byte 2,560."""
    image = bytearray(64 * 512)
    image[0:3] = b"\xEB\x3C\x90"
    struct.pack_into("<HBHBHHBH", image, 11, 512, 1, 1, 2, 16, 64, 0xF8, 1)
    image[510:512] = b"\x55\xAA"
    fat = {0: 0xFF8, 1: 0xFFF}
    root = 1536
    cluster = 2
    for number, (name, data) in enumerate(files):
        clusters = max(1, (len(data) + 511) // 512)
        for i in range(clusters):
            fat[cluster + i] = cluster + i + 1 if i + 1 < clusters else 0xFFF
        image[2560 + (cluster - 2) * 512:][: len(data)] = data
        entry = root + 32 * number
        image[entry:entry + 11] = name
        image[entry + 11] = 0x20
        struct.pack_into("<HI", image, entry + 26, cluster, len(data))
        cluster += clusters
    for copy in (512, 1024):
        for index, value in fat.items():
            at = copy + index * 3 // 2
            pair = image[at] | image[at + 1] << 8
            pair = (pair & 0x000F) | value << 4 if index & 1 else (pair & 0xF000) | value
            struct.pack_into("<H", image, at, pair)
    return bytes(image)


def zipped(name, data):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.writestr(name, data)
    return buffer.getvalue()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    pbm = b"P4\n8 2\n\x55\xAA"
    volume = fat_volume([(b"CAT     PBM", pbm), (b"BIG     DAT", bytes(700))])
    seeds = {
        "fat": b"\x00" + volume,
        "zip_of_fat": b"\x08" + zipped("DISK.IMG", volume),
        "fat_of_zip": b"\x00" + fat_volume([(b"CLIPS   ZIP", zipped("CAT.PBM", pbm))]),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
