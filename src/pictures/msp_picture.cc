// Microsoft Paint pictures of Windows 1 and 2 (.msp): a header of 16-bit little-endian words.
//
//   offset  size  field
//   0       4     "DanM" (version 1) or "LinS" (version 2)
//   4       2     width in pixels
//   6       2     height in rows
//   8       4     the bitmap's aspect, X and Y (written 1, 1)
//   12      4     the printer's aspect, X and Y (written 1, 1)
//   16      4     the printer's width and height (written the picture's)
//   20      4     aspect corrections, X and Y (written 0, 0)
//   24      2     checksum: the exclusive or of the 12 words before it
//   26      6     unused (0)
//   32      ...   the rows, top first, each ceil(width / 8) bytes when unpacked; within a
//                 byte the most significant bit is the leftmost pixel; 1 = white paper,
//                 0 = black ink
//
// Version 1 stores the rows as they are. Version 2 stores a table of `height` words, each
// the length in bytes of a row as packed, then the packed rows: runs of a byte 0, a count and
// a value (the value count times), or a byte n of 1-255 and n bytes as they are. A row of
// length 0 is white. Read and write (version 2).

#include "pictures/msp_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.h"
#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "pictures/bitmap_rows.h"

namespace meldix::pictures {
namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kChecksumWords = 12;
constexpr std::string_view kVersion1 = "DanM";
constexpr std::string_view kVersion2 = "LinS";
// The longest run either kind of run holds.
constexpr std::size_t kMostRun = 255;

unsigned Word(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]) |
         static_cast<unsigned>(static_cast<std::uint8_t>(bytes[offset + 1])) << 8;
}

void AppendWord(std::string& bytes, unsigned value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

unsigned Checksum(std::string_view header) {
  unsigned checksum = 0;
  for (std::size_t word = 0; word < kChecksumWords; ++word) checksum ^= Word(header, 2 * word);
  return checksum;
}

std::string Hex(unsigned word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", word);
  return text;
}

// The packed row `packed` into `line` (the bytes of a row), or the problem of row `number`.
std::string UnpackRow(std::string_view packed, std::string& line, int number) {
  const std::string row = "row " + base::WithThousands(static_cast<std::uint64_t>(number));
  std::size_t produced = 0;
  std::size_t at = 0;
  while (at < packed.size()) {
    const auto kind = static_cast<std::uint8_t>(packed[at++]);
    const bool repeat = kind == 0;
    if (repeat && at + 2 > packed.size()) break;
    const std::size_t length = repeat ? static_cast<std::uint8_t>(packed[at]) : kind;
    if (!repeat && at + length > packed.size()) break;
    if (produced + length > line.size()) return "a run in " + row + " goes past the row's end";
    if (repeat) {
      std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(produced), length, packed[at + 1]);
      at += 2;
    } else {
      packed.copy(line.data() + produced, length, at);
      at += length;
    }
    produced += length;
  }
  if (at < packed.size() || produced < line.size()) {
    return row + " is cut short: its " +
           base::Counted(packed.size(), "byte gives ", "bytes give ") +
           base::WithThousands(produced) + " of the " + base::WithThousands(line.size()) +
           " bytes a row holds";
  }
  return {};
}

// Version 2's rows after the header, into `graphic` (sized already).
base::Read<imaging::Graphic> ReadPackedRows(std::string_view bytes, imaging::Graphic graphic) {
  const auto height = static_cast<std::size_t>(graphic.height_rows);
  const std::size_t table_end = kHeaderBytes + 2 * height;
  if (bytes.size() < table_end) {
    return RefusedPicture("the table of row lengths is cut short: it needs " +
                          base::Counted(2 * height, "byte", "bytes") +
                          " but the file ends at byte " + base::WithThousands(bytes.size()));
  }
  std::string line(graphic.row_bytes, '\xFF');
  const std::string white = line;
  std::size_t at = table_end;
  for (std::size_t y = 0; y < height; ++y) {
    const std::size_t length = Word(bytes, kHeaderBytes + 2 * y);
    const int number = static_cast<int>(y) + 1;
    if (bytes.size() - at < length) return RefusedPicture(EndsInRow(number, graphic.height_rows));
    line = white;
    if (length != 0) {
      if (std::string problem = UnpackRow(bytes.substr(at, length), line, number);
          !problem.empty()) {
        return RefusedPicture(std::move(problem));
      }
    }
    StoreRow(line, true, static_cast<int>(y), graphic);
    at += length;
  }
  return {std::move(graphic), {}};
}

base::Read<imaging::Graphic> ReadPlainRows(std::string_view bytes, imaging::Graphic graphic) {
  for (int y = 0; y < graphic.height_rows; ++y) {
    const std::size_t start = kHeaderBytes + static_cast<std::size_t>(y) * graphic.row_bytes;
    if (bytes.size() < start + graphic.row_bytes) {
      return RefusedPicture(EndsInRow(y + 1, graphic.height_rows));
    }
    StoreRow(bytes.substr(start, graphic.row_bytes), true, y, graphic);
  }
  return {std::move(graphic), {}};
}

// A row's bytes packed: three or more equal bytes a repeat run, the rest as they are.
std::string PackRow(std::string_view row) {
  std::string packed;
  auto repeats_at = [&row](std::size_t from) {
    std::size_t length = 1;
    while (from + length < row.size() && length < kMostRun && row[from + length] == row[from]) {
      ++length;
    }
    return length;
  };
  std::size_t at = 0;
  while (at < row.size()) {
    const std::size_t repeat = repeats_at(at);
    if (repeat >= 3) {
      packed += {'\0', static_cast<char>(repeat), row[at]};
      at += repeat;
      continue;
    }
    const std::size_t start = at;
    while (at < row.size() && at - start < kMostRun && repeats_at(at) < 3) ++at;
    packed.push_back(static_cast<char>(at - start));
    packed.append(row.substr(start, at - start));
  }
  return packed;
}

}  // namespace

int IdentifyMsp(std::string_view bytes, std::string_view file_name) {
  const std::string_view key = bytes.substr(0, 4);
  if (key == kVersion1 || key == kVersion2) {
    const bool sound = bytes.size() >= kHeaderBytes && Checksum(bytes) == Word(bytes, 24);
    return sound ? formats::kBySignature : formats::kBySignature / 2;
  }
  return base::EndsWithNoCase(file_name, ".msp") ? formats::kByExtension : 0;
}

base::Read<imaging::Graphic> ReadMsp(std::string_view bytes) {
  const std::string_view key = bytes.substr(0, 4);
  if (key != kVersion1 && key != kVersion2) {
    return RefusedPicture(
        "this is no Microsoft Paint picture: it begins with neither DanM nor LinS");
  }
  if (bytes.size() < kHeaderBytes) {
    return RefusedPicture("the header is cut short: the file ends at byte " +
                          base::WithThousands(bytes.size()) + " of 32");
  }
  if (const unsigned checksum = Checksum(bytes); checksum != Word(bytes, 24)) {
    return RefusedPicture("the header is damaged: its checksum is " + Hex(Word(bytes, 24)) +
                          " but its words give " + Hex(checksum));
  }
  const unsigned width = Word(bytes, 4);
  const unsigned height = Word(bytes, 6);
  if (width == 0 || height == 0) {
    return RefusedPicture("the header says the picture is " + base::WithThousands(width) + " x " +
                          base::WithThousands(height) + " pixels: it holds none");
  }
  if (std::string too_large = base::PixelBudgetProblem(width, height); !too_large.empty()) {
    return RefusedPicture(std::move(too_large));
  }
  imaging::Graphic graphic = PaperGraphic(static_cast<int>(width), static_cast<int>(height));
  if (key == kVersion1) return ReadPlainRows(bytes, std::move(graphic));
  return ReadPackedRows(bytes, std::move(graphic));
}

std::string WriteMsp(const imaging::Graphic& graphic, int row_repeat) {
  const int width = std::clamp(graphic.VisibleWidth(), 0, kMostMspSide);
  const int height = std::clamp(graphic.height_rows * row_repeat, 0, kMostMspSide);
  std::string header(kVersion2);
  for (const int word : {width, height, 1, 1, 1, 1, width, height, 0, 0}) {
    AppendWord(header, static_cast<unsigned>(word));
  }
  AppendWord(header, Checksum(header));
  header.append(kHeaderBytes - header.size(), '\0');
  std::string table;
  std::string rows;
  const std::size_t line_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  for (int y = 0; y * row_repeat < height; ++y) {
    // Ink is 0 in the file; the bits past the width are written as paper.
    std::string line = InkLine(graphic, y, line_bytes);
    for (char& byte : line) byte = static_cast<char>(~static_cast<std::uint8_t>(byte));
    const std::string packed = PackRow(line);
    for (int copy = 0; copy < row_repeat && y * row_repeat + copy < height; ++copy) {
      AppendWord(table, static_cast<unsigned>(packed.size()));
      rows += packed;
    }
  }
  return header + table + rows;
}

namespace {

// ---- The row: the codec above in the table's shapes. ----

void ReadMspFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  formats::SendPicture(ReadMsp(source.first), sink);
}

std::string WriteMspFile(const imaging::Graphic& graphic, const formats::WriteOptions& options) {
  return WriteMsp(graphic, options.row_repeat);
}

constexpr std::array<std::string_view, 1> kMspExtensions{"msp"};
constexpr formats::Reader kMspReader{.identify = IdentifyMsp, .read = ReadMspFile};
constexpr formats::Writer kMspWriter{.picture = WriteMspFile};

}  // namespace

constexpr formats::Format kMspFormat{
    .key = "msp",
    .title = "Microsoft Paint",
    .files = {.extensions = kMspExtensions},
    .limits = {.largest_width = 65535,
               .largest_rows = 65535,
               .stated = "a Microsoft Paint picture (at most 65,535 x 65,535)"},
    .naming = {.written_extension = ".msp"},
    .reader = &kMspReader,
    .writer = &kMspWriter,
};

}  // namespace meldix::pictures
