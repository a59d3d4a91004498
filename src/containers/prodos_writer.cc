/*
 * Holds a ProDOS volume in memory as one string of 512-byte blocks in ProDOS order, adds files to
 * it and turns it back into an image file. The string starts as a fresh volume or as an existing
 * image rearranged block by block, and keeps its length from then on, so entries and headers are
 * passed about as plain byte offsets. Adding a file walks or makes its folders, finds an entry,
 * stores the data in blocks taken from the bitmap, and writes the entry last. The private steps
 * may fail halfway and leave their changes behind; Add keeps a copy of the volume and puts it
 * back. The order and wrapper of the image matter again only when the bytes are asked for.
 */
#include "containers/prodos_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "containers/apple_image.h"
#include "containers/container_table.h"
#include "containers/prodos_disk.h"
#include "containers/two_img.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kVolumeDirectoryBlock = 2;
constexpr std::size_t kVolumeDirectoryBlocks = 4;
// Used only to lay out a fresh volume; on an existing one the bitmap's place is read from the
// volume header (BitmapAt).
constexpr std::size_t kFirstBitmapBlock = 6;
constexpr std::size_t kEntriesStart = 4;
constexpr std::size_t kEntryBytes = 0x27;
// 4 + 13 * 39 = 511, so the entries fit the block with one byte to spare.
constexpr std::size_t kEntriesPerBlock = 13;
constexpr std::uint8_t kSeedling = 1;
constexpr std::uint8_t kSapling = 2;
constexpr std::uint8_t kTree = 3;
constexpr std::uint8_t kSubdirectory = 0xD;
constexpr std::uint8_t kDirectoryType = 0x0F;
// Read, write, rename and destroy allowed; backup needed.
constexpr std::uint8_t kAccess = 0xE3;
// A master index of 128 index blocks, each of 256 data blocks: 32,768 blocks.
constexpr std::size_t kMostTreeBlocks = 128 * 256;

// Rounds up: 512 bytes take 1 block, 513 take 2. Zero bytes give 0, which StoreData raises to 1.
std::size_t Blocks(std::size_t bytes) { return (bytes + kAppleBlockBytes - 1) / kAppleBlockBytes; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The folder's components, '/' between.
std::vector<std::string_view> Components(std::string_view folder) {
  // The parts are views into `folder`, so they live no longer than its text. A trailing '/' adds
  // no part, but a leading or doubled one gives an empty part, which Folder turns into the name
  // "FOLDER".
  std::vector<std::string_view> parts;
  while (!folder.empty()) {
    const std::size_t slash = folder.find('/');
    parts.push_back(folder.substr(0, slash));
    folder = slash == std::string_view::npos ? std::string_view() : folder.substr(slash + 1);
  }
  return parts;
}

// The cast keeps bytes of $80 and up from turning negative where char is signed, which would spoil
// the shifts and ORs built on this.
std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}
std::size_t Word(std::string_view bytes, std::size_t offset) {
  return At(bytes, offset) | (std::size_t{At(bytes, offset + 1)} << 8);
}
// Keeps the low 8 bits only, so callers can pass a wider value and shift it down for the bytes
// that follow.
void Put(std::string& bytes, std::size_t offset, std::size_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
}
void PutWord(std::string& bytes, std::size_t offset, std::size_t value) {
  Put(bytes, offset, value);
  Put(bytes, offset + 1, value >> 8);
}
// An index block's pointer `i`: low byte at i, high byte at 256 + i.
void PutPointer(std::string& bytes, std::size_t index_block, std::size_t i, std::size_t block) {
  Put(bytes, index_block * kAppleBlockBytes + i, block);
  Put(bytes, index_block * kAppleBlockBytes + 256 + i, block >> 8);
}
// Reads what PutPointer writes; 0 means no block, which DeleteFile skips.
std::size_t Pointer(std::string_view bytes, std::size_t index_block, std::size_t i) {
  return At(bytes, index_block * kAppleBlockBytes + i) |
         (std::size_t{At(bytes, index_block * kAppleBlockBytes + 256 + i)} << 8);
}

// ProDOS's date and time words, as 4 bytes at `offset`: the year (of the century), month and
// day in a word (7, 4 and 5 bits), then the minute and the hour.
void PutDate(std::string& bytes, std::size_t offset, const ImageDate& date) {
  // For 15 March 2024: 24 << 9 | 3 << 5 | 15 = $306F, stored as $6F $30.
  PutWord(bytes, offset,
          static_cast<std::size_t>((date.year % 100) << 9 | date.month << 5 | date.day));
  Put(bytes, offset + 2, static_cast<std::size_t>(date.minute));
  Put(bytes, offset + 3, static_cast<std::size_t>(date.hour));
}

// The first byte of a header or entry (the storage type in the high nibble, the name's length
// in the low) and the name, padded with zeros to 15.
void PutName(std::string& bytes, std::size_t offset, std::uint8_t storage, std::string_view name) {
  // A sapling named README gives $26. The length has only a nibble and the field 15 bytes, so the
  // name must already be cut to 15, as ProdosStoredName does.
  bytes[offset] = static_cast<char>(std::size_t{storage} << 4 | name.size());
  // Clears the whole field first, since a reused entry may still hold the end of a longer name.
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 1, 15, '\0');
  std::copy(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

std::string StoredNameAt(std::string_view bytes, std::size_t offset) {
  return std::string(bytes.substr(offset + 1, At(bytes, offset) & 0x0F));
}

// The offset of entry `i` (0: the header) of directory block `block`.
std::size_t EntryAt(std::size_t block, std::size_t i) {
  return block * kAppleBlockBytes + kEntriesStart + i * kEntryBytes;
}

// The header of a directory whose key block is `block`: +$21 its file count, +$23 (a
// subdirectory's) its parent's block, +$25 its entry's number there.
std::size_t HeaderAt(std::size_t block) { return EntryAt(block, 0); }

}  // namespace

// Filters and cuts in one pass, so the limit of 15 counts kept characters, not those wanted.
// Digits and periods before the first letter are dropped: "2nd Disk-1.txt" becomes "NDDISK1.TXT".
// `fallback` is returned unchecked, so it must be a valid name itself.
std::string ProdosStoredName(std::string_view wanted, std::string_view fallback) {
  std::string name;
  for (char c : wanted) {
    if (name.size() == 15) break;
    if (IsLetter(c)) {
      name.push_back(base::AsciiUpper(c));
    } else if (!name.empty() && ((c >= '0' && c <= '9') || c == '.')) {
      name.push_back(c);
    }
  }
  return name.empty() ? std::string(fallback) : name;
}

// Takes blocks already in ProDOS order and changes nothing in them; FromImage ends here.
ProdosWriter::ProdosWriter(std::string blocks, ImageDate date, AppleImageShape shape)
    : blocks_(std::move(blocks)), date_(date), shape_(shape) {}

ProdosWriter::ProdosWriter(std::size_t blocks, std::string_view volume_name, ImageDate date,
                           AppleImageShape shape)
    : blocks_(blocks * kAppleBlockBytes, '\0'), date_(date), shape_(shape) {
  // Links blocks 2 to 5 both ways: block 2 has previous 0 and next 3, block 5 has previous 4 and
  // next 0.
  for (std::size_t i = 0; i < kVolumeDirectoryBlocks; ++i) {
    const std::size_t at = (kVolumeDirectoryBlock + i) * kAppleBlockBytes;
    PutWord(blocks_, at, i == 0 ? 0 : kVolumeDirectoryBlock + i - 1);
    PutWord(blocks_, at + 2, i + 1 == kVolumeDirectoryBlocks ? 0 : kVolumeDirectoryBlock + i + 1);
  }
  const std::size_t header = HeaderAt(kVolumeDirectoryBlock);
  PutName(blocks_, header, 0xF, ProdosStoredName(volume_name, "MELDIX"));
  PutDate(blocks_, header + 0x18, date);
  Put(blocks_, header + 0x1E, 0xC3);
  Put(blocks_, header + 0x1F, kEntryBytes);
  Put(blocks_, header + 0x20, kEntriesPerBlock);
  // Must be written before the first Free below, because BitmapAt finds the bitmap through this
  // field.
  PutWord(blocks_, header + 0x23, kFirstBitmapBlock);
  PutWord(blocks_, header + 0x25, blocks);
  // One bitmap block covers 4,096 blocks, so 280 and 1,600 both need one and block 7 is the first
  // free. The string starts as zeros, which the bitmap reads as taken, so the boot, directory and
  // bitmap blocks need no marking; a 280-block volume starts with 273 free.
  const std::size_t first_free = kFirstBitmapBlock + (blocks + 4095) / 4096;
  for (std::size_t block = first_free; block < blocks; ++block) Free(block);
}

// Checks from the cheapest to the fullest: wrapper, size, then a complete reading of the volume.
// `why` is set on every refusal and left alone on success.
std::optional<ProdosWriter> ProdosWriter::FromImage(std::string_view bytes,
                                                    std::string_view file_name, ImageDate date,
                                                    std::string& why) {
  AppleImageShape shape;
  std::string_view data = bytes;
  if (const std::optional<TwoImgHeader> header = ReadTwoImgHeader(bytes)) {
    if (header->image_format > 1) {
      why = "a nibble image (the disk's raw tracks) or one of an unknown format";
      return std::nullopt;
    }
    shape = {header->image_format == 0 ? AppleOrder::kDos : AppleOrder::kProdos, true};
    // The offset is clamped because substr throws when it starts past the end. A wrapper promising
    // more data than the file has gives a short view, which the size check below turns away.
    data = bytes.substr(std::min<std::size_t>(header->data_offset, bytes.size()),
                        static_cast<std::size_t>(header->data_length));
  }
  // Either 143,360 or 819,200 bytes. Exact sizes matter because VolumeBlocks is worked out from
  // the length of the bytes, not from the volume header.
  if (data.size() != kProdos525Blocks * kAppleBlockBytes &&
      data.size() != kProdos35Blocks * kAppleBlockBytes) {
    why = "it holds " + std::to_string(data.size()) +
          " bytes of disk, not a 140K or 800K ProDOS volume";
    return std::nullopt;
  }
  const std::optional<Container> opened = OpenContainer(bytes, file_name);
  if (!opened || opened->format != &kProdosDisk || !opened->read) {
    why = "it holds no ProDOS volume";
    return std::nullopt;
  }
  // Even one problem refuses the image: adding files follows its directory chains and trusts its
  // bitmap to tell which blocks may be overwritten.
  if (!opened->problems.empty()) {
    why = "it is damaged (" + opened->problems.front().text + ")";
    return std::nullopt;
  }
  // A bare image has no header to name its order, so the order found while opening it is used.
  if (!shape.two_img) shape.order = *opened->order;
  const AppleDisk disk(data, data.size(), shape.order);
  std::string blocks;
  // Fetching by block number undoes a DOS sector order, so block n lies at n * 512 whatever the
  // file's layout was.
  for (std::size_t block = 0; block < disk.Blocks(); ++block) blocks += disk.Block(block).bytes;
  return ProdosWriter(std::move(blocks), date, shape);
}

std::size_t ProdosWriter::BitmapAt(std::size_t block) const {
  // Eight blocks to a byte: block 10 is in byte 1 of the bitmap, at mask $80 >> 2 = $20. A bitmap
  // of several blocks works too, as they follow each other.
  return Word(blocks_, HeaderAt(kVolumeDirectoryBlock) + 0x23) * kAppleBlockBytes + block / 8;
}

bool ProdosWriter::IsFree(std::size_t block) const {
  return (At(blocks_, BitmapAt(block)) & (0x80 >> (block % 8))) != 0;
}

// Only sets the bit; the block's old contents stay until Allocate hands it out again.
void ProdosWriter::Free(std::size_t block) {
  const std::size_t at = BitmapAt(block);
  Put(blocks_, at, At(blocks_, at) | (0x80u >> (block % 8)));
}

std::size_t ProdosWriter::FreeBlocks() const {
  std::size_t free = 0;
  for (std::size_t block = 0; block < VolumeBlocks(); ++block) free += IsFree(block) ? 1 : 0;
  return free;
}

// The lowest free block, taken and zeroed; 0 when none is left (block 0 is never free).
std::size_t ProdosWriter::Allocate() {
  for (std::size_t block = 0; block < VolumeBlocks(); ++block) {
    if (!IsFree(block)) continue;
    const std::size_t at = BitmapAt(block);
    Put(blocks_, at, At(blocks_, at) & ~(0x80u >> (block % 8)));
    // Callers rely on the zeros: the tail of a file's last block, unused index pointers, and the
    // empty entries and end of chain in a new directory block.
    std::fill_n(blocks_.begin() + static_cast<std::ptrdiff_t>(block * kAppleBlockBytes),
                kAppleBlockBytes, '\0');
    return block;
  }
  return 0;
}

// Uses the same default fallback as Add, so the name foretold here is the one Add reports and
// looks for.
std::string ProdosWriter::StoredName(std::string_view wanted) const {
  return ProdosStoredName(wanted);
}

std::optional<std::size_t> ProdosWriter::EntryNamed(std::size_t directory,
                                                    std::string_view name) const {
  std::size_t block = directory;
  // `visited` ends the walk after as many steps as the volume has blocks, so a chain that loops
  // cannot hang it.
  for (std::size_t visited = 0; block != 0 && visited < VolumeBlocks(); ++visited) {
    // Entry 0 is the header in the key block only; in later blocks it is an ordinary entry.
    for (std::size_t i = block == directory ? 1 : 0; i < kEntriesPerBlock; ++i) {
      const std::size_t at = EntryAt(block, i);
      // A storage type of 0 marks a deleted entry, whose name may still be there and must not
      // match.
      if ((At(blocks_, at) >> 4) != 0 && base::EqualNoCase(StoredNameAt(blocks_, at), name)) {
        return at;
      }
    }
    block = Word(blocks_, block * kAppleBlockBytes + 2);
  }
  return std::nullopt;
}

// The entry is found, not reserved: a second call returns the same one until a name and storage
// type are written to it. A subdirectory may grow here, so a caller that fails afterwards leaves
// the added block linked in.
std::optional<std::size_t> ProdosWriter::FreeEntry(std::size_t directory) {
  std::size_t block = directory;
  std::size_t last = directory;
  for (std::size_t visited = 0; block != 0 && visited < VolumeBlocks(); ++visited) {
    for (std::size_t i = block == directory ? 1 : 0; i < kEntriesPerBlock; ++i) {
      if ((At(blocks_, EntryAt(block, i)) >> 4) == 0) return EntryAt(block, i);
    }
    last = block;
    block = Word(blocks_, block * kAppleBlockBytes + 2);
  }
  if (directory == kVolumeDirectoryBlock) return std::nullopt;  // the volume's does not grow
  const std::size_t added = Allocate();
  if (added == 0) return std::nullopt;
  // The new block is linked both ways; its own next pointer is already 0 from Allocate, which ends
  // the chain.
  PutWord(blocks_, last * kAppleBlockBytes + 2, added);
  PutWord(blocks_, added * kAppleBlockBytes, last);
  // The subdirectory's entry in its parent counts its blocks and its end of file.
  const std::size_t header = HeaderAt(directory);
  const std::size_t entry =
      EntryAt(Word(blocks_, header + 0x23), At(blocks_, header + 0x25) - std::size_t{1});
  // Growing from 1 block to 2 makes the end of file 1,024; its low two bytes go to +$15 and the
  // third to +$17.
  const std::size_t used = Word(blocks_, entry + 0x13) + 1;
  PutWord(blocks_, entry + 0x13, used);
  PutWord(blocks_, entry + 0x15, used * kAppleBlockBytes);
  Put(blocks_, entry + 0x17, (used * kAppleBlockBytes) >> 16);
  return EntryAt(added, 0);
}

// Finds the directory through the entry's own +$25 word, so that word must be written before
// counting up and not yet cleared when counting down.
void ProdosWriter::CountEntry(std::size_t entry, int change) {
  const std::size_t header = HeaderAt(Word(blocks_, entry + 0x25));
  const auto count =
      static_cast<std::size_t>(static_cast<int>(Word(blocks_, header + 0x21)) + change);
  PutWord(blocks_, header + 0x21, count);
}

std::optional<std::size_t> ProdosWriter::MakeSubdirectory(std::size_t parent,
                                                          std::string_view name) {
  // The entry comes first, as finding it may itself take a block to grow the parent; the key block
  // is then taken from what is left.
  const std::optional<std::size_t> entry = FreeEntry(parent);
  if (!entry) return std::nullopt;
  const std::size_t key = Allocate();
  if (key == 0) return std::nullopt;
  const std::size_t header = HeaderAt(key);
  PutName(blocks_, header, 0xE, name);
  Put(blocks_, header + 0x10, 0x75);
  PutDate(blocks_, header + 0x18, date_);
  Put(blocks_, header + 0x1E, 0xC3);
  Put(blocks_, header + 0x1F, kEntryBytes);
  Put(blocks_, header + 0x20, kEntriesPerBlock);
  // This is the block that holds the entry, which in a grown parent need not be its key block. The
  // entry's +$25 below holds the parent's key block instead.
  PutWord(blocks_, header + 0x23, *entry / kAppleBlockBytes);
  // Counted from 1 with the header as number 1: the entry at byte 43 of its block gives (43 - 4) /
  // 39 + 1 = 2. FreeEntry takes the 1 off again to find the entry.
  Put(blocks_, header + 0x25, (*entry % kAppleBlockBytes - kEntriesStart) / kEntryBytes + 1);
  Put(blocks_, header + 0x26, kEntryBytes);
  PutName(blocks_, *entry, kSubdirectory, name);
  Put(blocks_, *entry + 0x10, kDirectoryType);
  PutWord(blocks_, *entry + 0x11, key);
  PutWord(blocks_, *entry + 0x13, 1);
  PutWord(blocks_, *entry + 0x15, kAppleBlockBytes);
  PutDate(blocks_, *entry + 0x18, date_);
  Put(blocks_, *entry + 0x1E, kAccess);
  PutDate(blocks_, *entry + 0x21, date_);
  PutWord(blocks_, *entry + 0x25, parent);
  CountEntry(*entry, 1);
  return key;
}

// An empty folder gives the volume directory itself. Parts are compared by their stored names, so
// "my docs" and "MyDocs" lead to the same MYDOCS.
std::optional<std::size_t> ProdosWriter::Folder(std::string_view folder) {
  std::size_t directory = kVolumeDirectoryBlock;
  for (std::string_view part : Components(folder)) {
    const std::string name = ProdosStoredName(part, "FOLDER");
    if (const std::optional<std::size_t> entry = EntryNamed(directory, name)) {
      if ((At(blocks_, *entry) >> 4) != kSubdirectory) return std::nullopt;
      directory = Word(blocks_, *entry + 0x11);
      continue;
    }
    const std::optional<std::size_t> made = MakeSubdirectory(directory, name);
    if (!made) return std::nullopt;
    directory = *made;
  }
  return directory;
}

std::optional<std::pair<std::uint8_t, std::size_t>> ProdosWriter::StoreData(std::string_view data) {
  // An empty file still gets one zeroed block, so its entry has a key block.
  const std::size_t count = std::max<std::size_t>(1, Blocks(data.size()));
  // Each block a fresh one: its 512 bytes of the data, the last one zero-filled.
  auto store = [&](std::size_t k) -> std::size_t {
    const std::size_t block = Allocate();
    if (block != 0 && k * kAppleBlockBytes < data.size()) {
      const std::string_view piece = data.substr(k * kAppleBlockBytes, kAppleBlockBytes);
      std::copy(piece.begin(), piece.end(),
                blocks_.begin() + static_cast<std::ptrdiff_t>(block * kAppleBlockBytes));
    }
    return block;
  };
  if (count == 1) {
    const std::size_t block = store(0);
    if (block == 0) return std::nullopt;
    return std::pair{kSeedling, block};
  }
  // 256 blocks still fit one index; 257 need a master and two indexes, 260 blocks in all. A master
  // of 0 means a sapling from here on.
  const std::size_t master = count > 256 ? Allocate() : 0;
  if (count > 256 && master == 0) return std::nullopt;
  std::size_t index = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // Starts a new index at every 256th data block; data block 300 goes to pointer 44 of the
    // second index.
    if (k % 256 == 0) {
      index = Allocate();
      if (index == 0) return std::nullopt;
      if (master != 0) PutPointer(blocks_, master, k / 256, index);
    }
    const std::size_t block = store(k);
    if (block == 0) return std::nullopt;
    PutPointer(blocks_, index, k % 256, block);
  }
  // A sapling never gets past its first index, so `index` is still its key block.
  return master != 0 ? std::pair{kTree, master} : std::pair{kSapling, index};
}

void ProdosWriter::DeleteFile(std::size_t entry) {
  const std::uint8_t storage = At(blocks_, entry) >> 4;
  const std::size_t key = Word(blocks_, entry + 0x11);
  auto free_index = [&](std::size_t index) {
    // Pointers of 0 are sparse blocks in files written by others; freeing them would mark boot
    // block 0 as free.
    for (std::size_t i = 0; i < 256; ++i) {
      if (const std::size_t block = Pointer(blocks_, index, i); block != 0) Free(block);
    }
    Free(index);
  };
  if (storage == kTree) {
    for (std::size_t i = 0; i < 128; ++i) {
      if (const std::size_t index = Pointer(blocks_, key, i); index != 0) free_index(index);
    }
    Free(key);
  } else if (storage == kSapling) {
    free_index(key);
  } else {
    Free(key);
  }
  // Must come before the entry is cleared, since CountEntry reads its +$25 word.
  CountEntry(entry, -1);
  std::fill_n(blocks_.begin() + static_cast<std::ptrdiff_t>(entry), kEntryBytes, '\0');
}

AddResult ProdosWriter::Add(const NewImageFile& file, bool replace) {
  AddResult result{AddOutcome::kAdded, ProdosStoredName(file.name), ""};
  if (Blocks(file.data.size()) > kMostTreeBlocks) {
    result.outcome = AddOutcome::kRefused;
    result.why = "it is larger than a ProDOS file holds (16 MiB)";
    return result;
  }
  // Whole or nothing: what a file that does not fit changed is undone.
  const std::string before = blocks_;
  const auto full = [&](std::string why) {
    blocks_ = before;
    result.outcome = AddOutcome::kFull;
    result.why = std::move(why);
    return result;
  };
  const std::optional<std::size_t> directory = Folder(file.folder);
  if (!directory) return full("its folder " + file.folder + " cannot be made");
  if (const std::optional<std::size_t> there = EntryNamed(*directory, result.stored_name)) {
    // A subdirectory is never replaced by a file, even with `replace`, as that would cut off
    // everything inside it.
    if (!replace || (At(blocks_, *there) >> 4) == kSubdirectory) {
      blocks_ = before;
      result.outcome = AddOutcome::kExists;
      return result;
    }
    // Deleted before the new data is stored, so its blocks and entry can be used again; if the new
    // file then does not fit, `full` brings the old one back.
    DeleteFile(*there);
  }
  const std::optional<std::size_t> entry = FreeEntry(*directory);
  if (!entry) return full("its directory has no free entry left");
  // Counted after FreeEntry, so a block added to the directory is not charged to the file.
  const std::size_t free_before = FreeBlocks();
  const auto stored = StoreData(file.data);
  if (!stored) return full("the image has " + std::to_string(free_before) + " blocks free");
  PutName(blocks_, *entry, stored->first, result.stored_name);
  Put(blocks_, *entry + 0x10, file.prodos_type);
  PutWord(blocks_, *entry + 0x11, stored->second);
  // The blocks StoreData took, indexes included: 600 bytes use 2 data blocks and an index, so 3.
  PutWord(blocks_, *entry + 0x13, free_before - FreeBlocks());
  PutWord(blocks_, *entry + 0x15, file.data.size());
  // The third byte of the size: 70,000 is $11170, stored as $1170 in the word and 1 here.
  Put(blocks_, *entry + 0x17, file.data.size() >> 16);
  PutDate(blocks_, *entry + 0x18, date_);
  Put(blocks_, *entry + 0x1E, kAccess);
  PutWord(blocks_, *entry + 0x1F, file.aux_type);
  PutDate(blocks_, *entry + 0x21, date_);
  PutWord(blocks_, *entry + 0x25, *directory);
  CountEntry(*entry, 1);
  return result;
}

std::string ProdosWriter::Bytes() const {
  std::string image;
  if (shape_.order == AppleOrder::kProdos) {
    image = blocks_;
  } else {
    // The disk view reads blocks_ as ProDOS order; asking it for sectors in track and number order
    // writes them out in DOS order.
    const AppleDisk disk(blocks_, blocks_.size(), AppleOrder::kProdos);
    for (int track = 0; track < disk.Tracks(); ++track) {
      for (int sector = 0; sector < kAppleSectorsPerTrack; ++sector) {
        image += disk.Sector(track, sector).bytes;
      }
    }
  }
  if (!shape_.two_img) return image;
  // The wrapper is built anew from the order and block count; nothing else of an opened 2IMG's
  // header is kept.
  return TwoImgFile(image, shape_.order, VolumeBlocks());
}

}  // namespace meldix::containers
