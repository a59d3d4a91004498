/*
 * Converts file names between code page 437 bytes and UTF-8. ASCII bytes pass unchanged both ways,
 * and the rest go through the base/ tables one character at a time.
 */
#include "files/host_name.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/cp437.h"
#include "base/utf8.h"

namespace meldix::files {
namespace {

std::uint8_t At(std::string_view text, std::size_t index) {
  return static_cast<std::uint8_t>(text[index]);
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

// The conversion is all or nothing: one malformed sequence, or one character without a code page
// 437 byte, returns the whole host name unchanged instead of a mixture. Otherwise "é", two bytes
// in UTF-8, becomes the single byte 0x82.
std::string DosFileName(std::string_view host_name) {
  std::string dos;
  dos.reserve(host_name.size());
  for (std::size_t position = 0; position < host_name.size();) {
    if (At(host_name, position) < 128) {
      dos += host_name[position++];
      continue;
    }
    char32_t character = 0;
    const std::size_t length = base::DecodeUtf8(host_name, position, &character);
    const std::optional<std::uint8_t> byte =
        length > 0 ? base::HighByteForCodePoint(character) : std::nullopt;
    if (!byte) return std::string(host_name);
    dos += static_cast<char>(*byte);
    position += length;
  }
  return dos;
}

}  // namespace meldix::files
