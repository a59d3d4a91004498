// First Publisher pictures: the reader of every layout and the writer of the standard one.

#include "formats/art_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/problem.h"
#include "formats/art_format.h"
#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::formats {
namespace {

constexpr std::uint8_t kInvert = 255;
constexpr int kMostSide = 65535;

unsigned Word(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]) |
         (static_cast<unsigned>(static_cast<std::uint8_t>(bytes[offset + 1])) << 8);
}

void AppendWord(std::string& bytes, unsigned value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

std::size_t PixelBytes(int width_pixels) {
  return (static_cast<std::size_t>(width_pixels) + 7) / 8;
}

// The graphic's row of pixels from a line in the file's polarity (1 = white): ink bits, the bits
// beyond the width cleared.
void AppendRow(std::string_view line, std::uint8_t last_mask, imaging::Graphic& graphic) {
  for (std::size_t i = 0; i < graphic.row_bytes; ++i) {
    auto ink = static_cast<std::uint8_t>(static_cast<std::uint8_t>(line[i]) ^ kInvert);
    if (i + 1 == graphic.row_bytes) ink &= last_mask;
    graphic.rows.push_back(static_cast<char>(ink));
  }
}

// An empty graphic of the size given, room for its rows reserved.
// REQUIRES: the size is within kMostPicturePixels.
imaging::Graphic EmptyGraphic(int width_pixels, int height) {
  imaging::Graphic graphic;
  graphic.width_pixels = width_pixels;
  graphic.height_rows = height;
  graphic.row_bytes = PixelBytes(width_pixels);
  graphic.rows.reserve(graphic.row_bytes * static_cast<std::size_t>(height));
  return graphic;
}

std::uint8_t LastMask(const imaging::Graphic& graphic) {
  const int spare_bits = static_cast<int>(8 * graphic.row_bytes) - graphic.width_pixels;
  return static_cast<std::uint8_t>(0xFF << spare_bits);
}

template <typename Image>
base::Read<Image> Refused(std::string problem) {
  return {std::nullopt, std::move(problem)};
}

// The header of either layout, and for the standard one the file's length checked against it
// (the extra line found in collections allowed); nothing of the lines is decoded.
base::Read<ArtSize> ReadStandardSize(std::string_view bytes) {
  const unsigned left = Word(bytes, 0);
  const unsigned right = Word(bytes, 2);
  const unsigned top = Word(bytes, 4);
  const unsigned bottom = Word(bytes, 6);
  if (right < left || bottom < top) {
    return Refused<ArtSize>("the header's edges make no picture: left " + std::to_string(left) +
                            ", right " + std::to_string(right) + ", top " + std::to_string(top) +
                            ", bottom " + std::to_string(bottom));
  }
  const int width = static_cast<int>(right - left);
  const int height = static_cast<int>(bottom - top);
  const std::size_t line_bytes = ArtLineBytes(width);
  const std::size_t expected = kArtHeaderBytes + line_bytes * static_cast<std::size_t>(height);
  // One line more than the header states is found in collections; it is dropped.
  const bool extra_line = line_bytes != 0 && bytes.size() == expected + line_bytes;
  if (bytes.size() != expected && !extra_line) {
    return Refused<ArtSize>("the header says " + std::to_string(width) + " x " +
                            std::to_string(height) + " but the file holds " +
                            base::WithThousands(bytes.size()) + " bytes, not " +
                            base::WithThousands(expected));
  }
  return {ArtSize{width, height, ArtLayout::kStandard}, {}};
}

base::Read<ArtSize> ReadHighResolutionSize(std::string_view bytes) {
  if (bytes.size() < kHighResolutionArtHeaderBytes) {
    return Refused<ArtSize>("the high-resolution header is cut short: the file ends at byte " +
                            base::WithThousands(bytes.size()));
  }
  const unsigned bits = Word(bytes, 10);
  if (bits != 1) {
    return Refused<ArtSize>("the high-resolution header says " + std::to_string(bits) +
                            " bits a pixel; only 1 is known");
  }
  return {ArtSize{static_cast<int>(Word(bytes, 6)), static_cast<int>(Word(bytes, 8)),
                  ArtLayout::kHighResolution},
          {}};
}

imaging::Graphic ReadStandard(std::string_view bytes, const ArtSize& size) {
  imaging::Graphic graphic = EmptyGraphic(size.width_pixels, size.height);
  const std::size_t line_bytes = ArtLineBytes(size.width_pixels);
  const std::uint8_t last_mask = LastMask(graphic);
  for (int y = 0; y < size.height; ++y) {
    AppendRow(bytes.substr(kArtHeaderBytes + static_cast<std::size_t>(y) * line_bytes), last_mask,
              graphic);
  }
  return graphic;
}

// The graphic of a high-resolution picture of `size` whose PackBits runs are decoded a line at a
// time, each line `line_bytes` long, or the problem that stops the decoding. Only one line is
// held beside the graphic.
base::Read<imaging::Graphic> DecodeLines(std::string_view runs, std::size_t line_bytes,
                                         const ArtSize& size) {
  auto ends_in = [runs](int line) {
    return Refused<imaging::Graphic>(
        "line " + base::WithThousands(static_cast<std::uint64_t>(line)) +
        " does not decode: the file ends at byte " +
        base::WithThousands(kHighResolutionArtHeaderBytes + runs.size()));
  };
  imaging::Graphic graphic = EmptyGraphic(size.width_pixels, size.height);
  const std::uint8_t last_mask = LastMask(graphic);
  // A run may go past the line's end by up to 127 bytes; that is a fault, found below.
  std::string line(line_bytes + 128, '\0');
  std::size_t at = 0;
  for (int number = 1; number <= graphic.height_rows; ++number) {
    std::size_t produced = 0;
    while (produced < line_bytes) {
      if (at >= runs.size()) return ends_in(number);
      const auto count = static_cast<std::uint8_t>(runs[at++]);
      if (count == 128) continue;
      if (count < 128) {
        const std::size_t literal = std::size_t{count} + 1;
        if (at + literal > runs.size()) return ends_in(number);
        runs.copy(line.data() + produced, literal, at);
        at += literal;
        produced += literal;
      } else {
        if (at >= runs.size()) return ends_in(number);
        const std::size_t repeat = 257 - std::size_t{count};
        std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(produced), repeat, runs[at++]);
        produced += repeat;
      }
    }
    if (produced != line_bytes) {
      return Refused<imaging::Graphic>(
          "line " + base::WithThousands(static_cast<std::uint64_t>(number)) +
          " does not decode: its runs give " + base::WithThousands(produced) + " bytes where " +
          base::WithThousands(line_bytes) + (line_bytes == 1 ? " is needed" : " are needed"));
    }
    AppendRow(line, last_mask, graphic);
  }
  if (at != runs.size()) {
    const std::size_t left_over = runs.size() - at;
    return Refused<imaging::Graphic>("the file holds " + base::Counted(left_over, "byte", "bytes") +
                                     " after the last line, which ends at byte " +
                                     base::WithThousands(kHighResolutionArtHeaderBytes + at));
  }
  return {std::move(graphic), {}};
}

base::Read<imaging::Graphic> ReadHighResolution(std::string_view bytes, const ArtSize& size) {
  const std::string_view runs = bytes.substr(kHighResolutionArtHeaderBytes);
  // Lines are the bytes of their pixels; a line padded to an even length, as the standard
  // layout pads it, is decoded when the plain length does not fit the file exactly. A graphic
  // that failed holds nothing by then, so one graphic at most is held at a time.
  const std::size_t plain = PixelBytes(size.width_pixels);
  base::Read<imaging::Graphic> decoded = DecodeLines(runs, plain, size);
  if (!decoded.image && ArtLineBytes(size.width_pixels) != plain) {
    base::Read<imaging::Graphic> padded = DecodeLines(runs, ArtLineBytes(size.width_pixels), size);
    if (padded.image) return padded;
  }
  return decoded;
}

}  // namespace

std::size_t ArtLineBytes(int width_pixels) { return (PixelBytes(width_pixels) + 1) / 2 * 2; }

std::string ArtHeader(int width_pixels, int lines) {
  std::string header;
  header.reserve(kArtHeaderBytes);
  AppendWord(header, 0);
  AppendWord(header, static_cast<unsigned>(width_pixels));
  AppendWord(header, 0);
  AppendWord(header, static_cast<unsigned>(lines));
  return header;
}

std::string ArtLine(std::string_view row, int width_pixels) {
  std::string line(row.substr(0, PixelBytes(width_pixels)));
  for (char& byte : line) byte = static_cast<char>(static_cast<std::uint8_t>(byte) ^ kInvert);
  line.resize(ArtLineBytes(width_pixels), static_cast<char>(kInvert));
  return line;
}

base::Read<ArtSize> ReadArtSize(std::string_view bytes) {
  if (bytes.size() < kArtHeaderBytes) {
    return Refused<ArtSize>("the header is cut short: the file ends at byte " +
                            base::WithThousands(bytes.size()));
  }
  if (Word(bytes, 0) == kHighResolutionArtMark) return ReadHighResolutionSize(bytes);
  return ReadStandardSize(bytes);
}

base::Read<imaging::Graphic> ReadArtPicture(std::string_view bytes) {
  base::Read<ArtSize> size = ReadArtSize(bytes);
  if (!size.image) return Refused<imaging::Graphic>(std::move(size.problem));
  std::string too_large =
      base::PixelBudgetProblem(static_cast<std::uint64_t>(size.image->width_pixels),
                               static_cast<std::uint64_t>(size.image->height));
  if (!too_large.empty()) return Refused<imaging::Graphic>(std::move(too_large));
  if (size.image->layout == ArtLayout::kHighResolution) {
    return ReadHighResolution(bytes, *size.image);
  }
  return {ReadStandard(bytes, *size.image), {}};
}

std::string WriteArtPicture(const imaging::Graphic& graphic, int line_repeat) {
  const int visible = graphic.VisibleWidth() < 0 ? 0 : graphic.VisibleWidth();
  const int width = visible < kMostSide ? visible : kMostSide;
  const int lines = graphic.height_rows * line_repeat;
  std::string picture = ArtHeader(width, lines);
  picture.reserve(kArtHeaderBytes + ArtLineBytes(width) * static_cast<std::size_t>(lines));
  for (int y = 0; y < graphic.height_rows; ++y) {
    const std::string line =
        ArtLine(std::string_view(graphic.rows)
                    .substr(static_cast<std::size_t>(y) * graphic.row_bytes, graphic.row_bytes),
                width);
    for (int repeat = 0; repeat < line_repeat; ++repeat) picture += line;
  }
  return picture;
}

namespace {

// ---- The row: the codec above in the table's shapes. ----

void ReadArt(const SourceBytes& source, ReadSink& sink) {
  SendPicture(ReadArtPicture(source.first), sink);
}

// A First Publisher picture's header tells all of it but whether a high-resolution picture's
// lines decode: refusals in ReadArtPicture's words, and the size of a standard one.
bool InspectArt(const SourceBytes& source, ReadSink& sink) {
  const base::Read<ArtSize> size = ReadArtSize(source.first);
  if (!size.image) {
    sink.Fault(base::Problem{false, size.problem});
    return true;
  }
  std::string too_large =
      base::PixelBudgetProblem(static_cast<std::uint64_t>(size.image->width_pixels),
                               static_cast<std::uint64_t>(size.image->height));
  if (!too_large.empty()) {
    sink.Fault(base::Problem{false, std::move(too_large)});
    return true;
  }
  if (size.image->layout != ArtLayout::kStandard) return false;
  imaging::Graphic graphic;
  graphic.width_pixels = size.image->width_pixels;
  graphic.height_rows = size.image->height;
  graphic.row_bytes = (static_cast<std::size_t>(size.image->width_pixels) + 7) / 8;
  sink.Take(ReadGraphic{std::move(graphic)});
  return true;
}

std::string WriteArt(const imaging::Graphic& graphic, const WriteOptions& options) {
  return WriteArtPicture(graphic, options.row_repeat);
}

// A First Publisher picture has no signature: its header speaks for it when its edges make a
// picture of at least a pixel whose lines fill the file exactly, or (high resolution) when its
// fixed words are there and its lines decode to the file's end. The extension alone is a guess
// that reading confirms or refutes.
int IdentifyArt(std::string_view bytes, std::string_view file_name) {
  const int named = HasExtension(file_name, "art") ? kByNameToo : 0;
  const base::Read<ArtSize> size = ReadArtSize(bytes);
  if (!size.image || size.image->width_pixels < 1 || size.image->height < 1) {
    return named != 0 ? kByExtension : 0;
  }
  if (size.image->layout == ArtLayout::kStandard) return kByStructure + named;
  if (!ReadArtPicture(bytes).image) return named != 0 ? kByExtension : 0;
  return kBySignature - kByNameToo + named;
}

constexpr int kLargestArtSide = kMostSide;  // both header words are 16-bit
constexpr std::array<std::string_view, 1> kArtAliases{"firstpublisher"};
constexpr std::array<std::string_view, 1> kArtExtensions{"art"};
constexpr Reader kArtReader{.identify = IdentifyArt, .read = ReadArt, .inspect = InspectArt};
constexpr Writer kArtWriter{.picture = WriteArt};

}  // namespace

constexpr Format kArtFormat{
    .key = "art",
    .aliases = kArtAliases,
    .title = "First Publisher",
    .files = {.extensions = kArtExtensions},
    .limits = {.largest_width = kLargestArtSide,
               .largest_rows = kLargestArtSide,
               .stated = "a First Publisher picture"},
    .naming = {.dos_picture_names = true, .written_extension = ".ART"},
    .reader = &kArtReader,
    .writer = &kArtWriter,
};

}  // namespace meldix::formats
