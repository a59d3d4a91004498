#pragma once
// Builders of small disk images written byte by byte from the file systems' layouts, as DOS 3.3,
// ProDOS and a 1541 drive lay them down: a DOS 3.3 or ProDOS 5.25" image in either sector
// order, a ProDOS image of any size, a 2IMG wrapper, a .d64 image. Each keeps where it put a
// file's chains, so that a test can damage one on purpose. Pure byte code, independent of the
// readers under test.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meldix::testing {

inline void PutWord(std::string& bytes, std::size_t offset, std::size_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// The position in a track, in the other Apple II sector order, of the sector at `position`.
inline std::size_t OtherAppleOrder(std::size_t position) {
  return position == 0 || position == 15 ? position : 15 - position;
}

// A 5.25" image held in DOS order, rewritten in the other order: each track's sector p at
// position 15 - p (0 and 15 stay).
inline std::string ReorderedApple525(std::string_view image) {
  std::string other(image);
  for (std::size_t track = 0; track < image.size() / 4096; ++track) {
    for (std::size_t position = 0; position < 16; ++position) {
      other.replace((track * 16 + OtherAppleOrder(position)) * 256, 256,
                    image.substr((track * 16 + position) * 256, 256));
    }
  }
  return other;
}

// A DOS 3.3 disk: VTOC at track 17 sector 0, a catalog of 15 sectors from track 17 sector 15
// down to sector 1, files on track 18 on, each a track/sector list and its data sectors.
class Dos33Image {
 public:
  Dos33Image() : image_(143'360, '\0') {
    std::string& vtoc = Sector(17, 0);
    vtoc[1] = 17;
    vtoc[2] = 15;
    vtoc[3] = 3;
    vtoc[6] = static_cast<char>(254);
    vtoc[0x27] = 122;
    vtoc[0x34] = 35;
    vtoc[0x35] = 16;
    PutWord(vtoc, 0x36, 256);
    for (int sector = 15; sector >= 2; --sector) {
      Sector(17, sector)[1] = 17;
      Sector(17, sector)[2] = static_cast<char>(sector - 1);
    }
    Flush();
  }

  struct Placed {
    int list_track, list_sector;            // its (first) track/sector list
    int catalog_sector;                     // on track 17
    std::size_t entry_offset;               // of its entry in that sector
    std::vector<std::pair<int, int>> data;  // its data sectors
  };

  // A file of `data` (for a B file, the four-byte prefix included) with the type byte `type`
  // ($04 B, $00 T, ... with $80 for a lock), `name` in high-bit ASCII blank-filled to 30.
  Placed Add(std::string_view name, int type, std::string_view data) {
    Placed placed{};
    const std::size_t index = files_++;
    placed.catalog_sector = 15 - static_cast<int>(index / 7);
    placed.entry_offset = 0x0B + (index % 7) * 35;
    const std::size_t sectors = (data.size() + 255) / 256;
    std::size_t lists = (sectors + 121) / 122;
    if (lists == 0) lists = 1;
    std::vector<std::pair<int, int>> list_sectors;
    for (std::size_t i = 0; i < lists; ++i) list_sectors.push_back(Next());
    for (std::size_t i = 0; i < sectors; ++i) placed.data.push_back(Next());
    for (std::size_t i = 0; i < lists; ++i) {
      std::string& list = Sector(list_sectors[i].first, list_sectors[i].second);
      if (i + 1 < lists) {
        list[1] = static_cast<char>(list_sectors[i + 1].first);
        list[2] = static_cast<char>(list_sectors[i + 1].second);
      }
      PutWord(list, 5, i * 122);
      for (std::size_t k = 0; k < 122 && i * 122 + k < sectors; ++k) {
        list[0x0C + 2 * k] = static_cast<char>(placed.data[i * 122 + k].first);
        list[0x0C + 2 * k + 1] = static_cast<char>(placed.data[i * 122 + k].second);
      }
    }
    for (std::size_t i = 0; i < sectors; ++i) {
      std::string piece(data.substr(i * 256, 256));
      piece.resize(256, '\0');
      Sector(placed.data[i].first, placed.data[i].second) = piece;
    }
    std::string& catalog = Sector(17, placed.catalog_sector);
    const std::size_t at = placed.entry_offset;
    catalog[at] = static_cast<char>(list_sectors[0].first);
    catalog[at + 1] = static_cast<char>(list_sectors[0].second);
    catalog[at + 2] = static_cast<char>(type);
    for (std::size_t i = 0; i < 30; ++i) {
      catalog[at + 3 + i] = static_cast<char>((i < name.size() ? name[i] : ' ') | 0x80);
    }
    PutWord(catalog, at + 0x21, lists + sectors);
    placed.list_track = list_sectors[0].first;
    placed.list_sector = list_sectors[0].second;
    Flush();
    return placed;
  }

  // A B file: load address and length, then `contents`.
  Placed AddBinary(std::string_view name, std::size_t load_address, std::string_view contents) {
    std::string data(4, '\0');
    PutWord(data, 0, load_address);
    PutWord(data, 2, contents.size());
    data += contents;
    return Add(name, 0x04, data);
  }

  // The VTOC's free-sector bitmap (from +$38, 4 bytes a track: sectors 15-8, then 7-0, a bit set
  // for a free sector): every sector this builder has not used on tracks 18 and up is free.
  void WriteBitmap() {
    std::string& vtoc = Sector(17, 0);
    for (int sector = next_; sector < 17 * 16; ++sector) {
      const std::size_t at =
          0x38 + 4 * static_cast<std::size_t>(18 + sector / 16) + (sector % 16 >= 8 ? 0 : 1);
      vtoc[at] = static_cast<char>(vtoc[at] | (1 << (sector % 8)));
    }
  }

  // The 256 bytes of DOS's track and sector, to change before Bytes() (the image is
  // rewritten from the sectors by Bytes()).
  std::string& Sector(int track, int sector) {
    if (sectors_.empty()) {
      for (std::size_t i = 0; i < 560; ++i) sectors_.push_back(image_.substr(i * 256, 256));
    }
    return sectors_[static_cast<std::size_t>(track * 16 + sector)];
  }

  // The image in DOS order, or in ProDOS order.
  std::string Bytes(bool prodos_order = false) {
    Flush();
    return prodos_order ? ReorderedApple525(image_) : image_;
  }

 private:
  std::pair<int, int> Next() {
    const std::pair<int, int> sector{18 + next_ / 16, next_ % 16};
    ++next_;
    return sector;
  }
  void Flush() {
    for (std::size_t i = 0; i < sectors_.size(); ++i) image_.replace(i * 256, 256, sectors_[i]);
  }

  std::string image_;
  std::vector<std::string> sectors_;
  std::size_t files_ = 0;
  int next_ = 0;
};

// A ProDOS volume in ProDOS order: boot blocks 0-1, a volume directory of blocks 2-5, the
// bitmap at block 6, then files and folders, each file stored as seedling, sapling or tree by
// its size. All-zero data blocks are left sparse when asked.
class ProdosImage {
 public:
  struct Directory {
    std::vector<std::size_t> blocks;
    std::size_t used_entries = 1;  // the header
  };
  struct Placed {
    std::size_t entry_block, entry_offset;  // of its directory entry
    std::size_t key_block;
    std::vector<std::size_t> index_blocks;  // a sapling's index, or a tree's master then indexes
    std::vector<std::size_t> data_blocks;   // 0 where sparse
  };

  ProdosImage(std::string_view volume_name, std::size_t blocks)
      : image_(blocks * 512, '\0'), next_block_(7) {
    volume_.blocks = {2, 3, 4, 5};
    Chain(volume_.blocks);
    Header(2, 0xF0, volume_name);
    PutWord(Block(2), 0x27, 6);
    PutWord(Block(2), 0x29, blocks);
  }

  Directory& Volume() { return volume_; }

  // A folder of two directory blocks in `parent`.
  Directory& AddFolder(Directory& parent, std::string_view name) {
    const std::vector<std::size_t> blocks{Allocate(), Allocate()};
    Chain(blocks);
    Header(blocks[0], 0xE0, name);
    PutWord(Block(blocks[0]), 0x27, parent.blocks[0]);
    std::string entry = Entry(0xD0, name, 0x0F, blocks[0], 0);
    Place(parent, entry);
    folders_.push_back(std::make_unique<Directory>());
    folders_.back()->blocks = blocks;
    return *folders_.back();
  }

  // A file of `data` in `directory`, with its file and auxiliary type; `version` is the word at
  // +$1C (GS/OS lower-case flags).
  Placed AddFile(Directory& directory, std::string_view name, int file_type, int aux_type,
                 std::string_view data, bool sparse = false, int version = 0) {
    Placed placed{};
    const std::size_t count = std::max<std::size_t>(1, (data.size() + 511) / 512);
    for (std::size_t i = 0; i < count; ++i) {
      std::string block(data.substr(std::min(data.size(), i * 512), 512));
      block.resize(512, '\0');
      if (sparse && count > 1 && block == std::string(512, '\0')) {
        placed.data_blocks.push_back(0);
        continue;
      }
      placed.data_blocks.push_back(Allocate());
      Block(placed.data_blocks.back()) = block;
    }
    int storage = 1;
    if (count == 1) {
      placed.key_block = placed.data_blocks[0];
    } else if (count <= 256) {
      storage = 2;
      placed.key_block = Allocate();
      placed.index_blocks.push_back(placed.key_block);
      Index(placed.key_block, placed.data_blocks, 0);
    } else {
      storage = 3;
      placed.key_block = Allocate();
      placed.index_blocks.push_back(placed.key_block);
      std::vector<std::size_t> indexes;
      for (std::size_t first = 0; first < count; first += 256) {
        indexes.push_back(Allocate());
        placed.index_blocks.push_back(indexes.back());
        Index(indexes.back(), placed.data_blocks, first);
      }
      Index(placed.key_block, indexes, 0);
    }
    std::string entry = Entry(storage << 4, name, file_type, placed.key_block, data.size());
    PutWord(entry, 0x1F, static_cast<std::size_t>(aux_type));
    PutWord(entry, 0x1C, static_cast<std::size_t>(version));
    const auto [block, offset] = Place(directory, entry);
    placed.entry_block = block;
    placed.entry_offset = offset;
    return placed;
  }

  // The free-space bitmap at block 6 (a bit a block, the high bit first, 1 free): every block
  // from the first this builder has not used is free.
  void WriteBitmap() {
    std::string& bitmap = Block(6);
    for (std::size_t block = next_block_; block < image_.size() / 512; ++block) {
      bitmap[block / 8] = static_cast<char>(bitmap[block / 8] | (0x80 >> (block % 8)));
    }
  }

  std::string& Block(std::size_t block) {
    blocks_.resize(image_.size() / 512);
    if (blocks_[block].empty()) blocks_[block] = image_.substr(block * 512, 512);
    return blocks_[block];
  }

  // The image in ProDOS order, or (5.25" only) in DOS order.
  std::string Bytes(bool dos_order = false) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      if (!blocks_[i].empty()) image_.replace(i * 512, 512, blocks_[i]);
    }
    return dos_order ? ReorderedApple525(image_) : image_;
  }

 private:
  std::size_t Allocate() { return next_block_++; }

  void Chain(const std::vector<std::size_t>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      PutWord(Block(blocks[i]), 0, i == 0 ? 0 : blocks[i - 1]);
      PutWord(Block(blocks[i]), 2, i + 1 < blocks.size() ? blocks[i + 1] : 0);
    }
  }

  void Header(std::size_t block, int storage, std::string_view name) {
    std::string& bytes = Block(block);
    bytes[4] = static_cast<char>(storage | static_cast<int>(name.size()));
    bytes.replace(5, name.size(), name);
    bytes[0x23] = 0x27;
    bytes[0x24] = 0x0D;
  }

  static std::string Entry(int storage, std::string_view name, int file_type, std::size_t key,
                           std::size_t end_of_file) {
    std::string entry(0x27, '\0');
    entry[0] = static_cast<char>(storage | static_cast<int>(name.size()));
    entry.replace(1, name.size(), name);
    entry[0x10] = static_cast<char>(file_type);
    PutWord(entry, 0x11, key);
    PutWord(entry, 0x15, end_of_file & 0xFFFF);
    entry[0x17] = static_cast<char>(end_of_file >> 16);
    return entry;
  }

  std::pair<std::size_t, std::size_t> Place(Directory& directory, std::string_view entry) {
    const std::size_t slot = directory.used_entries++;
    const std::size_t block = directory.blocks.at(slot / 13);
    const std::size_t offset = 4 + (slot % 13) * 0x27;
    Block(block).replace(offset, entry.size(), entry);
    return {block, offset};
  }

  void Index(std::size_t block, const std::vector<std::size_t>& pointers, std::size_t first) {
    std::string& index = Block(block);
    for (std::size_t i = 0; i < 256 && first + i < pointers.size(); ++i) {
      index[i] = static_cast<char>(pointers[first + i] & 0xFF);
      index[256 + i] = static_cast<char>(pointers[first + i] >> 8);
    }
  }

  std::string image_;
  std::vector<std::string> blocks_;
  std::size_t next_block_;
  Directory volume_;
  std::vector<std::unique_ptr<Directory>> folders_;
};

// A 2IMG file around `data`: format 0 DOS order, 1 ProDOS order, 2 nibbles.
inline std::string TwoImg(std::string_view data, int format) {
  std::string header(64, '\0');
  header.replace(0, 4, "2IMG");
  header.replace(4, 4, "TEST");
  PutWord(header, 8, 64);
  PutWord(header, 10, 1);
  header[12] = static_cast<char>(format);
  const std::size_t blocks = format == 1 ? data.size() / 512 : 0;
  PutWord(header, 20, blocks & 0xFFFF);
  PutWord(header, 22, blocks >> 16);
  header[24] = 64;
  PutWord(header, 28, data.size() & 0xFFFF);
  PutWord(header, 30, data.size() >> 16);
  return header + std::string(data);
}

// A 1541 disk: the BAM at track 18 sector 0, the directory from track 18 sector 1 on, files on
// tracks 1 on (18 skipped), one sector after another. Names are PETSCII bytes, padded with $A0.
class D64Image {
 public:
  static int SectorsOnTrack(int track) {
    return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17;
  }
  static std::size_t Offset(int track, int sector) {
    std::size_t sectors = 0;
    for (int t = 1; t < track; ++t) sectors += static_cast<std::size_t>(SectorsOnTrack(t));
    return (sectors + static_cast<std::size_t>(sector)) * 256;
  }

  struct Placed {
    int directory_sector;
    std::size_t entry_offset;                // in that sector
    std::vector<std::pair<int, int>> chain;  // its sectors
  };

  explicit D64Image(std::string_view disk_name, int tracks = 35) {
    image_.assign(Offset(tracks + 1, 0), '\0');
    std::string bam(256, '\0');
    bam[0] = 18;
    bam[1] = 1;
    bam[2] = 0x41;
    std::string name(disk_name);
    name.resize(16, '\xA0');
    bam.replace(0x90, 16, name);
    bam.replace(0xA0, 7,
                "\xA0\xA0"
                "00\xA0"
                "2A");
    Put(18, 0, bam);
    std::string directory(256, '\0');
    directory[1] = '\xFF';
    Put(18, 1, directory);
  }

  // A file of type byte `type` ($82 a closed PRG, $81 SEQ) whose chain holds `data`; the
  // chain starts on `first_track` when given (0: the next free sector).
  Placed Add(std::string_view petscii_name, int type, std::string_view data, int first_track = 0) {
    Placed placed{};
    if (first_track != 0) {
      track_ = first_track;
      sector_ = 0;
    }
    const std::size_t sectors = std::max<std::size_t>(1, (data.size() + 253) / 254);
    for (std::size_t i = 0; i < sectors; ++i) placed.chain.push_back(Next());
    for (std::size_t i = 0; i < sectors; ++i) {
      std::string sector(256, '\0');
      const std::string_view piece = data.substr(std::min(data.size(), i * 254), 254);
      sector.replace(2, piece.size(), piece);
      if (i + 1 < sectors) {
        sector[0] = static_cast<char>(placed.chain[i + 1].first);
        sector[1] = static_cast<char>(placed.chain[i + 1].second);
      } else {
        sector[1] = static_cast<char>(piece.size() + 1);
      }
      Put(placed.chain[i].first, placed.chain[i].second, sector);
    }
    const std::size_t index = files_++;
    placed.directory_sector = 1 + static_cast<int>(index / 8);
    placed.entry_offset = (index % 8) * 32;
    if (index % 8 == 0 && index != 0) {
      image_[Offset(18, placed.directory_sector - 1)] = 18;
      image_[Offset(18, placed.directory_sector - 1) + 1] =
          static_cast<char>(placed.directory_sector);
      image_[Offset(18, placed.directory_sector) + 1] = '\xFF';
    }
    const std::size_t at = Offset(18, placed.directory_sector) + placed.entry_offset;
    image_[at + 2] = static_cast<char>(type);
    image_[at + 3] = static_cast<char>(placed.chain[0].first);
    image_[at + 4] = static_cast<char>(placed.chain[0].second);
    std::string name(petscii_name);
    name.resize(16, '\xA0');
    image_.replace(at + 5, 16, name);
    PutWord(image_, at + 0x1E, sectors);
    return placed;
  }

  std::string& Bytes() { return image_; }
  char& At(int track, int sector, std::size_t offset) {
    return image_[Offset(track, sector) + offset];
  }

 private:
  void Put(int track, int sector, std::string_view bytes) {
    image_.replace(Offset(track, sector), 256, bytes);
  }
  std::pair<int, int> Next() {
    if (sector_ >= SectorsOnTrack(track_)) {
      ++track_;
      sector_ = 0;
    }
    if (track_ == 18) ++track_;
    return {track_, sector_++};
  }

  std::string image_;
  std::size_t files_ = 0;
  int track_ = 1;
  int sector_ = 0;
};

}  // namespace meldix::testing
