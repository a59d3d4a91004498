#pragma once
// The sectors and blocks of an Apple II image in either sector order. A 5.25" disk has 35
// tracks of 16 sectors of 256 bytes; DOS 3.3 counts them as track and sector, ProDOS as
// 512-byte blocks of two sectors each. An image file keeps them in DOS order (track by track,
// DOS's sectors 0 to 15: `.dsk`, `.do`) or in ProDOS order (block by block: `.po`, and every
// image larger than a 5.25" disk). Which sectors make a block (DOS's numbers, in a track):
//
//   block in track | 0      1      2      3     4     5     6     7
//   sectors        | 0, 14  13, 12 11, 10 9, 8  7, 6  5, 4  3, 2  1, 15
//
// so the 256-byte piece at position p of a track in one order is sector p, 15 - p of the
// other (0 and 15 the same in both). Pure code; depends on disk_reading.h.

#include <cstddef>
#include <string_view>

#include "containers/container.h"
#include "containers/disk_reading.h"

namespace meldix::containers {

inline constexpr std::size_t kAppleSectorBytes = 256;
inline constexpr std::size_t kAppleBlockBytes = 512;
inline constexpr int kAppleSectorsPerTrack = 16;
// A 5.25" image: 35 tracks x 16 sectors x 256 bytes.
inline constexpr std::size_t kApple525Bytes = 143'360;

class AppleDisk {
 public:
  // `data` holds the image, perhaps cut short of `size_bytes`, the size of the whole image (a
  // multiple of 512).
  AppleDisk(std::string_view data, std::size_t size_bytes, AppleOrder order)
      : data_(data), size_bytes_(size_bytes), order_(order) {}

  AppleOrder Order() const { return order_; }
  std::size_t SizeBytes() const { return size_bytes_; }
  // What the image holds, perhaps less than SizeBytes.
  std::size_t DataBytes() const { return data_.size(); }
  std::size_t Blocks() const { return size_bytes_ / kAppleBlockBytes; }
  int Tracks() const { return static_cast<int>(size_bytes_ / (kAppleSectorBytes * 16)); }

  // DOS's track and sector, 256 bytes; any numbers (outside the image: a problem).
  Fetched Sector(int track, int sector) const;
  // ProDOS's block, 512 bytes; any number (outside the image: a problem).
  Fetched Block(std::size_t block) const;

 private:
  // The 256 bytes at `position` x 256 of the file, or a problem naming `where`.
  Fetched Piece(std::size_t position, std::string_view where) const;

  std::string_view data_;
  std::size_t size_bytes_;
  AppleOrder order_;
};

}  // namespace meldix::containers
