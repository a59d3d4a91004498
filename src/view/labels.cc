/*
 * Makes the texts drawn beside the graphics. Cleaning goes through code points:
 * PrintableCodePoints decodes and replaces, Utf8 encodes again, and Printable and FirstCells
 * combine the two.
 */
#include "view/labels.h"

#include <cstdint>

#include "base/cp437.h"
#include "base/utf8.h"

namespace meldix::view {

std::string GraphicLabel(int number, std::string_view name) {
  // Trimmed as raw bytes, before a zero byte turns into a blank glyph; a zero inside the name
  // stays and shows as a blank.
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
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t value = 0;
    std::size_t length = base::DecodeUtf8(utf8, i, &value);
    // Stepping on by one byte lets a well-formed sequence right after a bad byte still be read.
    if (length == 0) {
      value = 0xFFFD;  // not well-formed: one byte at a time
      length = 1;
    }
    if (base::IsShownAsReplacement(value)) value = 0xFFFD;
    code_points.push_back(value);
    i += length;
  }
  return code_points;
}

std::string Utf8(std::u32string_view code_points) {
  std::string text;
  text.reserve(code_points.size());
  for (const char32_t c : code_points) base::AppendUtf8(text, c);
  return text;
}

std::string Printable(std::string_view utf8) { return Utf8(PrintableCodePoints(utf8)); }

std::string FirstCells(std::string_view utf8, std::size_t cells) {
  std::u32string code_points = PrintableCodePoints(utf8);
  // Cuts whole code points, so no UTF-8 sequence is split; a shorter text is not padded.
  if (code_points.size() > cells) code_points.resize(cells);
  return Utf8(code_points);
}

}  // namespace meldix::view
