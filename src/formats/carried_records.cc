#include "formats/carried_records.h"

#include <span>

#include "formats/graphic.h"
#include "formats/graphic_names.h"
#include "formats/library_format.h"

namespace meldix::formats {
namespace {

constexpr std::string_view kStandardHeaderBytes("\x0B\x34\x58\x00", kShapeHeaderBytes);
constexpr std::string_view kTrailingByte("\0", kShapeTrailingBytes);

static_assert(kStandardHeaderBytes[0] == StandardHeader[0] &&
              kStandardHeaderBytes[1] == StandardHeader[1] &&
              static_cast<unsigned char>(kStandardHeaderBytes[2]) == StandardHeader[2] &&
              kStandardHeaderBytes[3] == StandardHeader[3]);

}  // namespace

std::size_t WholeRecords(RecordLayout layout, std::string_view data_file, std::size_t most) {
  if (layout == RecordLayout::kPrintShop) {
    const std::size_t whole = data_file.size() / kPrintShopRecordBytes;
    return whole < most ? whole : most;
  }
  std::size_t records = 0;
  while (records < most) {
    const std::optional<ShapeRecordView> record = ShapeRecordAt(data_file);
    if (!record) break;
    data_file.remove_prefix(record->size_bytes);
    ++records;
  }
  return records;
}

std::optional<std::vector<std::string_view>> CarriedDataPieces(RecordLayout from, RecordLayout to,
                                                               std::string_view data_file,
                                                               std::size_t records) {
  std::vector<std::string_view> pieces;
  if (from == to) {
    std::size_t bytes = records * kPrintShopRecordBytes;
    if (from == RecordLayout::kPrintMaster) {
      std::string_view rest = data_file;
      for (std::size_t i = 0; i < records; ++i) rest.remove_prefix(ShapeRecordAt(rest)->size_bytes);
      bytes = data_file.size() - rest.size();
    }
    if (bytes > 0) pieces.push_back(data_file.substr(0, bytes));
    return pieces;
  }
  if (from == RecordLayout::kPrintShop) {
    pieces.reserve(3 * records);
    for (std::size_t i = 0; i < records; ++i) {
      pieces.push_back(kStandardHeaderBytes);
      pieces.push_back(data_file.substr(i * kPrintShopRecordBytes, kPrintShopRecordBytes));
      pieces.push_back(kTrailingByte);
    }
    return pieces;
  }
  pieces.reserve(records);
  for (std::size_t i = 0; i < records; ++i) {
    const ShapeRecordView record = *ShapeRecordAt(data_file);
    if (!record.header.IsStandard()) return std::nullopt;
    pieces.push_back(record.bitmap);
    data_file.remove_prefix(record.size_bytes);
  }
  return pieces;
}

std::string CarriedNameFile(RecordLayout from, RecordLayout to, std::string_view name_file,
                            std::size_t records, CarriedNames how) {
  std::string names(name_file.substr(0, records * kNameRecordBytes));
  if (how == CarriedNames::kAsStored) return names;
  for (std::size_t i = 0; i < records; ++i) {
    const std::span<char, kNameRecordBytes> entry(names.data() + i * kNameRecordBytes,
                                                  kNameRecordBytes);
    if (how == CarriedNames::kCleaned) {
      if (from == RecordLayout::kPrintShop) {
        CleanPrintShopNameInPlace(entry);
      } else {
        CleanPrintMasterNameInPlace(entry);
      }
      continue;
    }
    std::size_t end = kNameRecordBytes;
    while (end > 0 && (entry[end - 1] == ' ' || entry[end - 1] == '\0')) --end;
    const char padding = to == RecordLayout::kPrintShop ? ' ' : '\0';
    for (std::size_t at = end; at < kNameRecordBytes; ++at) entry[at] = padding;
  }
  return names;
}

}  // namespace meldix::formats
