/*
 * Decides from the first bytes, the file name's extension and the size what kind of disk image it
 * has, then hands it to the reader for that kind. Tell makes this choice for both
 * LooksLikeDiskImage and OpenDiskImage, so the two agree. Apple II data, bare or unwrapped from a
 * 2IMG file, goes through ReadAppleImage, which keeps the best of several readings. Kinds that are
 * only recognised come back from NotRead as an image without entries whose problem says why.
 */
#include "containers/disk_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/problem.h"
#include "containers/apple_disk.h"
#include "containers/d64_disk.h"
#include "containers/disk_reading.h"
#include "containers/dos33_disk.h"
#include "containers/prodos_disk.h"
#include "containers/two_img.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kProdos800KBytes = 819'200;
// A ProDOS volume holds at most 65,535 blocks.
constexpr std::size_t kLargestProdosBytes = 65'535 * kAppleBlockBytes;
// A 5.25" nibble image: 35 tracks of 6,656 bytes.
constexpr std::size_t kNibbleImageBytes = 232'960;
constexpr std::string_view kNuFxMagic = "\x4E\xF5\x46\xE9\x6C\xE5";

// The file name's extension after its last '.', in lower case ASCII; empty when none.
std::string Extension(std::string_view file_name) {
  // Drops the folders first, so that a dot in one of them is not taken for the extension:
  // "disks.old/GAME" gives "". A name ending in a dot gives "" too.
  const std::size_t slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return "";
  std::string extension(file_name.substr(dot + 1));
  for (char& byte : extension) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return extension;
}

// Compares exactly, so the list must be in lower case, as Extension returns it.
bool IsOneOf(std::string_view extension, std::initializer_list<std::string_view> extensions) {
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// What the bytes were told to be, before any catalog is read.
enum class Kind { kTwoImg, kBadTwoImg, kWoz, kShrinkIt, kNibbles, kD64, kApple525, kProdosBlocks };
struct Told {
  Kind kind;
  // For kD64, 0 means that the size fits no .d64, which OpenDiskImage then reports. The kinds
  // given 0 otherwise have no use for it.
  std::size_t size_bytes = 0;  // of the whole image (more than the bytes when it is cut)
  D64Geometry d64;
};

// The order of the tests matters: the magic numbers come before the name, so a 2IMG file is known
// under any extension, and sizes come last, as the weakest sign. The length check before the
// wrapper test keeps substr(128) within the bytes, as it throws past their end.
std::optional<Told> Tell(std::string_view bytes, std::string_view file_name) {
  const std::string extension = Extension(file_name);
  const std::size_t size = bytes.size();
  if (bytes.starts_with("2IMG")) return Told{Kind::kTwoImg, 0, {}};
  if (bytes.starts_with("WOZ1") || bytes.starts_with("WOZ2") || extension == "woz") {
    return Told{Kind::kWoz, 0, {}};
  }
  // A ShrinkIt archive, perhaps inside a Binary II wrapper of 128 bytes.
  if (bytes.starts_with(kNuFxMagic) ||
      (size > 128 && bytes.starts_with("\x0A\x47\x4C") &&
       bytes.substr(128).starts_with(kNuFxMagic)) ||
      IsOneOf(extension, {"shk", "sdk", "bxy"})) {
    return Told{Kind::kShrinkIt, 0, {}};
  }
  // Only a file without the 2IMG magic gets this far, so here the name and the contents disagree.
  if (IsOneOf(extension, {"2mg", "2img"})) return Told{Kind::kBadTwoImg, 0, {}};
  // By size only under a disk image's name, or none: a file of another kind may have any size.
  if (!extension.empty() &&
      !IsOneOf(extension, {"dsk", "do", "po", "hdv", "d64", "nib", "img", "image"})) {
    return std::nullopt;
  }
  // The name .nib is enough at any size; the size alone counts only when the extension does not
  // name another kind of image.
  if (extension == "nib" ||
      (size == kNibbleImageBytes && !IsOneOf(extension, {"dsk", "do", "po", "d64"}))) {
    return Told{Kind::kNibbles, 0, {}};
  }
  // These names keep a size shared with a .d64 for the Apple II: 196,608 bytes are 40 tracks of a
  // 1541 but also 384 ProDOS blocks, and under .hdv they are read as the latter.
  const bool apple_name = IsOneOf(extension, {"dsk", "do", "po", "hdv"});
  if (const std::optional<D64Geometry> geometry = D64GeometryOf(size); geometry && !apple_name) {
    return Told{Kind::kD64, size, *geometry};
  }
  if (extension == "d64") {
    // Not a size of a .d64: read as the largest disk it holds whole, or as a cut 35-track one.
    Told told{Kind::kD64, 0, D64Geometry{}};
    // Goes upwards, so the largest that fits wins: 200,000 bytes hold 40 tracks (196,608) but not
    // 42 (205,312). Below 196,608 the 35 tracks set above stay.
    for (int tracks : {40, 42}) {
      const std::optional<D64Geometry> larger = D64GeometryOf(D64ImageBytes(tracks));
      if (size >= D64ImageBytes(tracks)) told.d64 = *larger;
    }
    return told;
  }
  // A shorter file under an Apple II name is taken for a cut 5.25" image, whole size 143,360.
  // Block images told by the next test are therefore always larger than that.
  if (size == kApple525Bytes || (apple_name && size < kApple525Bytes)) {
    return Told{Kind::kApple525, kApple525Bytes, {}};
  }
  // 819,200 bytes are enough under any name that gets here; other sizes need .po or .hdv and whole
  // blocks.
  if (size == kProdos800KBytes || (IsOneOf(extension, {"po", "hdv"}) &&
                                   size % kAppleBlockBytes == 0 && size <= kLargestProdosBytes)) {
    return Told{Kind::kProdosBlocks, size, {}};
  }
  return std::nullopt;
}

// `read` keeps its default of false, and the problem's empty path makes it concern the image as a
// whole.
DiskImage NotRead(std::string kind, std::string container, std::string why) {
  DiskImage image;
  image.kind = std::move(kind);
  image.container = std::move(container);
  image.problems.push_back({"", std::move(why)});
  return image;
}

// The soundest reading of an Apple II image as DOS 3.3 (5.25" only) and as ProDOS, in each of
// `orders`: the one with the most well-formed entries (the first wins a tie).
DiskImage ReadAppleImage(std::string_view data, std::size_t size_bytes,
                         const std::vector<AppleOrder>& orders) {
  std::optional<DiskReading> best;
  int best_score = 0;
  auto consider = [&](DiskReading reading) {
    const int score = reading.well_formed;
    // The test for no reading yet lets a first one in even with a score of 0, so a disk whose
    // catalog yields no well-formed entry is still returned as read. `best` stays empty only when
    // no order showed a catalog or directory.
    if (!best || score > best_score) {
      best_score = score;
      best = std::move(reading);
    }
  };
  for (AppleOrder order : orders) {
    const AppleDisk disk(data, size_bytes, order);
    // DOS 3.3 is considered before ProDOS in each order, so it wins when both score the same.
    if (size_bytes == kApple525Bytes && HasDos33Catalog(disk)) consider(ReadDos33Disk(disk));
    if (HasProdosDirectory(disk)) consider(ReadProdosDisk(disk));
  }
  DiskImage image;
  if (best) {
    image = std::move(best->image);
  } else {
    image.kind = "apple2";
    image.problems.push_back(
        {"", size_bytes == kApple525Bytes
                 ? (orders.size() > 1
                        ? "it holds neither a DOS 3.3 catalog nor a ProDOS volume directory, in "
                          "either sector order"
                        : "it holds neither a DOS 3.3 catalog nor a ProDOS volume directory")
                 : "it holds no ProDOS volume directory"});
  }
  // `size_bytes` is what the image ought to hold, `data` what is there. This problem goes first
  // because it may explain the ones after it.
  if (data.size() < size_bytes) {
    image.problems.insert(
        image.problems.begin(),
        {"", "the image is cut short: it holds " + base::WithThousands(data.size()) + " bytes of " +
                 base::WithThousands(size_bytes)});
  }
  return image;
}

// Both orders are tried whatever the name; it only sets which comes first, and ReadAppleImage
// keeps the first on a tie.
std::vector<AppleOrder> OrdersToTry(std::string_view file_name) {
  if (Extension(file_name) == "po") return {AppleOrder::kProdos, AppleOrder::kDos};
  return {AppleOrder::kDos, AppleOrder::kProdos};
}

DiskImage ReadTwoImg(std::string_view bytes) {
  // Told by its first four bytes, which a file cut inside its header has too.
  const std::optional<TwoImgHeader> read = ReadTwoImgHeader(bytes);
  if (!read) {
    return NotRead("apple2", "2mg",
                   "its 2IMG header is cut short: the file ends at byte " +
                       base::WithThousands(bytes.size()) + " of its " +
                       std::to_string(kTwoImgHeaderBytes));
  }
  const TwoImgHeader& header = *read;
  if (header.image_format == 2) {
    return NotRead("nib", "2mg",
                   "a nibble image (the disk's raw tracks): not read, only images of sectors are");
  }
  // The format is settled before any length is looked at, so from here on it is 0 or 1.
  if (header.image_format > 2) {
    DiskImage image =
        NotRead("apple2", "2mg",
                "its header names image format " + std::to_string(header.image_format) +
                    ", not 0 (DOS order), 1 (ProDOS order) or 2 (nibbles)");
    return image;
  }
  std::vector<DiskProblem> problems;
  std::uint64_t length = header.data_length;
  // A length beyond the limit is cut down and noted rather than refused, so what lies in the first
  // 65,535 blocks can still be read.
  if (length > kLargestProdosBytes) {
    problems.push_back({"", "its header gives " + base::WithThousands(length) +
                                " bytes of data, more than a ProDOS volume holds: only the first " +
                                base::WithThousands(kLargestProdosBytes) + " are read"});
    length = kLargestProdosBytes;
  }
  // Rounds down to whole blocks: a length of 143,400 gives 280 blocks, 143,360 bytes, and so still
  // counts as a 5.25" image.
  std::size_t size_bytes = static_cast<std::size_t>(length) / kAppleBlockBytes * kAppleBlockBytes;
  // substr throws when it starts past the end, so an offset beyond the file is pulled back to it.
  // The data is then empty, and ReadAppleImage reports it as cut short against `size_bytes`.
  const std::size_t offset = std::min<std::size_t>(header.data_offset, bytes.size());
  const std::string_view data = bytes.substr(offset, size_bytes);
  DiskImage image;
  if (header.image_format == 0 && size_bytes != kApple525Bytes) {
    image = NotRead("apple2", "2mg",
                    "its header says DOS order for " + base::WithThousands(length) +
                        " bytes of data: only 5.25\" images (143,360 bytes) are kept in DOS order");
  } else {
    // The header names the order, so only that one is tried, unlike a bare 5.25" image, where both
    // are.
    image = ReadAppleImage(data, size_bytes,
                           {header.image_format == 0 ? AppleOrder::kDos : AppleOrder::kProdos});
  }
  image.container = "2mg";
  // What is wrong with the header comes before what was found in the data.
  image.problems.insert(image.problems.begin(), problems.begin(), problems.end());
  return image;
}

}  // namespace

// Goes from the highest four bits down and keeps leading zeros, so the suffix is always seven
// characters: type $04 with auxiliary type 0 gives "#040000".
std::string ProdosTypeSuffix(const ProdosFileFacts& facts) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string suffix = "#";
  for (int shift : {4, 0}) suffix.push_back(kHex[(facts.file_type >> shift) & 0xF]);
  for (int shift : {12, 8, 4, 0}) suffix.push_back(kHex[(facts.aux_type >> shift) & 0xF]);
  return suffix;
}

bool LooksLikeDiskImage(std::string_view bytes, std::string_view file_name) {
  return Tell(bytes, file_name).has_value();
}

std::optional<DiskImage> OpenDiskImage(std::string_view bytes, std::string_view file_name) {
  const std::optional<Told> told = Tell(bytes, file_name);
  if (!told) return std::nullopt;
  switch (told->kind) {
    case Kind::kTwoImg:
      return ReadTwoImg(bytes);
    case Kind::kBadTwoImg:
      return NotRead("apple2", "2mg", "it is named as a 2IMG file but has no 2IMG header");
    case Kind::kWoz:
      return NotRead("woz", "",
                     "a WOZ image (the disk's raw tracks): not read, only images of sectors are");
    case Kind::kShrinkIt:
      return NotRead("shrinkit", "", "a ShrinkIt archive: not read, only disk images are");
    case Kind::kNibbles:
      return NotRead(
          "nib", "",
          "a nibble image (the disk's raw tracks): not read, only images of sectors are");
    case Kind::kD64: {
      DiskImage image = ReadD64Disk(bytes, told->d64).image;
      const std::size_t whole = D64ImageBytes(told->d64.tracks);
      // Tell left the size at 0 because it fits no .d64. 100,000 bytes are reported as cut short
      // of 174,848; 200,000 hold more than the 40 tracks read, so the message names the tracks
      // instead.
      if (told->size_bytes == 0) {
        image.problems.insert(
            image.problems.begin(),
            {"", bytes.size() < whole
                     ? "the image is cut short: it holds " + base::WithThousands(bytes.size()) +
                           " bytes of " + base::WithThousands(whole)
                     : "it holds " + base::WithThousands(bytes.size()) +
                           " bytes, not a size of a .d64 image: read as " +
                           std::to_string(told->d64.tracks) + " tracks"});
      }
      return image;
    }
    case Kind::kApple525:
      // Passes the full size, not that of `bytes`, so that a cut image is measured against the
      // whole disk.
      return ReadAppleImage(bytes, kApple525Bytes, OrdersToTry(file_name));
    case Kind::kProdosBlocks:
      // Block images are tried in ProDOS order alone.
      return ReadAppleImage(bytes, told->size_bytes, {AppleOrder::kProdos});
  }
  // Each kind returns above, so this is reached only by a value outside the enum.
  return std::nullopt;
}

}  // namespace meldix::containers
