#pragma once
// The New Print Shop's libraries (PC): a `.POG` file of graphics and a `.PNM` file of their
// names. Read only: the first 8 bytes of the `.POG` are not known, so no file is written that
// the program might refuse. Pure code on bytes. Depends on libraries.h.
//
// .POG:
//   offset  size       field
//   0       8          not known
//   8       2          the number of graphics, 16-bit little-endian
//   10      572 each   the graphics, each exactly a Print Shop data record (88 x 52, 1 = ink)
//
// .PNM: 16 bytes a name, padded with zero bytes, as a Print Shop name file.

#include <cstddef>
#include <string_view>

#include "formats/format.h"
#include "formats/libraries.h"

namespace meldix::formats {

inline constexpr std::size_t kNewPrintShopHeaderBytes = 10;

// How sure it is that `pog_bytes` called `file_name` are a `.POG` file (the row's identify: a
// pair is told by its data file), 0-100: 90 when the
// length is 10 more than a multiple of 572 and the count agrees, 100 with the extension
// `.POG` (either case) as well; 40 for the extension alone (so that the reader says what is
// wrong); 0 otherwise.
int IdentifyNewPrintShop(std::string_view pog_bytes, std::string_view file_name);

// The graphics both files hold whole, named as stored, with the problems of a Print Shop pair
// (libraries.h; byte offsets of the whole `.POG`) and, first, those of the header:
//   "the file holds 6 bytes, fewer than the 10 of its header"
//   "the header says 3 graphics (bytes 8-9) but the file holds 2"
// The header's count does not cut the records read: every whole record is read.
LibraryContents ReadNewPrintShopLibrary(std::string_view pog_bytes, std::string_view pnm_bytes);

// The parts of a pair (the `.PNM` first, the `.POG` second) that a conversion carrying its
// records takes (format.h's CarriedRecords::files): the names, the records after the
// header, and the header's problems as ReadNewPrintShopLibrary words them. A `.POG` shorter
// than its header gives no names and no records (so nothing is carried; the reader says why).
RecordFiles NewPrintShopRecordFiles(const SourceBytes& source);

// The row of New Print Shop libraries (format.h).
extern const Format kNewPrintShopFormat;

}  // namespace meldix::formats
