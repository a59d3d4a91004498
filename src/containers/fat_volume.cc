/*
 * Finds a FAT12 or FAT16 volume in a disk image, lists its folders and files, and fetches a listed
 * file's bytes again later. OpenFatImage locates the volume, refuses geometry that cannot hold
 * together, then has FatCatalog walk the directories from the root down. The catalog asks one
 * FatReader for cluster chains and their bytes, so a single budget limits what the whole walk
 * gathers. Each file's place records its start cluster, the FAT that served, the bytes gathered
 * and the budget spent. The reader left in the container replays that place through ReadFatFile,
 * so both passes must compute chains and charges alike.
 */
#include "containers/fat_volume.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/cp437.h"
#include "base/problem.h"
#include "base/utf8.h"
#include "containers/container_table.h"
#include "containers/disk_reading.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kDirectoryEntryBytes = 32;
// The cluster count alone decides the width of a FAT entry: 4,084 clusters are read as FAT12,
// 4,085 as FAT16.
constexpr std::uint32_t kFat12MostClusters = 4'084;
constexpr std::uint32_t kFat16MostClusters = 65'524;
// Folders below folders, as far as any tool of the time made them.
constexpr int kDeepestFolder = 32;

// What the parameter block says, and where the volume starts in the image.
struct Volume {
  // A byte offset in the image. RootStart, DataStart and TotalBytes are relative to it, so whoever
  // turns them into image offsets must add it.
  std::size_t start = 0;
  std::uint32_t sector_bytes = 512;
  std::uint32_t cluster_sectors = 1;
  std::uint32_t reserved_sectors = 1;
  std::uint32_t fats = 2;
  std::uint32_t root_entries = 0;
  std::uint32_t total_sectors = 0;
  std::uint32_t fat_sectors = 0;
  bool fat32 = false;

  std::uint64_t FatBytes() const { return std::uint64_t{fat_sectors} * sector_bytes; }
  std::uint64_t RootStart() const {
    return std::uint64_t{reserved_sectors} * sector_bytes + fats * FatBytes();
  }
  std::uint64_t RootBytes() const { return std::uint64_t{root_entries} * kDirectoryEntryBytes; }
  // The root directory is rounded up to whole sectors. With 1 reserved sector, 2 FATs of 1 sector
  // and 64 root entries, the root starts at 1,536 and takes 2,048 bytes, so data starts at 3,584.
  std::uint64_t DataStart() const {
    const std::uint64_t root_sectors = (RootBytes() + sector_bytes - 1) / sector_bytes;
    return RootStart() + root_sectors * sector_bytes;
  }
  std::uint64_t TotalBytes() const { return std::uint64_t{total_sectors} * sector_bytes; }
  std::uint32_t ClusterBytes() const { return cluster_sectors * sector_bytes; }
  // The first test keeps the unsigned subtraction from wrapping. A remainder too small for a
  // cluster is dropped: (163,840 - 3,584) / 512 gives 313. The division needs nonzero sector and
  // cluster sizes, which ParameterBlock checks for.
  std::uint32_t Clusters() const {
    if (DataStart() >= TotalBytes()) return 0;
    return static_cast<std::uint32_t>((TotalBytes() - DataStart()) / ClusterBytes());
  }
  bool Fat12() const { return Clusters() <= kFat12MostClusters; }
};

// Subtracting 1 flips the lowest set bit and those below it, so the AND is zero for a single bit:
// 8 & 7 is 0, but 6 & 5 is 4.
bool PowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// The parameter block of the boot sector at `start`, when a FAT volume can have it.
std::optional<Volume> ParameterBlock(std::string_view bytes, std::size_t start) {
  if (bytes.size() < start + 512) return std::nullopt;
  const std::string_view boot = bytes.substr(start, 512);
  // A boot sector opens with an x86 jump over its parameter block, short (EB) or near (E9).
  const auto first = static_cast<std::uint8_t>(boot[0]);
  if (first != 0xEB && first != 0xE9) return std::nullopt;
  Volume volume;
  volume.start = start;
  volume.sector_bytes = base::LittleEndian(boot, 11, 2);
  volume.cluster_sectors = base::LittleEndian(boot, 13, 1);
  volume.reserved_sectors = base::LittleEndian(boot, 14, 2);
  volume.fats = base::LittleEndian(boot, 16, 1);
  volume.root_entries = base::LittleEndian(boot, 17, 2);
  // The 16-bit sector count is zero when the volume needs the 32-bit one at byte 32.
  volume.total_sectors = base::LittleEndian(boot, 19, 2) != 0 ? base::LittleEndian(boot, 19, 2)
                                                              : base::LittleEndian(boot, 32, 4);
  volume.fat_sectors = base::LittleEndian(boot, 22, 2);
  // FAT32 leaves the 16-bit FAT size at zero. Such a volume is still returned, so that Unsound can
  // name the reason it is refused.
  volume.fat32 = volume.fat_sectors == 0;
  const std::uint32_t media = base::LittleEndian(boot, 21, 1);
  // Later code divides by these sizes, so zero must not pass. The reserved sectors include the
  // boot sector itself, hence at least 1.
  const bool sound = PowerOfTwo(volume.sector_bytes) && volume.sector_bytes >= 128 &&
                     volume.sector_bytes <= 4096 && PowerOfTwo(volume.cluster_sectors) &&
                     volume.reserved_sectors >= 1 && volume.fats >= 1 && volume.fats <= 4 &&
                     (media == 0xF0 || media >= 0xF8);
  if (!sound) return std::nullopt;
  return volume;
}

// A DOS 1.x floppy of its size: the geometry its media byte names.
std::optional<Volume> EarlyFloppy(std::string_view bytes) {
  struct Known {
    std::size_t size_bytes;
    std::uint8_t media;
    Volume volume;
  };
  // Each volume lists its fields in the order Volume declares them. Total sectors times 512 give
  // the size of the image: 320 * 512 is 163,840.
  static const Known kKnown[] = {
      {163'840, 0xFE, {0, 512, 1, 1, 2, 64, 320, 1, false}},
      {184'320, 0xFC, {0, 512, 1, 1, 2, 64, 360, 2, false}},
      {327'680, 0xFF, {0, 512, 2, 1, 2, 112, 640, 1, false}},
      {368'640, 0xFD, {0, 512, 2, 1, 2, 112, 720, 2, false}},
  };
  for (const Known& known : kKnown) {
    // The size is compared first, which keeps the reads at 512 to 514 in range. With one reserved
    // sector the FAT begins at byte 512, with the media byte followed by two bytes of FF.
    if (bytes.size() == known.size_bytes && static_cast<std::uint8_t>(bytes[512]) == known.media &&
        base::LittleEndian(bytes, 513, 2) == 0xFFFF) {
      return known.volume;
    }
  }
  return std::nullopt;
}

// The volume of a whole hard disk: its first partition's, when that is a FAT one.
std::optional<Volume> FirstPartition(std::string_view bytes) {
  if (bytes.size() < 512 || base::LittleEndian(bytes, 510, 2) != 0xAA55) return std::nullopt;
  // The partition table starts at byte 446, and its first entry has the type at +4 and the start
  // sector at +8. The accepted types are the FAT12 and FAT16 ones.
  const std::uint32_t type = base::LittleEndian(bytes, 446 + 4, 1);
  if (type != 0x01 && type != 0x04 && type != 0x06 && type != 0x0E) return std::nullopt;
  // Widened before the multiplication, since a 32-bit sector number times 512 can overflow 32
  // bits. The range is checked before the value is narrowed to size_t.
  const std::uint64_t start = std::uint64_t{base::LittleEndian(bytes, 446 + 8, 4)} * 512;
  if (start == 0 || start >= bytes.size()) return std::nullopt;
  return ParameterBlock(bytes, static_cast<std::size_t>(start));
}

// The first match wins: a parameter block at byte 0, then a floppy known by its size and media
// byte, then a partition. Unsound is not asked here, so a volume it refuses does not send the
// search on to the next kind.
std::optional<Volume> FindVolume(std::string_view bytes) {
  if (std::optional<Volume> volume = ParameterBlock(bytes, 0)) return volume;
  if (std::optional<Volume> volume = EarlyFloppy(bytes)) return volume;
  return FirstPartition(bytes);
}

// Why the parameter block cannot be a volume's, or empty when it can.
std::string Unsound(const Volume& volume) {
  // This comes first because a FAT32 volume has a FAT size of zero here, which would make the sums
  // below meaningless.
  if (volume.fat32) return "it holds a FAT32 volume, which MELDIX does not read";
  if (volume.DataStart() >= volume.TotalBytes()) {
    return "its BIOS parameter block is not a volume's: its FATs and root directory take " +
           base::WithThousands(volume.DataStart()) + " bytes of the " +
           base::WithThousands(volume.TotalBytes()) + " it says the volume holds";
  }
  if (volume.Clusters() > kFat16MostClusters) {
    return "its BIOS parameter block is not a FAT12 or FAT16 volume's: it gives " +
           base::WithThousands(volume.Clusters()) + " clusters";
  }
  // A FAT12 entry takes one and a half bytes and a FAT16 entry two, so 512 bytes hold 341 or 256
  // entries. Two more than the clusters are needed because cluster numbers start at 2: 313
  // clusters need 315.
  const std::uint64_t entries = volume.FatBytes() * 2 / (volume.Fat12() ? 3 : 4);
  if (entries < std::uint64_t{volume.Clusters()} + 2) {
    return "its BIOS parameter block is not a volume's: a FAT of " +
           base::WithThousands(volume.FatBytes()) + " bytes cannot hold " +
           base::WithThousands(volume.Clusters()) + " clusters";
  }
  return "";
}

// A short name's bytes as text: code page 437, control bytes as '?', trailing blanks cut.
std::string ShortText(std::string_view bytes, bool lower) {
  while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
  std::string text;
  for (char byte : bytes) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code < 0x20 || code == 0x7F) {
      text.push_back('?');
    } else if (code >= 0x80) {
      text += base::GlyphUtf8(code);
    } else {
      text.push_back(lower ? base::AsciiLower(byte) : byte);
    }
  }
  return text;
}

std::string ShortName(std::string_view entry) {
  std::string base(entry.substr(0, 8));
  // A stored 05 stands for a real first byte of E5, which in that position would mark the entry as
  // deleted.
  if (static_cast<std::uint8_t>(base[0]) == 0x05) base[0] = '\xE5';
  // Two bits of byte 12 say that the base (08) or the extension (10) is shown in small letters:
  // README and TXT with both set give readme.txt.
  const auto flags = static_cast<std::uint8_t>(entry[12]);
  std::string name = ShortText(base, (flags & 0x08) != 0);
  const std::string extension = ShortText(entry.substr(8, 3), (flags & 0x10) != 0);
  if (!extension.empty()) name += "." + extension;
  return name;
}

// Rotates the sum right by one bit, then adds the next of the 11 name bytes as stored, with a
// first byte of 05 left alone. After 'A' the sum is 41; for 'B' it rotates to A0 and becomes E2.
std::uint8_t ShortNameChecksum(std::string_view entry) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < 11; ++i) {
    sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) +
                                    static_cast<std::uint8_t>(entry[i]));
  }
  return sum;
}

// The pieces of a long name met before its short entry, in the order they are stored (the last
// piece first); Take gives the name only when every piece came, in order, for that entry.
class LongName {
 public:
  // Pieces count down: a name of 20 characters comes as number 42 (piece 2, flagged as the last)
  // and then 01. A piece out of turn or with another checksum drops what was gathered.
  void Piece(std::string_view entry) {
    const std::uint32_t number = base::LittleEndian(entry, 0, 1);
    const std::uint8_t checksum = static_cast<std::uint8_t>(entry[13]);
    // The flag 40 starts a new name and discards an unfinished one. The low five bits give the
    // number of pieces, at most 31, so units_ holds 403 units at most.
    if ((number & 0x40) != 0) {
      expected_ = number & 0x1F;
      checksum_ = checksum;
      units_.assign(static_cast<std::size_t>(expected_) * 13, 0xFFFF);
    } else if (expected_ == 0 || checksum != checksum_) {
      Reset();
      return;
    }
    // For a flagged piece the numbers agree by construction; the zero test then refuses a count of
    // 0, which would make the index below wrap.
    if ((number & 0x1F) != expected_ || expected_ == 0) {
      Reset();
      return;
    }
    // The 13 UTF-16 units lie in three runs, around the attribute, flag and checksum bytes and the
    // cluster field.
    static constexpr std::size_t kOffsets[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    // Pieces arrive last first, so each goes to its own slot: piece 2 fills units 13 to 25, piece
    // 1 units 0 to 12.
    const std::size_t first = (static_cast<std::size_t>(expected_) - 1) * 13;
    for (std::size_t i = 0; i < 13; ++i) {
      units_[first + i] = static_cast<std::uint16_t>(base::LittleEndian(entry, kOffsets[i], 2));
    }
    --expected_;
    complete_ = expected_ == 0;
  }

  // The long name of the short entry `entry`, or empty when it has none whole.
  std::string Take(std::string_view entry) {
    std::string name;
    // The checksum ties the pieces to this short entry; on a mismatch the caller falls back to the
    // short name.
    if (complete_ && checksum_ == ShortNameChecksum(entry)) name = Text();
    // Cleared whether or not the name matched, so that old pieces cannot attach to a later entry.
    Reset();
    return name;
  }

  void Reset() {
    expected_ = 0;
    complete_ = false;
    units_.clear();
  }

 private:
  std::string Text() const {
    std::string text;
    // A zero unit ends the name; one that fills its last piece exactly has no zero and ends with
    // the vector.
    for (std::size_t i = 0; i < units_.size() && units_[i] != 0; ++i) {
      char32_t code = units_[i];
      if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units_.size() && units_[i + 1] >= 0xDC00 &&
          units_[i + 1] <= 0xDFFF) {
        // Joins a surrogate pair and steps over its second half: D83D DE00 gives 10000 + F400 +
        // 200 = 1F600. A half without its partner becomes '?' below.
        code = 0x10000 + ((code - 0xD800) << 10) + (units_[++i] - 0xDC00);
      } else if (code >= 0xD800 && code <= 0xDFFF) {
        code = '?';
      }
      if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0xFFFF) code = '?';
      base::AppendUtf8(text, code);
    }
    return text;
  }

  // The number of the piece due next; 0 when no name is under way or the last piece due has come.
  std::uint32_t expected_ = 0;
  std::uint8_t checksum_ = 0;
  bool complete_ = false;
  std::vector<std::uint16_t> units_;
};

}  // namespace

// Returns one name for each slot, so indexes match `entries`. Deleted entries, labels, long name
// pieces and whatever follows the end mark keep an empty name. Each entry must hold its full 32
// bytes.
std::vector<std::string> FatEntryNames(const std::vector<std::string_view>& entries) {
  std::vector<std::string> names(entries.size());
  LongName long_name;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string_view entry = entries[i];
    const auto first = static_cast<std::uint8_t>(entry[0]);
    const auto attributes = static_cast<std::uint8_t>(entry[11]);
    // A first byte of zero ends the directory, and later slots may hold leftovers.
    if (first == 0x00) break;
    // A long name must directly precede its short entry, so a deleted entry or a volume label
    // breaks it off. Attributes of 0F also contain the label bit 08 and have to be told apart
    // first.
    if (first == 0xE5 || (attributes != 0x0F && (attributes & 0x08) != 0)) {
      long_name.Reset();
    } else if (attributes == 0x0F) {
      long_name.Piece(entry);
    } else {
      names[i] = long_name.Take(entry);
      if (names[i].empty()) names[i] = ShortName(entry);
    }
  }
  return names;
}

namespace {

// A chain of clusters followed through one FAT.
struct Chain {
  std::vector<std::uint32_t> clusters;
  std::string problem;   // why it stopped short, worded to follow "its chain of clusters "
  bool goes_on = false;  // it had more clusters than were wanted
};

class FatReader {
 public:
  FatReader(std::string_view bytes, const Volume& volume, FileBudget budget)
      : bytes_(bytes),
        volume_(volume),
        budget_(budget),
        visited_(static_cast<std::size_t>(volume.Clusters()) + 2) {}

  // The chain from `start` through FAT `fat`, at most `wanted` clusters of it.
  // A cluster that `shared` marks ends it with a problem (a directory leading into another's).
  Chain Follow(std::uint32_t start, std::uint32_t fat, std::uint64_t wanted,
               const std::vector<bool>* shared = nullptr) {
    Chain chain;
    // A new number makes the marks of earlier walks stale without clearing the vector. Counting
    // from 1 keeps the initial zeros meaning unvisited.
    ++walk_;
    std::uint32_t cluster = start;
    // Values from here up end a chain, and the one just below (FF7 or FFF7) marks a bad cluster.
    const std::uint32_t end_mark = volume_.Fat12() ? 0xFF8 : 0xFFF8;
    while (chain.clusters.size() < wanted) {
      const std::string where = chain.clusters.empty() ? "starts at " : "points to ";
      if (cluster == 0 || cluster == (end_mark - 1)) {
        chain.problem = where + (cluster == 0 ? "a free cluster" : "a cluster marked bad");
        return chain;
      }
      // This must come before the lookups below, which use the cluster number as an index;
      // visited_ and `shared` both have room for Clusters() + 2.
      if (cluster < 2 || cluster >= visited_.size()) {
        chain.problem = where + "cluster " + std::to_string(cluster) + ", outside the volume (" +
                        base::WithThousands(volume_.Clusters()) + " clusters)";
        return chain;
      }
      if (visited_[cluster] == walk_) {
        chain.problem = "loops back to cluster " + std::to_string(cluster);
        return chain;
      }
      if (shared != nullptr && (*shared)[cluster]) {
        chain.problem =
            where + "cluster " + std::to_string(cluster) + ", which another directory holds";
        return chain;
      }
      visited_[cluster] = walk_;
      // The cluster is kept before its link is read, so a chain whose FAT is cut off still yields
      // the clusters known so far.
      chain.clusters.push_back(cluster);
      const std::optional<std::uint32_t> next = Next(fat, cluster);
      if (!next) {
        chain.problem = "is in a FAT past the end of the cut image";
        return chain;
      }
      if (*next >= end_mark) return chain;
      cluster = *next;
    }
    chain.goes_on = true;
    return chain;
  }

  // The chain from `start` as wanted, through the first FAT or, when that one breaks it, the
  // first other FAT that holds it whole; `told` gets what was wrong with the first.
  std::pair<Chain, std::uint32_t> FollowAnyFat(std::uint32_t start, std::uint64_t wanted,
                                               std::string& told,
                                               const std::vector<bool>* shared = nullptr) {
    // If no FAT gives a whole chain, the part found through the first is returned with its
    // problem, so the caller can still read that much. A rescue by another FAT also fills `told`,
    // even though the chain is good.
    Chain first = Follow(start, 0, wanted, shared);
    if (first.problem.empty()) return {std::move(first), 0};
    for (std::uint32_t fat = 1; fat < volume_.fats; ++fat) {
      Chain other = Follow(start, fat, wanted, shared);
      if (other.problem.empty()) {
        told = "its chain of clusters in the first FAT " + first.problem + ": read by FAT " +
               std::to_string(fat + 1);
        return {std::move(other), fat};
      }
    }
    told = "its chain of clusters " + first.problem;
    return {std::move(first), 0};
  }

  // The bytes of `chain`'s clusters, at most `length`, as far as the image and the budget hold
  // them; `told` gets why they stop short.
  std::string Gather(const Chain& chain, std::uint64_t length, std::string& told) {
    std::string data;
    for (std::uint32_t cluster : chain.clusters) {
      if (data.size() >= length) break;
      // Cluster 2 is the first in the data area. With data starting at 3,584 and clusters of 512
      // bytes, cluster 5 lies at 3,584 + 3 * 512 = 5,120.
      const std::uint64_t offset =
          volume_.start + volume_.DataStart() + std::uint64_t{cluster - 2} * volume_.ClusterBytes();
      if (offset >= bytes_.size()) {
        told = "its cluster " + std::to_string(cluster) +
               " is past the end of the cut image (it ends at byte " +
               base::WithThousands(bytes_.size()) + ")";
        break;
      }
      // A whole cluster is charged even when less of it is used. ReadFile records this charge and
      // ReadFatFile gets it back as its budget, so the rule must stay the same for both.
      if (!budget_.Take(volume_.ClusterBytes())) {
        told = std::string(kBudgetSpent);
        break;
      }
      // The last cluster is trimmed to the length: 1,000 bytes in clusters of 512 are pieces of
      // 512 and 488.
      const std::uint64_t piece =
          std::min<std::uint64_t>(volume_.ClusterBytes(), length - data.size());
      const std::string_view held =
          bytes_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(piece));
      data.append(held);
      // substr stops at the end of the image, so a short piece means a cut image; the bytes that
      // are there have already been kept.
      if (held.size() < piece) {
        told = "its cluster " + std::to_string(cluster) +
               " is cut short by the end of the image (it ends at byte " +
               base::WithThousands(bytes_.size()) + ")";
        break;
      }
    }
    return data;
  }

  std::size_t BudgetLeft() const { return budget_.Left(); }
  std::uint64_t ClusterBytes() const { return volume_.ClusterBytes(); }
  std::uint64_t MostClusters() const { return volume_.Clusters(); }

 private:
  std::optional<std::uint32_t> Next(std::uint32_t fat, std::uint32_t cluster) const {
    const std::uint64_t fat_start = volume_.start +
                                    std::uint64_t{volume_.reserved_sectors} * volume_.sector_bytes +
                                    fat * volume_.FatBytes();
    if (volume_.Fat12()) {
      // Two FAT12 entries share three bytes. Cluster 4 is the low 12 bits of the pair at byte 6,
      // cluster 5 the high 12 bits of the pair at byte 7.
      const std::uint64_t at = fat_start + cluster * 3ULL / 2;
      if (at + 2 > bytes_.size()) return std::nullopt;
      const std::uint32_t pair = base::LittleEndian(bytes_, static_cast<std::size_t>(at), 2);
      return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    }
    const std::uint64_t at = fat_start + cluster * 2ULL;
    if (at + 2 > bytes_.size()) return std::nullopt;
    return base::LittleEndian(bytes_, static_cast<std::size_t>(at), 2);
  }

  std::string_view bytes_;
  Volume volume_;
  FileBudget budget_;
  // The walk that last visited each cluster: a walk's marks are cleared by the next's number.
  std::vector<std::uint32_t> visited_;
  std::uint32_t walk_ = 0;
};

// The catalog walked: the root directory, then each folder where it is met.
class FatCatalog {
 public:
  FatCatalog(std::string_view bytes, const Volume& volume)
      : bytes_(bytes),
        volume_(volume),
        reader_(bytes, volume, FileBudget::ForImage(bytes.size())),
        directory_clusters_(static_cast<std::size_t>(volume.Clusters()) + 2) {}

  void Read(Container& image) {
    image_ = &image;
    const std::uint64_t root = volume_.start + volume_.RootStart();
    std::string_view listing;
    // The root directory has a fixed place and no chain. The test keeps substr from throwing when
    // it begins past the end; a partly cut root is still listed as far as it goes.
    if (root < bytes_.size()) {
      listing = bytes_.substr(static_cast<std::size_t>(root),
                              static_cast<std::size_t>(volume_.RootBytes()));
    }
    if (listing.size() < volume_.RootBytes()) {
      Problem("", "its root directory is cut short by the end of the image");
    }
    ReadDirectory(listing, "", 0);
    paths_.Report(image.problems);
  }

 private:
  void Problem(std::string path, std::string text) {
    image_->problems.push_back({std::move(path), std::move(text)});
  }

  // Calls itself through AddEntry and ReadFolder; depth 0 is the root. A tail shorter than one
  // entry is left out.
  void ReadDirectory(std::string_view listing, const std::string& parent, int depth) {
    std::vector<std::string_view> entries;
    for (std::size_t at = 0; at + kDirectoryEntryBytes <= listing.size();
         at += kDirectoryEntryBytes) {
      entries.push_back(listing.substr(at, kDirectoryEntryBytes));
    }
    const std::vector<std::string> names = FatEntryNames(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string_view entry = entries[i];
      const auto first = static_cast<std::uint8_t>(entry[0]);
      const auto attributes = static_cast<std::uint8_t>(entry[11]);
      if (first == 0x00) return;
      // The first label in the root names the volume, all 11 bytes read as one text without a dot.
      // Long name pieces carry the same bit and are excluded.
      if (first != 0xE5 && attributes != 0x0F && (attributes & 0x08) != 0 && depth == 0 &&
          image_->volume_name.empty()) {
        image_->volume_name = ShortText(entry.substr(0, 11), false);
      }
      // The entries "." and ".." point to the folder itself and its parent, so following them
      // would lead back up the tree.
      if (names[i].empty() || names[i] == "." || names[i] == "..") continue;
      AddEntry(entry, names[i], parent, depth);
    }
  }

  void AddEntry(std::string_view entry, const std::string& name, const std::string& parent,
                int depth) {
    std::string shown = name;
    // A backslash becomes '_' in the path, while the entry's name keeps it.
    std::replace(shown.begin(), shown.end(), '\\', '_');
    Entry file;
    file.name = name;
    file.path = paths_.PathFor(parent, shown);
    file.folder = (static_cast<std::uint8_t>(entry[11]) & 0x10) != 0;
    const std::uint32_t start = base::LittleEndian(entry, 26, 2);
    if (file.folder) {
      // Copied because the entry is moved into the list before its folder is read. That order puts
      // a folder ahead of what it holds.
      const std::string path = file.path;
      image_->entries.push_back(std::move(file));
      ReadFolder(path, start, depth + 1);
      return;
    }
    ReadFile(file, start, base::LittleEndian(entry, 28, 4));
    image_->entries.push_back(std::move(file));
  }

  void ReadFolder(const std::string& path, std::uint32_t start, int depth) {
    if (depth > kDeepestFolder) {
      Problem(path, "its folders nest deeper than " + std::to_string(kDeepestFolder) +
                        " levels: what it holds is not read");
      return;
    }
    std::string told;
    // The size field is not used for a folder, so the chain may run to as many clusters as the
    // volume has.
    const Chain chain =
        reader_.FollowAnyFat(start, reader_.MostClusters(), told, &directory_clusters_).first;
    if (!told.empty()) Problem(path, told);
    // Marked before descending, so a folder inside that points back to this one, or to another
    // already read, is stopped instead of read again. Clusters of a broken chain are marked too.
    for (std::uint32_t cluster : chain.clusters) directory_clusters_[cluster] = true;
    told.clear();
    const std::string listing =
        reader_.Gather(chain, std::uint64_t{chain.clusters.size()} * reader_.ClusterBytes(), told);
    if (!told.empty()) Problem(path, told);
    ReadDirectory(listing, path, depth);
  }

  void ReadFile(Entry& file, std::uint32_t start, std::uint64_t size_bytes) {
    const std::size_t budget_before = reader_.BudgetLeft();
    const std::uint64_t cluster_bytes = reader_.ClusterBytes();
    // Rounded up to whole clusters: 1,000 bytes in clusters of 512 want 2, and an empty file wants
    // none and follows no chain.
    const std::uint64_t wanted = (size_bytes + cluster_bytes - 1) / cluster_bytes;
    std::string data;
    std::uint32_t fat = 0;
    // Checked before the chain is followed, so an absurd size costs no walk. The file stays listed
    // with a length of 0.
    if (wanted > budget_before / cluster_bytes) {
      Problem(file.path, std::string(kBudgetSpent));
    } else if (wanted > 0) {
      // One cluster more than the size needs: a chain that goes on is a size that lies.
      std::string told;
      auto [chain, used_fat] = reader_.FollowAnyFat(start, wanted + 1, told);
      fat = used_fat;
      if (told.empty() && chain.clusters.size() < wanted) {
        told = "its chain of clusters holds " +
               base::WithThousands(chain.clusters.size() * cluster_bytes) +
               " bytes, short of its size of " + base::WithThousands(size_bytes);
      }
      // The extra cluster served only as a test and is dropped before gathering. A problem already
      // told is kept in preference to the one about size.
      if (chain.clusters.size() > wanted) {
        chain.clusters.pop_back();
        if (told.empty()) {
          told = "its chain of clusters goes on past its size of " +
                 base::WithThousands(size_bytes) + " bytes";
        }
      }
      if (!told.empty()) Problem(file.path, told);
      told.clear();
      // Gathered here for its length and its cost, which go into the place; the bytes themselves
      // are not kept.
      data = reader_.Gather(chain, size_bytes, told);
      if (!told.empty()) Problem(file.path, told);
    }
    file.place = {start, fat, 0, data.size(), budget_before - reader_.BudgetLeft()};
  }

  std::string_view bytes_;
  Volume volume_;
  FatReader reader_;
  // Clusters held by the folders read so far, indexed by cluster number; Follow takes it as
  // `shared`.
  std::vector<bool> directory_clusters_;
  EntryPaths paths_;
  Container* image_ = nullptr;
};

std::string ReadFatFile(std::string_view bytes, const Volume& volume, const EntryPlace& place) {
  if (place.length == 0) return "";
  FatReader reader(bytes, volume, FileBudget(static_cast<std::size_t>(place.budget)));
  // The length is what the catalog managed to gather, not the size in the directory, so a cut file
  // asks again for just the clusters that were there.
  const std::uint64_t wanted = (place.length + volume.ClusterBytes() - 1) / volume.ClusterBytes();
  const Chain chain = reader.Follow(static_cast<std::uint32_t>(place.start),
                                    static_cast<std::uint32_t>(place.extra), wanted);
  // Dropped on return, since ReadFile has already put the file's problems in the container's list.
  std::string told;
  return reader.Gather(chain, place.length, told);
}

}  // namespace

int TellFatImage(std::string_view bytes, std::string_view /*file_name*/) {
  // A FAT32 volume or one with unsound geometry is claimed as well, so that OpenFatImage can say
  // why it is not read.
  return FindVolume(bytes) ? kByMagic : 0;
}

Container OpenFatImage(std::string_view bytes, std::string_view /*file_name*/) {
  Container image;
  image.format = &kFatImage;
  const std::optional<Volume> volume = FindVolume(bytes);
  if (!volume) {
    image.problems.push_back({"", "it holds no FAT volume"});
    return image;
  }
  if (std::string unsound = Unsound(*volume); !unsound.empty()) {
    image.problems.push_back({"", std::move(unsound)});
    return image;
  }
  // Set before the length is checked: a cut image counts as read, and its catalog is listed as far
  // as it goes.
  image.read = true;
  const std::uint64_t whole = volume->start + volume->TotalBytes();
  if (bytes.size() < whole) {
    image.problems.push_back({"", "the image is cut short: it holds " +
                                      base::WithThousands(bytes.size()) + " bytes of " +
                                      base::WithThousands(whole)});
  }
  FatCatalog(bytes, *volume).Read(image);
  // The volume is captured by value because the local one ends with this function. The image's
  // bytes are not captured, so each call must pass the same image again.
  image.reader = [volume = *volume](const EntryPlace& place, std::string_view image_bytes) {
    return ReadFatFile(image_bytes, volume, place);
  };
  return image;
}

}  // namespace meldix::containers
