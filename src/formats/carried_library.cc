#include "formats/carried_library.h"

#include <algorithm>
#include <utility>

#include "formats/carried_records.h"
#include "formats/library_reader.h"
#include "formats/target_naming.h"

namespace meldix::formats {

std::optional<CarriedLibrary> CarryLibrary(const Format& from, const Format& to,
                                           const SourceBytes& source) {
  // The reading loop passes over the records, so the count and the problems are the reader's.
  const std::size_t offset = std::min(from.records.first_record_offset, source.second.size());
  const std::string_view records = source.second.substr(offset);
  BytesSource names(source.first);
  BytesSource data(records);
  CollectProblems problems;
  LibraryReader reader(from.records.layout, names, data, problems, offset);
  CarriedLibrary carried;
  while (reader.Pass()) ++carried.graphics;
  std::optional<std::vector<std::string_view>> pieces =
      CarriedDataPieces(from.records.layout, to.records.layout, records, carried.graphics);
  if (!pieces) return std::nullopt;
  carried.data_pieces = std::move(*pieces);
  carried.name_file = StoredNameFile(source.first, carried.graphics, from, to);
  carried.problems = std::move(problems.problems);
  return carried;
}

}  // namespace meldix::formats
