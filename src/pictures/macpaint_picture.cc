// MacPaint pictures, bare or in the MacBinary header that files copied off a Mac carry.
//
//   offset  size  field
//   0       4     version, 32-bit big-endian: 0 (MacPaint's own patterns) or 2 (the file's)
//   4       304   38 fill patterns of 8 bytes each
//   308     204   unused (0)
//   512     ...   720 rows of 72 bytes (576 pixels), top first; within a byte the most
//                 significant bit is the leftmost pixel; 1 = black ink. The rows are PackBits
//                 runs: a count byte n, then n + 1 literal bytes (n = 0-127), or one byte
//                 repeated 257 - n times (n = 129-255); n = 128 is nothing.
//
// MacPaint packs each row on its own; some other programs pack the picture as one stream,
// with runs across rows. The runs are read as one stream that must fill the picture exactly:
// a run past the last row's end is a fault; bytes after it (padding) are ignored.
//
// MacBinary, the Finder's information in front of the data fork:
//
//   offset  size  field
//   0       1     0
//   1       1     the file name's length, 1-63
//   2       63    the file name, Mac Roman
//   65      4     file type: "PNTG" for a MacPaint picture
//   69      4     creator: "MPNT" for MacPaint
//   74      1     0
//   83      4     the data fork's length, 32-bit big-endian
//   87      4     the resource fork's length
//   91      8     creation and modification dates (seconds since 1904)
//   122     1     MacBinary II: 129; 123: the version needed to read it, 129
//   124     2     MacBinary II: CRC-16 (polynomial 0x1021, starting from 0) of bytes 0-123
//   128     ...   the data fork, padded with zeros to a multiple of 128 bytes, then the
//                 resource fork
//
// A header is taken as MacBinary when bytes 0 and 74 are 0, the name is 1-63 bytes long and
// either the CRC is sound or the type is PNTG (MacBinary I has no CRC). Read and write.

#include "pictures/macpaint_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/cp437.h"
#include "base/path_pieces.h"
#include "base/problem.h"
#include "base/utf8.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "pictures/bitmap_rows.h"

namespace meldix::pictures {
namespace {

constexpr std::size_t kHeaderBytes = 512;
constexpr std::size_t kRowBytes = kMacPaintWidth / 8;
constexpr std::size_t kPictureBytes = kRowBytes * kMacPaintHeight;
constexpr std::size_t kMacBinaryBytes = 128;
constexpr std::size_t kMostMacBinaryName = 63;
// The longest name the Mac's own file system holds.
constexpr std::size_t kMostWrittenName = 31;
constexpr std::uint8_t kMacBinaryTwo = 129;

// Mac Roman's characters 128-255 (0-127 are ASCII).
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t offset) {
  return std::uint32_t{At(bytes, offset)} << 24 | std::uint32_t{At(bytes, offset + 1)} << 16 |
         std::uint32_t{At(bytes, offset + 2)} << 8 | std::uint32_t{At(bytes, offset + 3)};
}

void PutBigEndian(std::string& bytes, std::size_t offset, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[offset + static_cast<std::size_t>(i)] =
        static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
  }
}

std::uint16_t Crc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (const char byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint8_t>(byte) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

struct MacBinary {
  std::string_view name;  // Mac Roman
  std::string_view file_type;
  std::string_view data_fork;
};

// The MacBinary header at the start of `bytes`, or nullopt when there is none. The data fork
// is what the header says, cut where the file ends (the runs then tell where it ends); a
// length of 0 means the rest of the file.
std::optional<MacBinary> MacBinaryOf(std::string_view bytes) {
  if (bytes.size() < kMacBinaryBytes || At(bytes, 0) != 0 || At(bytes, 74) != 0) {
    return std::nullopt;
  }
  const std::size_t name_length = At(bytes, 1);
  if (name_length == 0 || name_length > kMostMacBinaryName) return std::nullopt;
  const std::string_view file_type = bytes.substr(65, 4);
  const auto stored_crc = static_cast<std::uint16_t>(At(bytes, 124) << 8 | At(bytes, 125));
  if (file_type != "PNTG" && Crc16(bytes.substr(0, 124)) != stored_crc) return std::nullopt;
  const std::uint32_t data_length = BigEndian32(bytes, 83);
  std::string_view data_fork = bytes.substr(kMacBinaryBytes);
  if (data_length != 0) data_fork = data_fork.substr(0, data_length);
  return MacBinary{bytes.substr(2, name_length), file_type, data_fork};
}

// A Mac Roman name in code page 437: control characters and those code page 437 lacks dropped,
// at most a graphic's name long.
std::string NameFromMacRoman(std::string_view mac_roman) {
  std::string name;
  for (const char byte : mac_roman) {
    const std::uint8_t value = static_cast<std::uint8_t>(byte);
    if (value < 0x20 || value == 0x7F) continue;
    const char32_t code_point = value < 0x80 ? value : kMacRomanHigh[value - 0x80];
    if (const std::optional<std::uint8_t> cp437 = base::ByteForCodePoint(code_point)) {
      name.push_back(static_cast<char>(*cp437));
    }
    if (name.size() == imaging::kNameRecordBytes) break;
  }
  return name;
}

// A graphic's name (code page 437) as a Mac file name in Mac Roman, as WriteMacPaint states.
std::string MacRomanFileName(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  std::string mac_roman;
  for (const char byte : name) {
    if (mac_roman.size() == kMostWrittenName) break;
    const auto value = static_cast<std::uint8_t>(byte);
    if (value >= 0x20 && value < 0x7F) {
      mac_roman.push_back(byte == ':' ? '-' : byte);
      continue;
    }
    char32_t code_point = 0;
    const std::string_view glyph = base::GlyphUtf8(value);
    if (value < 0x80 || base::DecodeUtf8(glyph, 0, &code_point) == 0) continue;
    const auto* found = std::find(kMacRomanHigh.begin(), kMacRomanHigh.end(), code_point);
    if (found != kMacRomanHigh.end()) {
      mac_roman.push_back(static_cast<char>(0x80 + (found - kMacRomanHigh.begin())));
    }
  }
  return mac_roman.empty() ? "untitled" : mac_roman;
}

std::string MacBinaryHeader(std::string_view name, std::size_t data_bytes) {
  std::string header(kMacBinaryBytes, '\0');
  const std::string file_name = MacRomanFileName(name);
  header[1] = static_cast<char>(file_name.size());
  file_name.copy(header.data() + 2, file_name.size());
  std::string_view("PNTGMPNT").copy(header.data() + 65, 8);
  PutBigEndian(header, 83, static_cast<std::uint32_t>(data_bytes), 4);
  header[122] = static_cast<char>(kMacBinaryTwo);
  header[123] = static_cast<char>(kMacBinaryTwo);
  PutBigEndian(header, 124, Crc16(std::string_view(header).substr(0, 124)), 2);
  return header;
}

// Where the runs of a picture ended: `produced` bytes of it made, `run_at` the offset in the
// runs of the run that would go past its end (or npos when none did).
struct Unpacked {
  std::size_t produced = 0;
  std::size_t run_at = std::string_view::npos;
};

// The PackBits `runs` decoded into `picture` until it is full, the input ends, or a run would
// go past the picture's end. `picture` null only walks the runs.
Unpacked UnpackBits(std::string_view runs, char* picture, std::size_t picture_bytes) {
  Unpacked unpacked;
  std::size_t at = 0;
  while (unpacked.produced < picture_bytes && at < runs.size()) {
    const std::size_t run_at = at;
    const std::uint8_t count = At(runs, at++);
    if (count == 128) continue;
    const std::size_t length = count < 128 ? std::size_t{count} + 1 : 257 - std::size_t{count};
    const std::size_t source_bytes = count < 128 ? length : 1;
    if (at + source_bytes > runs.size()) break;
    if (unpacked.produced + length > picture_bytes) {
      unpacked.run_at = run_at;
      break;
    }
    if (picture != nullptr) {
      char* into = picture + unpacked.produced;
      if (count < 128) {
        runs.copy(into, length, at);
      } else {
        std::fill_n(into, length, runs[at]);
      }
    }
    at += source_bytes;
    unpacked.produced += length;
  }
  return unpacked;
}

// A row's bytes as PackBits runs: three or more equal bytes a repeat run, the rest literal.
std::string PackBits(std::string_view row) {
  std::string runs;
  std::size_t at = 0;
  auto repeats_at = [&row](std::size_t from) {
    std::size_t length = 1;
    while (from + length < row.size() && length < 128 && row[from + length] == row[from]) {
      ++length;
    }
    return length;
  };
  while (at < row.size()) {
    const std::size_t repeat = repeats_at(at);
    if (repeat >= 3) {
      runs.push_back(static_cast<char>(257 - repeat));
      runs.push_back(row[at]);
      at += repeat;
      continue;
    }
    const std::size_t start = at;
    while (at < row.size() && at - start < 128 && repeats_at(at) < 3) ++at;
    runs.push_back(static_cast<char>(at - start - 1));
    runs.append(row.substr(start, at - start));
  }
  return runs;
}

// Whether the version word is one MacPaint wrote (0 to 3; 2 and 3 carry patterns).
bool KnownVersion(std::string_view data) {
  return data.size() >= kHeaderBytes && BigEndian32(data, 0) <= 3;
}

}  // namespace

int IdentifyMacPaint(std::string_view bytes, std::string_view file_name) {
  const bool named =
      base::EndsWithNoCase(file_name, ".mac") || base::EndsWithNoCase(file_name, ".pntg");
  const std::optional<MacBinary> wrapped = MacBinaryOf(bytes);
  if (wrapped && wrapped->file_type == "PNTG") return formats::kBySignature;
  const std::string_view data = wrapped ? wrapped->data_fork : bytes;
  if (KnownVersion(data)) {
    const Unpacked walked = UnpackBits(data.substr(kHeaderBytes), nullptr, kPictureBytes);
    // The header has no signature: only runs that fill the picture speak for the file, and
    // then, without the extension, for a file that has none (as on a Mac) more than for one
    // whose extension names another format.
    if (walked.produced == kPictureBytes) {
      if (named) return formats::kBySignature - 10;
      return base::FoldedExtension(file_name).empty() ? formats::kBySignature / 4
                                                      : formats::kByExtension / 2;
    }
  }
  return named ? formats::kByExtension : 0;
}

base::Read<imaging::Graphic> ReadMacPaint(std::string_view bytes) {
  const std::optional<MacBinary> wrapped = MacBinaryOf(bytes);
  const std::string_view data = wrapped ? wrapped->data_fork : bytes;
  const std::size_t data_offset = wrapped ? kMacBinaryBytes : 0;
  if (data.size() < kHeaderBytes) {
    // A MacBinary header may say the data fork ends before the file does.
    const std::string ends = wrapped ? "the data fork ends" : "the file ends";
    return RefusedPicture("the header is cut short: " + ends + " at byte " +
                          base::WithThousands(data_offset + data.size()) +
                          ", before the picture's rows at byte " +
                          base::WithThousands(data_offset + kHeaderBytes));
  }
  imaging::Graphic graphic = PaperGraphic(kMacPaintWidth, kMacPaintHeight);
  const Unpacked unpacked =
      UnpackBits(data.substr(kHeaderBytes), graphic.rows.data(), kPictureBytes);
  if (unpacked.run_at != std::string_view::npos) {
    return RefusedPicture("the run at byte " +
                          base::WithThousands(data_offset + kHeaderBytes + unpacked.run_at) +
                          " goes past the end of row 720, the picture's last");
  }
  if (unpacked.produced < kPictureBytes) {
    return RefusedPicture(
        EndsInRow(static_cast<int>(unpacked.produced / kRowBytes) + 1, kMacPaintHeight));
  }
  if (wrapped) graphic.name = NameFromMacRoman(wrapped->name);
  return {std::move(graphic), {}};
}

std::string WriteMacPaint(const imaging::Graphic& graphic, int row_repeat, bool macbinary,
                          std::string_view name) {
  std::string data(kHeaderBytes, '\0');
  int written = 0;
  for (int y = 0; y < graphic.height_rows && written < kMacPaintHeight; ++y) {
    const std::string runs = PackBits(InkLine(graphic, y, kRowBytes));
    for (int copy = 0; copy < row_repeat && written < kMacPaintHeight; ++copy, ++written) {
      data += runs;
    }
  }
  const std::string paper_runs = PackBits(std::string(kRowBytes, '\0'));
  for (; written < kMacPaintHeight; ++written) data += paper_runs;
  if (!macbinary) return data;
  const std::size_t padding = (kMacBinaryBytes - data.size() % kMacBinaryBytes) % kMacBinaryBytes;
  return MacBinaryHeader(name, data.size()) + data + std::string(padding, '\0');
}

namespace {

// ---- The row: one 576 x 720 page; a smaller graphic at its top left on paper. ----

void ReadMacPaintFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  formats::SendPicture(ReadMacPaint(source.first), sink);
}

std::string WriteMacPaintFile(const imaging::Graphic& graphic,
                              const formats::WriteOptions& options) {
  return WriteMacPaint(graphic, options.row_repeat, options.own_flag, options.title);
}

constexpr std::array<std::string_view, 1> kMacPaintAliases{"mac"};
constexpr std::array<std::string_view, 2> kMacPaintExtensions{"mac", "pntg"};
constexpr formats::Reader kMacPaintReader{.identify = IdentifyMacPaint, .read = ReadMacPaintFile};
constexpr formats::Writer kMacPaintWriter{
    .picture = WriteMacPaintFile,
    .flag = {.name = "macbinary",
             .help = "macpaint out: a MacBinary header first, as on files off a Mac"}};

}  // namespace

constexpr formats::Format kMacPaintFormat{
    .key = "macpaint",
    .aliases = kMacPaintAliases,
    .title = "MacPaint",
    .files = {.extensions = kMacPaintExtensions},
    .limits = {.largest_width = kMacPaintWidth,
               .largest_rows = kMacPaintHeight,
               .stated = "a MacPaint page (at most 576 x 720)"},
    .naming = {.written_extension = ".mac"},
    .reader = &kMacPaintReader,
    .writer = &kMacPaintWriter,
};

}  // namespace meldix::pictures
