/*
 * Turns DOS track and sector numbers and ProDOS block numbers into 256-byte pieces of an image
 * kept in either order. Sector and Block check the number against the image's stated size and
 * convert it to a position in the file. Piece then checks that position against the bytes really
 * held, so an image cut short fails only where its data is missing.
 */
#include "containers/apple_disk.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "base/problem.h"

namespace meldix::containers {

namespace {

// The position in a track, in the other order, of the piece at `position`.
std::size_t OtherOrder(std::size_t position) {
  // The mapping is its own inverse, 1 giving 14 and 14 giving 1, so it serves both directions.
  return position == 0 || position == 15 ? position : 15 - position;
}

}  // namespace

Fetched AppleDisk::Piece(std::size_t position, std::string_view where) const {
  const std::size_t offset = position * kAppleSectorBytes;
  // A piece held only in part is refused as a whole.
  if (offset + kAppleSectorBytes > data_.size()) {
    return {"", std::string(where) + ", past the end of the cut image (it ends at byte " +
                    base::WithThousands(data_.size()) + ")"};
  }
  return {std::string(data_.substr(offset, kAppleSectorBytes)), ""};
}

Fetched AppleDisk::Sector(int track, int sector) const {
  const std::string where = "track " + std::to_string(track) + " sector " + std::to_string(sector);
  if (track < 0 || track >= Tracks() || sector < 0 || sector >= kAppleSectorsPerTrack) {
    return {"",
            where + ", outside the image (" + std::to_string(Tracks()) + " tracks of 16 sectors)"};
  }
  const auto in_track = static_cast<std::size_t>(sector);
  const std::size_t position = static_cast<std::size_t>(track) * 16 +
                               (order_ == AppleOrder::kDos ? in_track : OtherOrder(in_track));
  return Piece(position, where);
}

Fetched AppleDisk::Block(std::size_t block) const {
  const std::string where = "block " + base::WithThousands(block);
  if (block >= Blocks()) {
    return {"", where + ", outside the image (" + base::WithThousands(Blocks()) + " blocks)"};
  }
  std::size_t first = 2 * block;
  std::size_t second = first + 1;
  if (order_ == AppleOrder::kDos) {
    // Block 9 in DOS order: the track starts at position 16, the halves 18 and 19 are numbers 2
    // and 3 in it, and these map to 13 and 12, so positions 29 and 28 are read in that order.
    const std::size_t track_start = block / 8 * 16;
    first = track_start + OtherOrder(first % 16);
    second = track_start + OtherOrder(second % 16);
  }
  Fetched low = Piece(first, where);
  if (!low.Ok()) return low;
  Fetched high = Piece(second, where);
  if (!high.Ok()) return high;
  low.bytes += high.bytes;
  return low;
}

}  // namespace meldix::containers
