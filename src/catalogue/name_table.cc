#include "catalogue/name_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii_case.h"
#include "console/console.h"
#include "console/utilities.h"
#include "base/error.h"
#include "files/working_directory.h"

namespace meldix::catalogue {
namespace {

constexpr std::size_t kNameBytes = NameTable::kNameBytes;
// GraphicCount is a 16-bit signed number, as every count the console prints.
constexpr std::uint64_t kMostGraphics = 32767;
// From this cursor row on, the listing leaves too little room for the progress lines below it:
// they then start on row 25 and scroll the listing up under the fixed rows 1 to 4.
constexpr int kLastRowOfShortListing = 20;
constexpr int kFixedRowsOfLongListing = 4;
constexpr int kBottomRow = 25;

std::string_view CountLineEnding(LibraryKind kind) {
  return kind == LibraryKind::kPrintShop ? "graphics in this Print Shop Library"
                                         : "graphics in this PrintMaster/NewsMaster Library";
}

}  // namespace

int GraphicCount(std::uint64_t length_bytes) {
  const std::uint64_t records = length_bytes / kNameBytes;
  if (records > kMostGraphics) throw base::Failure(base::ErrorNumber::kOverflow);
  return static_cast<int>(records);
}

void CleanPrintShopNameInPlace(std::span<char, kNameBytes> entry) {
  // Lower case goes with the punctuation; the freed places keep copies of the 16th byte.
  console::RemoveRange(entry, 0, 47);
  console::RemoveRange(entry, 91, 255);
}

std::string CleanPrintShopName(std::string_view record) {
  std::array<char, kNameBytes> entry{};
  record.copy(entry.data(), kNameBytes);
  CleanPrintShopNameInPlace(entry);
  return std::string(entry.begin(), entry.end());
}

void CleanPrintMasterNameInPlace(std::span<char, kNameBytes> entry) {
  // The name ends at the last zero byte: the bytes after it become zero bytes. A record without
  // one keeps all its bytes; the zero byte put behind them makes the freed places fill with
  // zero bytes like every other name.
  std::array<char, kNameBytes + 1> name{};
  std::copy(entry.begin(), entry.end(), name.begin());
  const auto last_zero = std::find(name.rbegin() + 1, name.rend(), '\0');
  if (last_zero != name.rend()) std::fill(last_zero.base(), name.end(), '\0');
  console::RemoveRange(name, 0, 47);
  console::RemoveRange(name, 91, 96);
  console::RemoveRange(name, 123, 255);
  std::transform(name.begin(), name.begin() + kNameBytes, entry.begin(), base::AsciiUpper);
}

std::string CleanPrintMasterName(std::string_view record) {
  std::array<char, kNameBytes> entry{};
  record.copy(entry.data(), kNameBytes);
  CleanPrintMasterNameInPlace(entry);
  return std::string(entry.begin(), entry.end());
}

int LoadNameTable(Session& session, LibraryKind kind, std::string_view title,
                  std::string_view name_file_path, bool empty_row_after_reading) {
  console::Console& console = session.console;
  NameTable& names = session.name_table;
  int count = 0;
  {
    // Read as binary: a byte 26 is an ordinary byte of a name, and only whole records count.
    files::InputFile name_file = session.directory.OpenForReading(name_file_path);
    count = GraphicCount(name_file.Length());

    console.ClearView();
    console.PrintLine(title);
    console.PrintLine("");
    console.PrintItem("There are");
    console.PrintNumber(count);
    console.PrintLine(CountLineEnding(kind));
    if (!empty_row_after_reading) console.PrintLine("");

    // All records at once: the table holds every name anyway.
    std::string records = name_file.Read(static_cast<std::size_t>(count) * kNameBytes);
    // Only a file that shrank since it was measured ends early.
    if (records.size() < static_cast<std::size_t>(count) * kNameBytes) {
      throw base::Failure(base::ErrorNumber::kInputPastEndOfFile);
    }
    names.Adopt(std::move(records));
    for (int index = 1; index <= count; ++index) {
      if (kind == LibraryKind::kPrintShop) {
        CleanPrintShopNameInPlace(names.MutableEntry(index));
      } else {
        CleanPrintMasterNameInPlace(names.MutableEntry(index));
      }
    }
  }
  if (empty_row_after_reading) console.PrintLine("");

  for (int index = 1; index <= count; ++index) console.PrintItem(names.Entry(index));
  console.PrintLine("");

  const int row = console.CursorRow();
  const bool long_listing = row > kLastRowOfShortListing;
  const int top = long_listing ? kFixedRowsOfLongListing : row;
  console.SetView(top + 1, kBottomRow);
  if (long_listing) console.LocateRow(kBottomRow);
  return count;
}

}  // namespace meldix::catalogue
