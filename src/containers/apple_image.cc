/*
 * Recognises Apple II disk images and picks the file system and sector order that suit one best.
 * The Tell functions judge by name and size; the Open functions settle the expected size and the
 * orders to try and call ReadAppleImage. That gathers candidates through ReadInOrder, keeps the
 * one with the highest well_formed value and gives the container a reader bound to the winner's
 * size and order, so that entries are later read just as the catalog was.
 */
#include "containers/apple_image.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path_pieces.h"
#include "base/problem.h"
#include "containers/container_table.h"
#include "containers/disk_reading.h"
#include "containers/dos33_disk.h"
#include "containers/prodos_disk.h"

namespace meldix::containers {

namespace {

bool IsAppleImageName(std::string_view extension) {
  return extension == "dsk" || extension == "do" || extension == "po" || extension == "hdv";
}

// One file system's reading of the image, and what it needs to read an entry again.
struct Candidate {
  DiskReading reading;
  std::size_t size_bytes = 0;
  AppleOrder order = AppleOrder::kDos;
  std::string (*read_file)(const AppleDisk& disk, const EntryPlace& place) = nullptr;
};

// The size of a ProDOS volume in `data` read in `order`: what its header says when it says
// something a volume can be (in DOS order only a 5.25" disk's), else `size_bytes`.
std::size_t ProdosVolumeBytes(const AppleDisk& probe, std::size_t size_bytes) {
  const std::size_t blocks = ProdosVolumeBlocks(probe);
  if (blocks == 0) return size_bytes;
  // In DOS order only a header that says 280 blocks is believed, as 280 x 512 is 143,360.
  if (probe.Order() == AppleOrder::kDos && blocks * kAppleBlockBytes != kApple525Bytes) {
    return size_bytes;
  }
  return blocks * kAppleBlockBytes;
}

// Every reading of `data` in `order`: as DOS 3.3 (a 5.25" image only) and as ProDOS.
void ReadInOrder(std::string_view data, std::size_t size_bytes, AppleOrder order,
                 std::vector<Candidate>& candidates) {
  if (size_bytes == kApple525Bytes) {
    // The full size is given even when the data is shorter, so that sector numbers are judged by
    // the whole disk and only the missing bytes fail.
    const AppleDisk disk(data, kApple525Bytes, order);
    if (HasDos33Catalog(disk)) {
      candidates.push_back({ReadDos33Disk(disk), kApple525Bytes, order, ReadDos33File});
    }
  }
  // The volume's own size is known only once its header has been read, so a first disk of the
  // expected size finds it, and a second one with the size found does the reading.
  const AppleDisk probe(data, size_bytes, order);
  if (!HasProdosDirectory(probe)) return;
  const std::size_t volume_bytes = ProdosVolumeBytes(probe, size_bytes);
  const AppleDisk disk(data, volume_bytes, order);
  candidates.push_back({ReadProdosDisk(disk), volume_bytes, order, ReadProdosFile});
}

// The number of orders tried changes only the wording of the problem.
Container NoFileSystem(std::size_t size_bytes, std::size_t orders) {
  Container image;
  image.format = &kAppleDisk;
  image.problems.push_back(
      {"", size_bytes == kApple525Bytes
               ? (orders > 1 ? "it holds neither a DOS 3.3 catalog nor a ProDOS volume "
                               "directory, in either sector order"
                             : "it holds neither a DOS 3.3 catalog nor a ProDOS volume directory")
               : "it holds no ProDOS volume directory"});
  return image;
}

ContainerProblem Cut(std::string_view data, std::size_t size_bytes) {
  return {"", "the image is cut short: it holds " + base::WithThousands(data.size()) +
                  " bytes of " + base::WithThousands(size_bytes)};
}

// The name sets a preference and excludes nothing: both orders are tried, and the first one listed
// wins a tie.
std::vector<AppleOrder> OrdersToTry(std::string_view file_name) {
  if (base::FoldedExtension(file_name) == "po") return {AppleOrder::kProdos, AppleOrder::kDos};
  return {AppleOrder::kDos, AppleOrder::kProdos};
}

}  // namespace

Container ReadAppleImage(std::string_view bytes, AppleData where, std::size_t size_bytes,
                         const std::vector<AppleOrder>& orders) {
  const std::string_view data = where.Of(bytes);
  std::vector<Candidate> candidates;
  // An order adds at most two candidates, so a 5.25" image read in both orders has up to four.
  for (AppleOrder order : orders) ReadInOrder(data, size_bytes, order, candidates);
  if (candidates.empty()) {
    Container image = NoFileSystem(size_bytes, orders.size());
    if (data.size() < size_bytes)
      image.problems.insert(image.problems.begin(), Cut(data, size_bytes));
    return image;
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    // Strictly greater, so that the earlier candidate stays on a tie; the sequence of the orders
    // depends on this.
    if (candidates[i].reading.well_formed > candidates[best].reading.well_formed) best = i;
  }
  // Only the image is moved out of the candidate; its size, order and read function are still
  // needed below.
  Candidate& chosen = candidates[best];
  Container image = std::move(chosen.reading.image);
  // Measured against the chosen reading's size, not the caller's: a file of 200,000 bytes whose
  // header says 1,600 blocks is reported as cut short of 819,200.
  if (data.size() < chosen.size_bytes) {
    image.problems.insert(image.problems.begin(), Cut(data, chosen.size_bytes));
  }
  // Everything is captured by value because the candidates are gone when this returns. The file's
  // bytes are passed in anew at each call, and where cuts the same range out of them.
  image.reader = [where, size = chosen.size_bytes, order = chosen.order,
                  read_file = chosen.read_file](const EntryPlace& place, std::string_view file) {
    return read_file(AppleDisk(where.Of(file), size, order), place);
  };
  return image;
}

int TellApple525(std::string_view bytes, std::string_view file_name) {
  const bool apple_name = IsAppleImageName(base::FoldedExtension(file_name));
  // There is no lower limit, as a cut image may have any length; one byte above 143,360 and the
  // name no longer counts.
  return apple_name && bytes.size() <= kApple525Bytes ? kByName : 0;
}

Container OpenApple525(std::string_view bytes, std::string_view file_name) {
  return ReadAppleImage(bytes, {}, kApple525Bytes, OrdersToTry(file_name));
}

int TellProdosBlocks(std::string_view bytes, std::string_view file_name) {
  const std::string extension = base::FoldedExtension(file_name);
  const bool block_name = extension == "po" || extension == "hdv";
  if (block_name && bytes.size() > kApple525Bytes && bytes.size() <= kLargestProdosBytes) {
    return kByName;
  }
  // Under ".po" and ".hdv" this size has already been told by name above, so kBySize is left for
  // ".dsk" and ".do".
  return bytes.size() == kProdos800KBytes && IsAppleImageName(extension) ? kBySize : 0;
}

Container OpenProdosBlocks(std::string_view bytes, std::string_view /*file_name*/) {
  // A file cut inside a block still names that block: the volume's size is a whole number of
  // blocks.
  const std::size_t whole_blocks =
      (bytes.size() + kAppleBlockBytes - 1) / kAppleBlockBytes * kAppleBlockBytes;
  // A file of 819,300 bytes is rounded up to 1,601 blocks, 819,712 bytes. That figure holds only
  // until a volume header gives its own size.
  return ReadAppleImage(bytes, {}, whole_blocks, {AppleOrder::kProdos});
}

}  // namespace meldix::containers
