/*
 * Converts a whole library by reusing its data bytes: splits the source into names and records,
 * lets the reader count the records and report problems, then gathers the data pieces and builds
 * the name file.
 */
#include "formats/carried_library.h"

#include <utility>

#include "formats/carried_records.h"
#include "formats/library_reader.h"
#include "formats/target_naming.h"

namespace meldix::formats {

std::optional<CarriedLibrary> CarryLibrary(const Format& from, const Format& to,
                                           const SourceBytes& source) {
  RecordFiles files = from.records.files != nullptr
                          ? from.records.files(source)
                          : RecordFiles{source.first, source.second, 0, {}};
  // The reading loop passes over the records, so the count and the problems are the reader's.
  BytesSource names(files.names);
  BytesSource data(files.records);
  CollectProblems problems;
  // The header's problems go in first, so they stand ahead of those the reader adds.
  problems.problems = std::move(files.header_problems);
  LibraryReader reader(from.records.layout, names, data, problems, files.records_offset);
  CarriedLibrary carried;
  while (reader.Pass()) ++carried.graphics;
  // The count covers just the records the reader passed, which keeps CarriedDataPieces to whole
  // records.
  std::optional<std::vector<std::string_view>> pieces =
      CarriedDataPieces(from.records.layout, to.records.layout, files.records, carried.graphics);
  if (!pieces) return std::nullopt;
  carried.data_pieces = std::move(*pieces);
  carried.name_file = StoredNameFile(files.names, carried.graphics, from, to);
  carried.problems = std::move(problems.problems);
  return carried;
}

}  // namespace meldix::formats
