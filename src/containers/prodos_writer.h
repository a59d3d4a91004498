#pragma once
// Writing a ProDOS volume (the layouts are prodos_disk.h's): a fresh one of 280 blocks (5.25")
// or 1,600 (3.5"), or an existing one read whole, with files added. A fresh volume holds empty
// boot blocks 0-1, the volume directory in blocks 2-5 and the free-space bitmap from block 6
// (a bit a block, 1 free, the high bit first). A file is a seedling (up to 512 bytes), a
// sapling (up to 128 KiB: an index block) or a tree (a master index), every block stored, none
// sparse; a subfolder is a directory that grows a block at a time. The image comes out in
// ProDOS order, in DOS order on request (5.25" only), and in a 2IMG wrapper on request. Pure
// code; depends on prodos_disk.h and image_writer.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "containers/apple_disk.h"
#include "containers/image_writer.h"

namespace meldix::containers {

inline constexpr std::size_t kProdos525Blocks = 280;
inline constexpr std::size_t kProdos35Blocks = 1'600;

// How the image's file keeps the volume.
struct AppleImageShape {
  AppleOrder order = AppleOrder::kProdos;
  bool two_img = false;
};

// A name as ProDOS keeps it: letters (made capitals), digits and periods, the first a letter,
// at most 15; other characters dropped. `fallback` when nothing is left.
std::string ProdosStoredName(std::string_view wanted, std::string_view fallback = "FILE");

class ProdosWriter : public ImageWriter {
 public:
  // A fresh volume of `blocks` (280 or 1,600) named by ProdosStoredName(volume_name, "MELDIX").
  ProdosWriter(std::size_t blocks, std::string_view volume_name, ImageDate date,
               AppleImageShape shape);
  // The volume of an existing image file (`bytes`, a 2IMG's or a bare image's), kept in the
  // shape it has; nothing, with `why`, when it is no ProDOS volume MELDIX reads without a
  // problem (damaged, cut, nibbles).
  static std::optional<ProdosWriter> FromImage(std::string_view bytes, std::string_view file_name,
                                               ImageDate date, std::string& why);

  AddResult Add(const NewImageFile& file, bool replace) override;
  std::string StoredName(std::string_view wanted) const override;
  std::string Bytes() const override;

  std::size_t FreeBlocks() const;

 private:
  ProdosWriter(std::string blocks, ImageDate date, AppleImageShape shape);

  // Entries are told by their offset in blocks_. The key block of the directory at `folder`
  // ("" the volume's), its subdirectories made when missing; nothing when one cannot be made
  // or a file has its name.
  std::optional<std::size_t> Folder(std::string_view folder);
  std::optional<std::size_t> MakeSubdirectory(std::size_t parent, std::string_view name);
  // A free entry of `directory`, a block added to a subdirectory when all are taken.
  std::optional<std::size_t> FreeEntry(std::size_t directory);
  std::optional<std::size_t> EntryNamed(std::size_t directory, std::string_view name) const;
  // The entry's file deleted: its blocks freed, its directory's count lowered.
  void DeleteFile(std::size_t entry);
  // `data` stored in fresh blocks: its storage type and key block, or nothing when full.
  std::optional<std::pair<std::uint8_t, std::size_t>> StoreData(std::string_view data);
  void CountEntry(std::size_t entry, int change);
  std::size_t VolumeBlocks() const { return blocks_.size() / kAppleBlockBytes; }
  std::size_t Allocate();
  void Free(std::size_t block);
  bool IsFree(std::size_t block) const;
  std::size_t BitmapAt(std::size_t block) const;

  std::string blocks_;  // the volume, ProDOS order
  ImageDate date_;
  AppleImageShape shape_;
};

}  // namespace meldix::containers
