/*
 * Walks bytes that come from files from left to right, replacing what would upset a terminal line
 * or a JSON string and copying the rest unchanged.
 */
#include "cli/display.h"

#include <cstdint>
#include <cstdio>

#include "base/cp437.h"
#include "base/utf8.h"

namespace meldix::cli {
std::string ShownPath(std::string_view path) {
  std::string shown;
  shown.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    char32_t code_point = 0;
    const std::size_t length = base::DecodeUtf8(path, at, &code_point);
    const auto byte = static_cast<std::uint8_t>(path[at]);
    if (length == 0) {
      shown += base::GlyphUtf8(byte);
      // Only one byte is passed over, so that well-formed text right after a stray byte is still
      // decoded.
      ++at;
    } else if (code_point < 0x20 || code_point == 0x7F) {
      shown += base::GlyphUtf8(byte);
      ++at;
    } else if (base::IsShownAsReplacement(code_point)) {
      shown += "\uFFFD";
      at += length;
    } else {
      shown.append(path.substr(at, length));
      at += length;
    }
  }
  return shown;
}

std::string ShownName(std::string_view stored_name) {
  return base::GlyphsUtf8(NameText(stored_name));
}

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Unsigned, because where char is signed the bytes of a UTF-8 sequence would be negative,
    // count as below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace meldix::cli
