/*
 * Turns records into views that, written one after the other, form the target's data file; no
 * bitmap byte is copied. The work is chosen by the source layout: Print Shop records have one
 * fixed size and are cut by arithmetic, while PrintMaster shapes are found one by one from their
 * headers. Whatever the target needs and the source lacks comes from the two constants.
 */
#include "formats/carried_records.h"

#include "formats/library_format.h"
#include "imaging/graphic.h"

namespace meldix::formats {
namespace {

// The lengths are given because both literals hold a zero byte, at which a view made from the bare
// literal would end.
constexpr std::string_view kStandardHeaderBytes("\x0B\x34\x58\x00", kShapeHeaderBytes);
constexpr std::string_view kTrailingByte("\0", kShapeTrailingBytes);

static_assert(kStandardHeaderBytes[0] == StandardHeader[0] &&
              kStandardHeaderBytes[1] == StandardHeader[1] &&
              static_cast<unsigned char>(kStandardHeaderBytes[2]) == StandardHeader[2] &&
              kStandardHeaderBytes[3] == StandardHeader[3]);

// Appends `piece`, joined to the last piece when it follows it in memory.
void Append(std::vector<std::string_view>& pieces, std::string_view piece) {
  // Neighbours are known by address: five shapes in a row that need no change end up as one piece.
  if (!pieces.empty() && pieces.back().data() + pieces.back().size() == piece.data()) {
    pieces.back() = std::string_view(pieces.back().data(), pieces.back().size() + piece.size());
    return;
  }
  pieces.push_back(piece);
}

}  // namespace

std::optional<std::vector<std::string_view>> CarriedDataPieces(LibraryLayout from, LibraryLayout to,
                                                               std::string_view data_file,
                                                               std::size_t records) {
  std::vector<std::string_view> pieces;
  if (!AppendCarriedPieces(from, to, &data_file, records, &pieces)) return std::nullopt;
  return pieces;
}

bool AppendCarriedPieces(LibraryLayout from, LibraryLayout to, std::string_view* data_file,
                         std::size_t records, std::vector<std::string_view>* pieces) {
  if (from == LibraryLayout::kPrintShop) {
    const std::string_view taken = data_file->substr(0, records * kPrintShopRecordBytes);
    data_file->remove_prefix(taken.size());
    if (to == LibraryLayout::kPrintShop) {
      // Without the test, zero records would add an empty piece.
      if (records > 0) Append(*pieces, taken);
      return true;
    }
    pieces->reserve(pieces->size() + 3 * records);
    for (std::size_t i = 0; i < records; ++i) {
      pieces->push_back(kStandardHeaderBytes);
      pieces->push_back(taken.substr(i * kPrintShopRecordBytes, kPrintShopRecordBytes));
      pieces->push_back(kTrailingByte);
    }
    return true;
  }
  for (std::size_t i = 0; i < records; ++i) {
    const std::optional<ShapeRecordView> found = ShapeRecordAt(*data_file);
    if (!found) return false;
    const ShapeRecordView& record = *found;
    const std::string_view whole = data_file->substr(0, record.size_bytes);
    if (to == LibraryLayout::kPrintShop) {
      // Tested before the record is taken off, so a refused shape is still at the front of
      // `*data_file`.
      if (!record.header.IsStandard()) return false;
      data_file->remove_prefix(record.size_bytes);
      pieces->push_back(record.bitmap);
      continue;
    }
    // Filled without rows, just to ask for its visible width.
    imaging::Graphic shape;
    shape.width_pixels = record.header.WidthPixels;
    shape.height_rows = record.header.HeightRows;
    shape.row_bytes = record.header.WidthBytes;
    if (shape.VisibleWidth() <= 0 || shape.height_rows <= 0) return false;
    data_file->remove_prefix(record.size_bytes);
    if (whole.back() == '\0') {
      Append(*pieces, whole);
    } else {
      // The record goes without its last byte and the constant zero follows; the next record then
      // starts a new piece.
      Append(*pieces, whole.substr(0, whole.size() - kShapeTrailingBytes));
      pieces->push_back(kTrailingByte);
    }
  }
  return true;
}

}  // namespace meldix::formats
