/*
 * Moves one-bit rows between a graphic and the lines of a picture file. A graphic keeps its rows
 * in one string, `row_bytes` apart, with the leftmost pixel in the highest bit. A decoder starts
 * from blank paper and stores rows into it, and an encoder takes them out as lines of its own
 * width; both directions clear the bits past the width.
 */
#include "pictures/bitmap_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/problem.h"
#include "imaging/graphic.h"

namespace meldix::pictures {

imaging::Graphic PaperGraphic(int width, int height) {
  imaging::Graphic graphic;
  graphic.width_pixels = width;
  graphic.height_rows = height;
  graphic.row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  // Zero bits are paper, so a row never stored stays blank.
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(height), '\0');
  return graphic;
}

std::string InkLine(const imaging::Graphic& graphic, int y, std::size_t line_bytes) {
  // A negative width would become a huge size in the cast, hence the clamp to 0.
  const auto width = static_cast<std::size_t>(std::max(graphic.VisibleWidth(), 0));
  const std::size_t kept_pixels = std::min(width, 8 * line_bytes);
  const std::size_t kept_bytes = (kept_pixels + 7) / 8;
  std::string line(line_bytes, '\0');
  graphic.rows.copy(line.data(), kept_bytes, static_cast<std::size_t>(y) * graphic.row_bytes);
  // With 13 pixels kept, the mask is 0xF8, leaving five bits of the second byte. With none kept,
  // the test also avoids indexing before the line.
  if (kept_pixels % 8 != 0) {
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - kept_pixels % 8));
    line[kept_bytes - 1] =
        static_cast<char>(static_cast<std::uint8_t>(line[kept_bytes - 1]) & mask);
  }
  return line;
}

void StoreRow(std::string_view line, bool inverted, int y, imaging::Graphic& graphic) {
  const std::size_t start = static_cast<std::size_t>(y) * graphic.row_bytes;
  for (std::size_t x = 0; x < graphic.row_bytes; ++x) {
    const auto byte = static_cast<std::uint8_t>(line[x]);
    graphic.rows[start + x] = static_cast<char>(inverted ? ~byte : byte);
  }
  // Done after the inversion, which would turn clear padding into ink. Width 13 in 2 bytes leaves
  // 3 spare bits.
  const std::size_t spare = 8 * graphic.row_bytes - static_cast<std::size_t>(graphic.width_pixels);
  if (spare != 0 && graphic.row_bytes != 0) {
    char& last = graphic.rows[start + graphic.row_bytes - 1];
    last = static_cast<char>(static_cast<std::uint8_t>(last) & (0xFF << spare));
  }
}

std::string EndsInRow(int row, int rows) {
  return "the file ends in row " + base::WithThousands(static_cast<std::uint64_t>(row)) + " of " +
         base::WithThousands(static_cast<std::uint64_t>(rows));
}

base::Read<imaging::Graphic> RefusedPicture(std::string problem) {
  return {std::nullopt, std::move(problem)};
}

}  // namespace meldix::pictures
