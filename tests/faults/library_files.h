#pragma once
// Libraries for the tests that run the built program: names that stay the same through both
// cleanings and differ in their first eight bytes (so every picture gets a name of its own), and
// bitmaps that differ from record to record. Test code only.

#include <cstddef>
#include <string>

namespace meldix::testing {

inline constexpr std::size_t kDataRecordBytes = 572;
inline constexpr std::size_t kStandardShapeBytes = 577;

// Graphic `number` is named "G0000001PICTURES" and so on: capitals and digits only, 16 bytes.
inline std::string GraphicNames(int count) {
  std::string names;
  for (int number = 1; number <= count; ++number) {
    std::string digits = std::to_string(number % 10000000);
    names += "G" + std::string(7 - digits.size(), '0') + digits + "PICTURES";
  }
  return names;
}

inline std::string Bitmaps(int count) {
  std::string bytes(static_cast<std::size_t>(count) * kDataRecordBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i / kDataRecordBytes * 13 + i * 7) % 251);
  }
  return bytes;
}

// The same bitmaps as standard shape records: 11, 52, 88, 0, the bitmap, a byte 0.
inline std::string StandardShapes(int count) {
  const std::string bitmaps = Bitmaps(count);
  std::string shapes;
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    shapes += std::string("\x0b\x34\x58\x00", 4);
    shapes += bitmaps.substr(i * kDataRecordBytes, kDataRecordBytes);
    shapes += '\0';
  }
  return shapes;
}

}  // namespace meldix::testing
