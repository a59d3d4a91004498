/*
 * Builds a 1541 disk in one string of image bytes, either fresh or taken over from an existing
 * image, and adds files to it as closed PRGs. An added file gets a directory entry from FindEntry
 * and then its sectors one at a time from Allocate, each linked to the one before. Both take
 * sectors through SetFree, which keeps the BAM's bits and its counts in step. Add copies the whole
 * image before its first change and puts it back when the directory or the disk is full, so a
 * refused file leaves no trace.
 */
#include "containers/d64_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "containers/d64_disk.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kSectorBytes = 256;
constexpr int kDirectoryTrack = 18;
constexpr std::size_t kEntryBytes = 32;
constexpr std::size_t kNameBytes = 16;
constexpr std::uint8_t kPadding = 0xA0;
constexpr std::uint8_t kClosedPrg = 0x82;
// A sector's 256 bytes less the two of its link.
constexpr std::size_t kDataBytes = 254;
constexpr int kInterleave = 10;
constexpr int kDirectoryInterleave = 3;
constexpr std::size_t kSpeedDosBam = 0xC0;

// The cast matters where plain char is signed: a byte such as $A0 would otherwise come back
// negative.
std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}
void Put(std::string& bytes, std::size_t offset, std::size_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
}

int SectorsOnTrack(int track) {
  if (track <= 17) return 21;
  if (track <= 24) return 19;
  if (track <= 30) return 18;
  return 17;
}

// Writes exactly `length` bytes: a longer text is cut, a shorter one filled up with $A0.
void PutPadded(std::string& bytes, std::size_t offset, std::string_view text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    Put(bytes, offset + i, i < text.size() ? static_cast<std::uint8_t>(text[i]) : kPadding);
  }
}

}  // namespace

// Refused characters are dropped, not replaced, so different names can be stored alike: "a*b" and
// "AB" both give "AB", and Add then takes the second for the first. The limit of 16 counts the
// characters kept, not those read. Blanks at the end go last, after the cut; `fallback` is
// returned as given, without this filter.
std::string D64StoredName(std::string_view wanted, std::string_view fallback) {
  static constexpr std::string_view kRefused = "*?,:=\"";
  std::string name;
  for (char c : wanted) {
    if (name.size() == kNameBytes) break;
    const char upper = base::AsciiUpper(c);
    if ((upper >= 'A' && upper <= 'Z') ||
        (c >= ' ' && c <= '?' && kRefused.find(c) == kRefused.npos)) {
      name.push_back(upper);
    }
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? std::string(fallback) : name;
}

D64Writer::D64Writer(int tracks, std::string_view disk_name)
    : bytes_(D64ImageBytes(tracks), '\0'), tracks_(tracks) {
  const std::size_t bam = SectorAt(kDirectoryTrack, 0);
  Put(bytes_, bam, kDirectoryTrack);
  Put(bytes_, bam + 1, 1);
  Put(bytes_, bam + 2, 'A');
  // The zeroed image marks every sector as used with a count of 0, so freeing them one by one also
  // builds the counts: 21 for track 1, 19 for track 18, which the two calls below bring to 17.
  for (int track = 1; track <= tracks; ++track) {
    for (int sector = 0; sector < SectorsOnTrack(track); ++sector) SetFree(track, sector, true);
  }
  SetFree(kDirectoryTrack, 0, false);
  SetFree(kDirectoryTrack, 1, false);
  PutPadded(bytes_, bam + 0x90, D64StoredName(disk_name, "MELDIX"), kNameBytes);
  // The 11 bytes fill +$A0 to +$AA. The literal is split because a hex escape runs on through any
  // hex digits after it, so "\xA0" must end before "00" and "2A".
  PutPadded(bytes_, bam + 0xA0,
            "\xA0\xA0"
            "00\xA0"
            "2A\xA0\xA0\xA0\xA0",
            11);
  // The next track stays 0, making this the chain's last sector, with its bytes used up to offset
  // 255.
  Put(bytes_, SectorAt(kDirectoryTrack, 1) + 1, 0xFF);
}

std::optional<D64Writer> D64Writer::FromImage(std::string_view bytes, std::string& why) {
  const std::optional<D64Geometry> geometry = D64GeometryOf(bytes.size());
  if (!geometry || geometry->error_bytes || geometry->tracks == 42) {
    why = "it is not a .d64 image of 35 or 40 tracks without error bytes";
    return std::nullopt;
  }
  // FindEntry and DeleteFile take the links as they find them, so they rely on this reading having
  // followed the chains without a problem. Only the first problem goes into `why`.
  const DiskReading reading = ReadD64Disk(bytes, *geometry);
  if (!reading.image.problems.empty()) {
    why = "it is damaged (" + reading.image.problems.front().text + ")";
    return std::nullopt;
  }
  return D64Writer(std::string(bytes), geometry->tracks);
}

// Sums the sectors of all tracks before this one, since their lengths differ: track 18 sector 0
// comes after 17 * 21 = 357 sectors, at byte 91,392. `track` counts from 1, `sector` from 0.
std::size_t D64Writer::SectorAt(int track, int sector) const {
  std::size_t sectors = 0;
  for (int t = 1; t < track; ++t) sectors += static_cast<std::size_t>(SectorsOnTrack(t));
  return (sectors + static_cast<std::size_t>(sector)) * kSectorBytes;
}

// Track 1 lies at +4 and track 35 at +$8C, ending just before the disk name at +$90. There is no
// room for more there, so track 36 starts again at +$C0.
std::size_t D64Writer::BamAt(int track) const {
  const std::size_t bam = SectorAt(kDirectoryTrack, 0);
  if (track <= 35) return bam + 4 * static_cast<std::size_t>(track);
  return bam + kSpeedDosBam + 4 * static_cast<std::size_t>(track - 36);
}

// The + 1 skips the track's count. Sector 10 is bit 2 of the second bitmap byte.
bool D64Writer::IsFree(int track, int sector) const {
  const std::size_t at = BamAt(track) + 1 + static_cast<std::size_t>(sector / 8);
  return (At(bytes_, at) & (1 << (sector % 8))) != 0;
}

void D64Writer::SetFree(int track, int sector, bool free) {
  // Leaves the count alone when the bit already stands as asked; otherwise freeing a sector twice
  // would count it twice.
  if (IsFree(track, sector) == free) return;
  const std::size_t at = BamAt(track) + 1 + static_cast<std::size_t>(sector / 8);
  const auto bit = static_cast<std::uint8_t>(1 << (sector % 8));
  Put(bytes_, at, free ? (At(bytes_, at) | bit) : (At(bytes_, at) & ~bit));
  const std::size_t count = At(bytes_, BamAt(track));
  Put(bytes_, BamAt(track), free ? count + 1 : count - 1);
}

// Adds up the stored counts, not the bits. Track 18 is left out because Allocate gives none of it
// to files: a fresh disk of 35 tracks has 683 - 19 = 664.
int D64Writer::FreeSectors() const {
  int free = 0;
  for (int track = 1; track <= tracks_; ++track) {
    if (track != kDirectoryTrack) free += At(bytes_, BamAt(track));
  }
  return free;
}

// Tries the track of `after` first, then 17, 19, 16, 20 and so on outwards; once one side runs off
// the disk, only the other goes on.
std::pair<int, int> D64Writer::Allocate(std::pair<int, int> after) {
  std::vector<int> order;
  if (after.first != 0) order.push_back(after.first);
  for (int distance = 1; distance < tracks_; ++distance) {
    for (int track : {kDirectoryTrack - distance, kDirectoryTrack + distance}) {
      if (track >= 1 && track <= tracks_ && track != after.first) order.push_back(track);
    }
  }
  for (int track : order) {
    const int sectors = SectorsOnTrack(track);
    // On track 17, sector 0 is followed by 10, 20 and then 30 % 21 = 9. A sector already taken
    // moves the choice up to the next free one, round the track's end if need be. A new track
    // starts at sector 0.
    const int start = track == after.first ? (after.second + kInterleave) % sectors : 0;
    for (int step = 0; step < sectors; ++step) {
      const int sector = (start + step) % sectors;
      if (!IsFree(track, sector)) continue;
      SetFree(track, sector, false);
      // A freed sector still holds its old bytes. Clearing it also sets its next track to 0, so it
      // ends its chain until Add links another sector to it.
      std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(SectorAt(track, sector)),
                  kSectorBytes, '\0');
      return {track, sector};
    }
  }
  return {0, 0};
}

std::string D64Writer::StoredName(std::string_view wanted) const {
  return PetsciiText(D64StoredName(wanted));
}

// Returns the entry's offset in the image. `name` is compared as 16 stored bytes with their
// padding, so it must be a D64StoredName result: more than 16 characters would make the padding
// length wrap around.
std::optional<std::size_t> D64Writer::FindEntry(std::string_view name) {
  int track = kDirectoryTrack;
  int sector = 1;
  std::size_t last = 0;
  // The directory lies on track 18 alone, so its 19 sectors bound the walk even if the links loop.
  for (int visited = 0; track != 0 && visited < SectorsOnTrack(kDirectoryTrack); ++visited) {
    last = SectorAt(track, sector);
    for (std::size_t i = 0; i < 8; ++i) {
      const std::size_t entry = last + i * kEntryBytes;
      const bool used = At(bytes_, entry + 2) != 0;
      if (name.empty()
              ? !used
              : used && std::string_view(bytes_).substr(entry + 5, kNameBytes) ==
                            std::string(name) + std::string(kNameBytes - name.size(), '\xA0')) {
        return entry;
      }
    }
    track = At(bytes_, last);
    sector = At(bytes_, last + 1);
  }
  if (!name.empty()) return std::nullopt;
  // A directory sector more, on track 18, three on from the last.
  const int last_sector = static_cast<int>((last - SectorAt(kDirectoryTrack, 0)) / kSectorBytes);
  const int sectors = SectorsOnTrack(kDirectoryTrack);
  for (int step = 0; step < sectors; ++step) {
    // After sector 1 comes 4, then 7. After 16 the sum wraps to 0, the BAM's own sector, which is
    // passed over; with 1 in use, 2 is next.
    const int next = (last_sector + kDirectoryInterleave + step) % sectors;
    if (next == 0 || !IsFree(kDirectoryTrack, next)) continue;
    SetFree(kDirectoryTrack, next, false);
    const std::size_t at = SectorAt(kDirectoryTrack, next);
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), kSectorBytes, '\0');
    Put(bytes_, at + 1, 0xFF);
    Put(bytes_, last, kDirectoryTrack);
    Put(bytes_, last + 1, static_cast<std::size_t>(next));
    // The new sector's first entry; its type at +2 is still 0, so it is free.
    return at;
  }
  return std::nullopt;
}

// Frees the chain and clears the type, which is what makes the entry free for FindEntry; its other
// bytes stay. The limit of 1000 lies above the 768 sectors of a 40-track disk, so it only ends a
// loop.
void D64Writer::DeleteFile(std::size_t entry) {
  int track = At(bytes_, entry + 3);
  int sector = At(bytes_, entry + 4);
  for (int visited = 0; track != 0 && visited < 1000; ++visited) {
    SetFree(track, sector, true);
    const std::size_t at = SectorAt(track, sector);
    track = At(bytes_, at);
    sector = At(bytes_, at + 1);
  }
  Put(bytes_, entry + 2, 0);
}

AddResult D64Writer::Add(const NewImageFile& file, bool replace) {
  const std::string name = D64StoredName(file.name);
  AddResult result{AddOutcome::kAdded, PetsciiText(name), ""};
  // Taken before DeleteFile, so that a replacement that does not fit leaves the old file in place.
  const std::string before = bytes_;
  if (const std::optional<std::size_t> there = FindEntry(name)) {
    if (!replace) return {AddOutcome::kExists, result.stored_name, ""};
    DeleteFile(*there);
  }
  // Counted after the deletion, so the blocks of a replaced file are included in the number
  // reported.
  const int free_before = FreeSectors();
  const std::optional<std::size_t> entry = FindEntry("");
  const auto full = [&](std::string why) {
    bytes_ = before;
    return AddResult{AddOutcome::kFull, result.stored_name, std::move(why)};
  };
  if (!entry) return full("its directory has no free entry left");
  // Rounded up: 254 bytes take one sector, 255 take two. An empty file still takes one, so that
  // its entry has a first sector to point to.
  const std::size_t count =
      std::max<std::size_t>(1, (file.data.size() + kDataBytes - 1) / kDataBytes);
  std::pair<int, int> place{0, 0};
  std::size_t previous = 0;
  for (std::size_t k = 0; k < count; ++k) {
    place = Allocate(place);
    if (place.first == 0)
      return full("the disk has " + std::to_string(free_before) + " blocks free");
    const std::size_t at = SectorAt(place.first, place.second);
    if (k == 0) {
      Put(bytes_, *entry + 3, static_cast<std::size_t>(place.first));
      Put(bytes_, *entry + 4, static_cast<std::size_t>(place.second));
    } else {
      // Replaces the end mark that the previous round left at +0 and +1 of that sector.
      Put(bytes_, previous, static_cast<std::size_t>(place.first));
      Put(bytes_, previous + 1, static_cast<std::size_t>(place.second));
    }
    const std::string_view piece =
        std::string_view(file.data).substr(std::min(file.data.size(), k * kDataBytes), kDataBytes);
    std::copy(piece.begin(), piece.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at + 2));
    // The offset of the last byte used: 255 for a full piece, 2 for one byte, 1 for none. It
    // stands only in the last sector, where the next track is 0.
    Put(bytes_, at + 1, piece.size() + 1);
    previous = at;
  }
  Put(bytes_, *entry + 2, kClosedPrg);
  PutPadded(bytes_, *entry + 5, name, kNameBytes);
  // Low byte first: 300 blocks are stored as $2C, $01.
  Put(bytes_, *entry + 0x1E, count);
  Put(bytes_, *entry + 0x1F, count >> 8);
  return result;
}

}  // namespace meldix::containers
