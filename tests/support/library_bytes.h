#pragma once
// Builders of the bytes that go into test libraries: literal bytes, 16-byte name records, bitmaps
// that show a moved or shifted byte, shape records, and whole libraries of any size. Pure byte
// code: no files, no program.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace meldix::testing {

// One byte for each value, 0 to 255.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// A 16-byte name record: `text` and `fill` bytes after it.
inline std::string PaddedName(std::string_view text, char fill) {
  std::string record(text);
  record.resize(16, fill);
  return record;
}

// A name record as PrintMaster/NewsMaster writes it: `text` and zero bytes after it.
inline std::string ZeroFilledName(std::string_view text) { return PaddedName(text, '\0'); }

// `count` bitmap bytes, different for each `seed`: 37 * i + 101 * seed + 1 (mod 256). Neighbours
// differ, so a record moved, cut or shifted by a byte shows, and every byte value, 0 and 255
// included, comes once in each 256 bytes.
inline std::string Pattern(std::size_t count, int seed) {
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) {
    bytes.push_back(static_cast<char>((i * 37 + static_cast<std::size_t>(seed) * 101 + 1) % 256));
  }
  return bytes;
}

// `count` bytes without a short period (unlike Pattern's 256), so that a slice read or written
// from the wrong place shows.
inline std::string AperiodicBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

// A shape record: the 4-byte header (width in bytes, rows, width in pixels low and high byte),
// the bitmap, the trailing byte.
inline std::string ShapeRecordBytes(int width_bytes, int height_rows, int width_pixels,
                                    std::string_view bitmap, int trailing = 0) {
  std::string record = Bytes({width_bytes, height_rows, width_pixels & 0xFF, width_pixels >> 8});
  record.append(bitmap);
  record.push_back(static_cast<char>(trailing));
  return record;
}

inline constexpr std::size_t kDataRecordBytes = 572;
inline constexpr std::size_t kStandardShapeBytes = 577;

// The names of a library of `count` graphics: graphic `number` is "G0000001PICTURES" and so on,
// capitals and digits only, so they stay the same through both cleanings and differ in their
// first eight bytes (every picture gets a name of its own).
inline std::string GraphicNames(int count) {
  std::string names;
  for (int number = 1; number <= count; ++number) {
    std::string digits = std::to_string(number % 10000000);
    names += "G" + std::string(7 - digits.size(), '0') + digits + "PICTURES";
  }
  return names;
}

// The data file of a Print Shop library of `count` graphics: graphic `number` is
// Pattern(572, number).
inline std::string Bitmaps(int count) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * kDataRecordBytes);
  for (int number = 1; number <= count; ++number) bytes += Pattern(kDataRecordBytes, number);
  return bytes;
}

// The same bitmaps as the standard shape records of a PrintMaster/NewsMaster library.
inline std::string StandardShapes(int count) {
  std::string shapes;
  shapes.reserve(static_cast<std::size_t>(count) * kStandardShapeBytes);
  for (int number = 1; number <= count; ++number) {
    shapes += ShapeRecordBytes(11, 52, 88, Pattern(kDataRecordBytes, number));
  }
  return shapes;
}

}  // namespace meldix::testing
