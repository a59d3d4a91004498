#pragma once
// Byte-string rules shared by the files and formats layers: ASCII case, the drive prefix of a
// DOS name, little-endian numbers. Pure code on bytes; depends on the standard library only.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace meldix::base {

// ASCII letters only; every other byte, 128 to 255 included, stays as it is.
constexpr char AsciiUpper(char byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
}
constexpr char AsciiLower(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// True when `a` and `b` hold the same bytes, ASCII letters compared without case.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// True when `text` begins with `prefix`, ASCII letters compared without case.
constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// True when `text` ends in `suffix`, ASCII letters compared without case (".BMP" ends "a.bmp").
constexpr bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// True for a drive letter and a colon at the start ("A:", "c:CLIP").
constexpr bool HasDrivePrefix(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  const char letter = AsciiLower(name[0]);
  return letter >= 'a' && letter <= 'z';
}

// The unsigned number of the `width` bytes at `at`, least significant first (the PC's and the
// Apple II's order). REQUIRES: width <= 4, at + width <= bytes.size().
constexpr std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

}  // namespace meldix::base
