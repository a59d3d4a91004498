#pragma once
// ASCII letter case, the one case rule of the formats and of DOS names: only a-z and A-Z
// change; every other byte, 128 to 255 included, stays as it is. Depends on nothing but the
// standard library.

#include <string>
#include <string_view>

namespace meldix::base {

constexpr char AsciiUpper(char byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A') : byte;
}

constexpr char AsciiLower(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// `text` with its letters a-z made capitals.
std::string AsciiUpperCase(std::string_view text);

}  // namespace meldix::base
