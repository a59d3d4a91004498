#pragma once
// A library written into another layout without decoding its graphics: where the records of
// two layouts hold the same bitmap bytes (Print Shop and PrintMaster for 88 x 52 graphics, or a
// layout to itself), the target's files are pieces of the source's (views into its bytes) with
// constant bytes between them, so that a writer can hand them to the system as they are
// (files::StagedGroup::WriteGathered) from the mapped source (files::MappedFile). The bytes are
// those that reading the source into graphics and writing them (libraries.h) gives. Pure code
// on bytes. Depends on library_format.h and graphic_names.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::formats {

enum class RecordLayout {
  kPrintShop,    // 572-byte bitmaps of 88 x 52 pixels
  kPrintMaster,  // self-sized shape records (PrintMaster and NewsMaster)
};

// The number of whole records at the front of a data or shape file of `layout`, at most `most`
// (for a shape file, the records whose header and bytes are all there, walked from the front).
std::size_t WholeRecords(RecordLayout layout, std::string_view data_file, std::size_t most);

// The first `records` records of `data_file` (of layout `from`) as the data file of layout
// `to`, as pieces to write one after the other: views into `data_file` and into constant bytes
// that live as long as the program. Print Shop to PrintMaster: a record's standard header
// (11, 52, 88, 0), its 572 bytes, a byte 0; PrintMaster to Print Shop: the 572 bytes of each
// standard shape; one layout to itself: the records' bytes as one piece. Nullopt when some
// record cannot be carried without a change of its pixels (a shape that is not the standard 88
// x 52 one, going to Print Shop): such a library is converted through graphics.
// REQUIRES: WholeRecords(from, data_file, records) == records.
std::optional<std::vector<std::string_view>> CarriedDataPieces(RecordLayout from, RecordLayout to,
                                                               std::string_view data_file,
                                                               std::size_t records);

// How the names of a carried library are written.
enum class CarriedNames {
  kAsStored,  // each 16-byte record unchanged (a layout to itself)
  // Cleaned by the rule of the source's kind (graphic_names.h), as the menu program writes the
  // names of a converted library.
  kCleaned,
  // The name's text (trailing blanks and zero bytes dropped) padded to 16 bytes the target's
  // way, spaces for Print Shop and zero bytes for PrintMaster, as the command line's convert
  // writes names into a library of the other kind.
  kPaddedForTarget,
};

// The name file of the target: the first `records` 16-byte records of `name_file` (of layout
// `from`), each written `how` for a library of layout `to`.
// REQUIRES: name_file holds at least 16 x `records` bytes.
std::string CarriedNameFile(RecordLayout from, RecordLayout to, std::string_view name_file,
                            std::size_t records, CarriedNames how);

}  // namespace meldix::formats
