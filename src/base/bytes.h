#pragma once
// Byte-string rules shared by the files and formats layers: ASCII case and the drive prefix of a
// DOS name. Pure code on bytes; depends on the standard library only.

#include <cstddef>
#include <string_view>

namespace meldix::base {

// ASCII letters only; every other byte, 128 to 255 included, stays as it is.
constexpr char AsciiUpper(char byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
}
constexpr char AsciiLower(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// True when `text` ends in `suffix`, ASCII letters compared without case (".BMP" ends "a.bmp").
constexpr bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  if (suffix.size() > text.size()) return false;
  const std::string_view end = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (AsciiLower(end[i]) != AsciiLower(suffix[i])) return false;
  }
  return true;
}

// True for a drive letter and a colon at the start ("A:", "c:CLIP").
constexpr bool HasDrivePrefix(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  const char letter = AsciiLower(name[0]);
  return letter >= 'a' && letter <= 'z';
}

}  // namespace meldix::base
