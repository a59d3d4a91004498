#pragma once
// A graphic as every format reader gives it and every writer takes it: its 16-byte name as the
// name file stores it, and a monochrome bitmap of whole bytes a row; a colour graphic also has
// a palette index a pixel. This is the neutral form between the formats; it knows no file
// layout. Depends on the standard library only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::imaging {

inline constexpr std::size_t kNameRecordBytes = 16;

// One colour of a palette, in the sRGB encoding.
struct PaletteColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const PaletteColour&, const PaletteColour&) = default;
};

// Where a picture sits on the page it was cut from, in pixels from the page's top left (a
// Newsroom frame's left dot and top row).
struct PagePlace {
  int x = 0;
  int y = 0;
  friend bool operator==(const PagePlace&, const PagePlace&) = default;
};

struct Graphic {
  // The name as stored: 16 bytes of code page 437, any byte included (a Print Shop name is
  // padded with copies of its 16th byte, a PrintMaster one with zero bytes). Pictures read from
  // a file without a name record get theirs from the reader or the caller.
  std::string name;
  // Pixels a row that the graphic shows. A PrintMaster shape may say fewer pixels than its
  // bytes hold (or, damaged, more); readers keep what the file says.
  int width_pixels = 0;
  int height_rows = 0;
  // Bytes a row as stored; rows.size() == row_bytes * height_rows.
  std::size_t row_bytes = 0;
  // Row after row, top first. Within a byte the most significant bit is the leftmost pixel;
  // 1 is ink (black), 0 is paper (white).
  std::string rows;

  // The pixel in column x of row y. REQUIRES: 0 <= y < height_rows, 0 <= x < 8 * row_bytes.
  bool Ink(int x, int y) const {
    const auto byte = static_cast<unsigned char>(
        rows[static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x) / 8]);
    return ((byte >> (7 - x % 8)) & 1) != 0;
  }
  // Colour, for a graphic that has it (empty for a monochrome one): a palette index a pixel,
  // width_pixels x height_rows of them row after row, each below palette.size(). `rows` then
  // still holds the graphic's ink, every colour but white (SetInkFromColours in colour.h), so
  // every monochrome reader of a graphic sees a fair picture of it.
  std::vector<std::uint8_t> colours = {};
  // The colours the indices name, at most 256: the format's own (Print Shop GS's eight) or
  // those a picture file holds.
  std::vector<PaletteColour> palette = {};
  // Where its file placed it, for formats that place a picture (a Newsroom frame), or a PNG
  // that says so (oFFs); none when not known. A writer that places pictures puts it there.
  std::optional<PagePlace> origin = std::nullopt;
  // The platform its file was made for, as the format's rows name it ("apple2", "c64"); empty
  // for formats without platforms. Static storage.
  std::string_view platform = {};
  // The name was made from its host file's name, not stored in the file: a library written
  // from it takes the name as its program lists names (naming::LibraryNameFromFileName).
  bool name_from_file_name = false;

  bool IsColour() const { return !colours.empty(); }
  // The palette index of the pixel in column x of row y.
  // REQUIRES: IsColour(); 0 <= y < height_rows, 0 <= x < width_pixels.
  std::uint8_t ColourIndex(int x, int y) const {
    return colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_pixels) +
                   static_cast<std::size_t>(x)];
  }
  // The pixels that are both shown and stored: the smaller of width_pixels and 8 x row_bytes.
  int VisibleWidth() const {
    const int stored = static_cast<int>(8 * row_bytes);
    return width_pixels < stored ? width_pixels : stored;
  }
};

}  // namespace meldix::imaging
