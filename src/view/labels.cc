#include "view/labels.h"

#include <cstdint>

#include "base/cp437.h"

namespace meldix::view {

std::string GraphicLabel(int number, std::string_view name) {
  std::size_t end = name.size();
  while (end > 0 && (name[end - 1] == ' ' || name[end - 1] == '\0')) --end;
  std::string label = std::to_string(number);
  label += ' ';
  base::AppendGlyphsUtf8(label, name.substr(0, end));
  return label;
}

std::u32string PrintableCodePoints(std::string_view utf8) {
  std::u32string code_points;
  code_points.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    std::size_t length = 1;
    char32_t value = lead;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead < 0xE0) {
      length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4, value = lead & 0x07u, minimum = 0x10000;
    } else if (lead >= 0x80) {
      value = 0xFFFD;  // a stray continuation byte or an impossible lead byte
    }
    bool whole = i + length <= utf8.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) whole = false;
      value = (value << 6) | (next & 0x3Fu);
    }
    if (!whole || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
      value = 0xFFFD;
      length = 1;
    }
    if (value < 0x20 || (value >= 0x7F && value < 0xA0)) value = 0xFFFD;
    code_points.push_back(value);
    i += length;
  }
  return code_points;
}

std::string Utf8(std::u32string_view code_points) {
  std::string text;
  text.reserve(code_points.size());
  for (char32_t c : code_points) {
    const auto value = static_cast<std::uint32_t>(c);
    auto put = [&](std::uint32_t byte) { text.push_back(static_cast<char>(byte)); };
    if (value < 0x80) {
      put(value);
    } else if (value < 0x800) {
      put(0xC0 | (value >> 6));
      put(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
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
  return text;
}

std::string Printable(std::string_view utf8) { return Utf8(PrintableCodePoints(utf8)); }

std::string FirstCells(std::string_view utf8, std::size_t cells) {
  std::u32string code_points = PrintableCodePoints(utf8);
  if (code_points.size() > cells) code_points.resize(cells);
  return Utf8(code_points);
}

}  // namespace meldix::view
