/*
 * Reads a DOS 3.3 catalog with its files out of an Apple disk image, and can later read one of
 * those files again. HasDos33Catalog has to hold first, since the reading uses the VTOC's bytes
 * without testing the fetch. Dos33Reader follows the catalog chain; for each entry it gathers the
 * sector pairs of the track/sector lists, then joins the data they name. Its methods share one
 * budget, one list of problems and a few flags that start anew with each file. ReadDos33File
 * repeats the last step from an EntryPlace.
 */
#include "containers/dos33_disk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/problem.h"
#include "containers/container_table.h"

namespace meldix::containers {

namespace {

constexpr int kVtocTrack = 17;
// Seven entries of 35 bytes from here end exactly with the sector: 11 + 7 * 35 = 256. The pairs of
// a list do the same: 12 + 122 * 2 = 256.
constexpr std::size_t kFirstEntry = 0x0B;
constexpr std::size_t kEntryBytes = 35;
constexpr std::size_t kEntriesPerSector = 7;
constexpr std::size_t kNameBytes = 30;
constexpr std::size_t kFirstPair = 0x0C;
constexpr std::size_t kPairsPerList = 122;
constexpr std::uint8_t kDeleted = 0xFF;

// The cast keeps bytes from $80 up positive where char is signed. The offset has to lie inside
// `bytes`, as operator[] does not check it.
std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

std::uint16_t Word(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(At(bytes, offset) | (At(bytes, offset + 1) << 8));
}

// The lowest set bit decides when several are set: $04 gives 'B', $06 gives 'A'. The caller has
// already masked off the lock bit, so an unlocked and a locked text file both arrive as 0.
char TypeLetter(std::uint8_t type) {
  static constexpr char kLetters[] = "IABSRab";
  for (int bit = 0; bit < 7; ++bit) {
    if ((type & (1 << bit)) != 0) return kLetters[bit];
  }
  return 'T';
}

std::string Where(int track, int sector) {
  return "track " + std::to_string(track) + " sector " + std::to_string(sector);
}

// Marks the sectors a chain has visited.
class Visits {
 public:
  explicit Visits(const AppleDisk& disk) : seen_(static_cast<std::size_t>(disk.Tracks()) * 16) {}
  // True the first time a sector on the disk is visited. REQUIRES: the sector is on the disk.
  bool First(int track, int sector) {
    // Track 17 sector 3 is index 275. A track beyond the disk would index past the vector, which
    // is why callers test the fetched sector with Ok() before they come here.
    const std::size_t index =
        static_cast<std::size_t>(track) * 16 + static_cast<std::size_t>(sector);
    if (seen_[index]) return false;
    seen_[index] = true;
    return true;
  }

 private:
  std::vector<bool> seen_;
};

// A track and sector as one number of EntryPlace::start.
std::uint64_t PlaceOf(int track, int sector) {
  // Track 18 sector 15 gives 4,623, which ReadDos33File takes apart again with / 256 and % 256.
  return static_cast<std::uint64_t>(track) * 256 + static_cast<std::uint64_t>(sector);
}

class Dos33Reader {
 public:
  Dos33Reader(const AppleDisk& disk, FileBudget budget) : disk_(disk), budget_(budget) {}

  // Runs once for a reader, as the result is moved out of it at the end.
  DiskReading Read() {
    reading_.image.format = &kDos33Disk;
    reading_.image.order = disk_.Order();
    reading_.image.read = true;
    const Fetched vtoc = disk_.Sector(kVtocTrack, 0);
    reading_.image.volume_name = "DISK VOLUME " + std::to_string(At(vtoc.bytes, 6));
    Visits visits(disk_);
    // The VTOC counts as visited, so a catalog link back to it is told as a loop and its bytes are
    // not taken for entries.
    visits.First(kVtocTrack, 0);
    int track = At(vtoc.bytes, 1);
    int sector = At(vtoc.bytes, 2);
    // A link that fails ends the catalog, but the entries read up to there stay in the result.
    while (track != 0) {
      const Fetched catalog = disk_.Sector(track, sector);
      if (!catalog.Ok()) {
        Problem("", "the catalog points to " + catalog.problem);
        break;
      }
      if (!visits.First(track, sector)) {
        Problem("", "the catalog loops back to " + Where(track, sector));
        break;
      }
      for (std::size_t i = 0; i < kEntriesPerSector; ++i) {
        ReadEntry(
            std::string_view(catalog.bytes).substr(kFirstEntry + i * kEntryBytes, kEntryBytes));
      }
      track = At(catalog.bytes, 1);
      sector = At(catalog.bytes, 2);
    }
    paths_.Report(reading_.image.problems);
    return std::move(reading_);
  }

  // The data sectors of a file, from its first track/sector list on; holes as zeros. Its
  // problems are told under `path`.
  std::string ReadData(const std::string& path, int track, int sector,
                       std::size_t catalog_sectors) {
    std::size_t lists = 0;
    cut_short_ = false;
    std::vector<std::pair<int, int>> pairs = ListedSectors(path, track, sector, lists);
    const auto disk_sectors = static_cast<std::size_t>(disk_.Tracks()) * 16;
    // Holes count here too, though they take no sector of the image, so this also bounds the zeros
    // a file can grow by: 560 pairs, or 143,360 bytes, on a disk of 35 tracks.
    if (pairs.size() > disk_sectors) {
      Problem(path, "its track/sector lists name " + base::WithThousands(pairs.size()) +
                        " sectors, more than the image holds (" +
                        base::WithThousands(disk_sectors) + ")");
      pairs.resize(disk_sectors);
      cut_short_ = true;
    }
    std::string data;
    data_sectors_ = 0;
    for (const auto& [data_track, data_sector] : pairs) {
      // A hole is charged like a real sector, because it adds as many bytes to the result.
      if (!budget_.Take(kAppleSectorBytes)) {
        Problem(path, std::string(kBudgetSpent));
        cut_short_ = true;
        break;
      }
      if (data_track == 0 && data_sector == 0) {
        data.append(kAppleSectorBytes, '\0');
        continue;
      }
      const Fetched piece = disk_.Sector(data_track, data_sector);
      if (!piece.Ok()) {
        Problem(path, "its track/sector list points to " + piece.problem);
        cut_short_ = true;
        break;
      }
      data += piece.bytes;
      ++data_sectors_;
    }
    // The catalog's number is compared with lists and data sectors, holes left out: one list
    // naming two sectors with a hole between them makes 3. A mismatch is a doubt and adds no
    // problem.
    if (lists + data_sectors_ != catalog_sectors) doubtful_ = true;
    return data;
  }

 private:
  void Problem(std::string path, std::string text) {
    reading_.image.problems.push_back({std::move(path), std::move(text)});
  }

  void ReadEntry(std::string_view entry) {
    const std::uint8_t list_track = At(entry, 0);
    if (list_track == 0 || list_track == kDeleted) return;
    // Cleared before ReadData, which can set it through the list numbers or the sector count.
    doubtful_ = false;
    Entry file;
    file.name = AppleNameText(entry.substr(3, kNameBytes));
    file.path = paths_.PathFor("", file.name);
    const std::size_t problems_before = reading_.image.problems.size();
    Dos33FileFacts facts;
    facts.type = TypeLetter(At(entry, 2) & 0x7F);
    facts.locked = (At(entry, 2) & 0x80) != 0;
    const std::size_t budget_before = budget_.Left();
    const std::size_t catalog_sectors = Word(entry, 0x21);
    const std::string data = ReadData(file.path, list_track, At(entry, 1), catalog_sectors);
    // The last value is what this file took from the budget: one list and three data sectors make
    // 4 * 256 = 1,024 bytes. A later reading given just that much gets through the same sectors
    // and no further.
    file.place = {PlaceOf(list_track, At(entry, 1)), catalog_sectors, 0, data.size(),
                  budget_before - budget_.Left()};
    if (facts.type == 'B') {
      if (data.size() < 4) {
        Problem(file.path, "it is a B file without its load address and length");
        file.place.length = 0;
      } else {
        facts.load_address = Word(data, 0);
        facts.length = Word(data, 2);
        const std::size_t length = *facts.length;
        // Rounds up with the four prefix bytes included: a length of 252 needs one sector, 253
        // needs two.
        const std::size_t sectors_needed = (length + 4 + kAppleSectorBytes - 1) / kAppleSectorBytes;
        if (sectors_needed != data_sectors_) doubtful_ = true;
        // A file that was cut short already has a problem saying why, so its missing bytes are not
        // told a second time.
        if (length + 4 > data.size() && !cut_short_) {
          Problem(file.path, "its length of " + base::WithThousands(length) +
                                 " bytes is more than its sectors hold (" +
                                 base::WithThousands(data.size() - 4) + ")");
        }
        file.place.skip = 4;
        // The length is held to what was read: 1,000 bytes claimed by a file of two sectors become
        // 512 - 4 = 508.
        file.place.length = std::min(length, data.size() - 4);
      }
    }
    file.dos33 = facts;
    reading_.image.entries.push_back(std::move(file));
    if (!doubtful_ && reading_.image.problems.size() == problems_before) ++reading_.well_formed;
  }

  // The sectors a file's track/sector lists name, from its first list on, the zero pairs at
  // the end dropped; `lists` counts the lists read.
  std::vector<std::pair<int, int>> ListedSectors(const std::string& path, int track, int sector,
                                                 std::size_t& lists) {
    std::vector<std::pair<int, int>> pairs;
    // New for each file, so it finds a chain that returns to itself. Lists shared between files
    // pass it, and there the budget sets the bound.
    Visits visits(disk_);
    while (track != 0) {
      if (!budget_.Take(kAppleSectorBytes)) {
        Problem(path, std::string(kBudgetSpent));
        cut_short_ = true;
        break;
      }
      const Fetched list = disk_.Sector(track, sector);
      if (!list.Ok()) {
        Problem(path,
                (lists == 0 ? "its track/sector list is " : "its track/sector lists lead to ") +
                    list.problem);
        cut_short_ = true;
        break;
      }
      if (!visits.First(track, sector)) {
        Problem(path, "its track/sector lists loop back to " + Where(track, sector));
        cut_short_ = true;
        break;
      }
      // The lists of a file number their first pairs 0, 122, 244 and so on. Another number
      // suggests that the chain has run into some other sector.
      if (Word(list.bytes, 5) != lists * kPairsPerList) doubtful_ = true;
      ++lists;
      for (std::size_t i = 0; i < kPairsPerList; ++i) {
        pairs.emplace_back(At(list.bytes, kFirstPair + 2 * i),
                           At(list.bytes, kFirstPair + 2 * i + 1));
      }
      track = At(list.bytes, 1);
      sector = At(list.bytes, 2);
    }
    while (!pairs.empty() && pairs.back() == std::pair(0, 0)) pairs.pop_back();
    return pairs;
  }

  // Held by reference, so the disk has to outlive the reader.
  const AppleDisk& disk_;
  FileBudget budget_;
  EntryPaths paths_;
  DiskReading reading_;
  // Of the file being read: its data sectors read, whether a problem already cut it short, and
  // whether anything in it looked odd.
  std::size_t data_sectors_ = 0;
  bool cut_short_ = false;
  bool doubtful_ = false;
};

}  // namespace

bool HasDos33Catalog(const AppleDisk& disk) {
  const Fetched vtoc = disk.Sector(kVtocTrack, 0);
  if (!vtoc.Ok()) return false;
  const int catalog_track = At(vtoc.bytes, 1);
  const int catalog_sector = At(vtoc.bytes, 2);
  // Track 0 is turned down because it would mean an empty chain. The upper bounds make sure that
  // the first catalog link stays on the disk.
  return catalog_track >= 1 && catalog_track < disk.Tracks() && catalog_sector < 16 &&
         At(vtoc.bytes, 0x35) == 16 && Word(vtoc.bytes, 0x36) == kAppleSectorBytes;
}

DiskReading ReadDos33Disk(const AppleDisk& disk) {
  return Dos33Reader(disk, FileBudget::ForImage(disk.DataBytes())).Read();
}

std::string ReadDos33File(const AppleDisk& disk, const EntryPlace& place) {
  // Problems and doubts of this second reading vanish with the reader, so the path is empty and
  // the sector count passed below does not change the bytes returned.
  Dos33Reader reader(disk, FileBudget(static_cast<std::size_t>(place.budget)));
  const std::string data =
      reader.ReadData("", static_cast<int>(place.start / 256), static_cast<int>(place.start % 256),
                      static_cast<std::size_t>(place.extra));
  // substr throws when its start lies past the end, so the skip is held to the size of the data.
  const std::size_t skip = std::min<std::size_t>(data.size(), place.skip);
  return data.substr(skip, static_cast<std::size_t>(place.length));
}

}  // namespace meldix::containers
