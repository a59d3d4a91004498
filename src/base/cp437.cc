#include "base/cp437.h"

#include <array>

#include "base/utf8.h"

namespace meldix::base {
namespace {

// Written out by hand: the host's converters turn bytes 1-31 and 127 into control characters,
// which a terminal would act on instead of showing.
constexpr std::array<std::string_view, 32> kLowGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};
constexpr std::string_view kHouseGlyph = "⌂";

constexpr std::array<std::string_view, 128> kHighGlyphs = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",       // 128
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",       // 144
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",       // 160
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",       // 176
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",       // 192
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",       // 208
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",       // 224
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",  // 240
};

struct LookAlike {
  char32_t code_point;
  std::uint8_t byte;
};
constexpr std::array<LookAlike, 3> kLookAlikes = {{
    {U'\u03B2', 225},  // Greek small beta, drawn like the sharp s
    {U'\u03BC', 230},  // Greek small mu, the micro sign's twin
    {U'\u2126', 234},  // ohm sign, Greek capital omega's twin
}};

constexpr std::array<char, 128> MakeAscii() {
  std::array<char, 128> ascii{};
  for (std::size_t i = 0; i < ascii.size(); ++i) ascii[i] = static_cast<char>(i);
  return ascii;
}
constexpr std::array<char, 128> kAscii = MakeAscii();

// The code point of a glyph of the tables above (well-formed UTF-8 of one character).
char32_t DecodeGlyph(std::string_view glyph) {
  char32_t code_point = 0;
  DecodeUtf8(glyph, 0, &code_point);
  return code_point;
}

}  // namespace

std::string_view GlyphUtf8(std::uint8_t byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte == 127) return kHouseGlyph;
  if (byte < 128) return std::string_view(&kAscii[byte], 1);
  return kHighGlyphs[byte - 128u];
}

std::string GlyphsUtf8(std::string_view bytes) {
  std::string text;
  AppendGlyphsUtf8(text, bytes);
  return text;
}

void AppendGlyphsUtf8(std::string& text, std::string_view bytes) {
  auto is_ascii = [](char byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    return value >= 32 && value < 127;
  };
  std::size_t next = 0;
  while (next < bytes.size()) {
    // Printable ASCII is its own glyph: a run of it is appended at once.
    std::size_t run_end = next;
    while (run_end < bytes.size() && is_ascii(bytes[run_end])) ++run_end;
    text.append(bytes.substr(next, run_end - next));
    if (run_end == bytes.size()) break;
    text.append(GlyphUtf8(static_cast<std::uint8_t>(bytes[run_end])));
    next = run_end + 1;
  }
}

std::optional<std::uint8_t> ByteForCodePoint(char32_t code_point) {
  if (code_point >= 32 && code_point < 127) return static_cast<std::uint8_t>(code_point);
  for (std::size_t i = 1; i < kLowGlyphs.size(); ++i) {
    if (DecodeGlyph(kLowGlyphs[i]) == code_point) return static_cast<std::uint8_t>(i);
  }
  if (DecodeGlyph(kHouseGlyph) == code_point) return std::uint8_t{127};
  if (const std::optional<std::uint8_t> high = HighByteForCodePoint(code_point)) return high;
  for (const LookAlike& look_alike : kLookAlikes) {
    if (look_alike.code_point == code_point) return look_alike.byte;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> HighByteForCodePoint(char32_t code_point) {
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i) {
    if (DecodeGlyph(kHighGlyphs[i]) == code_point) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

}  // namespace meldix::base
