#include "catalogue/name_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "catalogue/session.h"
#include "console/console.h"
#include "files/working_directory.h"
#include "formats/libraries.h"
#include "table/format_table.h"

namespace meldix::catalogue {
namespace {

constexpr std::size_t kNameBytes = NameTable::kNameBytes;
// GraphicCount is a 16-bit signed number, as every count the console prints.
constexpr std::uint64_t kMostGraphics = formats::kMostCountedGraphics;
// From this cursor row on, the listing leaves too little room for the progress lines below it:
// they then start on row 25 and scroll the listing up under the fixed rows 1 to 4.
constexpr int kLastRowOfShortListing = 20;
constexpr int kFixedRowsOfLongListing = 4;
constexpr int kBottomRow = 25;

std::string CountLineEnding(const formats::Format& format) {
  return "graphics in this " + std::string(format.FullTitle()) + " Library";
}

}  // namespace

int GraphicCount(std::uint64_t length_bytes) {
  const std::uint64_t records = length_bytes / kNameBytes;
  if (records > kMostGraphics) throw base::Failure(base::ErrorNumber::kOverflow);
  return static_cast<int>(records);
}

int LoadNameTable(Session& session, formats::LibraryLayout layout, std::string_view title,
                  std::string_view name_file_path, bool empty_row_after_reading) {
  const formats::Format& format = formats::LibraryFormat(layout);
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
    console.PrintLine(CountLineEnding(format));
    if (!empty_row_after_reading) console.PrintLine("");

    // All records at once: the table holds every name anyway.
    std::string records = name_file.Read(static_cast<std::size_t>(count) * kNameBytes);
    // Only a file that shrank since it was measured ends early.
    if (records.size() < static_cast<std::size_t>(count) * kNameBytes) {
      throw base::Failure(base::ErrorNumber::kInputPastEndOfFile);
    }
    names.Adopt(std::move(records));
    for (int index = 1; index <= count; ++index) {
      const std::string listed = formats::ListedName(format, names.Entry(index));
      std::copy(listed.begin(), listed.end(), names.MutableEntry(index).begin());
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
