#pragma once
// The PNG file layout as the reader and the writer both meet it: the signature, then chunks of
// a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC. Pure code on bytes.
// Depends on the standard library only.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace meldix::pictures {

inline constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n";
// The keyword of the text chunk that holds a graphic's name.
inline constexpr std::string_view kPngTitleKeyword = "Title";
// A chunk's length, type and CRC around its data.
inline constexpr std::size_t kPngChunkFrameBytes = 12;

// The length the chunk at `at` declares. REQUIRES: at + 4 <= bytes.size().
inline std::uint32_t PngChunkLength(std::string_view bytes, std::size_t at) {
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    length = (length << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return length;
}

}  // namespace meldix::pictures
