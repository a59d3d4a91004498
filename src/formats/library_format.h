#pragma once
// The byte layouts of the two clip-art library formats, shared by their reading loop
// (library_reader.h), their readers and writers (libraries.h) and the menu's conversions.
// Print Shop: a name file of 16-byte records and a data file of 572-byte bitmaps (52 rows of
// 11 bytes, 88 x 52 pixels). PrintMaster/NewsMaster: a name file of 16-byte records and a shape
// file of self-sized records: a 4-byte header (width in bytes, height in rows, width in pixels
// as 16-bit little-endian), the bitmap, one trailing byte. No file header, separator or end
// marker in either. Pure code: no I/O. Depends on graphic.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/graphic.h"

namespace meldix::formats {

inline constexpr int kPrintShopWidthPixels = 88;
inline constexpr std::size_t kPrintShopRowBytes = 11;
inline constexpr std::size_t kPrintShopRows = 52;
inline constexpr std::size_t kPrintShopRecordBytes = kPrintShopRowBytes * kPrintShopRows;  // 572
// A shape's width in bytes and its height in rows are each one byte: at most 255, so that a
// PrintMaster graphic is at most 2,040 x 255.
inline constexpr int kMostShapeSide = 255;
inline constexpr std::size_t kShapeHeaderBytes = 4;
inline constexpr std::size_t kShapeTrailingBytes = 1;

// The header of an 88 x 52 graphic: W = 11, H = 52, 88 pixels wide.
inline constexpr std::array<std::uint8_t, 4> StandardHeader{11, 52, 88, 0};

struct ShapeHeader {
  std::uint8_t WidthBytes = 0;
  std::uint8_t HeightRows = 0;
  std::uint16_t WidthPixels = 0;

  // REQUIRES: four bytes.
  static ShapeHeader FromBytes(std::string_view four_bytes);
  std::string Bytes() const;
  std::size_t BitmapBytes() const { return std::size_t{WidthBytes} * HeightRows; }
  // The whole record's length: header, bitmap and trailing byte.
  std::size_t RecordBytes() const {
    return kShapeHeaderBytes + BitmapBytes() + kShapeTrailingBytes;
  }
  // Standard only when all four bytes equal StandardHeader (11, 52, 88, 0).
  bool IsStandard() const;
};

// A standard shape record of 577 bytes: StandardHeader, the 572 bitmap bytes, a byte 0.
// REQUIRES: bitmap holds 572 bytes.
std::string StandardShapeRecord(std::string_view bitmap);

// The shape record at the front of `bytes`, viewing into them, or nullopt when `bytes` do not
// hold all of it (header, bitmap and trailing byte). `size_bytes` is the whole record's length.
struct ShapeRecordView {
  ShapeHeader header;
  std::string_view bitmap;
  std::size_t size_bytes = 0;
};
std::optional<ShapeRecordView> ShapeRecordAt(std::string_view bytes);

// A Print Shop record's bitmap as the graphic it is: 88 x 52 pixels, 11 bytes a row.
// REQUIRES: bitmap holds 572 bytes.
imaging::Graphic PrintShopGraphic(std::string name, std::string bitmap);
// A shape record's bitmap as a graphic of the size its header says (its width in pixels kept
// as stored). REQUIRES: bitmap holds header.BitmapBytes() bytes.
imaging::Graphic ShapeGraphic(std::string name, const ShapeHeader& header, std::string bitmap);

}  // namespace meldix::formats
