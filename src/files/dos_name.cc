/*
 * Applies DOS naming rules to plain byte strings. Case changes go byte by byte through one table
 * of accented pairs, with ASCII as the fallback. The wildcard match splits pattern and name into
 * two fields and compares them with the same folding, so names equal after FoldCase also match
 * literally.
 */
#include "files/dos_name.h"

#include <array>
#include <cstdint>

#include "base/bytes.h"

namespace meldix::files {
namespace {

// The letters of code page 437 that it holds in both cases, small then capital: ç, ü, é, ä, å,
// æ, ö, ñ. Its other accented letters have no capital of their own and keep their case.
struct LetterPair {
  std::uint8_t small;
  std::uint8_t capital;
};
constexpr std::array<LetterPair, 8> kAccentedPairs = {{
    {0x87, 0x80},
    {0x81, 0x9A},
    {0x82, 0x90},
    {0x84, 0x8E},
    {0x86, 0x8F},
    {0x91, 0x92},
    {0x94, 0x99},
    {0xA4, 0xA5},
}};

char FoldByte(char byte) {
  for (const LetterPair& pair : kAccentedPairs) {
    if (static_cast<std::uint8_t>(byte) == pair.capital) return static_cast<char>(pair.small);
  }
  return base::AsciiLower(byte);
}

char UpperByte(char byte) {
  for (const LetterPair& pair : kAccentedPairs) {
    if (static_cast<std::uint8_t>(byte) == pair.small) return static_cast<char>(pair.capital);
  }
  return base::AsciiUpper(byte);
}

bool IsSeparator(char byte) { return byte == '/' || byte == '\\'; }

struct Fields {
  std::string_view name;
  std::string_view extension;
};

Fields SplitAtLastDot(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  // Without a dot the extension is empty, which a '*' still matches: "*.*" finds NOEXT, while "*"
  // alone refuses WITH.EXT because its own extension field is empty.
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

bool MatchesField(std::string_view pattern, std::string_view field) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    const bool field_ended = i >= field.size();
    if (pattern[i] == '?') continue;
    if (field_ended || FoldByte(pattern[i]) != FoldByte(field[i])) return false;
  }
  // Reached when the pattern ran out without a '*', so a longer field fails: "abc" against ABCD is
  // 4 > 3.
  return field.size() <= pattern.size();
}

}  // namespace

std::string FoldCase(std::string_view name) {
  std::string folded(name);
  for (char& byte : folded) byte = FoldByte(byte);
  return folded;
}

std::string UpperCase(std::string_view name) {
  std::string upper(name);
  for (char& byte : upper) byte = UpperByte(byte);
  return upper;
}

PathComponents SplitPath(std::string_view name) {
  PathComponents path;
  path.absolute = !name.empty() && IsSeparator(name.front());
  path.trailing_separator = !name.empty() && IsSeparator(name.back());
  std::size_t start = 0;
  // When start equals the size, the pass finds an empty piece, adds nothing and ends the loop, so
  // an empty name or a final separator gives no extra component.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (end > start) path.components.emplace_back(name.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  const Fields pattern_fields = SplitAtLastDot(pattern);
  const Fields name_fields = SplitAtLastDot(name);
  return MatchesField(pattern_fields.name, name_fields.name) &&
         MatchesField(pattern_fields.extension, name_fields.extension);
}

}  // namespace meldix::files
