#include "table/carried_library.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "formats/carried_records.h"
#include "formats/library_reader.h"
#include "naming/target_naming.h"

namespace meldix::table {

std::optional<CarriedLibrary> CarryLibrary(const formats::Format& from, const formats::Format& to,
                                           const formats::SourceBytes& source) {
  formats::RecordFiles files = from.records.files != nullptr
                                   ? from.records.files(source)
                                   : formats::RecordFiles{source.first, source.second, 0, {}};
  // The reading loop passes over the records, so the count and the problems are the reader's.
  formats::BytesSource names(files.names);
  formats::BytesSource data(files.records);
  formats::CollectProblems problems;
  problems.problems = std::move(files.header_problems);
  formats::LibraryReader reader(from.records.layout, names, data, problems, files.records_offset);
  CarriedLibrary carried;
  while (reader.Pass()) ++carried.graphics;
  carried.from = from.records.layout;
  carried.to = to.records.layout;
  carried.records = files.records;
  // Print Shop's records always carry; a shape file's are looked at, a window at a time.
  if (carried.from != formats::LibraryLayout::kPrintShop) {
    std::string_view rest = carried.records;
    std::vector<std::string_view> pieces;
    for (std::size_t done = 0; done < carried.graphics; done += kCarriedWindowRecords) {
      pieces.clear();
      const std::size_t count = std::min(kCarriedWindowRecords, carried.graphics - done);
      if (!formats::AppendCarriedPieces(carried.from, carried.to, &rest, count, &pieces)) {
        return std::nullopt;
      }
    }
  }
  carried.name_file = naming::StoredNameFile(files.names, carried.graphics, from, to);
  carried.problems = std::move(problems.problems);
  return carried;
}

int ForEachDataWindow(const CarriedLibrary& carried, std::size_t window_records,
                      const std::function<int(std::span<const std::string_view>)>& write) {
  std::string_view rest = carried.records;
  std::vector<std::string_view> pieces;
  for (std::size_t done = 0; done < carried.graphics; done += window_records) {
    pieces.clear();
    const std::size_t count = std::min(window_records, carried.graphics - done);
    // CarryLibrary has looked at every record, so each carries, unless the mapped file has
    // been changed since by another program: then nothing is placed.
    if (!formats::AppendCarriedPieces(carried.from, carried.to, &rest, count, &pieces)) return EIO;
    if (const int error = write(pieces); error != 0) return error;
  }
  return 0;
}

}  // namespace meldix::table
