#pragma once
// Writing a PC floppy with a FAT12 file system (the layouts are fat_volume.h's): a fresh image
// of 360K, 720K, 1.2M or 1.44M as DOS formats them, or an existing FAT12 volume read whole,
// with files added. A fresh one holds a boot sector (the BIOS parameter block of its size, a
// stub that says it is no system disk, $55 $AA at +510), two FATs (entry 0 the media byte and
// $FF $FF, entry 1 $FFF), the root directory (its first entry the volume label) and the
// clusters. A file takes the lowest free clusters, both FATs kept alike; a subfolder is a
// directory of one cluster ("." and ".." first) that grows a cluster at a time. Names are DOS
// 8.3 short names without long-name entries (a file of the image is found by its long name
// too, and replaced in its entry, its long name kept); every entry has its date and time. Pure
// code; depends on image_writer.h.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "containers/image_writer.h"

namespace meldix::containers {

enum class FatFloppy { k360K, k720K, k1200K, k1440K };

// A name as DOS keeps it (11 bytes in an entry, shown "NAME.EXT"): capitals; the characters
// DOS refuses (blanks, " * + , / : ; < = > ? [ \ ] | and every byte outside ASCII) made '_';
// the extension the part after the last period, cut to 3, the rest without its periods cut to
// 8; a device's name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) given a leading '_'. `fallback`
// when nothing is left.
std::string FatStoredName(std::string_view wanted, std::string_view fallback = "FILE");

class FatWriter : public ImageWriter {
 public:
  // A fresh floppy of `size`, its volume label the characters of `label` DOS keeps, capitals,
  // at most 11 ("MELDIX" when none is left), its serial number and entries dated `date`.
  FatWriter(FatFloppy size, std::string_view label, ImageDate date);
  // The volume of an existing image: a FAT12 volume from its first sector (no partition table,
  // not a DOS 1.x floppy without a parameter block); nothing, with `why`, when it is none MELDIX
  // reads without a problem.
  static std::optional<FatWriter> FromImage(std::string_view bytes, std::string_view file_name,
                                            ImageDate date, std::string& why);

  // A name met again (another file this writer added to the folder has it, "PICTURE1.PBM"
  // for "picture1.pbm" after "picture 1.pbm") is numbered within 8.3, "PICTUR~1.PBM"; a name
  // the image held before is that file.
  AddResult Add(const NewImageFile& file, bool replace) override;
  std::string StoredName(std::string_view wanted) const override;
  std::string Bytes() const override { return bytes_; }

  std::size_t FreeClusters() const;

 private:
  struct Layout {
    std::size_t sector_bytes = 512;
    std::size_t cluster_sectors = 1;
    std::size_t reserved_sectors = 1;
    std::size_t fats = 2;
    std::size_t fat_sectors = 9;
    std::size_t root_entries = 224;
    std::size_t total_sectors = 2'880;

    std::size_t ClusterBytes() const { return cluster_sectors * sector_bytes; }
    std::size_t FatStart(std::size_t fat) const {
      return (reserved_sectors + fat * fat_sectors) * sector_bytes;
    }
    std::size_t RootStart() const { return FatStart(fats); }
    std::size_t DataStart() const {
      return RootStart() + (root_entries * 32 + sector_bytes - 1) / sector_bytes * sector_bytes;
    }
    std::size_t Clusters() const {
      return (total_sectors * sector_bytes - DataStart()) / ClusterBytes();
    }
  };
  // A directory: the root (cluster 0) or a folder's chain of clusters.
  struct Directory {
    std::uint32_t cluster = 0;
    std::vector<std::size_t> entry_offsets;  // every entry's offset in bytes_, in order
  };

  FatWriter(std::string bytes, Layout layout, ImageDate date)
      : bytes_(std::move(bytes)), layout_(layout), date_(date) {}

  Directory ListDirectory(std::uint32_t cluster) const;
  // The entry of a file or folder in `directory` whose short name is `name` (11 bytes), or
  // whose long name is `wanted`, in any case ("Sea gull.pbm" finds SEAGUL~1.PBM of that long
  // name); not a label nor a long name's piece.
  struct Found {
    std::size_t at = 0;  // in bytes_
    std::string shown;   // the name a listing shows
  };
  std::optional<Found> EntryNamed(const Directory& directory, std::string_view name,
                                  std::string_view wanted) const;
  std::optional<std::size_t> FreeEntry(const Directory& directory) const;
  // `folder`'s directories as far as they exist, each found by its DOS name in `components`
  // or its long name in `wanted`; how many components are still to be made.
  std::pair<Directory, std::size_t> FindFolder(const std::vector<std::string>& components,
                                               const std::vector<std::string>& wanted,
                                               std::string& why) const;
  std::string NumberedName(const std::string& folder, std::string_view wanted) const;
  // A free entry of `directory`, a cluster added to a folder when all are taken (the clusters
  // are counted beforehand).
  std::size_t TakeEntry(Directory& directory);
  Directory MakeFolder(Directory& parent, const std::string& name);
  void WriteEntry(std::size_t at, std::string_view name, std::uint8_t attributes,
                  std::uint32_t cluster, std::uint32_t size_bytes);
  // The clusters of the entry at `at` made free; the entry itself is left as it is.
  void FreeChain(std::size_t at);
  std::uint32_t StoreData(std::string_view data);

  std::uint32_t FatEntry(std::uint32_t cluster) const;
  void SetFatEntry(std::uint32_t cluster, std::uint32_t value);
  std::uint32_t Allocate();
  std::size_t ClusterAt(std::uint32_t cluster) const {
    return layout_.DataStart() + (cluster - 2) * layout_.ClusterBytes();
  }
  std::size_t ChainLength(std::uint32_t cluster) const;

  std::string bytes_;
  Layout layout_;
  ImageDate date_;
  // The names this writer stored, by folder: stored name -> the name wanted.
  std::map<std::string, std::map<std::string, std::string>> added_;
};

}  // namespace meldix::containers
