/*
 * Reads one library record a call from where the file stands, and gives nullopt when the bytes run
 * out before the record is whole.
 */
#include "catalogue/library_records.h"

#include <optional>
#include <string>

#include "files/input_file.h"
#include "formats/library_format.h"

namespace meldix::catalogue {

std::optional<std::string> ReadPrintShopRecord(files::InputFile& data_file) {
  std::string record = data_file.Read(formats::kPrintShopRecordBytes);
  if (record.size() < formats::kPrintShopRecordBytes) return std::nullopt;
  return record;
}

std::optional<formats::ShapeRecord> ReadShapeRecord(files::InputFile& shape_file) {
  // The header says how long the rest of the record is.
  std::string record = shape_file.Read(formats::kShapeHeaderBytes);
  if (record.size() < formats::kShapeHeaderBytes) return std::nullopt;
  // The record's length counts the header already read, so that comes off. A short read here is
  // caught by the check for a whole record below.
  record += shape_file.Read(formats::ShapeHeader::FromBytes(record).RecordBytes() -
                            formats::kShapeHeaderBytes);
  const std::optional<formats::ShapeRecordView> whole = formats::ShapeRecordAt(record);
  if (!whole) return std::nullopt;
  return formats::ShapeRecord{whole->header, std::string(whole->bitmap)};
}

}  // namespace meldix::catalogue
