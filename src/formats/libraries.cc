/*
 * Reads and writes the two library formats and ties each to its row in the format table. The four
 * read and inspect functions end in one loop, which pulls graphics from a LibraryReader until it
 * has no more and then takes the problems collected on the way. The writers append one record for
 * each graphic to both files and check nothing, so the matching Fits function has to hold first.
 * The functions in the second unnamed namespace adapt these to the signatures that the Reader and
 * Writer tables ask for, and the two Format rows point to those tables.
 */
#include "formats/libraries.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/problem.h"
#include "formats/graphic_names.h"
#include "formats/library_format.h"
#include "formats/library_reader.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::formats {
namespace {

// The largest value of the header's 16-bit WidthPixels. A width of 65,536 would be stored as 0 by
// the cast in WritePrintMasterLibrary.
constexpr int kMostWidthPixels = 65535;

// Every graphic and every problem of the pair, through the one reading loop; with
// `headers_only` the graphics have their names and sizes and no rows.
LibraryContents ReadLibrary(LibraryLayout layout, std::string_view name_file,
                            std::string_view data_file, std::uint64_t data_offset = 0,
                            bool headers_only = false) {
  BytesSource names(name_file);
  BytesSource data(data_file);
  CollectProblems reporter;
  LibraryReader reader(layout, names, data, reporter, data_offset);
  LibraryContents contents;
  while (std::optional<imaging::Graphic> graphic =
             headers_only ? reader.NextHeader() : reader.Next()) {
    contents.graphics.push_back(std::move(*graphic));
  }
  // Taken only after the loop: the reader reports while it walks, and a disagreement between the
  // two counts shows only at the end.
  contents.problems = std::move(reporter.problems);
  return contents;
}

}  // namespace

LibraryContents ReadPrintShopLibrary(std::string_view name_file, std::string_view data_file) {
  return ReadPrintShopLibraryAt(name_file, data_file, 0);
}

LibraryContents ReadPrintShopLibraryAt(std::string_view name_file, std::string_view data_file,
                                       std::size_t first_record_offset) {
  // The offset is used twice: the view is cut so that record 1 starts at its front, and the reader
  // is given the number to count positions in the whole file. An offset equal to the size leaves
  // an empty view; a larger one makes substr throw std::out_of_range.
  return ReadLibrary(LibraryLayout::kPrintShop, name_file, data_file.substr(first_record_offset),
                     first_record_offset);
}

LibraryContents InspectPrintShopLibrary(std::string_view name_file, std::string_view data_file) {
  return ReadLibrary(LibraryLayout::kPrintShop, name_file, data_file, 0, /*headers_only=*/true);
}

bool FitsPrintShop(const imaging::Graphic& graphic) {
  // All four values are compared because a Print Shop record stores no sizes. The byte count alone
  // would not do: 44 rows of 13 bytes also make 572.
  return graphic.width_pixels == kPrintShopWidthPixels &&
         graphic.height_rows == static_cast<int>(kPrintShopRows) &&
         graphic.row_bytes == kPrintShopRowBytes && graphic.rows.size() == kPrintShopRecordBytes;
}

LibraryFiles WritePrintShopLibrary(const std::vector<imaging::Graphic>& graphics) {
  LibraryFiles files;
  files.name_file.reserve(graphics.size() * imaging::kNameRecordBytes);
  files.data_file.reserve(graphics.size() * kPrintShopRecordBytes);
  // Records are found by position alone, the nth name belonging to the nth bitmap. A name that is
  // not 16 bytes long, or rows that are not 572, would shift each record after it.
  for (const imaging::Graphic& graphic : graphics) {
    files.name_file += graphic.name;
    files.data_file += graphic.rows;
  }
  return files;
}

LibraryContents ReadPrintMasterLibrary(std::string_view name_file, std::string_view shape_file) {
  return ReadLibrary(LibraryLayout::kPrintMaster, name_file, shape_file);
}

LibraryContents InspectPrintMasterLibrary(std::string_view name_file, std::string_view shape_file) {
  return ReadLibrary(LibraryLayout::kPrintMaster, name_file, shape_file, 0, /*headers_only=*/true);
}

bool FitsPrintMaster(const imaging::Graphic& graphic) {
  // The height and the bytes a row must each fit one header byte. The width is not compared with
  // the bytes a row, so 65,535 pixels in a row of 1 byte pass. The height is known to be positive
  // before it is cast for the product.
  return graphic.height_rows >= 1 && graphic.height_rows <= kMostShapeSide &&
         graphic.row_bytes >= 1 && graphic.row_bytes <= static_cast<std::size_t>(kMostShapeSide) &&
         graphic.width_pixels >= 0 && graphic.width_pixels <= kMostWidthPixels &&
         graphic.rows.size() == graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows);
}

LibraryFiles WritePrintMasterLibrary(const std::vector<imaging::Graphic>& graphics) {
  LibraryFiles files;
  files.name_file.reserve(graphics.size() * imaging::kNameRecordBytes);
  // Reserved whole: a shape file of 20,000 graphics grown step by step is copied over and over.
  std::size_t shape_bytes = 0;
  for (const imaging::Graphic& graphic : graphics) {
    // For an 88 x 52 graphic this adds 4 + 572 + 1 = 577 bytes.
    shape_bytes += kShapeHeaderBytes + graphic.rows.size() + kShapeTrailingBytes;
  }
  files.data_file.reserve(shape_bytes);
  for (const imaging::Graphic& graphic : graphics) {
    files.name_file += graphic.name;
    ShapeHeader header;
    // The casts keep only the low bits: 256 bytes a row would be stored as 0, and a reader would
    // then look for the next record in the wrong place.
    header.WidthBytes = static_cast<std::uint8_t>(graphic.row_bytes);
    header.HeightRows = static_cast<std::uint8_t>(graphic.height_rows);
    header.WidthPixels = static_cast<std::uint16_t>(graphic.width_pixels);
    files.data_file += header.Bytes();
    files.data_file += graphic.rows;
    // The trailing byte is written as 0 whatever it was when read, since a Graphic does not carry
    // it.
    files.data_file.append(kShapeTrailingBytes, '\0');
  }
  return files;
}

namespace {

// ---- The rows: the codecs above in the table's shapes. ----

void ReadPrintShop(const SourceBytes& source, ReadSink& sink) {
  // The name file is `first` and the data file `second`. The whole pair is decoded into memory
  // before the sink gets anything.
  LibraryContents contents = ReadPrintShopLibrary(source.first, source.second);
  SendGraphics(std::move(contents.graphics), std::move(contents.problems), sink);
}

void ReadPrintMaster(const SourceBytes& source, ReadSink& sink) {
  LibraryContents contents = ReadPrintMasterLibrary(source.first, source.second);
  SendGraphics(std::move(contents.graphics), std::move(contents.problems), sink);
}

// A library's records are told without their bitmaps: always told.
bool InspectPrintShop(const SourceBytes& source, ReadSink& sink) {
  LibraryContents contents = InspectPrintShopLibrary(source.first, source.second);
  SendGraphics(std::move(contents.graphics), std::move(contents.problems), sink);
  return true;
}

bool InspectPrintMaster(const SourceBytes& source, ReadSink& sink) {
  LibraryContents contents = InspectPrintMasterLibrary(source.first, source.second);
  SendGraphics(std::move(contents.graphics), std::move(contents.problems), sink);
  return true;
}

// A library's records store each row once: with rows to repeat, the graphics are repeated
// first (the command line takes each pair of a doubled picture once instead).
template <LibraryFiles (*kWrite)(const std::vector<imaging::Graphic>&)>
WrittenFiles WriteLibraryFiles(const std::vector<imaging::Graphic>& graphics,
                               const WriteOptions& options) {
  LibraryFiles files;
  // A repeat of 1 or less writes the caller's graphics directly, without building a second list.
  if (options.row_repeat <= 1) {
    files = kWrite(graphics);
  } else {
    std::vector<imaging::Graphic> repeated;
    repeated.reserve(graphics.size());
    for (const imaging::Graphic& graphic : graphics) {
      // Repeating makes a graphic taller, so it is the repeated one that must have the format's
      // size: 26 rows taken twice make Print Shop's 52.
      repeated.push_back(imaging::RowsRepeated(graphic, options.row_repeat));
    }
    files = kWrite(repeated);
  }
  // The name file goes first, the order in which the read functions take the pair.
  return {std::move(files.name_file), std::move(files.data_file)};
}

// The layout of a record holds whole bytes a row: 11 for Print Shop's 88 pixels.
bool PrintShopLayoutFits(const imaging::Graphic& graphic) {
  // Looser than FitsPrintShop: neither the width nor the number of rows is compared with the
  // format's, so 26 rows of 11 bytes (286 in all) pass. The fixed size stands in the format row's
  // limits.
  return graphic.row_bytes == kPrintShopRowBytes &&
         graphic.rows.size() == graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows);
}

// A pair is told by its two files' extensions.
int IdentifyLibrary(std::string_view /*bytes*/, std::string_view /*file_name*/) {
  return kByExtension;
}

constexpr std::array<std::string_view, 1> kPrintShopAliases{"ps"};
constexpr std::array<std::string_view, 2> kPrintMasterAliases{"pm", "newsmaster"};
constexpr std::array<std::string_view, 1> kNam{"nam"};
constexpr std::array<std::string_view, 1> kDat{"dat"};
constexpr std::array<std::string_view, 1> kSdr{"sdr"};
constexpr std::array<std::string_view, 1> kShp{"shp"};

// The format rows below keep the addresses of these tables, so they have to be objects that last
// as long as the program.
constexpr Reader kPrintShopReader{
    .identify = IdentifyLibrary, .read = ReadPrintShop, .inspect = InspectPrintShop};
constexpr Writer kPrintShopWriter{.library = WriteLibraryFiles<WritePrintShopLibrary>,
                                  .layout_fits = PrintShopLayoutFits};
constexpr Reader kPrintMasterReader{
    .identify = IdentifyLibrary, .read = ReadPrintMaster, .inspect = InspectPrintMaster};
// FitsPrintMaster serves here as it is: a shape record states its own size, so there is no fixed
// size to leave out of the check.
constexpr Writer kPrintMasterWriter{.library = WriteLibraryFiles<WritePrintMasterLibrary>,
                                    .layout_fits = FitsPrintMaster};

}  // namespace

// The extern declaration in libraries.h gives this row external linkage; a constexpr object at
// namespace scope would otherwise be local to its source file. The size in `stated` is plain text
// and has to be kept in step with the constants beside it.
constexpr Format kPrintShopFormat{
    .key = "printshop",
    .aliases = kPrintShopAliases,
    .title = "Print Shop",
    .files = {.extensions = kNam, .pair_extensions = kDat},
    .holds = Holds::kLibrary,
    .limits = {.fixed_width = kPrintShopWidthPixels,
               .fixed_height = static_cast<int>(kPrintShopRows),
               .stated = "a Print Shop graphic (88 x 52)",
               .most_graphics = kMostCountedGraphics},
    .naming = {.library_prefix = "gr",
               .name_fill = ' ',
               .listed_name = CleanPrintShopName,
               .list_name_in_place = CleanPrintShopNameInPlace},
    .reader = &kPrintShopReader,
    .writer = &kPrintShopWriter,
    .records = {.carried = true, .layout = LibraryLayout::kPrintShop},
    .printed = {.wide = 2, .tall = 3},
};

// The width limit is what the widest row can hold, 255 bytes of 8 pixels = 2,040, and so is far
// below the 65,535 that FitsPrintMaster accepts. As above, `stated` repeats these numbers by hand.
constexpr Format kPrintMasterFormat{
    .key = "printmaster",
    .aliases = kPrintMasterAliases,
    .title = "PrintMaster",
    .full_title = "PrintMaster/NewsMaster",
    .files = {.extensions = kSdr, .pair_extensions = kShp},
    .holds = Holds::kLibrary,
    .limits = {.largest_width = kMostShapeSide * 8,
               .largest_rows = kMostShapeSide,
               .stated = "a PrintMaster graphic (at most 2,040 x 255)",
               .most_graphics = kMostCountedGraphics},
    .naming = {.listed_name = CleanPrintMasterName,
               .list_name_in_place = CleanPrintMasterNameInPlace},
    .reader = &kPrintMasterReader,
    .writer = &kPrintMasterWriter,
    .records = {.carried = true, .layout = LibraryLayout::kPrintMaster},
};

const Format& LibraryFormat(LibraryLayout layout) {
  // There is no default case, so a compiler can warn when a new layout has no row here. The return
  // after the switch gives Print Shop's row for a value that matches no case.
  switch (layout) {
    case LibraryLayout::kPrintShop:
      return kPrintShopFormat;
    case LibraryLayout::kPrintMaster:
      return kPrintMasterFormat;
  }
  return kPrintShopFormat;
}

}  // namespace meldix::formats
