// Build step: reads GNU Unifont's .hex file (Debian package `unifont`) and writes a C++ source
// with the glyphs a contact sheet can need (printable ASCII, Latin-1 and Latin Extended-A, every
// glyph of code page 437, the replacement character), so that the program carries its font and
// needs none at run time. Usage: unifont_subset UNIFONT.HEX OUTPUT.CC. Depends on the code page
// 437 table of the base layer only.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <string_view>

#include "base/cp437.h"

namespace {

// The first code point of UTF-8 text (the glyph table gives one code point a byte).
char32_t FirstCodePoint(std::string_view utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return lead;
  int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t value = lead & (0x7F >> (length + 1));
  for (int i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]) & 0x3F);
  }
  return value;
}

std::set<char32_t> WantedCodePoints() {
  std::set<char32_t> wanted;
  for (char32_t c = 0x20; c < 0x7F; ++c) wanted.insert(c);
  for (char32_t c = 0xA0; c < 0x180; ++c) wanted.insert(c);
  for (int byte = 0; byte < 256; ++byte) {
    wanted.insert(FirstCodePoint(meldix::base::GlyphUtf8(static_cast<std::uint8_t>(byte))));
  }
  wanted.insert(0xFFFD);
  return wanted;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: unifont_subset UNIFONT.HEX OUTPUT.CC\n";
    return 2;
  }
  std::ifstream hex(argv[1]);
  if (!hex) {
    std::cerr << argv[1] << ": cannot be read (is the Debian package unifont installed?)\n";
    return 1;
  }
  const std::set<char32_t> wanted = WantedCodePoints();
  std::string body;
  std::size_t count = 0;
  std::set<char32_t> found;
  std::string line;
  while (std::getline(hex, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto code_point = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    const std::string bits = line.substr(colon + 1);
    if (!wanted.contains(code_point) || (bits.size() != 32 && bits.size() != 64)) continue;
    const int width = bits.size() == 32 ? 8 : 16;
    body += "  {0x" + line.substr(0, colon) + ", " + std::to_string(width) + ", {";
    for (std::size_t i = 0; i < bits.size(); i += 2) {
      body += "0x" + bits.substr(i, 2) + ",";
    }
    body += "}},\n";
    found.insert(code_point);
    ++count;
  }
  if (!found.contains(0xFFFD) || !found.contains(U'A')) {
    std::cerr << argv[1] << ": not a Unifont .hex file\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << "// Written by unifont_subset from GNU Unifont at build time; not kept in the sources.\n"
         "#include \"view/unifont.h\"\n\n"
         "namespace meldix::view {\n\n"
         "const UnifontGlyph kUnifontGlyphs[] = {\n"
      << body
      << "};\n"
         "const std::size_t kUnifontGlyphCount = "
      << count << ";\n\n}  // namespace meldix::view\n";
  return out.good() ? 0 : 1;
}
