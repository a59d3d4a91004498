#include "formats/graphic_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace meldix::formats {
namespace {

bool ListedPrintShopByte(std::uint8_t byte) { return byte >= 48 && byte <= 90; }
bool ListedPrintMasterByte(std::uint8_t byte) {
  return (byte >= 48 && byte <= 90) || (byte >= 97 && byte <= 122);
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
  std::size_t kept = 0;
  for (char byte : entry) {
    if (ListedPrintShopByte(static_cast<std::uint8_t>(byte))) entry[kept++] = byte;
  }
  std::fill(entry.begin() + static_cast<std::ptrdiff_t>(kept), entry.end(), fill);
}

void CleanPrintMasterNameInPlace(std::span<char, imaging::kNameRecordBytes> entry) {
  // The name ends at the last zero byte; a record without one keeps all its bytes.
  auto end = entry.end();
  const auto last_zero = std::find(entry.rbegin(), entry.rend(), '\0');
  if (last_zero != entry.rend()) end = last_zero.base() - 1;
  std::size_t kept = 0;
  for (auto byte = entry.begin(); byte != end; ++byte) {
    const auto value = static_cast<std::uint8_t>(*byte);
    if (!ListedPrintMasterByte(value)) continue;
    entry[kept++] = base::AsciiUpper(*byte);
  }
  std::fill(entry.begin() + static_cast<std::ptrdiff_t>(kept), entry.end(), '\0');
}

std::string CleanPrintShopName(std::string_view record) {
  return Cleaned(record, &CleanPrintShopNameInPlace);
}
std::string CleanPrintMasterName(std::string_view record) {
  return Cleaned(record, &CleanPrintMasterNameInPlace);
}

}  // namespace meldix::formats
