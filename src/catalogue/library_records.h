#pragma once
// The chosen library's data or shape file read record by record, as the conversions walk it:
// the file loop around the record layouts of formats/library_format.h. At most one record is
// held in memory. Depends on the files and formats layers.

#include <optional>
#include <string>

#include "files/input_file.h"
#include "formats/library_format.h"

namespace meldix::catalogue {

// The next Print Shop data record, or nullopt when the file does not hold 572 more bytes.
std::optional<std::string> ReadPrintShopRecord(files::InputFile& data_file);

// The next whole shape record (header, bitmap, trailing byte), or nullopt when the file does
// not hold all of it. At most one record (up to 65,025 bitmap bytes) is held in memory.
std::optional<formats::ShapeRecord> ReadShapeRecord(files::InputFile& shape_file);

}  // namespace meldix::catalogue
