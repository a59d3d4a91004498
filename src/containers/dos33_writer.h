#pragma once
// Writing a DOS 3.3 disk (the layouts are dos33_disk.h's): a fresh 5.25" data disk, or an
// existing one read whole, with files added. A fresh disk holds the VTOC at track 17 sector 0
// (catalog at track 17 sector 15, release 3, volume 254, 122 pairs a list, 35 tracks of 16
// sectors; from +$38 the free-sector bitmap, 4 bytes a track, the first two bytes sectors 15
// to 8 and 7 to 0, a bit set for a free sector) and the catalog chain from sector 15 down to
// sector 1. No DOS is on it (it does not boot): tracks 1-16 and 18-34 are free, track 0 never
// (a track of 0 ends a track/sector list). Sectors are taken as DOS takes them: from track 18
// outwards, then from 16 inwards, each track from sector 15 down. A B file begins with its load
// address and length; a deleted entry keeps its list's track in its name's last byte. Pure code;
// depends on dos33_disk.h, prodos_writer.h (the image shape) and image_writer.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "containers/image_writer.h"
#include "containers/prodos_writer.h"

namespace meldix::containers {

// A name as DOS 3.3 keeps it (as readable text): printable ASCII made capitals, commas
// dropped, the first a letter, at most 30. `fallback` when nothing is left.
std::string Dos33StoredName(std::string_view wanted, std::string_view fallback = "FILE");

class Dos33Writer : public ImageWriter {
 public:
  explicit Dos33Writer(AppleImageShape shape);
  // The disk of an existing image file, kept in the shape it has; nothing, with `why`, when it
  // is no DOS 3.3 disk MELDIX reads without a problem.
  static std::optional<Dos33Writer> FromImage(std::string_view bytes, std::string_view file_name,
                                              std::string& why);

  AddResult Add(const NewImageFile& file, bool replace) override;
  std::string StoredName(std::string_view wanted) const override;
  std::string Bytes() const override;

  int FreeSectors() const;

 private:
  Dos33Writer(std::string sectors, AppleImageShape shape);
  std::size_t SectorAt(int track, int sector) const;
  bool IsFree(int track, int sector) const;
  void SetFree(int track, int sector, bool free);
  // A free sector, taken and zeroed: its track and sector; track 0 when none is left.
  std::pair<int, int> Allocate();
  // The catalog entry of `name` (its offset), or of a free one when `name` is empty.
  std::optional<std::size_t> FindEntry(std::string_view name) const;
  void DeleteFile(std::size_t entry);
  AddResult Store(std::size_t entry, std::string_view data, std::uint8_t type, AddResult result);

  std::string sectors_;  // the disk, DOS order
  AppleImageShape shape_;
};

}  // namespace meldix::containers
