// GEM IMG pictures: monochrome read and written. The layout, every word 16-bit big-endian:
//
//   word  header
//      0  version (1)
//      1  the header's length in words (8; longer headers, XIMG's colour tables, are skipped)
//      2  planes (1 for monochrome)
//      3  pattern length: the bytes of a pattern run's pattern (1 or 2)
//      4  a pixel's width on paper in microns (85: 300 dots an inch)
//      5  a pixel's height in microns
//      6  width in pixels
//      7  height in rows
//   rows, top first, each ceil(width / 8) bytes (1 = ink, the most significant bit leftmost),
//   made of codes that never cross a row's end:
//      00 00 FF n   vertical replication: the row is shown n times (as GEM's readers take it,
//                   the row the code stands in; writers put it before the row's other codes)
//      00 n p...    pattern run: the pattern of `pattern length` bytes n times
//      80 n b...    bit string: the n bytes as they stand
//      c            solid run (any other byte): c & 7F bytes of FF when c & 80 is set, else 00

#include "pictures/gem_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.h"
#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::pictures {
namespace {

constexpr std::size_t kHeaderWords = 8;
constexpr std::uint8_t kPatternRun = 0x00;
constexpr std::uint8_t kBitString = 0x80;
constexpr std::uint8_t kReplication = 0xFF;  // after 00 00
constexpr std::uint8_t kSolidInk = 0x80;     // the colour bit of a solid run
constexpr std::size_t kMostSolidBytes = 0x7F;
constexpr std::size_t kMostCount = 0xFF;  // of a pattern run, a bit string, a replication
constexpr int kWrittenPatternBytes = 2;
constexpr int kWrittenMicrons = 353;  // a point, 1/72 inch

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}
int Word(std::string_view bytes, std::size_t at) {
  return (Byte(bytes, 2 * at) << 8) | Byte(bytes, 2 * at + 1);
}

template <typename Image>
base::Read<Image> Refused(std::string problem) {
  return {std::nullopt, std::move(problem)};
}

std::string Hex(std::uint8_t byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

// The codes of the rows, one row at a time.
class RowDecoder {
 public:
  RowDecoder(std::string_view bytes, std::size_t at, std::size_t pattern_bytes)
      : bytes_(bytes), at_(at), pattern_bytes_(pattern_bytes) {}

  // The codes of row `y` of `height` decoded into `row`: the times the row is shown, or
  // nullopt with `problem` set.
  std::optional<std::size_t> Next(std::span<char> row, std::size_t y, std::size_t height) {
    y_ = y;
    height_ = height;
    std::size_t times = 1;
    std::size_t filled = 0;
    while (filled < row.size()) {
      if (!Has(1)) return Fault("the file ends in " + Where());
      const std::uint8_t code = Byte(bytes_, at_);
      if (code == kPatternRun || code == kBitString) {
        if (!Has(2)) return Fault("the file ends in " + Where());
        const std::size_t count = Byte(bytes_, at_ + 1);
        if (code == kPatternRun && count == 0) {
          if (!Has(4)) return Fault("the file ends in " + Where());
          if (Byte(bytes_, at_ + 2) != kReplication) {
            return Fault("an unknown code (00 00 " + Hex(Byte(bytes_, at_ + 2)) + ") is in " +
                         Where());
          }
          times = Byte(bytes_, at_ + 3);
          at_ += 4;
          continue;
        }
        const std::size_t data = code == kPatternRun ? pattern_bytes_ : count;
        if (code == kPatternRun && data == 0) {
          return Fault("a pattern run is in " + Where() + ", but the header's pattern length is 0");
        }
        if (!Has(2 + data)) return Fault("the file ends in " + Where());
        const std::size_t length = code == kPatternRun ? count * data : count;
        if (length > row.size() - filled) {
          return PastEnd(code == kPatternRun ? "pattern run" : "bit string", length,
                         row.size() - filled);
        }
        for (std::size_t i = 0; i < length; ++i) row[filled + i] = bytes_[at_ + 2 + i % data];
        filled += length;
        at_ += 2 + data;
      } else {
        const std::size_t length = code & kMostSolidBytes;
        if (length > row.size() - filled) {
          return PastEnd("solid run", length, row.size() - filled);
        }
        const char fill = (code & kSolidInk) != 0 ? '\xFF' : '\0';
        std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(filled), length, fill);
        filled += length;
        ++at_;
      }
    }
    return times;
  }

  std::string problem;

 private:
  bool Has(std::size_t count) const { return bytes_.size() - at_ >= count; }
  std::nullopt_t Fault(std::string text) {
    problem = std::move(text);
    return std::nullopt;
  }
  std::string Where() const {
    return "row " + base::WithThousands(y_ + 1) + " of " + base::WithThousands(height_);
  }
  std::nullopt_t PastEnd(std::string_view kind, std::size_t length, std::size_t left) {
    return Fault("a " + std::string(kind) + " of " + base::Counted(length, "byte", "bytes") +
                 " goes past the end of " + Where() + ", which has " +
                 base::Counted(left, "byte", "bytes") + " left");
  }

  std::string_view bytes_;
  std::size_t at_;
  std::size_t pattern_bytes_;
  std::size_t y_ = 0;  // the row being decoded, of height_
  std::size_t height_ = 0;
};

// Bytes 00 or FF from `at` on, at most kMostSolidBytes; 0 when line[at] is neither.
std::size_t SolidLength(std::string_view line, std::size_t at) {
  const char byte = line[at];
  if (byte != '\0' && byte != '\xFF') return 0;
  std::size_t length = 1;
  while (at + length < line.size() && length < kMostSolidBytes && line[at + length] == byte) {
    ++length;
  }
  return length;
}

// How many times the pair of bytes at `at` stands there in turn, at most kMostCount.
std::size_t PairRepeats(std::string_view line, std::size_t at) {
  std::size_t repeats = 0;
  while (repeats < kMostCount && at + 2 * (repeats + 1) <= line.size() &&
         line.compare(at + 2 * repeats, 2, line, at, 2) == 0) {
    ++repeats;
  }
  return repeats;
}

// One row's codes: solid runs, pattern runs of a pair met at least twice, bit strings.
std::string EncodedRow(std::string_view line) {
  std::string codes;
  std::string literal;
  const auto flush = [&] {
    if (literal.empty()) return;
    codes += static_cast<char>(kBitString);
    codes += static_cast<char>(literal.size());
    codes += literal;
    literal.clear();
  };
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t solid = SolidLength(line, at);
    const std::size_t pairs = PairRepeats(line, at);
    if (solid >= 2 || (solid == 1 && literal.empty() && pairs < 2)) {
      flush();
      codes += static_cast<char>((line[at] != '\0' ? kSolidInk : 0) | solid);
      at += solid;
    } else if (pairs >= 2) {
      flush();
      codes += static_cast<char>(kPatternRun);
      codes += static_cast<char>(pairs);
      codes += line.substr(at, 2);
      at += 2 * pairs;
    } else {
      literal += line[at++];
      if (literal.size() == kMostCount) flush();
    }
  }
  flush();
  return codes;
}

void AppendWord(std::string& bytes, int word) {
  bytes += static_cast<char>((word >> 8) & 0xFF);
  bytes += static_cast<char>(word & 0xFF);
}

}  // namespace

int IdentifyGem(std::string_view bytes, std::string_view file_name) {
  if (bytes.size() < 2 * kHeaderWords) return 0;
  const auto header_words = static_cast<std::size_t>(Word(bytes, 1));
  const int planes = Word(bytes, 2);
  const int pattern_bytes = Word(bytes, 3);
  const int width = Word(bytes, 6);
  const int height = Word(bytes, 7);
  const bool fields_as_written =
      Word(bytes, 0) == 1 && header_words >= kHeaderWords && 2 * header_words <= bytes.size() &&
      planes >= 1 && planes <= 8 && pattern_bytes >= 1 && pattern_bytes <= 8 && width >= 1 &&
      width <= kGemLargestSide && height >= 1 && height <= kGemLargestSide;
  if (!fields_as_written) return 0;
  // No signature: 16 bytes of fields that agree, a little short of one.
  return base::EndsWithNoCase(file_name, ".img") ? 90 : 80;
}

base::Read<GemHeader> ReadGemHeader(std::string_view bytes) {
  if (bytes.size() < 2 * kHeaderWords) {
    return Refused<GemHeader>("the GEM IMG header is cut short: the file ends at byte " +
                              base::WithThousands(bytes.size()));
  }
  GemHeader header{.header_words = Word(bytes, 1),
                   .planes = Word(bytes, 2),
                   .pattern_bytes = Word(bytes, 3),
                   .pixel_width_microns = Word(bytes, 4),
                   .pixel_height_microns = Word(bytes, 5),
                   .width_pixels = Word(bytes, 6),
                   .height_rows = Word(bytes, 7)};
  const auto header_bytes = 2 * static_cast<std::size_t>(header.header_words);
  if (header_bytes < 2 * kHeaderWords) {
    return Refused<GemHeader>(
        "the GEM IMG header says it is " +
        base::Counted(static_cast<unsigned>(header.header_words), "word", "words") +
        " long, fewer than the 8 every header holds");
  }
  if (header_bytes > bytes.size()) {
    return Refused<GemHeader>(
        "the GEM IMG header says it is " +
        base::Counted(static_cast<unsigned>(header.header_words), "word", "words") +
        " long, but the file ends at byte " + base::WithThousands(bytes.size()));
  }
  if (header.width_pixels == 0 || header.height_rows == 0) {
    return Refused<GemHeader>(
        "the GEM IMG header gives a size of " +
        base::WithThousands(static_cast<unsigned>(header.width_pixels)) + " x " +
        base::WithThousands(static_cast<unsigned>(header.height_rows)) + " pixels");
  }
  return {header, {}};
}

base::Read<imaging::Graphic> ReadGem(std::string_view bytes) {
  const base::Read<GemHeader> read_header = ReadGemHeader(bytes);
  if (!read_header.image) return Refused<imaging::Graphic>(read_header.problem);
  const GemHeader& header = *read_header.image;
  if (header.planes != 1) {
    return Refused<imaging::Graphic>("a GEM IMG of " + std::to_string(header.planes) +
                                     " planes is not read: only monochrome ones (1 plane) are");
  }
  const auto width = static_cast<std::size_t>(header.width_pixels);
  const auto height = static_cast<std::size_t>(header.height_rows);
  if (std::string problem = base::PixelBudgetProblem(width, height); !problem.empty()) {
    return Refused<imaging::Graphic>(std::move(problem));
  }
  imaging::Graphic graphic;
  graphic.width_pixels = header.width_pixels;
  graphic.height_rows = header.height_rows;
  graphic.row_bytes = (width + 7) / 8;
  graphic.rows.assign(graphic.row_bytes * height, '\0');
  const auto kept = static_cast<char>(0xFF << (8 * graphic.row_bytes - width));
  RowDecoder decoder(bytes, 2 * static_cast<std::size_t>(header.header_words),
                     static_cast<std::size_t>(header.pattern_bytes));
  for (std::size_t y = 0; y < height;) {
    const std::span<char> row(graphic.rows.data() + y * graphic.row_bytes, graphic.row_bytes);
    const std::optional<std::size_t> times = decoder.Next(row, y, height);
    if (!times) return Refused<imaging::Graphic>(std::move(decoder.problem));
    row.back() = static_cast<char>(row.back() & kept);
    const std::size_t shown = std::min(*times, height - y);
    for (std::size_t copy = 1; copy < shown; ++copy) {
      std::copy(row.begin(), row.end(),
                row.begin() + static_cast<std::ptrdiff_t>(copy * row.size()));
    }
    if (shown == 0) std::fill(row.begin(), row.end(), '\0');  // a row shown no times
    y += shown;
  }
  return {std::move(graphic), {}};
}

std::string WriteGem(const imaging::Graphic& graphic, int row_repeat) {
  const int width = std::max(graphic.VisibleWidth(), 0);
  const std::size_t line_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  const auto kept = static_cast<char>(0xFF << (8 * line_bytes - static_cast<std::size_t>(width)));
  std::string gem;
  for (const int word :
       {1, static_cast<int>(kHeaderWords), 1, kWrittenPatternBytes, kWrittenMicrons,
        kWrittenMicrons, width, graphic.height_rows * row_repeat}) {
    AppendWord(gem, word);
  }
  const auto line_of = [&](int y) {
    std::string line =
        graphic.rows.substr(static_cast<std::size_t>(y) * graphic.row_bytes, line_bytes);
    line.resize(line_bytes, '\0');
    if (!line.empty()) line.back() = static_cast<char>(line.back() & kept);
    return line;
  };
  for (int y = 0; y < graphic.height_rows;) {
    const std::string line = line_of(y);
    int equal_rows = 1;
    while (y + equal_rows < graphic.height_rows && line_of(y + equal_rows) == line) ++equal_rows;
    const std::string codes = EncodedRow(line);
    for (std::size_t left =
             static_cast<std::size_t>(equal_rows) * static_cast<std::size_t>(row_repeat);
         left > 0;) {
      const std::size_t times = std::min(left, kMostCount);
      if (times > 1) {
        gem += std::string_view("\0\0\xFF", 3);
        gem += static_cast<char>(times);
      }
      gem += codes;
      left -= times;
    }
    y += equal_rows;
  }
  return gem;
}

namespace {

// ---- The row: the codec above in the table's shapes. ----

void ReadGemFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  formats::SendPicture(ReadGem(source.first), sink);
}

// A monochrome picture's size is in its header; one of more planes is left to the reader, which
// says why it is refused.
bool InspectGem(const formats::SourceBytes& source, formats::ReadSink& sink) {
  const base::Read<GemHeader> header = ReadGemHeader(source.first);
  if (!header.image || header.image->planes != 1) return false;
  std::string too_large =
      base::PixelBudgetProblem(static_cast<std::uint64_t>(header.image->width_pixels),
                               static_cast<std::uint64_t>(header.image->height_rows));
  if (!too_large.empty()) return false;
  imaging::Graphic graphic;
  graphic.width_pixels = header.image->width_pixels;
  graphic.height_rows = header.image->height_rows;
  graphic.row_bytes = (static_cast<std::size_t>(graphic.width_pixels) + 7) / 8;
  sink.Take(formats::ReadGraphic{std::move(graphic)});
  return true;
}

std::string WriteGemFile(const imaging::Graphic& graphic, const formats::WriteOptions& options) {
  return WriteGem(graphic, options.row_repeat);
}

constexpr std::array<std::string_view, 1> kGemAliases{"gemimg"};
constexpr std::array<std::string_view, 1> kGemExtensions{"img"};
constexpr formats::Reader kGemReader{
    .identify = IdentifyGem, .read = ReadGemFile, .inspect = InspectGem};
constexpr formats::Writer kGemWriter{.picture = WriteGemFile};

}  // namespace

constexpr formats::Format kGemFormat{
    .key = "gem",
    .aliases = kGemAliases,
    .title = "GEM IMG",
    .files = {.extensions = kGemExtensions},
    .limits = {.largest_width = kGemLargestSide,
               .largest_rows = kGemLargestSide,
               .stated = "a GEM picture (at most 32,767 x 32,767)"},
    .naming = {.written_extension = ".img"},
    .reader = &kGemReader,
    .writer = &kGemWriter,
};

}  // namespace meldix::pictures
