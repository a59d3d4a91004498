/*
 * Walks a ProDOS volume's directories from block 2 on and turns their entries into the image's
 * files and folders, following seedling, sapling and tree block maps to the data. Listing reads
 * each supported file's data fork once, so its problems are told at opening; the text is dropped,
 * and the key block, storage type, lengths and budget spent stay in the entry's place.
 * ReadProdosFile later repeats the same read from that place alone. One reader serves one pass:
 * its budget, the directory blocks seen and the problems are shared by the whole walk. Damage is
 * told as a problem, and what was read before it is kept.
 */
#include "containers/prodos_disk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/problem.h"
#include "containers/container_table.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kVolumeDirectoryBlock = 2;
// A directory block begins with the numbers of the previous and the next block, two bytes each;
// the entries follow.
constexpr std::size_t kEntriesStart = 4;
// Layouts with shorter entries are refused, which keeps the fixed offsets read from an entry (the
// last is the word at 0x1F) inside it.
constexpr std::size_t kMinimumEntryBytes = 0x27;
// Storage types, from the high four bits of the first byte of an entry or header; the low four
// bits are the name's length.
constexpr int kVolumeHeader = 0xF;
constexpr int kSubdirectoryHeader = 0xE;
constexpr int kSeedling = 1;
constexpr int kSapling = 2;
constexpr int kTree = 3;
constexpr int kForked = 5;
constexpr int kSubdirectory = 0xD;
// Boot blocks 0-1, the volume directory from block 2, the bitmap after it: a volume of fewer
// blocks holds nothing.
constexpr std::size_t kSmallestVolumeBlocks = 7;
// ProDOS paths hold at most 64 characters, so no real disk nests folders half as deep.
constexpr int kDeepestFolder = 32;

std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

std::uint16_t Word(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(At(bytes, offset) | (At(bytes, offset + 1) << 8));
}

// Block number `i` of an index block (low bytes first, high bytes 256 on).
std::size_t IndexPointer(std::string_view index, std::size_t i) {
  // For i = 3 the bytes at 3 and 259 are joined: 0x34 and 0x12 give block 0x1234.
  return At(index, i) | (std::size_t{At(index, 256 + i)} << 8);
}

bool IsNameCharacter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '.';
}

// A directory's layout, from its header.
struct EntryLayout {
  std::size_t entry_bytes = 0;
  std::size_t entries_per_block = 0;
};

// Offsets count from the block's start, 4 bytes before the header. The usual 39-byte entries, 13 a
// block, end at 4 + 39 * 13 = 511 and fit; 14 would end at 550 and be refused. Callers slice
// entries without further checks, relying on this.
std::optional<EntryLayout> LayoutOf(std::string_view key_block) {
  const EntryLayout layout{At(key_block, 0x23), At(key_block, 0x24)};
  if (layout.entry_bytes < kMinimumEntryBytes || layout.entries_per_block == 0 ||
      kEntriesStart + layout.entry_bytes * layout.entries_per_block > kAppleBlockBytes) {
    return std::nullopt;
  }
  return layout;
}

// The name of an entry or header, with the lower case GS/OS records for files.
std::string EntryName(std::string_view entry, bool with_case) {
  const std::size_t length = At(entry, 0) & 0x0F;
  std::string name = AppleNameText(entry.substr(1, length));
  const std::uint16_t flags = Word(entry, 0x1C);
  // Bit 15 says the word holds case flags; bit 14 is then the first character's, bit 13 the
  // second's and so on. With 0xB000, "SUN" becomes "Sun".
  if (with_case && (flags & 0x8000) != 0) {
    for (std::size_t i = 0; i < name.size(); ++i) {
      if ((flags & (0x4000 >> i)) != 0 && name[i] >= 'A' && name[i] <= 'Z') {
        name[i] = static_cast<char>(name[i] - 'A' + 'a');
      }
    }
  }
  return name;
}

// The end of file of an entry or an extended key block's fork: 3 bytes LE at `offset`.
std::size_t EndOfFile(std::string_view bytes, std::size_t offset) {
  // The bytes B4 06 00 give 0x6B4, or 1,716; three bytes reach at most 16,777,215.
  return At(bytes, offset) | (std::size_t{At(bytes, offset + 1)} << 8) |
         (std::size_t{At(bytes, offset + 2)} << 16);
}

// Keeps a reference to the disk, which must outlive it. Read moves the result out, so it is called
// once; FileData also works without Read, its problems then staying in the reader.
class ProdosReader {
 public:
  ProdosReader(const AppleDisk& disk, FileBudget budget)
      : disk_(disk), budget_(budget), directory_blocks_(disk.Blocks()) {}

  DiskReading Read() {
    reading_.image.format = &kProdosDisk;
    reading_.image.order = disk_.Order();
    reading_.image.read = true;
    const Fetched key = disk_.Block(kVolumeDirectoryBlock);
    reading_.image.volume_name =
        EntryName(std::string_view(key.bytes).substr(kEntriesStart), false);
    ReadDirectory(kVolumeDirectoryBlock, "", 0);
    paths_.Report(reading_.image.problems);
    return std::move(reading_);
  }

  // The bytes of a file stored as `storage` (1-3, or 5: its data fork) from its key block on,
  // its problems told under `path`.
  std::string FileData(const std::string& path, int storage, std::size_t key,
                       std::size_t end_of_file) {
    // The entry's end of file is not passed on here: the extended key block holds the data fork's
    // own.
    if (storage == kForked) return ReadForkedFile(path, key);
    return ReadFile(path, storage, key, end_of_file);
  }

 private:
  void Problem(std::string path, std::string text) {
    reading_.image.problems.push_back({std::move(path), std::move(text)});
  }

  // The directory whose key block is `block`, at `path` (empty: the volume directory).
  void ReadDirectory(std::size_t block, const std::string& path, int depth) {
    const std::string chain = path.empty() ? "the volume directory" : "its directory";
    // Set from the key block and used for the whole chain, since later blocks have no header.
    std::optional<EntryLayout> layout;
    for (bool first = true; block != 0; first = false) {
      const Fetched directory = disk_.Block(block);
      if (!directory.Ok()) {
        Problem(path, chain + (first ? " is " : " points to ") + directory.problem);
        return;
      }
      // The marks are shared by all directories of the walk, so a chain that loops, or two folders
      // claiming the same block, stops here. That bounds the walk, as no block's entries are
      // listed twice.
      if (directory_blocks_[block]) {
        Problem(path, chain + (first ? " is block " : " loops back to block ") +
                          base::WithThousands(block) +
                          (first ? ", a directory block already read" : ""));
        return;
      }
      directory_blocks_[block] = true;
      const std::string_view bytes = directory.bytes;
      if (first) {
        const int storage = At(bytes, kEntriesStart) >> 4;
        layout = LayoutOf(bytes);
        if (storage != (path.empty() ? kVolumeHeader : kSubdirectoryHeader) || !layout) {
          Problem(path,
                  "its key block " + base::WithThousands(block) + " holds no directory header");
          return;
        }
      }
      // The key block's first slot is the header, so with 13 entries a block it gives 12 and each
      // later block 13.
      for (std::size_t i = first ? 1 : 0; i < layout->entries_per_block; ++i) {
        ReadEntry(bytes.substr(kEntriesStart + i * layout->entry_bytes, layout->entry_bytes), path,
                  depth);
      }
      block = Word(bytes, 2);
    }
  }

  void ReadEntry(std::string_view entry, const std::string& parent, int depth) {
    const int storage = At(entry, 0) >> 4;
    // An unused slot or a deleted file; entries in use may still follow it.
    if (storage == 0) return;
    // Each entry of a sound volume has a key block of its own.
    if (reading_.image.entries.size() >= disk_.Blocks()) {
      if (!too_many_told_) {
        Problem(parent, "the directories hold more entries than the image has blocks (" +
                            base::WithThousands(disk_.Blocks()) + "): the rest are not read");
      }
      too_many_told_ = true;
      return;
    }
    Entry file;
    file.name = EntryName(entry, true);
    file.path = paths_.PathFor(parent, file.name);
    // Compared again at the end, so that a file counts as well formed only when reading its data
    // added no problem.
    const std::size_t problems_before = reading_.image.problems.size();
    file.prodos =
        ProdosFileFacts{At(entry, 0x10), Word(entry, 0x1F), static_cast<std::uint8_t>(storage)};
    const std::size_t key = Word(entry, 0x11);
    const std::size_t end_of_file = EndOfFile(entry, 0x15);
    if (storage == kSubdirectory) {
      file.folder = true;
      // Copied because the entry is moved into the list before its directory is read; that order
      // puts a folder ahead of its contents.
      const std::string path = file.path;
      reading_.image.entries.push_back(std::move(file));
      ++reading_.well_formed;
      // The volume directory is depth 0, so directories are read down to depth 31. A folder found
      // there is listed but not opened, which bounds the recursion.
      if (depth + 1 >= kDeepestFolder) {
        Problem(path, "its folders nest deeper than " + std::to_string(kDeepestFolder));
        return;
      }
      ReadDirectory(key, path, depth + 1);
      return;
    }
    if (storage == kForked || (storage >= kSeedling && storage <= kTree)) {
      const std::size_t budget_before = budget_.Left();
      const std::string data = FileData(file.path, storage, key, end_of_file);
      // The storage type takes the low 8 bits and the end of file the bits above: a sapling of
      // 1,716 bytes gives 0x6B402. ReadProdosFile unpacks it the same way. The length is what was
      // really read, which damage can make shorter than the end of file.
      file.place = {key, static_cast<std::uint64_t>(storage) | (std::uint64_t{end_of_file} << 8), 0,
                    data.size(), budget_before - budget_.Left()};
    } else {
      Problem(file.path,
              "its storage type " + std::to_string(storage) + " holds no file ProDOS reads");
    }
    reading_.image.entries.push_back(std::move(file));
    if (reading_.image.problems.size() == problems_before) ++reading_.well_formed;
  }

  // The data fork of a file with a resource fork.
  std::string ReadForkedFile(const std::string& path, std::size_t key) {
    const Fetched extended = disk_.Block(key);
    if (!extended.Ok()) {
      Problem(path, "its extended key block is " + extended.problem);
      return "";
    }
    const std::string_view bytes = extended.bytes;
    const int storage = At(bytes, 0) & 0x0F;
    if (storage < kSeedling || storage > kTree) {
      Problem(path, "its data fork's storage type " + std::to_string(storage) +
                        " is not one ProDOS reads");
      return "";
    }
    // The data fork's record is at the block's start: type at 0, key block at 1, end of file at 5.
    // The fork is then read like a plain file.
    return ReadFile(path, storage, Word(bytes, 1), EndOfFile(bytes, 5));
  }

  // An index or master index block of the file at `path`, read against the budget; nothing
  // (and the problem told, `which` naming the block for it) when it cannot be read.
  std::optional<std::string> IndexBlock(const std::string& path, std::size_t block,
                                        std::string_view which) {
    if (!budget_.Take(kAppleBlockBytes)) {
      Problem(path, std::string(kBudgetSpent));
      return std::nullopt;
    }
    Fetched index = disk_.Block(block);
    if (!index.Ok()) {
      Problem(path, std::string(which) + index.problem);
      return std::nullopt;
    }
    return std::move(index.bytes);
  }

  // A seedling, sapling or tree file's `end_of_file` bytes from its key block on.
  std::string ReadFile(const std::string& path, int storage, std::size_t key,
                       std::size_t end_of_file) {
    // Indexed by storage type, so callers must pass 1 to 3. Capping the length keeps the block
    // loop inside the maps: one block for a seedling, 256 pointers for a sapling, 128 index blocks
    // for a tree.
    static constexpr std::size_t kCapacity[] = {0, 512, 256 * 512, 128 * 256 * 512};
    static constexpr const char* kStorageName[] = {"", "a seedling", "a sapling", "a tree"};
    std::size_t length = end_of_file;
    if (length > kCapacity[storage]) {
      Problem(path, "its end of file at byte " + base::WithThousands(length) + " is more than " +
                        kStorageName[storage] + " file holds (" +
                        base::WithThousands(kCapacity[storage]) + " bytes)");
      length = kCapacity[storage];
    }
    if (length > disk_.SizeBytes()) {
      Problem(path, "its length of " + base::WithThousands(length) +
                        " bytes is more than the image holds (" +
                        base::WithThousands(disk_.SizeBytes()) + ")");
      length = disk_.SizeBytes();
    }
    std::string data;
    std::optional<std::string> master;
    std::optional<std::string> index;
    // Matches no index block, so a tree's first data block loads its index.
    std::size_t index_number = static_cast<std::size_t>(-1);
    // Rounded up: 1,716 bytes take 4 blocks, and the 2,048 bytes read are trimmed at the end.
    const std::size_t blocks = (length + kAppleBlockBytes - 1) / kAppleBlockBytes;
    if (storage == kTree) {
      master = IndexBlock(path, key, "its master index block is ");
      if (!master) return data;
    } else if (storage == kSapling) {
      index = IndexBlock(path, key, "its index block is ");
      if (!index) return data;
    }
    for (std::size_t k = 0; k < blocks; ++k) {
      std::size_t block = key;
      // An index block serves 256 data blocks in a row and is fetched only when that number
      // changes: block 300 of a tree is pointer 44 of index block 1.
      if (storage == kTree && k / 256 != index_number) {
        index_number = k / 256;
        const std::size_t index_block = IndexPointer(*master, index_number);
        // A zero in the master index is a hole of 256 blocks; an index of zeros stands in for it,
        // so the code below fills it like any single hole.
        index = index_block == 0
                    ? std::string(kAppleBlockBytes, '\0')
                    : IndexBlock(path, index_block, "its master index block points to ");
        if (!index) break;
      }
      if (storage != kSeedling) block = IndexPointer(*index, k % 256);
      // Taken before the test for a hole, so zeros that occupy no block on the disk still count
      // against the budget.
      if (!budget_.Take(kAppleBlockBytes)) {
        Problem(path, std::string(kBudgetSpent));
        break;
      }
      // Block 0 is a boot block and holds no file data; as a pointer it marks a sparse block,
      // which reads as zeros.
      if (block == 0) {
        data.append(kAppleBlockBytes, '\0');
        continue;
      }
      const Fetched piece = disk_.Block(block);
      if (!piece.Ok()) {
        Problem(path, (storage == kSeedling ? "its data block is " : "its index block points to ") +
                          piece.problem);
        // The bytes before the damaged block are kept, so the result may be shorter than the
        // length.
        break;
      }
      data += piece.bytes;
    }
    if (data.size() > length) data.resize(length);
    return data;
  }

  const AppleDisk& disk_;
  FileBudget budget_;
  std::vector<bool> directory_blocks_;
  EntryPaths paths_;
  bool too_many_told_ = false;
  DiskReading reading_;
};

}  // namespace

// Tells a ProDOS volume by its directory's key block: no previous block, a volume header's type, a
// usable entry layout, and a name of 1 to 15 letters, digits or dots. A zero length is refused
// because an empty name would pass the character test.
bool HasProdosDirectory(const AppleDisk& disk) {
  const Fetched key = disk.Block(kVolumeDirectoryBlock);
  if (!key.Ok() || Word(key.bytes, 0) != 0) return false;
  const std::string_view header = std::string_view(key.bytes).substr(kEntriesStart);
  const std::size_t name_length = At(header, 0) & 0x0F;
  if ((At(header, 0) >> 4) != kVolumeHeader || name_length == 0 || !LayoutOf(key.bytes))
    return false;
  const std::string_view name = header.substr(1, name_length);
  return std::all_of(name.begin(), name.end(), IsNameCharacter);
}

// The size the volume header gives, not compared here with the image's own; 0 when block 2 cannot
// be read or the size is too small for a volume.
std::size_t ProdosVolumeBlocks(const AppleDisk& disk) {
  const Fetched key = disk.Block(kVolumeDirectoryBlock);
  const std::size_t blocks = key.Ok() ? Word(key.bytes, kEntriesStart + 0x25) : 0;
  return blocks >= kSmallestVolumeBlocks ? blocks : 0;
}

DiskReading ReadProdosDisk(const AppleDisk& disk) {
  return ProdosReader(disk, FileBudget::ForImage(disk.DataBytes())).Read();
}

std::string ReadProdosFile(const AppleDisk& disk, const EntryPlace& place) {
  // The budget is what listing this file spent, so the same disk gives the same bytes however much
  // other files took. The problems go with the reader, having been told at listing, hence the
  // empty path.
  ProdosReader reader(disk, FileBudget(static_cast<std::size_t>(place.budget)));
  std::string data = reader.FileData("", static_cast<int>(place.extra & 0xFF),
                                     static_cast<std::size_t>(place.start),
                                     static_cast<std::size_t>(place.extra >> 8));
  // The minimum lets the resize only shorten; a larger length would pad the data with zeros.
  data.resize(std::min<std::size_t>(data.size(), static_cast<std::size_t>(place.length)));
  return data;
}

}  // namespace meldix::containers
