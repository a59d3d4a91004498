#include "files/host_name.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/cp437.h"

namespace meldix::files {
namespace {

std::uint8_t At(std::string_view text, std::size_t index) {
  return static_cast<std::uint8_t>(text[index]);
}

// The character that starts at `position` in well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF), and its length; nullopt for anything else.
std::optional<char32_t> DecodeCharacter(std::string_view text, std::size_t position,
                                        std::size_t& length) {
  const std::uint8_t lead = At(text, position);
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;
  }
  if (position + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = At(text, position + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  return code_point;
}

}  // namespace

std::string HostFileName(std::string_view dos_name) {
  std::string host;
  host.reserve(dos_name.size());
  for (const char byte : dos_name) {
    const auto value = static_cast<std::uint8_t>(byte);
    if (value < 128) {
      host += byte;
    } else {
      host += base::GlyphUtf8(value);
    }
  }
  return host;
}

std::string DosFileName(std::string_view host_name) {
  std::string dos;
  dos.reserve(host_name.size());
  for (std::size_t position = 0; position < host_name.size();) {
    if (At(host_name, position) < 128) {
      dos += host_name[position++];
      continue;
    }
    std::size_t length = 0;
    const std::optional<char32_t> character = DecodeCharacter(host_name, position, length);
    const std::optional<std::uint8_t> byte =
        character ? base::HighByteForCodePoint(*character) : std::nullopt;
    if (!byte) return std::string(host_name);
    dos += static_cast<char>(*byte);
    position += length;
  }
  return dos;
}

}  // namespace meldix::files
