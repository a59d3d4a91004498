#pragma once
// The name phase of every conversion: read the chosen library's name file, count and clean the
// 16-byte graphic names into session.name_table, list them, and narrow the console viewport so
// that the progress lines scroll below the listing.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/session.h"

namespace meldix::catalogue {

enum class LibraryKind { kPrintShop, kPrintMaster };

// The number of whole 16-byte records in a name file of `length_bytes` bytes; the bytes of a
// partial last record are ignored. More than 32,767 records: Failure(kOverflow).
int GraphicCount(std::uint64_t length_bytes);

// Loads, cleans (formats/graphic_names.h, by the library's kind) and lists the names of `name_file_path` into session.name_table and sets the
// viewport for the progress lines below the listing; returns GraphicCount. A name file of more
// than 32,767 records is Failure(kOverflow) before anything is printed. With
// `empty_row_after_reading` (choices 1 and 3) the empty row under the count line is printed
// after the names are read, otherwise (choices 2 and 4) before.
int LoadNameTable(Session& session, LibraryKind kind, std::string_view title,
                  std::string_view name_file_path, bool empty_row_after_reading);

}  // namespace meldix::catalogue
