#include "formats/libraries.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/graphic.h"
#include "formats/library_format.h"
#include "formats/problem.h"

namespace meldix::formats {
namespace {

constexpr std::size_t kMostShapeSide = 255;
constexpr int kMostWidthPixels = 65535;

std::string RecordsText(std::size_t first, std::size_t last) {
  if (first == last) return "record " + WithThousands(first) + " is";
  return "records " + WithThousands(first) + " to " + WithThousands(last) + " are";
}

std::string GraphicsText(std::size_t count) {
  return WithThousands(count) + (count == 1 ? " graphic" : " graphics");
}

// What the walk of a data or shape file found: its whole records, and whether bytes of a
// further record follow them.
struct Walk {
  std::size_t whole_records = 0;
  bool cut_short = false;
  std::size_t length_bytes = 0;
};

// The problems of a pair whose name file holds `names` whole records (and `name_bytes` bytes)
// and whose other file walked as `walk`. `data_word` names the other file ("data", "shape").
std::vector<Problem> PairProblems(std::size_t name_bytes, const Walk& walk,
                                  std::string_view data_word) {
  std::vector<Problem> problems;
  const std::size_t names = name_bytes / kNameRecordBytes;
  if (name_bytes % kNameRecordBytes != 0) {
    problems.push_back({true, RecordsText(names + 1, names + 1) +
                                  " cut short: the file ends at byte " +
                                  WithThousands(name_bytes)});
  }
  const std::string end = "the file ends at byte " + WithThousands(walk.length_bytes);
  if (walk.cut_short) {
    problems.push_back({false, RecordsText(walk.whole_records + 1, walk.whole_records + 1) +
                                   " cut short: " + end});
  } else if (walk.whole_records < names) {
    problems.push_back({false, RecordsText(walk.whole_records + 1, names) + " missing: " + end});
  }
  if (walk.whole_records > names) {
    problems.push_back({true, "it names " + GraphicsText(names) + " but the " +
                                  std::string(data_word) + " file holds " +
                                  WithThousands(walk.whole_records)});
  }
  return problems;
}

std::string NameRecord(std::string_view name_file, std::size_t index) {
  return std::string(name_file.substr(index * kNameRecordBytes, kNameRecordBytes));
}

}  // namespace

LibraryContents ReadPrintShopLibrary(std::string_view name_file, std::string_view data_file) {
  return ReadPrintShopLibraryAt(name_file, data_file, 0);
}

LibraryContents ReadPrintShopLibraryAt(std::string_view name_file, std::string_view whole_file,
                                       std::size_t first_record_offset) {
  const std::string_view data_file = whole_file.substr(first_record_offset);
  const std::size_t names = name_file.size() / kNameRecordBytes;
  const Walk walk{data_file.size() / kPrintShopRecordBytes,
                  data_file.size() % kPrintShopRecordBytes != 0, whole_file.size()};
  LibraryContents contents;
  const std::size_t count = walk.whole_records < names ? walk.whole_records : names;
  contents.graphics.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    contents.graphics.push_back(PrintShopGraphic(
        NameRecord(name_file, index),
        std::string(data_file.substr(index * kPrintShopRecordBytes, kPrintShopRecordBytes))));
  }
  contents.problems = PairProblems(name_file.size(), walk, "data");
  return contents;
}

bool FitsPrintShop(const Graphic& graphic) {
  return graphic.width_pixels == kPrintShopWidthPixels &&
         graphic.height_rows == static_cast<int>(kPrintShopRows) &&
         graphic.row_bytes == kPrintShopRowBytes && graphic.rows.size() == kPrintShopRecordBytes;
}

LibraryFiles WritePrintShopLibrary(const std::vector<Graphic>& graphics) {
  LibraryFiles files;
  files.name_file.reserve(graphics.size() * kNameRecordBytes);
  files.data_file.reserve(graphics.size() * kPrintShopRecordBytes);
  for (const Graphic& graphic : graphics) {
    files.name_file += graphic.name;
    files.data_file += graphic.rows;
  }
  return files;
}

LibraryContents ReadPrintMasterLibrary(std::string_view name_file, std::string_view shape_file) {
  const std::size_t names = name_file.size() / kNameRecordBytes;
  LibraryContents contents;
  Walk walk{0, false, shape_file.size()};
  std::size_t offset = 0;
  while (offset < shape_file.size()) {
    const std::optional<ShapeRecordView> record = ShapeRecordAt(shape_file.substr(offset));
    if (!record) {
      walk.cut_short = true;
      break;
    }
    if (walk.whole_records < names) {
      contents.graphics.push_back(ShapeGraphic(NameRecord(name_file, walk.whole_records),
                                               record->header, std::string(record->bitmap)));
    }
    ++walk.whole_records;
    offset += record->size_bytes;
  }
  contents.problems = PairProblems(name_file.size(), walk, "shape");
  return contents;
}

bool FitsPrintMaster(const Graphic& graphic) {
  return graphic.height_rows >= 1 &&
         static_cast<std::size_t>(graphic.height_rows) <= kMostShapeSide &&
         graphic.row_bytes >= 1 && graphic.row_bytes <= kMostShapeSide &&
         graphic.width_pixels >= 0 && graphic.width_pixels <= kMostWidthPixels &&
         graphic.rows.size() == graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows);
}

LibraryFiles WritePrintMasterLibrary(const std::vector<Graphic>& graphics) {
  LibraryFiles files;
  files.name_file.reserve(graphics.size() * kNameRecordBytes);
  // Reserved whole: a shape file of 20,000 graphics grown step by step is copied over and over.
  std::size_t shape_bytes = 0;
  for (const Graphic& graphic : graphics) {
    shape_bytes += kShapeHeaderBytes + graphic.rows.size() + kShapeTrailingBytes;
  }
  files.data_file.reserve(shape_bytes);
  for (const Graphic& graphic : graphics) {
    files.name_file += graphic.name;
    ShapeHeader header;
    header.WidthBytes = static_cast<std::uint8_t>(graphic.row_bytes);
    header.HeightRows = static_cast<std::uint8_t>(graphic.height_rows);
    header.WidthPixels = static_cast<std::uint16_t>(graphic.width_pixels);
    files.data_file += header.Bytes();
    files.data_file += graphic.rows;
    files.data_file.append(kShapeTrailingBytes, '\0');
  }
  return files;
}

}  // namespace meldix::formats
