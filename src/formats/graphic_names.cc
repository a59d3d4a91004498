#include "formats/graphic_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "formats/graphic.h"

namespace meldix::formats {
namespace {

constexpr std::size_t kArtNameBytesUsed = 8;
constexpr std::string_view kArtExtension = ".ART";
constexpr std::size_t kArtNumberDigits = 5;

std::string NumberedArtName(int number) {
  const std::string digits = std::to_string(number);
  const std::size_t zeros = kArtNumberDigits - std::min(kArtNumberDigits, digits.size());
  return "ART" + std::string(zeros, '0') + digits + std::string(kArtExtension);
}

}  // namespace

void CleanPrintShopNameInPlace(std::span<char, kNameRecordBytes> entry) {
  // Lower case goes with the punctuation; the freed places keep copies of the 16th byte.
  base::RemoveRange(entry, 0, 47);
  base::RemoveRange(entry, 91, 255);
}

std::string CleanPrintShopName(std::string_view record) {
  std::array<char, kNameRecordBytes> entry{};
  record.copy(entry.data(), kNameRecordBytes);
  CleanPrintShopNameInPlace(entry);
  return std::string(entry.begin(), entry.end());
}

void CleanPrintMasterNameInPlace(std::span<char, kNameRecordBytes> entry) {
  // The name ends at the last zero byte: the bytes after it become zero bytes. A record without
  // one keeps all its bytes; the zero byte put behind them makes the freed places fill with
  // zero bytes like every other name.
  std::array<char, kNameRecordBytes + 1> name{};
  std::copy(entry.begin(), entry.end(), name.begin());
  const auto last_zero = std::find(name.rbegin() + 1, name.rend(), '\0');
  if (last_zero != name.rend()) std::fill(last_zero.base(), name.end(), '\0');
  base::RemoveRange(name, 0, 47);
  base::RemoveRange(name, 91, 96);
  base::RemoveRange(name, 123, 255);
  std::transform(name.begin(), name.begin() + kNameRecordBytes, entry.begin(), base::AsciiUpper);
}

std::string CleanPrintMasterName(std::string_view record) {
  std::array<char, kNameRecordBytes> entry{};
  record.copy(entry.data(), kNameRecordBytes);
  CleanPrintMasterNameInPlace(entry);
  return std::string(entry.begin(), entry.end());
}

std::string DefaultArtName(std::string_view entry, int number) {
  std::string name(entry.substr(0, kArtNameBytesUsed));
  // Control bytes, blanks and the separators go.
  std::erase_if(name, [](char byte) {
    return static_cast<unsigned char>(byte) <= ' ' || byte == '/' || byte == '\\';
  });
  // A derived name stays a visible file of the working directory: nothing left, a leading
  // period (a hidden file) or a drive prefix ("A:CAT", since the cleaning keeps colons) gets
  // the numbered name instead.
  if (name.empty() || name.front() == '.' || base::HasDrivePrefix(name)) {
    return NumberedArtName(number);
  }
  return name + std::string(kArtExtension);
}

}  // namespace meldix::formats
