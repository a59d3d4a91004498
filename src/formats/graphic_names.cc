#include "formats/graphic_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace meldix::formats {
namespace {

constexpr bool ListedPrintShopByte(std::uint8_t byte) { return byte >= 48 && byte <= 90; }
constexpr bool ListedPrintMasterByte(std::uint8_t byte) {
  return (byte >= 48 && byte <= 90) || (byte >= 97 && byte <= 122);
}

// Each byte as a cleaned name keeps it (a PrintMaster name's in capitals), or 0 where it is left
// out (no listed byte is 0): a name is cleaned a table look-up a byte, without a branch, as
// 20,000 names of a library converted are.
using KeptBytes = std::array<char, 256>;
constexpr KeptBytes MakeKeptBytes(bool (*listed)(std::uint8_t), bool capitals) {
  KeptBytes kept{};
  for (unsigned byte = 0; byte < kept.size(); ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    if (!listed(value)) continue;
    const auto as_char = static_cast<char>(value);
    kept[byte] = capitals ? base::AsciiUpper(as_char) : as_char;
  }
  return kept;
}
constexpr KeptBytes kPrintShopKept = MakeKeptBytes(ListedPrintShopByte, false);
constexpr KeptBytes kPrintMasterKept = MakeKeptBytes(ListedPrintMasterByte, true);

// The bytes of `entry` before `end` that `kept_bytes` keeps, moved to its front; their count.
std::size_t KeepListed(std::span<char, imaging::kNameRecordBytes> entry, std::size_t end,
                       const KeptBytes& kept_bytes) {
  std::size_t kept = 0;
  for (std::size_t at = 0; at < end; ++at) {
    const char byte = kept_bytes[static_cast<std::uint8_t>(entry[at])];
    entry[kept] = byte;
    kept += byte != '\0' ? 1 : 0;
  }
  return kept;
}

std::string Cleaned(std::string_view record,
                    void (*clean)(std::span<char, imaging::kNameRecordBytes> entry)) {
  std::array<char, imaging::kNameRecordBytes> entry{};
  record.substr(0, imaging::kNameRecordBytes).copy(entry.data(), imaging::kNameRecordBytes);
  clean(entry);
  return std::string(entry.begin(), entry.end());
}

}  // namespace

void CleanPrintShopNameInPlace(std::span<char, imaging::kNameRecordBytes> entry) {
  const char fill = entry.back();
  const std::size_t kept = KeepListed(entry, entry.size(), kPrintShopKept);
  std::fill(entry.begin() + static_cast<std::ptrdiff_t>(kept), entry.end(), fill);
}

void CleanPrintMasterNameInPlace(std::span<char, imaging::kNameRecordBytes> entry) {
  // The name ends at the last zero byte; a record without one keeps all its bytes.
  std::size_t end = entry.size();
  for (std::size_t at = entry.size(); at-- > 0;) {
    if (entry[at] == '\0') {
      end = at;
      break;
    }
  }
  const std::size_t kept = KeepListed(entry, end, kPrintMasterKept);
  std::fill(entry.begin() + static_cast<std::ptrdiff_t>(kept), entry.end(), '\0');
}

std::string CleanPrintShopName(std::string_view record) {
  return Cleaned(record, &CleanPrintShopNameInPlace);
}
std::string CleanPrintMasterName(std::string_view record) {
  return Cleaned(record, &CleanPrintMasterNameInPlace);
}

}  // namespace meldix::formats
