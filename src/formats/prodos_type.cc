// The ProDOS type suffix of a file name.

#include "formats/prodos_type.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace meldix::formats {
namespace {

// Two digits of file type and four of auxiliary type.
constexpr std::size_t kSuffixDigits = 6;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The name returned is a view into the caller's characters, so it must not outlive them. Every
// early return gives the name without its directory and no type.
ProdosName SplitProdosName(std::string_view file_name) {
  const std::size_t slash = file_name.rfind('/');
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  ProdosName split{file_name, std::nullopt};
  // Shorter names must leave here, or the unsigned subtraction below would wrap. Seven characters
  // are enough: the mark is then at 0 and the name is empty.
  if (file_name.size() < kSuffixDigits + 1) return split;
  const std::size_t mark = file_name.size() - kSuffixDigits - 1;
  if (file_name[mark] != '#') return split;
  unsigned value = 0;
  for (std::size_t i = mark + 1; i < file_name.size(); ++i) {
    const int digit = HexDigit(file_name[i]);
    if (digit < 0) return split;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  split.name = file_name.substr(0, mark);
  split.type = ProdosType{static_cast<std::uint8_t>(value >> 16),
                          static_cast<std::uint16_t>(value & 0xFFFF)};
  return split;
}

std::string ProdosSuffix(ProdosType type) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const unsigned value = (unsigned{type.file_type} << 16) | type.aux_type;
  std::string suffix = "#";
  // Counting down from the top digit keeps leading zeros: $06/$5800 is 0x065800 and gives
  // "065800".
  for (int shift = 20; shift >= 0; shift -= 4) suffix.push_back(kDigits[(value >> shift) & 0xF]);
  return suffix;
}

std::string ProdosFileStem(std::string_view name, int number) {
  std::string stem;
  for (const char c : name) {
    // The limit counts characters kept, not read, so dropped ones use up no room.
    if (c == '\0' || stem.size() == kMostProdosNameBytes) break;
    const char upper = base::AsciiUpper(c);
    const bool letter = upper >= 'A' && upper <= 'Z';
    if (letter || (!stem.empty() && ((c >= '0' && c <= '9') || c == '.'))) stem.push_back(upper);
  }
  if (!stem.empty()) return stem;
  std::string digits = std::to_string(number);
  // At most five digits are allowed, since the unsigned padding length would wrap beyond that; 7
  // gets four zeros.
  return "CLIP" + std::string(5 - digits.size(), '0') + digits;
}

}  // namespace meldix::formats
