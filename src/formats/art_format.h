#pragma once
// The First Publisher picture (.ART) as byte layouts, shared by the picture reader and writer
// and the menu's picture export. Pure code on bytes. Depends on the standard library only.
//
// Standard layout (every picture this program writes):
//
//   offset  size  field
//   0       2     left edge, 16-bit little-endian (0 in every picture written)
//   2       2     right edge: the width in pixels when the left edge is 0
//   4       2     top edge (0 in every picture written)
//   6       2     bottom edge: the height in lines when the top edge is 0
//   8       ...   the lines, top first, each ArtLineBytes(width) bytes: the pixels eight to a
//                 byte, the most significant bit leftmost, 1 = white (paper), 0 = black (ink),
//                 padded with byte 255 to an even length; no end marker
//
// Some collections hold pictures with one extra line at the end, beyond the height the header
// states; readers drop it.
//
// High-resolution layout:
//
//   offset  size  field
//   0       2     0xFFFF, the mark of this layout
//   2       2     horizontal resolution (300)
//   4       2     vertical resolution (300)
//   6       2     width in pixels
//   8       2     height in lines
//   10      2     bits a pixel (1)
//   12      ...   each line as one PackBits stream: a count byte n, then n + 1 literal bytes
//                 (n = 0-127), or one byte repeated 257 - n times (n = 129-255); n = 128 is
//                 nothing. A line decodes to the bytes of its pixels, the same polarity as above.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace meldix::formats {

inline constexpr std::size_t kArtHeaderBytes = 8;
inline constexpr std::size_t kHighResolutionArtHeaderBytes = 12;
inline constexpr std::uint16_t kHighResolutionArtMark = 0xFFFF;

// The bytes a line of a picture `width_pixels` wide holds: the bytes of its pixels, rounded up
// to an even number (16-bit words). 88 -> 12, 80 -> 10, 0 -> 0.
std::size_t ArtLineBytes(int width_pixels);

// The 8 header bytes of a standard picture `width_pixels` wide and `lines` high.
// REQUIRES: 0 <= width_pixels, lines <= 65535.
std::string ArtHeader(int width_pixels, int lines);

// One line of a picture `width_pixels` wide made from a row of ink bits: the row's first bytes
// that hold the pixels, every bit inverted, then byte 255 to ArtLineBytes(width_pixels). Bits
// of the last byte beyond the width are inverted as they stand.
// REQUIRES: 0 <= width_pixels <= 8 * row.size().
std::string ArtLine(std::string_view row, int width_pixels);

}  // namespace meldix::formats
