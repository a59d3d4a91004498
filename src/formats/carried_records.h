#pragma once
// A library's records written into another layout without decoding them: where the records of
// two layouts hold the same bitmap bytes (Print Shop and PrintMaster for 88 x 52 graphics, or a
// layout to itself), the target's data file is pieces of the source's (views into its bytes)
// with constant bytes between them, so that a writer can hand them to the system as they are
// (files::StagedGroup::WriteGathered) from the mapped source (files::MappedFile). The bytes are
// those that reading the source into graphics and writing them (libraries.h) gives. Pure code
// on bytes. Depends on library_format.h and library_reader.h.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/library_reader.h"

namespace meldix::formats {

// The first `records` records of `data_file` (of layout `from`) as the data file of layout
// `to`, as pieces to write one after the other: views into `data_file` and into constant bytes
// that live as long as the program; pieces that follow each other in `data_file` are one
// piece. Print Shop to PrintMaster: a record's standard header (11, 52, 88, 0), its 572 bytes,
// a byte 0; PrintMaster to Print Shop: the 572 bytes of each standard shape; Print Shop to
// itself: the records' bytes; PrintMaster to itself: each record with a trailing byte 0, as
// the writer puts it. Nullopt when some record cannot be carried as the conversion through
// graphics writes it: a shape that is not the standard 88 x 52 one going to Print Shop, or a
// shape without pixels (that conversion leaves it out, and says so).
// REQUIRES: `data_file` holds `records` whole records.
std::optional<std::vector<std::string_view>> CarriedDataPieces(LibraryLayout from, LibraryLayout to,
                                                               std::string_view data_file,
                                                               std::size_t records);

// CarriedDataPieces a part at a time: appends to `*pieces` those of the first `records`
// records of `*data_file` and takes those records off it, so that a writer holds the pieces of
// a window, not of the library. False when one of them cannot be carried (`*pieces` and
// `*data_file` then hold what was done). REQUIRES: `*data_file` holds `records` whole records.
bool AppendCarriedPieces(LibraryLayout from, LibraryLayout to, std::string_view* data_file,
                         std::size_t records, std::vector<std::string_view>* pieces);

}  // namespace meldix::formats
