#include "cli/display.h"

#include <cstdio>

#include "base/cp437.h"

namespace meldix::cli {
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at, char32_t* code_point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

std::string ShownPath(std::string_view path) {
  std::string shown;
  shown.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    char32_t code_point = 0;
    const std::size_t length = Utf8SequenceLength(path, at, &code_point);
    const auto byte = static_cast<std::uint8_t>(path[at]);
    if (length == 0) {
      shown += base::GlyphUtf8(byte);
      ++at;
    } else if (code_point < 0x20 || code_point == 0x7F) {
      shown += base::GlyphUtf8(byte);
      ++at;
    } else if (code_point >= 0x80 && code_point < 0xA0) {
      shown += "\uFFFD";
      at += length;
    } else {
      shown.append(path.substr(at, length));
      at += length;
    }
  }
  return shown;
}

std::string_view NameText(std::string_view stored_name) {
  std::size_t end = stored_name.size();
  while (end > 0 && (stored_name[end - 1] == ' ' || stored_name[end - 1] == '\0')) --end;
  return stored_name.substr(0, end);
}

std::string ShownName(std::string_view stored_name) {
  return base::GlyphsUtf8(NameText(stored_name));
}

std::string Grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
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
