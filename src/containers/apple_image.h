#pragma once
// Apple II disk images as files: 5.25" images (143,360 bytes, DOS 3.3 or ProDOS, either sector
// order) and ProDOS block images (800K, hard disks), perhaps cut short, and the reading that
// chooses between file systems and sector orders. An image is read in each order it may have, as
// DOS 3.3 (5.25" only) and as ProDOS, and the reading whose catalog is soundest kept: the most
// entries read without a problem or an oddity (a B file whose length does not fit its sectors);
// the first order tried breaks a tie. A ProDOS volume's size is what its header says it holds,
// so an image file shorter than that is reported cut, whatever its size. Pure code; depends on
// dos33_disk.h and prodos_disk.h.

#include <cstddef>
#include <string_view>
#include <vector>

#include "containers/apple_disk.h"
#include "containers/container.h"

namespace meldix::containers {

// The largest ProDOS volume: 65,535 blocks.
inline constexpr std::size_t kLargestProdosBytes = 65'535 * kAppleBlockBytes;
// An 800K 3.5" disk.
inline constexpr std::size_t kProdos800KBytes = 819'200;

// Where an image's data lies in its file: all of it, or `most_bytes` from `offset` (a 2IMG).
struct AppleData {
  std::size_t offset = 0;
  std::size_t most_bytes = std::string_view::npos;
  std::string_view Of(std::string_view bytes) const {
    return bytes.substr(std::min(offset, bytes.size()), most_bytes);
  }
};

// The soundest reading of the image at `where` in `bytes`, in each of `orders` (the first wins
// a tie), of `size_bytes` unless a ProDOS volume says its own size: a DOS 3.3 disk's, a ProDOS
// disk's or, when neither file system is there, the Apple II disk's row not read, with a
// problem that says so. An image shorter than its size gets the problem "cut short" first.
Container ReadAppleImage(std::string_view bytes, AppleData where, std::size_t size_bytes,
                         const std::vector<AppleOrder>& orders);

// The Apple II disk's row (5.25" images): told by 143,360 bytes or fewer (a cut image) under an
// Apple II image's name (".dsk", ".do", ".po", ".hdv"); read in DOS order first, ProDOS order
// first under ".po".
int TellApple525(std::string_view bytes, std::string_view file_name);
Container OpenApple525(std::string_view bytes, std::string_view file_name);

// The ProDOS disk's row (block images): told by any size above a 5.25" image's up to the
// largest volume under ".po" or ".hdv" (cut or not), or by 819,200 bytes under ".dsk" or ".do";
// read in ProDOS order.
int TellProdosBlocks(std::string_view bytes, std::string_view file_name);
Container OpenProdosBlocks(std::string_view bytes, std::string_view file_name);

}  // namespace meldix::containers
