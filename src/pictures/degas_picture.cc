// Degas pictures of the Atari ST (.pi1, .pi2, .pi3): 16-bit big-endian words.
//
//   offset  size    field
//   0       2       resolution: 0 low (320 x 200, 16 colours, .pi1), 1 medium (640 x 200,
//                   4 colours, .pi2), 2 high (640 x 400, monochrome, .pi3); Degas Elite's
//                   compressed pictures (.pc1 to .pc3) have the top bit set as well
//   2       32      16 palette entries, 0x0RGB, 3 bits a component (4 on the STE)
//   34      32,000  the screen; high resolution: 400 rows of 80 bytes (640 pixels), top
//                   first, the most significant bit leftmost, a pixel the palette entry of
//                   its bit (0 or 1)
//   32,034  32      Degas Elite only: the colour animation (4 words each of left and right
//                   colour, direction and delay)
//
// The monochrome screen shows its 0 bits as paper and its 1 bits as ink, unless the first
// entry is black (0): the picture is then white on black and its 1 bits are the paper.
// Degas writes entries 0x777 (white) and 0x000 (black) first. Read and write (high
// resolution).

#include "pictures/degas_picture.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

constexpr std::size_t kHeaderBytes = 34;
constexpr std::size_t kRowBytes = kDegasWidth / 8;
constexpr std::size_t kScreenBytes = 32000;
constexpr std::size_t kPictureBytes = kHeaderBytes + kScreenBytes;
constexpr std::size_t kElitePictureBytes = kPictureBytes + 32;
constexpr unsigned kHighResolution = 2;
constexpr unsigned kCompressed = 0x8000;
constexpr unsigned kWhite = 0x777;

unsigned Word(std::string_view bytes, std::size_t offset) {
  return static_cast<unsigned>(static_cast<std::uint8_t>(bytes[offset])) << 8 |
         static_cast<std::uint8_t>(bytes[offset + 1]);
}

void PutWord(std::string& bytes, std::size_t offset, unsigned value) {
  bytes[offset] = static_cast<char>((value >> 8) & 0xFF);
  bytes[offset + 1] = static_cast<char>(value & 0xFF);
}

bool DegasExtension(std::string_view file_name) {
  return base::EndsWithNoCase(file_name, ".pi1") || base::EndsWithNoCase(file_name, ".pi2") ||
         base::EndsWithNoCase(file_name, ".pi3");
}

// Why a picture of resolution word `resolution` is not read; empty for high resolution.
std::string ResolutionProblem(unsigned resolution) {
  if ((resolution & kCompressed) != 0 && (resolution & ~kCompressed) <= kHighResolution) {
    return "this is a compressed Degas Elite picture, which MELDIX does not read";
  }
  switch (resolution) {
    case 0:
      return "this is a low-resolution Degas picture (320 x 200 in 16 colours), not a "
             "monochrome one";
    case 1:
      return "this is a medium-resolution Degas picture (640 x 200 in 4 colours), not a "
             "monochrome one";
    case kHighResolution:
      return {};
    default:
      return "the header's resolution is " + std::to_string(resolution) +
             ", which Degas does not have (0, 1 and 2)";
  }
}

}  // namespace

int IdentifyDegas(std::string_view bytes, std::string_view file_name) {
  const bool named = DegasExtension(file_name);
  if (bytes.size() >= kPictureBytes && Word(bytes, 0) <= kHighResolution) {
    if (bytes.size() == kPictureBytes || bytes.size() == kElitePictureBytes) {
      return named ? formats::kBySignature : formats::kBySignature - 10;
    }
    if (named) return formats::kBySignature / 2;
  }
  return named ? formats::kByExtension : 0;
}

base::Read<imaging::Graphic> ReadDegas(std::string_view bytes) {
  if (bytes.size() < kHeaderBytes) {
    return RefusedPicture("the header is cut short: the file ends at byte " +
                          base::WithThousands(bytes.size()) + " of 34");
  }
  if (std::string problem = ResolutionProblem(Word(bytes, 0)); !problem.empty()) {
    return RefusedPicture(std::move(problem));
  }
  if (bytes.size() < kPictureBytes) {
    return RefusedPicture(
        EndsInRow(static_cast<int>((bytes.size() - kHeaderBytes) / kRowBytes) + 1, kDegasHeight));
  }
  const bool white_on_black = Word(bytes, 2) == 0;
  imaging::Graphic graphic = PaperGraphic(kDegasWidth, kDegasHeight);
  for (int y = 0; y < kDegasHeight; ++y) {
    StoreRow(bytes.substr(kHeaderBytes + static_cast<std::size_t>(y) * kRowBytes, kRowBytes),
             white_on_black, y, graphic);
  }
  return {std::move(graphic), {}};
}

std::string WriteDegas(const imaging::Graphic& graphic, int row_repeat) {
  std::string picture(kHeaderBytes, '\0');
  PutWord(picture, 0, kHighResolution);
  PutWord(picture, 2, kWhite);
  int written = 0;
  for (int y = 0; y < graphic.height_rows && written < kDegasHeight; ++y) {
    const std::string line = InkLine(graphic, y, kRowBytes);
    for (int copy = 0; copy < row_repeat && written < kDegasHeight; ++copy, ++written) {
      picture += line;
    }
  }
  picture.resize(kPictureBytes, '\0');
  return picture;
}

namespace {

// ---- The row: one 640 x 400 screen; a smaller graphic at its top left on paper. ----

void ReadDegasFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  formats::SendPicture(ReadDegas(source.first), sink);
}

std::string WriteDegasFile(const imaging::Graphic& graphic, const formats::WriteOptions& options) {
  return WriteDegas(graphic, options.row_repeat);
}

constexpr std::array<std::string_view, 1> kDegasAliases{"pi3"};
// The low and medium resolutions are listed, to be told for what they are (not monochrome).
constexpr std::array<std::string_view, 3> kDegasExtensions{"pi3", "pi1", "pi2"};
constexpr formats::Reader kDegasReader{.identify = IdentifyDegas, .read = ReadDegasFile};
constexpr formats::Writer kDegasWriter{.picture = WriteDegasFile};

}  // namespace

constexpr formats::Format kDegasFormat{
    .key = "degas",
    .aliases = kDegasAliases,
    .title = "Degas",
    .files = {.extensions = kDegasExtensions},
    .limits = {.largest_width = 640,
               .largest_rows = 400,
               .stated = "a Degas high-resolution screen (at most 640 x 400)"},
    .naming = {.written_extension = ".pi3"},
    .reader = &kDegasReader,
    .writer = &kDegasWriter,
};

}  // namespace meldix::pictures
