#include "catalogue/name_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/utilities.h"
#include "platform/error.h"
#include "platform/working_directory.h"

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
  if (records > kMostGraphics) throw platform::Failure(platform::ErrorNumber::kOverflow);
  return static_cast<int>(records);
}

std::string CleanPrintShopName(std::string_view record) {
  std::string entry(record);
  // Lower case goes with the punctuation; the freed places keep copies of the 16th byte.
  console::RemoveRange(entry, 0, 47);
  console::RemoveRange(entry, 91, 255);
  return entry;
}

std::string CleanPrintMasterName(std::string_view record) {
  std::string entry(record);
  // The name ends at the last zero byte. A record without one keeps all its bytes; the zero
  // byte put behind them makes the freed places fill with zero bytes like every other name.
  const std::size_t last_zero = entry.rfind('\0');
  if (last_zero == std::string::npos) {
    entry.push_back('\0');
  } else {
    entry.resize(last_zero + 1);
  }
  if (entry.size() < kNameBytes) entry.resize(kNameBytes, '\0');
  console::RemoveRange(entry, 0, 47);
  console::RemoveRange(entry, 91, 96);
  console::RemoveRange(entry, 123, 255);
  std::transform(entry.begin(), entry.end(), entry.begin(), [](char byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
  });
  entry.resize(kNameBytes);
  return entry;
}

int LoadNameTable(Session& session, LibraryKind kind, std::string_view title,
                  std::string_view name_file_path, bool empty_row_after_reading) {
  console::Console& console = session.console;
  NameTable& names = session.name_table;
  int count = 0;
  {
    // Read as binary: a byte 26 is an ordinary byte of a name, and only whole records count.
    platform::InputFile name_file = session.directory.OpenForReading(name_file_path);
    count = GraphicCount(name_file.Length());

    console.ClearView();
    console.PrintLine(title);
    console.PrintLine("");
    console.PrintItem("There are");
    console.PrintNumber(count);
    console.PrintLine(CountLineEnding(kind));
    if (!empty_row_after_reading) console.PrintLine("");

    names.Reset(count);
    for (int index = 1; index <= count; ++index) {
      const std::string record = name_file.Read(kNameBytes);
      // Only a file that shrank since it was measured ends early.
      if (record.size() < kNameBytes) {
        throw platform::Failure(platform::ErrorNumber::kInputPastEndOfFile);
      }
      names.Set(index, kind == LibraryKind::kPrintShop ? CleanPrintShopName(record)
                                                       : CleanPrintMasterName(record));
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
