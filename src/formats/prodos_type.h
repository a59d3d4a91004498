#pragma once
// The ProDOS file type that files copied off Apple II disks keep in their names, as a suffix
// `#TTAAAA`: the file type, then the auxiliary type, in hex ("BORIS#f8c313" is type $F8,
// auxiliary $C313; "PS.MR.SUN#065800" is BIN, $5800). Read in this one place for every Apple II
// format, and written by the same rule. Pure code on names. Depends on the standard library
// only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meldix::formats {

inline constexpr std::uint8_t kProdosBinType = 0x06;
inline constexpr std::uint8_t kPrintShopGsType = 0xF8;

struct ProdosType {
  std::uint8_t file_type = 0;
  std::uint16_t aux_type = 0;
  friend bool operator==(const ProdosType&, const ProdosType&) = default;
};

// A file name split at its type suffix: `name` without the suffix (and without any directory
// part before the last '/'), `type` when the name ends in '#' and six hex digits of either
// case. "BORIS#f8c313" -> "BORIS", $F8/$C313; "BORIS#f8c31" and "BORIS" -> the name, no type.
struct ProdosName {
  std::string_view name;
  std::optional<ProdosType> type;
};
ProdosName SplitProdosName(std::string_view file_name);

// The suffix for `type`, lower-case hex as the disk tools write it: $06/$5800 -> "#065800".
std::string ProdosSuffix(ProdosType type);

// The longest name ProDOS keeps.
inline constexpr std::size_t kMostProdosNameBytes = 15;
// A ProDOS name met again is numbered after a period, a character ProDOS names take
// ("CAT", "CAT.2").
inline constexpr std::string_view kProdosCopySeparator = ".";

// The part of a file name written before the suffix, as ProDOS keeps names: the letters
// (made capitals), digits and periods of `name` up to its first zero byte, at most 15, the
// first a letter; when none is left, "CLIP" and graphic `number` in five digits
// ("Mr. Sun" -> "MR.SUN", "2 cats" -> "CATS", "" -> "CLIP00007").
// REQUIRES: 1 <= number <= 99999.
std::string ProdosFileStem(std::string_view name, int number);

}  // namespace meldix::formats
