#pragma once
// The two library formats on bytes in memory: reading a name file and its data or shape file
// into graphics, with every problem found, and writing graphics back as the two files. The byte
// layouts themselves are in library_format.h; the readers here are the reading loop of
// library_reader.h collecting every problem. Pure code: no I/O. Depends on graphic.h,
// library_format.h, library_reader.h and problem.h.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/problem.h"
#include "formats/format.h"
#include "formats/library_format.h"
#include "imaging/graphic.h"

namespace meldix::formats {

struct LibraryContents {
  // Every graphic that both files hold whole, in library order, named as stored (uncleaned).
  std::vector<imaging::Graphic> graphics;
  // Empty when the pair is sound. A short or damaged file still gives its whole records. The
  // problems, in this order:
  //   name file: "record 13 is cut short: the file ends at byte 200" (a partial name record)
  //   data or shape file: "record 13 is cut short: the file ends at byte 7,435" (the first
  //     record the file does not hold whole, named or not; for a shape file the first whose
  //     header asks for more than is left), or else "record 13 is missing: ..." / "records 13
  //     to 14 are missing: the file ends at byte 6,864" (it ends at a record's end before the
  //     names do)
  //   name file: "it names 12 graphics but the data file holds 13" ("shape file" for
  //     PrintMaster; whole records beyond the names)
  std::vector<base::Problem> problems;
};

struct LibraryFiles {
  std::string name_file;
  std::string data_file;  // the .dat or .shp
};

// Print Shop: 16-byte names, 572-byte bitmaps of 88 x 52 pixels.
LibraryContents ReadPrintShopLibrary(std::string_view name_file, std::string_view data_file);
// The same with the data file's records beginning `first_record_offset` bytes into it (the
// bytes before are a header its caller reads); the problems count bytes of the whole file.
// REQUIRES: first_record_offset <= data_file.size().
LibraryContents ReadPrintShopLibraryAt(std::string_view name_file, std::string_view data_file,
                                       std::size_t first_record_offset);
// As ReadPrintShopLibrary without decoding: the same graphics with their rows left empty, the
// same problems.
LibraryContents InspectPrintShopLibrary(std::string_view name_file, std::string_view data_file);
// True when the graphic is 88 x 52 with 11 bytes a row.
bool FitsPrintShop(const imaging::Graphic& graphic);
// REQUIRES: FitsPrintShop for every graphic; each name 16 bytes.
LibraryFiles WritePrintShopLibrary(const std::vector<imaging::Graphic>& graphics);

// PrintMaster/NewsMaster: 16-byte names, self-sized shape records.
LibraryContents ReadPrintMasterLibrary(std::string_view name_file, std::string_view shape_file);
// As ReadPrintMasterLibrary without decoding: the same graphics with their rows left empty,
// the same problems.
LibraryContents InspectPrintMasterLibrary(std::string_view name_file, std::string_view shape_file);
// True when the graphic has 1-255 rows and 1-255 bytes a row.
bool FitsPrintMaster(const imaging::Graphic& graphic);
// REQUIRES: FitsPrintMaster for every graphic; each name 16 bytes.
LibraryFiles WritePrintMasterLibrary(const std::vector<imaging::Graphic>& graphics);

// The rows of the two library formats (format.h).
extern const Format kPrintShopFormat;
extern const Format kPrintMasterFormat;

// The row of a library layout: Print Shop's or PrintMaster/NewsMaster's. The menu program's
// conversions, which know their layout, learn the rest of the format (extensions, prefix,
// cleaning of names) here.
const Format& LibraryFormat(LibraryLayout layout);

}  // namespace meldix::formats
