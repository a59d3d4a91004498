#!/usr/bin/env python3
"""Seeds of container_fuzzer: byte 0 picks the file name (0 "clip.img", 8 "clip.zip", 14
"clip.shk", 16 "clip.bny"), the rest is the file: a small FAT12 volume with a long name, a folder
and a chain of two clusters, the same volume inside a ZIP, and a ZIP inside that volume;
ShrinkIt archives of a stored file, of an LZW/2 file and of a ProDOS disk (run-length chunks),
and a Binary II file alone and around a ShrinkIt archive."""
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


def crc16(data, crc):
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021 if crc & 0x8000 else crc << 1) & 0xFFFF
    return crc


def nufx_record(name, threads, file_type=0x06, aux_type=0x5800, storage=1):
    """A version 3 record; each thread (class, format, kind, stored, length, expanded)."""
    header = struct.pack("<HHIHBBIIIH24sHH", 60, 3, len(threads) + 1, 1, ord(":"), 0, 0xE3,
                         file_type, aux_type, storage, bytes(24), 0, 0)
    data = name + bytes(8)
    header += struct.pack("<HHHHII", 3, 0, 0, 0, len(name), len(data))
    for thread_class, method, kind, stored, length, expanded in threads:
        header += struct.pack("<HHHHII", thread_class, method, kind, crc16(expanded, 0xFFFF),
                              length, len(stored))
        data += stored
    return b"\x4E\xF5\x46\xD8" + struct.pack("<H", crc16(header, 0)) + header + data


def nufx(records):
    rest = struct.pack("<I", len(records)) + bytes(36)
    return b"\x4E\xF5\x46\xE9\x6C\xE5" + struct.pack("<H", crc16(rest, 0)) + rest + b"".join(records)


def packed_codes(codes):
    """9-bit codes, least significant bit first."""
    value = sum(code << (9 * i) for i, code in enumerate(codes))
    return value.to_bytes((9 * len(codes) + 7) // 8, "little")


def run_length(chunk):
    """A chunk as ShrinkIt's run-length pass writes it: escape $DB, byte, count - 1."""
    out = bytearray()
    i = 0
    while i < len(chunk):
        run = 1
        while i + run < len(chunk) and run < 256 and chunk[i + run] == chunk[i]:
            run += 1
        if run >= 4 or chunk[i] == 0xDB:
            out += bytes([0xDB, chunk[i], run - 1])
        else:
            out += chunk[i:i + run]
        i += run
    return bytes(out)


def lzw2_runs_only(data):
    """LZW/2 data whose chunks are run-length encoded only."""
    out = b"\x00\xDB"
    for at in range(0, len(data), 4096):
        runs = run_length(data[at:at + 4096].ljust(4096, b"\x00"))
        out += struct.pack("<H", len(runs)) + runs
    return out


def prodos_disk(pbm):
    """280 blocks: a volume directory in block 2 holding one seedling file in block 7."""
    disk = bytearray(280 * 512)
    block = 2 * 512
    disk[block + 4] = 0xF5
    disk[block + 5:block + 10] = b"CLIPS"
    disk[block + 0x23] = 0x27
    disk[block + 0x24] = 0x0D
    struct.pack_into("<H", disk, block + 4 + 0x25, 280)
    entry = block + 4 + 0x27
    disk[entry] = 0x13
    disk[entry + 1:entry + 4] = b"CAT"
    disk[entry + 0x10] = 0x06
    struct.pack_into("<HH", disk, entry + 0x11, 7, 1)
    disk[entry + 0x15] = len(pbm)
    disk[7 * 512:7 * 512 + len(pbm)] = pbm
    return bytes(disk)


def binary2(name, data, file_type=0x06, aux_type=0x5800):
    header = bytearray(128)
    header[0:3] = b"\x0A\x47\x4C"
    header[4] = file_type
    struct.pack_into("<HB", header, 5, aux_type, 1)
    header[0x12] = 2
    header[0x14:0x17] = len(data).to_bytes(3, "little")
    header[0x17] = len(name)
    header[0x18:0x18 + len(name)] = name
    return bytes(header) + data.ljust((len(data) + 127) // 128 * 128, b"\x00")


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
    art = bytes(range(0, 256, 4)) * 8 + bytes(60)
    runs = run_length(b"ABCAB".ljust(4096, b"\x00"))
    codes = packed_codes(list(runs))
    lzw2 = b"\x00\xDB" + struct.pack("<HH", 0x8000 | len(runs), 4 + len(codes)) + codes + b"\x00"
    shk = nufx([
        nufx_record(b"ART:SUN", [(2, 0, 0, art, len(art), art)]),
        nufx_record(b"ABCAB", [(2, 3, 0, lzw2, 5, b"ABCAB")], 0x04, 0),
    ])
    disk = prodos_disk(pbm)
    sdk = nufx([nufx_record(b"CLIPS", [(2, 3, 1, lzw2_runs_only(disk), 0, disk)], 0, 280, 512)])
    seeds["shk"] = b"\x0E" + shk
    seeds["sdk"] = b"\x0E" + sdk
    seeds["bny"] = b"\x10" + binary2(b"SUN", art)
    seeds["bxy"] = b"\x10" + binary2(b"CLIPS.SHK", shk, 0xE0, 0x8002)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
