#pragma once
// Writing a 1541 disk (the layouts are d64_disk.h's): a fresh .d64 of 35 tracks (or 40, the
// five more kept in SpeedDOS's BAM at +$C0), or an existing one read whole, with files added.
// The BAM at track 18 sector 0: +0 the directory's track and sector (18, 1), +2 'A', from +4 a
// track's 4 bytes (its free sectors, then a bit a sector, sector 0 the low bit of the first
// byte, set when free), +$90 the disk name, +$A2 the ID "00", +$A5 "2A", padding $A0 between.
// The directory chain stays on track 18 (interleave 3: sectors 1, 4, 7, ...); a file's chain
// takes the tracks nearest 18 first, sectors 10 apart as the drive writes them. Every file is a
// closed PRG. Pure code; depends on d64_disk.h and image_writer.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "containers/image_writer.h"

namespace meldix::containers {

// A name as a 1541 keeps it (as PETSCII bytes): letters made capitals, digits, blanks and the
// punctuation $20-$3F but for '*', '?', ',', ':', '=', '"' (which the drive reads as patterns
// and separators); at most 16. `fallback` when nothing is left.
std::string D64StoredName(std::string_view wanted, std::string_view fallback = "FILE");

class D64Writer : public ImageWriter {
 public:
  // A fresh disk of 35 or 40 tracks named by D64StoredName(disk_name, "MELDIX").
  D64Writer(int tracks, std::string_view disk_name);
  // The disk of an existing .d64 of 35 or 40 tracks without error bytes; nothing, with `why`,
  // when MELDIX does not read it without a problem.
  static std::optional<D64Writer> FromImage(std::string_view bytes, std::string& why);

  AddResult Add(const NewImageFile& file, bool replace) override;
  std::string StoredName(std::string_view wanted) const override;
  std::string Bytes() const override { return bytes_; }

  int FreeSectors() const;

 private:
  D64Writer(std::string bytes, int tracks) : bytes_(std::move(bytes)), tracks_(tracks) {}
  std::size_t SectorAt(int track, int sector) const;
  // The BAM's 4 bytes of `track`.
  std::size_t BamAt(int track) const;
  bool IsFree(int track, int sector) const;
  void SetFree(int track, int sector, bool free);
  // A free sector off the directory track, near `after` on its track (0, 0 to start): taken;
  // track 0 when none is left.
  std::pair<int, int> Allocate(std::pair<int, int> after);
  // The directory entry named `name` (empty: a free one, a directory sector added if needed).
  std::optional<std::size_t> FindEntry(std::string_view name);
  void DeleteFile(std::size_t entry);

  std::string bytes_;
  int tracks_;
};

}  // namespace meldix::containers
