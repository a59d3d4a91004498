// First Publisher pictures: the reader of every layout and the writer of the standard one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "formats/art_format.h"
#include "formats/graphic.h"
#include "formats/pictures.h"
#include "formats/problem.h"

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

// The graphic of a picture whose lines (the file's polarity, 1 = white) stand `line_bytes`
// apart in `lines`: ink bits, the bits beyond the width cleared.
Graphic GraphicFromLines(std::string_view lines, std::size_t line_bytes, int width_pixels,
                         int height) {
  Graphic graphic;
  graphic.width_pixels = width_pixels;
  graphic.height_rows = height;
  graphic.row_bytes = PixelBytes(width_pixels);
  graphic.rows.reserve(graphic.row_bytes * static_cast<std::size_t>(height));
  const int spare_bits = static_cast<int>(8 * graphic.row_bytes) - width_pixels;
  const auto last_mask = static_cast<std::uint8_t>(0xFF << spare_bits);
  for (int y = 0; y < height; ++y) {
    const std::string_view line =
        lines.substr(static_cast<std::size_t>(y) * line_bytes, graphic.row_bytes);
    for (std::size_t i = 0; i < line.size(); ++i) {
      auto ink = static_cast<std::uint8_t>(static_cast<std::uint8_t>(line[i]) ^ kInvert);
      if (i + 1 == line.size()) ink &= last_mask;
      graphic.rows.push_back(static_cast<char>(ink));
    }
  }
  return graphic;
}

Read<Graphic> Refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

Read<Graphic> ReadStandard(std::string_view bytes) {
  const unsigned left = Word(bytes, 0);
  const unsigned right = Word(bytes, 2);
  const unsigned top = Word(bytes, 4);
  const unsigned bottom = Word(bytes, 6);
  if (right < left || bottom < top) {
    return Refused("the header's edges make no picture: left " + std::to_string(left) + ", right " +
                   std::to_string(right) + ", top " + std::to_string(top) + ", bottom " +
                   std::to_string(bottom));
  }
  const int width = static_cast<int>(right - left);
  const int height = static_cast<int>(bottom - top);
  const std::size_t line_bytes = ArtLineBytes(width);
  const std::size_t raster_bytes = line_bytes * static_cast<std::size_t>(height);
  const std::size_t expected = kArtHeaderBytes + raster_bytes;
  // One line more than the header states is found in collections; it is dropped.
  const bool extra_line = line_bytes != 0 && bytes.size() == expected + line_bytes;
  if (bytes.size() != expected && !extra_line) {
    return Refused("the header says " + std::to_string(width) + " x " + std::to_string(height) +
                   " but the file holds " + WithThousands(bytes.size()) + " bytes, not " +
                   WithThousands(expected));
  }
  return {GraphicFromLines(bytes.substr(kArtHeaderBytes, raster_bytes), line_bytes, width, height),
          {}};
}

// The lines of a high-resolution picture decoded from PackBits with each line `line_bytes`
// long, or the problem that stops the decoding.
struct Decoded {
  std::string lines;
  std::string problem;
};
Decoded DecodeLines(std::string_view runs, std::size_t line_bytes, int height) {
  Decoded decoded;
  std::size_t at = 0;
  auto ends_in = [&decoded, runs](int line) {
    decoded.problem = "line " + WithThousands(static_cast<std::uint64_t>(line)) +
                      " does not decode: the file ends at byte " +
                      WithThousands(kHighResolutionArtHeaderBytes + runs.size());
    return decoded;
  };
  for (int line = 1; line <= height; ++line) {
    std::size_t produced = 0;
    while (produced < line_bytes) {
      if (at >= runs.size()) return ends_in(line);
      const auto count = static_cast<std::uint8_t>(runs[at++]);
      if (count == 128) continue;
      if (count < 128) {
        const std::size_t literal = std::size_t{count} + 1;
        if (at + literal > runs.size()) return ends_in(line);
        decoded.lines.append(runs.substr(at, literal));
        at += literal;
        produced += literal;
      } else {
        if (at >= runs.size()) return ends_in(line);
        const std::size_t repeat = 257 - std::size_t{count};
        decoded.lines.append(repeat, runs[at++]);
        produced += repeat;
      }
    }
    if (produced != line_bytes) {
      decoded.problem = "line " + WithThousands(static_cast<std::uint64_t>(line)) +
                        " does not decode: its runs give " + WithThousands(produced) +
                        " bytes where " + WithThousands(line_bytes) + " are needed";
      return decoded;
    }
  }
  if (at != runs.size()) {
    const std::size_t left_over = runs.size() - at;
    decoded.problem = "the file holds " + WithThousands(left_over) +
                      (left_over == 1 ? " byte" : " bytes") +
                      " after the last line, which ends at byte " +
                      WithThousands(kHighResolutionArtHeaderBytes + at);
  }
  return decoded;
}

Read<Graphic> ReadHighResolution(std::string_view bytes) {
  if (bytes.size() < kHighResolutionArtHeaderBytes) {
    return Refused("the high-resolution header is cut short: the file ends at byte " +
                   WithThousands(bytes.size()));
  }
  const int width = static_cast<int>(Word(bytes, 6));
  const int height = static_cast<int>(Word(bytes, 8));
  const unsigned bits = Word(bytes, 10);
  if (bits != 1) {
    return Refused("the high-resolution header says " + std::to_string(bits) +
                   " bits a pixel; only 1 is known");
  }
  const std::string_view runs = bytes.substr(kHighResolutionArtHeaderBytes);
  // Lines are the bytes of their pixels; a line padded to an even length, as the standard
  // layout pads it, is decoded when the plain length does not fit the file exactly.
  const std::size_t plain = PixelBytes(width);
  Decoded decoded = DecodeLines(runs, plain, height);
  std::size_t line_bytes = plain;
  if (!decoded.problem.empty() && ArtLineBytes(width) != plain) {
    Decoded padded = DecodeLines(runs, ArtLineBytes(width), height);
    if (padded.problem.empty()) {
      decoded = std::move(padded);
      line_bytes = ArtLineBytes(width);
    }
  }
  if (!decoded.problem.empty()) return Refused(std::move(decoded.problem));
  return {GraphicFromLines(decoded.lines, line_bytes, width, height), {}};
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

Read<Graphic> ReadArtPicture(std::string_view bytes) {
  if (bytes.size() < kArtHeaderBytes) {
    return Refused("the header is cut short: the file ends at byte " + WithThousands(bytes.size()));
  }
  if (Word(bytes, 0) == kHighResolutionArtMark) return ReadHighResolution(bytes);
  return ReadStandard(bytes);
}

std::string WriteArtPicture(const Graphic& graphic, int line_repeat) {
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

}  // namespace meldix::formats
