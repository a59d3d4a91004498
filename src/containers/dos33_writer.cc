/*
 * Builds and changes a DOS 3.3 disk held in memory as one string of sectors, 35 tracks of 16 in
 * DOS order. A writer starts from a blank disk or, through FromImage, from an image that reads
 * without a problem. Add deletes a file it replaces, finds a catalog entry and lets Store allocate
 * and fill the sectors; if that fails, it puts the old string back. The free map and the catalog
 * live in the same string, so there is no second record to keep in step. Bytes gives the image out
 * in the order and wrapper of its shape.
 */
#include "containers/dos33_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.h"
#include "containers/apple_disk.h"
#include "containers/container_table.h"
#include "containers/disk_reading.h"
#include "containers/two_img.h"

namespace meldix::containers {

namespace {

constexpr int kTracks = 35;
constexpr int kVtocTrack = 17;
constexpr int kFirstCatalogSector = 15;
constexpr std::size_t kBitmap = 0x38;
constexpr std::size_t kFirstEntry = 0x0B;
constexpr std::size_t kEntryBytes = 35;
constexpr std::size_t kEntriesPerSector = 7;
constexpr std::size_t kNameBytes = 30;
constexpr std::size_t kFirstPair = 0x0C;
constexpr std::size_t kPairsPerList = 122;
constexpr std::uint8_t kDeleted = 0xFF;
constexpr std::uint8_t kTextType = 0x00;
constexpr std::uint8_t kBinaryType = 0x04;
constexpr std::uint8_t kProdosText = 0x04;
constexpr std::uint8_t kProdosBinary = 0x06;

std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}
void Put(std::string& bytes, std::size_t offset, std::size_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
}
// Low byte first, so it needs two bytes of room from `offset` on.
void PutWord(std::string& bytes, std::size_t offset, std::size_t value) {
  Put(bytes, offset, value);
  Put(bytes, offset + 1, value >> 8);
}

// The tracks in the order DOS takes their sectors.
constexpr int kTrackOrder[] = {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34,
                               16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};

}  // namespace

// Characters before the first letter are dropped, as a DOS name starts with a letter, and so are
// commas, which separate the parameters of DOS commands: "1st,run" becomes "STRUN". A name with no
// letter at all, such as "123", gives the fallback.
std::string Dos33StoredName(std::string_view wanted, std::string_view fallback) {
  std::string name;
  for (char c : wanted) {
    if (name.size() == kNameBytes) break;
    const char upper = base::AsciiUpper(c);
    if (upper >= 'A' && upper <= 'Z') {
      name.push_back(upper);
    } else if (!name.empty() && c >= ' ' && c <= '~' && c != ',') {
      name.push_back(c);
    }
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? std::string(fallback) : name;
}

Dos33Writer::Dos33Writer(std::string sectors, AppleImageShape shape)
    : sectors_(std::move(sectors)), shape_(shape) {}

Dos33Writer::Dos33Writer(AppleImageShape shape) : sectors_(kApple525Bytes, '\0'), shape_(shape) {
  const std::size_t vtoc = SectorAt(kVtocTrack, 0);
  Put(sectors_, vtoc + 0, 0x04);
  Put(sectors_, vtoc + 1, kVtocTrack);
  Put(sectors_, vtoc + 2, kFirstCatalogSector);
  Put(sectors_, vtoc + 3, 3);
  Put(sectors_, vtoc + 6, 254);
  Put(sectors_, vtoc + 0x27, kPairsPerList);
  Put(sectors_, vtoc + 0x30, kVtocTrack);
  Put(sectors_, vtoc + 0x31, 1);
  Put(sectors_, vtoc + 0x34, kTracks);
  Put(sectors_, vtoc + 0x35, kAppleSectorsPerTrack);
  PutWord(sectors_, vtoc + 0x36, kAppleSectorBytes);
  // Links the catalog sectors downwards from 15 to 1, where track 0 ends the chain. They hold 15 *
  // 7 = 105 entries.
  for (int sector = kFirstCatalogSector; sector >= 1; --sector) {
    const std::size_t at = SectorAt(kVtocTrack, sector);
    Put(sectors_, at + 1, sector > 1 ? kVtocTrack : 0);
    Put(sectors_, at + 2, static_cast<std::size_t>(sector > 1 ? sector - 1 : 0));
  }
  // Tracks 0 and 17 keep their zero bits, which mean used: a link to track 0 would read as the end
  // of a chain, and 17 holds the VTOC and the catalog. That leaves 33 * 16 = 528 free sectors.
  for (int track = 1; track < kTracks; ++track) {
    if (track == kVtocTrack) continue;
    for (int sector = 0; sector < kAppleSectorsPerTrack; ++sector) SetFree(track, sector, true);
  }
}

// On failure returns nothing and puts the reason in `why`, worded to follow a mention of the
// image; on success `why` is left alone.
std::optional<Dos33Writer> Dos33Writer::FromImage(std::string_view bytes,
                                                  std::string_view file_name, std::string& why) {
  const std::optional<Container> opened = OpenContainer(bytes, file_name);
  if (!opened || opened->format != &kDos33Disk || !opened->read) {
    why = "it holds no DOS 3.3 disk";
    return std::nullopt;
  }
  // One problem is enough to refuse the image, because FindEntry and DeleteFile follow its links
  // without range checks and count on the reading having followed them before.
  if (!opened->problems.empty()) {
    why = "it is damaged (" + opened->problems.front().text + ")";
    return std::nullopt;
  }
  AppleImageShape shape{*opened->order, opened->wrapper == &kTwoImgFile};
  std::string_view data = bytes;
  if (shape.two_img) {
    const std::optional<TwoImgHeader> header = ReadTwoImgHeader(bytes);
    // Only the sectors are taken on from a 2IMG file; Bytes builds the wrapper anew.
    data = bytes.substr(header->data_offset, kApple525Bytes);
  }
  const AppleDisk disk(data, kApple525Bytes, shape.order);
  std::string sectors;
  // Fetching each sector by track and number undoes the order of the image, so the offsets of
  // SectorAt hold whichever order it came in.
  for (int track = 0; track < kTracks; ++track) {
    for (int sector = 0; sector < kAppleSectorsPerTrack; ++sector) {
      sectors += disk.Sector(track, sector).bytes;
    }
  }
  Dos33Writer writer(std::move(sectors), shape);
  const std::size_t vtoc = writer.SectorAt(kVtocTrack, 0);
  // The loops over tracks and the size of the string are fixed at 35 tracks, so a VTOC that gives
  // another number is turned away.
  if (At(writer.sectors_, vtoc + 0x34) != kTracks) {
    why = "its VTOC gives " + std::to_string(At(writer.sectors_, vtoc + 0x34)) +
          " tracks, not the 35 of a 5.25\" disk";
    return std::nullopt;
  }
  return writer;
}

// Track 17 sector 0 lies at 17 * 16 * 256 = 69,632.
std::size_t Dos33Writer::SectorAt(int track, int sector) const {
  return (static_cast<std::size_t>(track) * kAppleSectorsPerTrack +
          static_cast<std::size_t>(sector)) *
         kAppleSectorBytes;
}

// The map has four bytes a track, the first for sectors 15 to 8 and the second for 7 to 0, and a
// set bit means free. Track 18 sector 10 is bit 2 of the byte 72 past the start of the map.
bool Dos33Writer::IsFree(int track, int sector) const {
  const std::size_t at = SectorAt(kVtocTrack, 0) + kBitmap + 4 * static_cast<std::size_t>(track) +
                         (sector >= 8 ? 0 : 1);
  return (At(sectors_, at) & (1 << (sector % 8))) != 0;
}

void Dos33Writer::SetFree(int track, int sector, bool free) {
  const std::size_t at = SectorAt(kVtocTrack, 0) + kBitmap + 4 * static_cast<std::size_t>(track) +
                         (sector >= 8 ? 0 : 1);
  const auto bit = static_cast<std::uint8_t>(1 << (sector % 8));
  // Eight sectors share the byte, so the other seven bits have to be carried over.
  Put(sectors_, at, free ? (At(sectors_, at) | bit) : (At(sectors_, at) & ~bit));
}

int Dos33Writer::FreeSectors() const {
  int free = 0;
  for (int track = 0; track < kTracks; ++track) {
    for (int sector = 0; sector < kAppleSectorsPerTrack; ++sector) free += IsFree(track, sector);
  }
  return free;
}

// Takes the first free sector, on tracks 18 to 34 and then 16 down to 1, each from sector 15 down:
// a blank disk gives track 18 sector 15, then sector 14. The {0, 0} of a full disk cannot be
// mistaken for a sector, since track 0 is not in kTrackOrder.
std::pair<int, int> Dos33Writer::Allocate() {
  for (int track : kTrackOrder) {
    for (int sector = kAppleSectorsPerTrack - 1; sector >= 0; --sector) {
      if (!IsFree(track, sector)) continue;
      SetFree(track, sector, false);
      // The VTOC keeps the track of the last allocation here.
      Put(sectors_, SectorAt(kVtocTrack, 0) + 0x30, static_cast<std::size_t>(track));
      // A freed sector still holds its old bytes. Store relies on zeros for the unused pairs and
      // the next link of a list, and for the tail of the last data sector.
      std::fill_n(sectors_.begin() + static_cast<std::ptrdiff_t>(SectorAt(track, sector)),
                  kAppleSectorBytes, '\0');
      return {track, sector};
    }
  }
  return {0, 0};
}

std::string Dos33Writer::StoredName(std::string_view wanted) const {
  return Dos33StoredName(wanted);
}

// Gives the offset of an entry within sectors_. An empty name asks for the first entry not in use,
// whether never used or deleted; any other name is looked for among the used ones, without regard
// to case.
std::optional<std::size_t> Dos33Writer::FindEntry(std::string_view name) const {
  const std::size_t vtoc = SectorAt(kVtocTrack, 0);
  int track = At(sectors_, vtoc + 1);
  int sector = At(sectors_, vtoc + 2);
  // A sound catalog (FromImage read it whole) visits each of its sectors once.
  for (int visited = 0; track != 0 && visited < kTracks * kAppleSectorsPerTrack; ++visited) {
    const std::size_t at = SectorAt(track, sector);
    for (std::size_t i = 0; i < kEntriesPerSector; ++i) {
      const std::size_t entry = at + kFirstEntry + i * kEntryBytes;
      const std::uint8_t list_track = At(sectors_, entry);
      const bool used = list_track != 0 && list_track != kDeleted;
      if (name.empty() ? !used
                       : used && base::EqualNoCase(AppleNameText(std::string_view(sectors_).substr(
                                                       entry + 3, kNameBytes)),
                                                   name)) {
        return entry;
      }
    }
    track = At(sectors_, at + 1);
    sector = At(sectors_, at + 2);
  }
  return std::nullopt;
}

void Dos33Writer::DeleteFile(std::size_t entry) {
  int track = At(sectors_, entry);
  int sector = At(sectors_, entry + 1);
  for (int lists = 0; track != 0 && lists < kTracks * kAppleSectorsPerTrack; ++lists) {
    const std::size_t list = SectorAt(track, sector);
    // Freeing changes only the map in the VTOC. The list's own bytes stay, so its pairs and its
    // link can still be read below.
    SetFree(track, sector, true);
    for (std::size_t i = 0; i < kPairsPerList; ++i) {
      const int data_track = At(sectors_, list + kFirstPair + 2 * i);
      // A pair with track 0 is a hole or unused and has no sector to give back.
      if (data_track != 0) SetFree(data_track, At(sectors_, list + kFirstPair + 2 * i + 1), true);
    }
    track = At(sectors_, list + 1);
    sector = At(sectors_, list + 2);
  }
  // Keeps the list's track in the last byte of the name, as DOS does on a delete. It has to come
  // before the next line, which overwrites that track with $FF.
  Put(sectors_, entry + 3 + kNameBytes - 1, At(sectors_, entry));
  Put(sectors_, entry, kDeleted);
}

// Refusals and an existing name return before anything is changed. From the deletion on, each
// failure restores the copy taken below.
AddResult Dos33Writer::Add(const NewImageFile& file, bool replace) {
  AddResult result{AddOutcome::kAdded, Dos33StoredName(file.name), ""};
  const bool text = file.prodos_type == kProdosText;
  if (!text && file.prodos_type != kProdosBinary) {
    result.outcome = AddOutcome::kRefused;
    result.why = "DOS 3.3 keeps no file of ProDOS type $" +
                 std::string{"0123456789ABCDEF"[file.prodos_type >> 4],
                             "0123456789ABCDEF"[file.prodos_type & 15]} +
                 ": it goes on a ProDOS disk";
    return result;
  }
  // The prefix of a B file keeps the length in 16 bits. A text file has no such prefix, so the
  // space on the disk is its limit.
  if (!text && file.data.size() > 0xFFFF) {
    result.outcome = AddOutcome::kRefused;
    result.why = "it is larger than a B file holds (65,535 bytes)";
    return result;
  }
  // A copy of the whole disk makes the change all or nothing: when a replacement does not fit, the
  // old file comes back with its entry, its map bits and its data.
  const std::string before = sectors_;
  if (const std::optional<std::size_t> there = FindEntry(result.stored_name)) {
    if (!replace) {
      result.outcome = AddOutcome::kExists;
      return result;
    }
    DeleteFile(*there);
  }
  // Looked for after the deletion, so the entry of the replaced file counts as unused and a
  // replacement finds room even in a full catalog.
  const std::optional<std::size_t> entry = FindEntry("");
  if (!entry) {
    sectors_ = before;
    return {AddOutcome::kFull, result.stored_name, "its catalog has no free entry left"};
  }
  std::string data = file.data;
  if (!text) {
    // The length written is that of the data without these four bytes: 300 bytes for address $2000
    // start with 00 20 2C 01.
    data.insert(0, 4, '\0');
    PutWord(data, 0, file.aux_type);
    PutWord(data, 2, file.data.size());
  }
  result = Store(*entry, data, text ? kTextType : kBinaryType, std::move(result));
  if (result.outcome != AddOutcome::kAdded) sectors_ = before;
  return result;
}

// `data` written into fresh sectors and its track/sector lists, and the catalog entry filled.
AddResult Dos33Writer::Store(std::size_t entry, std::string_view data, std::uint8_t type,
                             AddResult result) {
  // Counted before the first allocation, as both the message for a full disk and the entry's
  // sector count need it.
  const int free_before = FreeSectors();
  // Rounds up, and an empty file still gets one sector: 0 and 256 bytes take one, 257 take two.
  const std::size_t count = std::max<std::size_t>(1, (data.size() + 255) / 256);
  std::size_t list = 0;
  std::pair<int, int> first_list{0, 0};
  bool stored = true;
  for (std::size_t k = 0; k < count; ++k) {
    // A list is full after 122 pairs. A file of 31,233 bytes has 123 data sectors, so k = 122
    // starts its second list.
    if (k % kPairsPerList == 0) {
      const auto [track, sector] = Allocate();
      if (track == 0) {
        stored = false;
        break;
      }
      // `list` still points to the previous list here, which gets the link to the new one. Offset
      // 0 can stand for "none yet", since Allocate gives out nothing on track 0.
      if (list != 0) {
        Put(sectors_, list + 1, static_cast<std::size_t>(track));
        Put(sectors_, list + 2, static_cast<std::size_t>(sector));
      } else {
        first_list = {track, sector};
      }
      list = SectorAt(track, sector);
      // The number of the list's first pair, 0, 122, 244 and so on, is what the reader checks; a
      // wrong one would make the file doubtful.
      PutWord(sectors_, list + 5, k);
    }
    const auto [track, sector] = Allocate();
    if (track == 0) {
      stored = false;
      break;
    }
    const std::string_view piece = data.substr(std::min(data.size(), k * 256), 256);
    std::copy(piece.begin(), piece.end(),
              sectors_.begin() + static_cast<std::ptrdiff_t>(SectorAt(track, sector)));
    Put(sectors_, list + kFirstPair + 2 * (k % kPairsPerList), static_cast<std::size_t>(track));
    Put(sectors_, list + kFirstPair + 2 * (k % kPairsPerList) + 1,
        static_cast<std::size_t>(sector));
  }
  // The sectors taken so far stay marked as used on this way out, and Add undoes that. The catalog
  // entry is still untouched.
  if (!stored) {
    return {AddOutcome::kFull, result.stored_name,
            "the disk has " + std::to_string(free_before) + " sectors free"};
  }
  Put(sectors_, entry, static_cast<std::size_t>(first_list.first));
  Put(sectors_, entry + 1, static_cast<std::size_t>(first_list.second));
  Put(sectors_, entry + 2, type);
  // Filled up with blanks to 30 bytes, each with its high bit set: 'A' is stored as $C1, a blank
  // as $A0. AppleNameText reverses both.
  for (std::size_t i = 0; i < kNameBytes; ++i) {
    const char c = i < result.stored_name.size() ? result.stored_name[i] : ' ';
    Put(sectors_, entry + 3 + i, static_cast<std::uint8_t>(c) | 0x80u);
  }
  // The drop in free sectors counts the lists as well as the data: 123 data sectors and their two
  // lists give 125.
  PutWord(sectors_, entry + 0x21, static_cast<std::size_t>(free_before - FreeSectors()));
  return result;
}

std::string Dos33Writer::Bytes() const {
  std::string image;
  if (shape_.order == AppleOrder::kDos) {
    image = sectors_;
  } else {
    // The string is in DOS order, so it is opened as such; joining its blocks from 0 up then gives
    // the image in block order.
    const AppleDisk disk(sectors_, kApple525Bytes, AppleOrder::kDos);
    for (std::size_t block = 0; block < disk.Blocks(); ++block) image += disk.Block(block).bytes;
  }
  return shape_.two_img ? TwoImgFile(image, shape_.order, kApple525Bytes / kAppleBlockBytes)
                        : image;
}

}  // namespace meldix::containers
