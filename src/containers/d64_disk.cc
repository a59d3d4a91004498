/*
 * Reads C64 disk images: works out the track layout from the image's size, walks the directory,
 * and follows each file's chain of sectors once to learn its length, load address and problems.
 * The data gathered on that walk is dropped; an entry keeps only where its chain starts, how long
 * it was and how much reading budget it took. A later read builds a fresh reader with the same
 * geometry and that budget and follows the chain again. Each sector goes through one bounds check,
 * and each chain marks the sectors it visited, so damaged links end a walk with a problem.
 */
#include "containers/d64_disk.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path_pieces.h"
#include "base/problem.h"
#include "containers/container_table.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kSectorBytes = 256;
constexpr int kDirectoryTrack = 18;
constexpr std::size_t kEntryBytes = 32;
constexpr std::size_t kNameBytes = 16;
constexpr char kPadding = '\xA0';

// Goes through an unsigned byte because char may be signed: 0x82 would otherwise become negative.
// The offset must be inside the bytes, as it is not checked.
std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

// Tracks count from 1, and outer tracks hold more sectors. The track is not checked here:
// everything above 30 gets 17, which also serves the 40- and 42-track images.
int SectorsOnTrack(int track) {
  if (track <= 17) return 21;
  if (track <= 24) return 19;
  if (track <= 30) return 18;
  return 17;
}

// Counts the tracks below `track`, not itself, so passing tracks + 1 gives the whole disk: 36
// gives 357 + 133 + 108 + 85 = 683 sectors for 35 tracks.
std::size_t SectorsBefore(int track) {
  std::size_t sectors = 0;
  for (int t = 1; t < track; ++t) sectors += static_cast<std::size_t>(SectorsOnTrack(t));
  return sectors;
}

std::string Where(int track, int sector) {
  return "track " + std::to_string(track) + " sector " + std::to_string(sector);
}

// A name that fills its field has no padding; find then gives npos and substr keeps it all.
std::string UntilPadding(std::string_view name) {
  return std::string(name.substr(0, name.find(kPadding)));
}

// One walk over an image. The budget, the paths given out and the problems are shared by all files
// read through one reader, and Read moves the result out, so a reader serves for one Read, or for
// one ReadChain when a file is read again.
class D64Reader {
 public:
  D64Reader(std::string_view bytes, D64Geometry geometry, FileBudget budget)
      : bytes_(bytes),
        geometry_(geometry),
        sectors_(SectorsBefore(geometry.tracks + 1)),
        budget_(budget) {}

  DiskReading Read() {
    reading_.image.format = &kC64Disk;
    reading_.image.read = true;
    const Fetched bam = Sector(kDirectoryTrack, 0);
    // Without this sector no directory is tried: the result still counts as read, with no entries
    // and this one problem.
    if (!bam.Ok()) {
      Problem("", "its BAM is at " + bam.problem);
      return std::move(reading_);
    }
    reading_.image.volume_name =
        PetsciiText(UntilPadding(std::string_view(bam.bytes).substr(0x90, kNameBytes)));
    std::vector<bool> visited(sectors_);
    // The walk starts at the fixed place, track 18 sector 1, rather than at a link taken from the
    // BAM.
    int track = kDirectoryTrack;
    int sector = 1;
    while (track != 0) {
      const Fetched directory = Sector(track, sector);
      if (!directory.Ok()) {
        Problem("", "the directory points to " + directory.problem);
        break;
      }
      // Index is valid only for a track and sector that Sector accepted, so this test must stay
      // after the one above. Each sector is entered once, which bounds the walk.
      if (visited[Index(track, sector)]) {
        Problem("", "the directory loops back to " + Where(track, sector));
        break;
      }
      visited[Index(track, sector)] = true;
      // Eight entries of 32 bytes fill the sector. The link in bytes 0 and 1 lies inside the first
      // entry, and ReadEntry uses nothing before byte 2.
      for (std::size_t i = 0; i < 8; ++i) {
        ReadEntry(std::string_view(directory.bytes).substr(i * kEntryBytes, kEntryBytes));
      }
      track = At(directory.bytes, 0);
      sector = At(directory.bytes, 1);
    }
    paths_.Report(reading_.image.problems);
    return std::move(reading_);
  }

  // The data of the chain of sectors from `track` and `sector`, its problems told under `path`.
  std::string ReadChain(const std::string& path, int track, int sector) {
    std::string data;
    std::vector<bool> visited(sectors_);
    bool error_told = false;
    while (track != 0) {
      const Fetched piece = Sector(track, sector);
      if (!piece.Ok()) {
        // Each sector that is followed by another adds 254 bytes, so empty data here means that
        // the very first sector was bad, not a later link.
        Problem(path, (data.empty() ? "its chain of sectors starts at "
                                    : "its chain of sectors points to ") +
                          piece.problem);
        break;
      }
      if (visited[Index(track, sector)]) {
        Problem(path, "its chain of sectors loops back to " + Where(track, sector));
        break;
      }
      visited[Index(track, sector)] = true;
      // Charged as a whole sector however few of its bytes are used, and only after the bounds and
      // loop checks. A file of three sectors takes 768, and the same amount lets it be read again
      // in full.
      if (!budget_.Take(kSectorBytes)) {
        Problem(path, std::string(kBudgetSpent));
        break;
      }
      const int error = ErrorCode(track, sector);
      // The sector's bytes are kept despite the error, and only the first such sector of a file is
      // told.
      if (error > 1 && !error_told) {
        Problem(path, Where(track, sector) +
                          " could not be read on the original disk (error code " +
                          std::to_string(error) + ")");
        error_told = true;
      }
      const int next_track = At(piece.bytes, 0);
      const int next = At(piece.bytes, 1);
      if (next_track == 0) {
        // In the last sector the second byte is the position of the last used byte, not a count: 2
        // gives one byte, 255 gives 254, and 0 or 1 gives none.
        if (next >= 2) data.append(piece.bytes, 2, static_cast<std::size_t>(next) - 1);
        break;
      }
      // The 2 is a start position: everything after the link is taken, 254 bytes.
      data.append(piece.bytes, 2);
      track = next_track;
      sector = next;
    }
    return data;
  }

 private:
  void Problem(std::string path, std::string text) {
    reading_.image.problems.push_back({std::move(path), std::move(text)});
  }

  std::size_t Index(int track, int sector) const {
    return SectorsBefore(track) + static_cast<std::size_t>(sector);
  }

  Fetched Sector(int track, int sector) const {
    const std::string where = Where(track, sector);
    // The track is checked first because the sector count and the offset below mean something only
    // for a track on the disk. Track 18 sector 1 is then at (357 + 1) * 256 = 91,648.
    if (track < 1 || track > geometry_.tracks) {
      return {"", where + ", outside the image (" + std::to_string(geometry_.tracks) + " tracks)"};
    }
    if (sector >= SectorsOnTrack(track)) {
      return {"", where + ", outside the image (track " + std::to_string(track) + " has " +
                      std::to_string(SectorsOnTrack(track)) + " sectors)"};
    }
    const std::size_t offset = Index(track, sector) * kSectorBytes;
    if (offset + kSectorBytes > bytes_.size()) {
      return {"", where + ", past the end of the cut image (it ends at byte " +
                      base::WithThousands(bytes_.size()) + ")"};
    }
    return {std::string(bytes_.substr(offset, kSectorBytes)), ""};
  }

  // The error byte of a sector: 0 or 1 when it read well, or when the image has none.
  int ErrorCode(int track, int sector) const {
    // The error bytes follow all the sector data, one for each sector in the same order, so for 35
    // tracks they start at byte 174,848.
    const std::size_t offset = sectors_ * kSectorBytes + Index(track, sector);
    if (!geometry_.error_bytes || offset >= bytes_.size()) return 1;
    return At(bytes_, offset);
  }

  void ReadEntry(std::string_view entry) {
    const std::uint8_t type = At(entry, 2);
    if (type == 0) return;
    static constexpr const char* kTypes[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
    Entry file;
    file.name = PetsciiText(UntilPadding(entry.substr(5, kNameBytes)));
    file.path = paths_.PathFor("", file.name);
    C64FileFacts facts;
    // The low three bits are the type and the top bit says closed: 0x82 is a closed PRG, 0x02 one
    // left open. Kinds 5 to 7 have no name and show as "?5" to "?7".
    const int kind = type & 0x07;
    facts.type = kind < 5 ? kTypes[kind] : "?" + std::to_string(kind);
    facts.closed = (type & 0x80) != 0;
    // The difference in what is left before and after is what this chain took. The start packs
    // track and sector as track * 256 + sector, so 17/0 is 4,352; ReadD64File unpacks it the same
    // way.
    const std::size_t budget_before = budget_.Left();
    const std::string data = ReadChain(file.path, At(entry, 3), At(entry, 4));
    file.place = {std::uint64_t{At(entry, 3)} * 256 + At(entry, 4), 0, 0, data.size(),
                  budget_before - budget_.Left()};
    // The two address bytes stay part of the file's data; 01 08 gives 0x0801.
    if (facts.type == "PRG" && data.size() >= 2) {
      facts.load_address = static_cast<std::uint16_t>(At(data, 0) | (At(data, 1) << 8));
    }
    file.c64 = std::move(facts);
    reading_.image.entries.push_back(std::move(file));
  }

  std::string_view bytes_;
  D64Geometry geometry_;
  std::size_t sectors_;
  FileBudget budget_;
  EntryPaths paths_;
  DiskReading reading_;
};

}  // namespace

// Only exact sizes match: for 35 tracks 683 * 256 = 174,848, or 683 * 257 = 175,531 with an error
// byte a sector.
std::optional<D64Geometry> D64GeometryOf(std::size_t size_bytes) {
  for (int tracks : {35, 40, 42}) {
    const std::size_t sectors = SectorsBefore(tracks + 1);
    if (size_bytes == sectors * kSectorBytes) return D64Geometry{tracks, false};
    if (size_bytes == sectors * (kSectorBytes + 1)) return D64Geometry{tracks, true};
  }
  return std::nullopt;
}

std::size_t D64ImageBytes(int tracks) { return SectorsBefore(tracks + 1) * kSectorBytes; }

std::string PetsciiText(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code >= 0x20 && code <= 0x5B && code != 0x5C) {
      text.push_back(static_cast<char>(code));
    } else if (code == 0x5D) {
      text.push_back(']');
    } else if (code == 0x5C) {
      text += "\u00A3";
    } else if (code == 0x5E) {
      text += "\u2191";
    } else if (code == 0x5F) {
      text += "\u2190";
    } else if ((code >= 0x61 && code <= 0x7A) || (code >= 0xC1 && code <= 0xDA)) {
      // The low five bits number the letter in both ranges: 0x61 and 0xC1 give 1, "a", and 0xDA
      // gives 26, "z".
      text.push_back(static_cast<char>('a' + (code & 0x1F) - 1));
    } else if (code == 0xA0) {
      text.push_back(' ');
    } else {
      text.push_back('?');
    }
  }
  return text;
}

DiskReading ReadD64Disk(std::string_view bytes, D64Geometry geometry) {
  return D64Reader(bytes, geometry, FileBudget::ForImage(bytes.size())).Read();
}

std::string ReadD64File(std::string_view bytes, D64Geometry geometry, const EntryPlace& place) {
  // The geometry must be the one used at opening, or the same track and sector would be refused or
  // checked against other limits. Problems met here are dropped with the reader, having been told
  // at opening.
  D64Reader reader(bytes, geometry, FileBudget(static_cast<std::size_t>(place.budget)));
  std::string data = reader.ReadChain("", static_cast<int>(place.start / 256),
                                      static_cast<int>(place.start % 256));
  // Only ever shortens: if the bytes changed and the chain now runs longer, the result still stops
  // at the recorded length.
  data.resize(std::min<std::size_t>(data.size(), static_cast<std::size_t>(place.length)));
  return data;
}

// The size is not looked at, so OpenD64 has to cope with a file of any length named .d64.
int TellD64(std::string_view /*bytes*/, std::string_view file_name) {
  return base::HasExtension(file_name, "d64") ? kByName : 0;
}

Container OpenD64(std::string_view bytes, std::string_view /*file_name*/) {
  std::optional<D64Geometry> geometry = D64GeometryOf(bytes.size());
  std::string oddity;
  if (!geometry) {
    // Not a size of a .d64: read as the largest disk it holds whole, or as a cut 35-track one.
    geometry = D64Geometry{};
    for (int tracks : {40, 42}) {
      // Sizes are tried in rising order, so the largest that fits stays: 200,000 bytes are read as
      // 40 tracks (196,608), with the rest left unread and not taken as error bytes.
      if (bytes.size() >= D64ImageBytes(tracks)) geometry = D64GeometryOf(D64ImageBytes(tracks));
    }
    const std::size_t whole = D64ImageBytes(geometry->tracks);
    oddity = bytes.size() < whole
                 ? "the image is cut short: it holds " + base::WithThousands(bytes.size()) +
                       " bytes of " + base::WithThousands(whole)
                 : "it holds " + base::WithThousands(bytes.size()) +
                       " bytes, not a size of a .d64 image: read as " +
                       std::to_string(geometry->tracks) + " tracks";
  }
  Container image = ReadD64Disk(bytes, *geometry).image;
  if (!oddity.empty()) image.problems.insert(image.problems.begin(), {"", std::move(oddity)});
  // The geometry is captured by value because the reader outlives this call, and the image's bytes
  // are not held but given again at each read.
  image.reader = [geometry = *geometry](const EntryPlace& place, std::string_view image_bytes) {
    return ReadD64File(image_bytes, geometry, place);
  };
  return image;
}

}  // namespace meldix::containers
