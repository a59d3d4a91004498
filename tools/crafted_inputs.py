"""Files crafted to cost a reader as much as their format lets them, each of a size given: the
benchmark of bounded work (bench/bounded_work.py) writes them large, the fuzz seeds
(fuzz/make_picture_seeds.py) small. Every file is sound by its format's rules (a decoder that
reads it to the end meets no error), unless its description says otherwise.
"""
import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_grey(width, height, rows=None, chunks=b""):
    """A 1-bit grey PNG of `width` x `height` (paper unless `rows`, each row's bytes, say
    otherwise), with `chunks` after its header; its rows compressed together."""
    row_bytes = (width + 7) // 8
    compressor = zlib.compressobj(9)
    data = b""
    for y in range(height):
        row = rows[y] if rows is not None else b"\xff" * row_bytes
        data += compressor.compress(b"\0" + row)
    data += compressor.flush()
    header = struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0)
    return (PNG_SIGNATURE + png_chunk(b"IHDR", header) + chunks + png_chunk(b"IDAT", data) +
            png_chunk(b"IEND", b""))


def png_text_bomb(inflated_bytes, count, title=b""):
    """An 8 x 8 PNG with `count` zTXt chunks (a comment each) that each inflate to
    `inflated_bytes`, and a Title after them when `title` is given."""
    text = zlib.compress(b"A" * inflated_bytes, 9)
    chunks = b"".join(png_chunk(b"zTXt", b"Comment%d\0\0" % i + text) for i in range(count))
    if title:
        chunks += png_chunk(b"zTXt", b"Title\0\0" + zlib.compress(title))
    return png_grey(8, 8, chunks=chunks)


def pbm_checkerboard(width, height):
    """A raw PBM of ink and paper in turn, across and down."""
    rows = [(b"\xaa" if y % 2 == 0 else b"\x55") * ((width + 7) // 8) for y in range(height)]
    return b"P4\n%d %d\n" % (width, height) + b"".join(rows)


class _CodeWriter:
    """LZW codes packed as GIF packs them, least significant bit first."""

    def __init__(self):
        self.bits = 0
        self.count = 0
        self.out = bytearray()

    def put(self, code, width):
        self.bits |= code << self.count
        self.count += width
        while self.count >= 8:
            self.out.append(self.bits & 0xFF)
            self.bits >>= 8
            self.count -= 8

    def flush(self):
        if self.count:
            self.out.append(self.bits & 0xFF)
        return bytes(self.out)


def gif_lzw_bomb(width, height, per_table=3800):
    """A GIF of one colour whose LZW codes stand for ever longer runs: after each clear code,
    runs of 1, 2, 3, ... pixels (each the string just made), cleared again before the table
    fills, so that a file of some 750 bytes a million pixels decodes to all of them."""
    total = width * height
    codes = _CodeWriter()
    clear, end = 256, 257
    emitted = 0
    bits = 9
    while emitted < total:
        codes.put(clear, bits)  # at the width of the codes before it
        bits, running, most = 9, 258, 512

        def put(code):
            nonlocal bits, running, most
            codes.put(code, bits)
            if running < 4097:
                running += 1
                if running > most and bits < 12:
                    most <<= 1
                    bits += 1

        for n in range(1, per_table + 1):
            if total - emitted < n:
                break
            put(0 if n == 1 else 256 + n)
            emitted += n
        else:
            continue
        while emitted < total and running < 4000:
            put(0)
            emitted += 1
    codes.put(end, bits)
    data = codes.flush()
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255)) + b"\0"
    screen = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    colours = bytes(i // 3 for i in range(768))
    image = b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x08"
    return screen + colours + image + blocks + b";"


def gif_screen(width, height):
    """A GIF whose logical screen is `width` x `height`, with one pixel of image on it."""
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) + b"\0\0\0\xff\xff\xff" +
            b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\0;")


def bmp_rle8(width, height, run_bytes=0):
    """An 8-bit run-length BMP, every row runs of 255 pixels of one grey; with `run_bytes`, runs
    after its last row (and no end of picture) until the pixel data holds that many bytes."""
    palette = b"".join(bytes([i, i, i, 0]) for i in range(256))
    row = b""
    left = width
    while left > 0:
        count = min(255, left)
        row += bytes([count, 0x80])
        left -= count
    data = bytearray((row + b"\0\0") * height)
    if run_bytes:
        while len(data) < run_bytes:
            data += b"\xff\x10"
    else:
        data += b"\0\1"
    offset = 14 + 40 + len(palette)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(data), 2835, 2835, 256, 0)
    return header + info + palette + bytes(data)


def _jpeg_segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def _jpeg_grey_header(frame_marker, width, height):
    """Start of image, a quantisation table of ones, the frame, and a DC and an AC Huffman table
    of one code of one bit each (category 0, end of block)."""
    return (b"\xFF\xD8" + _jpeg_segment(0xDB, b"\x00" + b"\x01" * 64) +
            _jpeg_segment(frame_marker, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00") +
            _jpeg_segment(0xC4, b"\x00\x01" + b"\x00" * 15 + b"\x00") +
            _jpeg_segment(0xC4, b"\x10\x01" + b"\x00" * 15 + b"\x00"))


def jpeg_scan_bomb(width, height, scans):
    """A progressive grey JPEG whose DC scan is followed by `scans` AC scans of one byte each
    (each scan goes over every block of the frame; the data is too short, which libjpeg takes
    as a warning and fills with zeros)."""
    out = _jpeg_grey_header(0xC2, width, height)
    out += _jpeg_segment(0xDA, b"\x01\x01\x00\x00\x00\x00") + b"\x00"
    for _ in range(scans):
        out += _jpeg_segment(0xDA, b"\x01\x01\x00\x01\x3F\x00") + b"\x00"
    return out + b"\xFF\xD9"


def jpeg_flat(width, height):
    """A baseline grey JPEG of mid-grey: every block a DC difference of 0 and an end of block."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    return (_jpeg_grey_header(0xC0, width, height) +
            _jpeg_segment(0xDA, b"\x01\x01\x00\x00\x3F\x00") + b"\x00" * ((blocks * 2 + 7) // 8) +
            b"\xFF\xD9")


def _crc16(data, crc):
    """CRC-16/XMODEM from `crc`, a table a byte."""
    table = []
    for byte in range(256):
        value = byte << 8
        for _ in range(8):
            value = ((value << 1) ^ 0x1021 if value & 0x8000 else value << 1) & 0xFFFF
        table.append(value)
    for byte in data:
        crc = ((crc << 8) & 0xFFFF) ^ table[(crc >> 8) ^ byte]
    return crc


def shrinkit_run_bomb(member_bytes, records):
    """A ShrinkIt archive of `records` files of `member_bytes` zeros each, every 4,096-byte
    chunk stored as LZW/2's run-length pass alone: 16 runs of 256 zeros in 50 bytes."""
    chunk = struct.pack("<H", 48) + b"\xDB\x00\xFF" * 16
    data = b"\x00\xDB" + chunk * ((member_bytes + 4095) // 4096)
    crc = _crc16(bytes(member_bytes), 0xFFFF)
    body = b""
    for number in range(records):
        name = b"Z%05d" % number
        header = struct.pack("<HHIHBBIIIH24sHH", 60, 3, 2, 1, ord(":"), 0, 0xE3, 0x04, 0, 1,
                             bytes(24), 0, 0)
        header += struct.pack("<HHHHII", 3, 0, 0, 0, len(name), len(name))
        header += struct.pack("<HHHHII", 2, 3, 0, crc, member_bytes, len(data))
        body += (b"\x4E\xF5\x46\xD8" + struct.pack("<H", _crc16(header, 0)) + header + name +
                 data)
    rest = struct.pack("<I", records) + bytes(36)
    return b"\x4E\xF5\x46\xE9\x6C\xE5" + struct.pack("<H", _crc16(rest, 0)) + rest + body
