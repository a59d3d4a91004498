/*
 * Converts between UTF-8 and code points, and writes text escaped for markup. Decoding reports a
 * malformed sequence as length 0, and its users decide what follows: the Latin-1 reading starts
 * over with the whole text, while the markup writer gets U+FFFD for that one byte and goes on.
 */
#include "base/utf8.h"

#include <cstdint>

namespace meldix::base {

std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* code_point) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    // Continuation bytes, 0xC0 and 0xC1, which could only start overlong forms, and bytes from
    // 0xF5 up, which would pass U+10FFFF.
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3Fu);
  }
  // The lead byte alone cannot rule these out: E0 80 AF gives 0x2F, below the 0x800 that three
  // bytes start at, and ED A0 80 gives the surrogate 0xD800.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

void AppendUtf8(std::string& text, char32_t code_point) {
  const auto value = static_cast<std::uint32_t>(code_point);
  const auto put = [&](std::uint32_t byte) { text.push_back(static_cast<char>(byte)); };
  if (value < 0x80) {
    put(value);
  } else if (value < 0x800) {
    put(0xC0 | (value >> 6));
    put(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    // U+2550 comes out as E2 95 90.
    put(0xE0 | (value >> 12));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  } else {
    put(0xF0 | (value >> 18));
    put(0x80 | ((value >> 12) & 0x3F));
    put(0x80 | ((value >> 6) & 0x3F));
    put(0x80 | (value & 0x3F));
  }
}

std::vector<char32_t> Utf8OrLatin1CodePoints(std::string_view text) {
  std::vector<char32_t> code_points;
  code_points.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t code_point = 0;
    const std::size_t length = DecodeUtf8(text, at, &code_point);
    if (length == 0) {
      code_points.assign(text.begin(), text.end());
      // Where char is signed, byte 0xE9 arrives as 0xFFFFFFE9; the mask brings it back to 0xE9.
      for (char32_t& byte : code_points) byte &= 0xFF;
      return code_points;
    }
    code_points.push_back(code_point);
    at += length;
  }
  return code_points;
}

void AppendMarkupText(std::string& out, std::string_view text, bool (*kept)(char32_t),
                      std::string_view apostrophe) {
  ForEachCodePoint(text, [&](char32_t c) {
    // Replaced before the switch, so a refused '<' comes out as U+FFFD and not as a reference.
    if (!kept(c)) c = U'\uFFFD';
    switch (c) {
      case U'&':
        out += "&amp;";
        break;
      case U'<':
        out += "&lt;";
        break;
      case U'>':
        out += "&gt;";
        break;
      case U'"':
        out += "&quot;";
        break;
      case U'\'':
        out += apostrophe;
        break;
      default:
        AppendUtf8(out, c);
    }
  });
}

}  // namespace meldix::base
