/*
 * Converts between the bytes of a shape record and its header fields, and builds graphics from
 * decoded parts. A record is a 4-byte header, the bitmap and a trailing byte, and the header alone
 * tells where the next record starts. ShapeRecordAt is the checked way in: it tests the length
 * before it parses.
 */
#include "formats/library_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace meldix::formats {

// Needs at least four bytes, as indexing a string_view is not checked. Each goes through uint8_t
// because a plain char may be negative: F8 07 must give 0x07F8 = 2,040.
ShapeHeader ShapeHeader::FromBytes(std::string_view four_bytes) {
  auto byte = [four_bytes](std::size_t offset) {
    return static_cast<std::uint8_t>(four_bytes[offset]);
  };
  ShapeHeader header;
  header.WidthBytes = byte(0);
  header.HeightRows = byte(1);
  header.WidthPixels = static_cast<std::uint16_t>(byte(2) | (byte(3) << 8));
  return header;
}

std::string ShapeHeader::Bytes() const {
  return std::string{static_cast<char>(WidthBytes), static_cast<char>(HeightRows),
                     static_cast<char>(WidthPixels & 0xFF), static_cast<char>(WidthPixels >> 8)};
}

bool ShapeHeader::IsStandard() const {
  const std::string bytes = Bytes();
  return std::equal(bytes.begin(), bytes.end(), StandardHeader.begin(), StandardHeader.end(),
                    [](char actual, std::uint8_t expected) {
                      return static_cast<std::uint8_t>(actual) == expected;
                    });
}

// The bitmap's length is not checked; it has to be 572 bytes to match the fixed header.
std::string StandardShapeRecord(std::string_view bitmap) {
  std::string record;
  record.reserve(kShapeHeaderBytes + kPrintShopRecordBytes + kShapeTrailingBytes);
  for (std::uint8_t byte : StandardHeader) record.push_back(static_cast<char>(byte));
  record.append(bitmap);
  record.push_back('\0');  // the trailing byte
  return record;
}

std::optional<ShapeRecordView> ShapeRecordAt(std::string_view bytes) {
  if (bytes.size() < kShapeHeaderBytes) return std::nullopt;
  ShapeRecordView record;
  record.header = ShapeHeader::FromBytes(bytes.substr(0, kShapeHeaderBytes));
  record.size_bytes = record.header.RecordBytes();
  // The header's own sizes decide: 2 bytes by 3 rows need 4 + 6 + 1 = 11 bytes. The bitmap
  // returned is a view into `bytes` and lasts only as long as they do.
  if (bytes.size() < record.size_bytes) return std::nullopt;
  record.bitmap = bytes.substr(kShapeHeaderBytes, record.header.BitmapBytes());
  return record;
}

imaging::Graphic PrintShopGraphic(std::string name, std::string bitmap) {
  return imaging::Graphic{.name = std::move(name),
                          .width_pixels = kPrintShopWidthPixels,
                          .height_rows = static_cast<int>(kPrintShopRows),
                          .row_bytes = kPrintShopRowBytes,
                          .rows = std::move(bitmap)};
}

imaging::Graphic ShapeGraphic(std::string name, const ShapeHeader& header, std::string bitmap) {
  return imaging::Graphic{.name = std::move(name),
                          .width_pixels = header.WidthPixels,
                          .height_rows = header.HeightRows,
                          .row_bytes = header.WidthBytes,
                          .rows = std::move(bitmap)};
}

}  // namespace meldix::formats
