/*
 * Builds and changes FAT12 floppy images inside one byte string, where every change is made at
 * once and nothing is left to flush. A writer starts either as a freshly formatted disk or as a
 * copy of an image that the reader opened without a problem. Add first looks up folder, entry and
 * free space without writing, and only then makes folders, takes an entry and stores the data; the
 * allocator relies on that count. Chains are read from the first FAT and written to all of them.
 * Directories are passed around as lists of byte offsets, to be listed again once their chain
 * grows. What was added is remembered by folder and stored name, so that different names shortened
 * alike get numbers.
 */
#include "containers/fat_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "containers/container.h"
#include "containers/fat_volume.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kEntryBytes = 32;
constexpr std::uint32_t kEndOfChain = 0xFFF;
// Walks along a chain go on only below this value, so they stop at bad and end marks alike.
constexpr std::uint32_t kFirstReserved = 0xFF0;  // bad and end marks from here
constexpr std::size_t kFat12MostClusters = 4'084;
constexpr std::uint8_t kFolder = 0x10;
constexpr std::uint8_t kArchive = 0x20;
constexpr std::uint8_t kLabel = 0x08;
constexpr std::uint8_t kDeleted = 0xE5;

void PutLe(std::string& bytes, std::size_t offset, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// DOS's geometry of each size: the parameter block's fields that differ.
struct Floppy {
  // FloppyOf fills these by position, so their order must match its lists.
  std::size_t cluster_sectors, root_entries, total_sectors, fat_sectors;
  std::uint8_t media;
  std::uint32_t track_sectors;
};

// The sectors fit two heads: 720 / 9 / 2 gives 40 tracks, and 1,440 / 9, 2,400 / 15 and 2,880 / 18
// halved give 80. A value outside the enumeration gets the 1.44M geometry too.
Floppy FloppyOf(FatFloppy size) {
  switch (size) {
    case FatFloppy::k360K:
      return {2, 112, 720, 2, 0xFD, 9};
    case FatFloppy::k720K:
      return {2, 112, 1'440, 3, 0xF9, 9};
    case FatFloppy::k1200K:
      return {1, 224, 2'400, 7, 0xF9, 15};
    case FatFloppy::k1440K:
      break;
  }
  return {1, 224, 2'880, 9, 0xF0, 18};
}

// The boot code after the parameter block (at +62, where the jump at +0 leads): prints the
// message that follows it through the BIOS, waits for a key and starts the machine again.
constexpr std::array<std::uint8_t, 27> kBootCode = {
    0x31, 0xC0,              // xor ax, ax
    0x8E, 0xD8,              // mov ds, ax
    0xBE, 0x59, 0x7C,        // mov si, 7C59h (the message)
    0xAC,                    // lodsb
    0x84, 0xC0,              // test al, al
    0x74, 0x09,              // jz +9 (the key)
    0xB4, 0x0E,              // mov ah, 0Eh
    0xBB, 0x07, 0x00,        // mov bx, 7
    0xCD, 0x10,              // int 10h
    0xEB, 0xF2,              // jmp back to lodsb
    0x31, 0xC0, 0xCD, 0x16,  // xor ax, ax; int 16h
    0xCD, 0x19,              // int 19h
};
// The code is 27 bytes from +62, so the message starts at +89, or 59h, and at 7C59h once the BIOS
// has loaded the sector at 7C00h. Code of another length needs another address in its third
// instruction. The message carries no zero of its own: the blank sector behind it supplies the one
// that ends the printing loop.
constexpr std::string_view kBootMessage =
    "This is not a system disk.\r\nPut in a system disk and press a key.\r\n";

// Lower-case letters are not accepted, so the caller raises them first.
bool DosCharacter(char c) {
  static constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kPunctuation.find(c) != kPunctuation.npos;
}

// `part` as DOS keeps it, at most `length` characters; periods and blanks left out, a
// character of UTF-8 one '_'.
std::string DosPart(std::string_view part, std::size_t length) {
  std::string kept;
  for (char c : part) {
    // Tested against what was kept and not what was read, so skipped characters use up none of the
    // length.
    if (kept.size() == length) break;
    const auto code = static_cast<std::uint8_t>(c);
    // Bytes 0x80 to 0xBF continue a UTF-8 character and are dropped; the byte that leads it is no
    // DOS character and becomes the single '_'.
    if (c == '.' || c == ' ' || (code >= 0x80 && code < 0xC0)) continue;
    const char upper = base::AsciiUpper(c);
    kept.push_back(DosCharacter(upper) ? upper : '_');
  }
  return kept;
}

// Expects upper case and no extension. COM1 to COM9 and LPT1 to LPT9 count, COM0 does not.
bool DeviceName(std::string_view base) {
  static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(std::begin(kDevices), std::end(kDevices), base) != std::end(kDevices)) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

// The 11 bytes of an entry as "NAME.EXT".
std::string ShownEntryName(std::string_view entry_name) {
  // Only blanks at the end are padding; one inside the name stays.
  const auto trimmed = [](std::string_view part) {
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    return std::string(part);
  };
  const std::string extension = trimmed(entry_name.substr(8, 3));
  return trimmed(entry_name.substr(0, 8)) + (extension.empty() ? "" : "." + extension);
}

// "NAME.EXT" as the 11 bytes of an entry.
std::string EntryName(std::string_view shown) {
  // Padding turns "CAT.PBM" into "CAT", five blanks and "PBM". Without a period the whole text is
  // the base and the extension is three blanks; parts that are too long are cut.
  const std::size_t period = shown.find('.');
  std::string base(shown.substr(0, period));
  std::string extension(period == shown.npos ? "" : shown.substr(period + 1));
  base.resize(8, ' ');
  extension.resize(3, ' ');
  return base + extension;
}

std::uint32_t DosDate(const ImageDate& date) {
  const int year = std::clamp(date.year, 1980, 2107);
  // Seven bits of years since 1980, four of month and five of day, which is why the year is held
  // to 2107, 127 years on. 17 May 1990 gives 10 * 512 + 5 * 32 + 17 = 5,297.
  return static_cast<std::uint32_t>(((year - 1980) << 9) | (date.month << 5) | date.day);
}

std::uint32_t DosTime(const ImageDate& date) {
  // The low five bits, for seconds, stay 0: 13:45 gives 13 * 2,048 + 45 * 32 = 28,064.
  return static_cast<std::uint32_t>((date.hour << 11) | (date.minute << 5));
}

// The folder's names between its slashes, as wanted.
std::vector<std::string> FolderPieces(std::string_view folder) {
  std::vector<std::string> pieces;
  while (!folder.empty()) {
    const std::size_t slash = folder.find('/');
    const std::string_view piece = folder.substr(0, slash);
    // Empty pieces are dropped, so "/A//B/" gives A and B, and an empty folder gives none, which
    // means the root.
    if (!piece.empty()) pieces.emplace_back(piece);
    // Has to come before the prefix is removed: npos + 1 wraps to 0, nothing would be removed and
    // the loop would not end.
    if (slash == folder.npos) break;
    folder.remove_prefix(slash + 1);
  }
  return pieces;
}

// Those names as DOS keeps them.
std::vector<std::string> FolderComponents(const std::vector<std::string>& pieces) {
  std::vector<std::string> components;
  // One component for each piece, in the same order; FindFolder uses the same index for both
  // lists.
  for (const std::string& piece : pieces) components.push_back(FatStoredName(piece, "FOLDER"));
  return components;
}

// The result is the key of `added_`, empty for the root.
std::string Joined(const std::vector<std::string>& components) {
  std::string joined;
  for (const std::string& component : components) joined += (joined.empty() ? "" : "/") + component;
  return joined;
}

}  // namespace

// "Print Shop pets.dat" becomes PRINTSHO.DAT: blanks go before the cut to eight characters. The
// result is a shown name, which EntryName turns into the 11 bytes of an entry.
std::string FatStoredName(std::string_view wanted, std::string_view fallback) {
  // Periods at the ends go first, so that ".profile" becomes PROFILE and is not taken for an
  // extension without a name.
  while (!wanted.empty() && (wanted.front() == '.' || wanted.front() == ' '))
    wanted.remove_prefix(1);
  while (!wanted.empty() && (wanted.back() == '.' || wanted.back() == ' ')) wanted.remove_suffix(1);
  // The last period starts the extension and earlier ones are dropped from the base: "a.b.txt"
  // gives AB.TXT.
  const std::size_t period = wanted.rfind('.');
  std::string base = DosPart(wanted.substr(0, period), 8);
  const std::string extension = period == wanted.npos ? "" : DosPart(wanted.substr(period + 1), 3);
  // The fallback is used as given, neither shortened nor put in upper case, so it must already be
  // a valid base.
  if (base.empty()) base = std::string(fallback);
  // A device name has three or four characters, so the base still fits in eight.
  if (DeviceName(base)) base = "_" + base;
  return extension.empty() ? base : base + "." + extension;
}

FatWriter::FatWriter(FatFloppy size, std::string_view label, ImageDate date) : date_(date) {
  const Floppy floppy = FloppyOf(size);
  layout_.cluster_sectors = floppy.cluster_sectors;
  layout_.root_entries = floppy.root_entries;
  layout_.total_sectors = floppy.total_sectors;
  layout_.fat_sectors = floppy.fat_sectors;
  // Zero bytes already mean free clusters in the FATs and an ended root directory, so only what
  // differs is written below.
  bytes_.assign(layout_.total_sectors * layout_.sector_bytes, '\0');

  std::string volume_label = DosPart(label, 11);
  if (volume_label.empty()) volume_label = "MELDIX";
  volume_label.resize(11, ' ');
  // Made from the date and the minute, so disks formatted with the same ones share a serial
  // number.
  const std::uint32_t serial = (DosDate(date) << 16) | DosTime(date);
  // The jump EB 3C leads to 2 + 3Ch = 62, where the boot code is copied. The length is given so
  // that exactly 11 bytes are replaced.
  bytes_.replace(0, 11, std::string_view("\xEB\x3C\x90MELDIX  ", 11));
  PutLe(bytes_, 11, static_cast<std::uint32_t>(layout_.sector_bytes), 2);
  PutLe(bytes_, 13, static_cast<std::uint32_t>(layout_.cluster_sectors), 1);
  PutLe(bytes_, 14, static_cast<std::uint32_t>(layout_.reserved_sectors), 2);
  PutLe(bytes_, 16, static_cast<std::uint32_t>(layout_.fats), 1);
  PutLe(bytes_, 17, static_cast<std::uint32_t>(layout_.root_entries), 2);
  PutLe(bytes_, 19, static_cast<std::uint32_t>(layout_.total_sectors), 2);
  PutLe(bytes_, 21, floppy.media, 1);
  PutLe(bytes_, 22, static_cast<std::uint32_t>(layout_.fat_sectors), 2);
  PutLe(bytes_, 24, floppy.track_sectors, 2);
  PutLe(bytes_, 26, 2, 2);     // heads
  PutLe(bytes_, 38, 0x29, 1);  // the extended block: serial number, label and kind follow
  PutLe(bytes_, 39, serial, 4);
  bytes_.replace(43, 11, volume_label);
  bytes_.replace(54, 8, "FAT12   ");
  std::copy(kBootCode.begin(), kBootCode.end(), bytes_.begin() + 62);
  bytes_.replace(62 + kBootCode.size(), kBootMessage.size(), kBootMessage);
  PutLe(bytes_, 510, 0xAA55, 2);

  // Entries 0 and 1 stand for no cluster. The first repeats the media byte: $F0 gives $FF0.
  SetFatEntry(0, 0xF00 | floppy.media);
  SetFatEntry(1, kEndOfChain);
  // The label takes up the first root entry, so a new 1.44M disk has 223 left for files and
  // folders.
  WriteEntry(layout_.RootStart(), volume_label, kLabel, 0, 0);
}

std::optional<FatWriter> FatWriter::FromImage(std::string_view bytes, std::string_view file_name,
                                              ImageDate date, std::string& why) {
  const Container opened = OpenFatImage(bytes, file_name);
  // One problem is enough to refuse, because the chains are later followed and freed as they
  // stand.
  if (!opened.problems.empty()) {
    why = "it is damaged (" + opened.problems.front().text + ")";
    return std::nullopt;
  }
  const auto first = bytes.empty() ? 0 : static_cast<std::uint8_t>(bytes[0]);
  // The block's fields are read at fixed places from byte 0 below, so the volume must begin there:
  // the jump is asked for, and with it a full first sector.
  if (!opened.read || bytes.size() < 512 || (first != 0xEB && first != 0xE9)) {
    why =
        "its FAT volume has no BIOS parameter block in its first sector (a DOS 1 floppy or a "
        "hard disk), which MELDIX does not write to";
    return std::nullopt;
  }
  Layout layout;
  layout.sector_bytes = base::LittleEndian(bytes, 11, 2);
  layout.cluster_sectors = base::LittleEndian(bytes, 13, 1);
  layout.reserved_sectors = base::LittleEndian(bytes, 14, 2);
  layout.fats = base::LittleEndian(bytes, 16, 1);
  layout.root_entries = base::LittleEndian(bytes, 17, 2);
  // The 2-byte count is 0 when the total stands in the 4 bytes at +32.
  layout.total_sectors = base::LittleEndian(bytes, 19, 2) != 0 ? base::LittleEndian(bytes, 19, 2)
                                                               : base::LittleEndian(bytes, 32, 4);
  layout.fat_sectors = base::LittleEndian(bytes, 22, 2);
  // Checked before Clusters() is asked, so that the cluster count is worked out from sizes that
  // are not zero and from a data area that starts inside the image.
  const bool sound = layout.sector_bytes >= 128 && layout.cluster_sectors >= 1 &&
                     layout.fats >= 1 && layout.fat_sectors >= 1 &&
                     layout.total_sectors * layout.sector_bytes <= bytes.size() &&
                     layout.DataStart() < layout.total_sectors * layout.sector_bytes;
  if (!sound) {
    why = "its BIOS parameter block is not one MELDIX writes to";
    return std::nullopt;
  }
  if (layout.Clusters() > kFat12MostClusters) {
    why = "it holds a FAT16 volume; MELDIX writes to FAT12 floppies only";
    return std::nullopt;
  }
  // The writer works on its own copy; the caller's bytes stay as they are.
  return FatWriter(std::string(bytes), layout, date);
}

std::string FatWriter::StoredName(std::string_view wanted) const {
  // Asked for the root, whose key in `added_` is empty.
  return NumberedName("", wanted);
}

// Looks only at names this writer has added. A name the image already had is left to Add, which
// meets it as an existing entry.
std::string FatWriter::NumberedName(const std::string& folder, std::string_view wanted) const {
  std::string stored = FatStoredName(wanted);
  const auto met = added_.find(folder);
  if (met == added_.end()) return stored;
  const auto same = met->second.find(stored);
  // The same wanted name, whatever its case, gets the same stored name again, so a second Add
  // finds the first one's entry rather than making a numbered double.
  if (same == met->second.end() || base::EqualNoCase(same->second, wanted)) return stored;
  const std::size_t period = stored.find('.');
  const std::string base = stored.substr(0, period);
  const std::string extension = period == stored.npos ? "" : stored.substr(period);
  for (int number = 1; number < 1'000'000; ++number) {
    const std::string tail = "~" + std::to_string(number);
    // The base gives way to the number: a second name shortened to PRINTSHO.DAT becomes
    // PRINTS~1.DAT, and the tenth number gives PRINT~10.DAT. Up to 999,999 the tail has at most
    // seven characters, so one of the base remains.
    std::string numbered = base.substr(0, 8 - tail.size()) + tail + extension;
    const auto taken = met->second.find(numbered);
    if (taken == met->second.end() || base::EqualNoCase(taken->second, wanted)) return numbered;
  }
  return stored;
}

AddResult FatWriter::Add(const NewImageFile& file, bool replace) {
  const std::vector<std::string> pieces = FolderPieces(file.folder);
  const std::vector<std::string> components = FolderComponents(pieces);
  const std::string folder_key = Joined(components);
  AddResult result;
  result.stored_name = NumberedName(folder_key, file.name);
  const std::string entry_name = EntryName(result.stored_name);
  // `directory` is the deepest folder that exists and `to_make` how many below it are missing. A
  // filled `why` means that a file stands in the way.
  auto [directory, to_make] = FindFolder(components, pieces, result.why);
  if (!result.why.empty()) {
    result.outcome = AddOutcome::kRefused;
    return result;
  }
  std::optional<Found> existing;
  // With folders still to make, the file cannot exist yet, and `directory` is not its own folder.
  if (to_make == 0) existing = EntryNamed(directory, entry_name, file.name);
  if (existing) result.stored_name = existing->shown;
  if (existing && (static_cast<std::uint8_t>(bytes_[existing->at + 11]) & kFolder) != 0) {
    return {AddOutcome::kRefused, result.stored_name, "a folder of the image has its name"};
  }
  if (existing && !replace) return {AddOutcome::kExists, result.stored_name, ""};
  if (file.data.size() > 0xFFFF'FFFFu) {
    return {AddOutcome::kRefused, result.stored_name, "it is larger than FAT holds"};
  }
  const bool needs_entry = !existing && !FreeEntry(directory);
  // The root has a fixed number of entries and no chain to lengthen; a subfolder can take another
  // cluster instead.
  if (needs_entry && directory.cluster == 0) {
    return {AddOutcome::kFull, result.stored_name, "its root directory has no free entry left"};
  }
  // Rounded up to whole clusters: with 512 bytes a cluster, 600 bytes need (600 + 511) / 512 = 2,
  // and an empty file none. Each folder to make needs one more, and so does a full directory.
  const std::size_t wanted =
      (file.data.size() + layout_.ClusterBytes() - 1) / layout_.ClusterBytes() + to_make +
      (needs_entry ? 1 : 0);
  // A file being replaced gives its clusters back first, so they count as available.
  const std::size_t freed =
      existing ? ChainLength(base::LittleEndian(bytes_, existing->at + 26, 2)) : 0;
  if (wanted > FreeClusters() + freed) {
    return {AddOutcome::kFull, result.stored_name, "not enough free space is left"};
  }
  if (existing) {
    // Replaced in its own entry: its short name, its case flags and its long name stay.
    FreeChain(existing->at);
    // Copied out first, because WriteEntry blanks the entry's 32 bytes.
    const std::string short_name = bytes_.substr(existing->at, 11);
    const char case_flags = bytes_[existing->at + 12];
    WriteEntry(existing->at, short_name, kArchive, StoreData(file.data),
               static_cast<std::uint32_t>(file.data.size()));
    bytes_[existing->at + 12] = case_flags;
    added_[folder_key][ShownEntryName(short_name)] = file.name;
    return result;
  }
  // The missing folders are the last `to_make` components: with three components and two missing,
  // the second and third are made, each inside the one before.
  for (std::size_t i = components.size() - to_make; i < components.size(); ++i) {
    directory = MakeFolder(directory, components[i]);
  }
  // An offset stays good while the data is stored, since the image does not change size.
  const std::size_t at = TakeEntry(directory);
  WriteEntry(at, entry_name, kArchive, StoreData(file.data),
             static_cast<std::uint32_t>(file.data.size()));
  added_[folder_key][result.stored_name] = file.name;
  return result;
}

std::size_t FatWriter::FreeClusters() const {
  std::size_t free = 0;
  // Clusters are numbered from 2, so the last one is Clusters() + 1.
  for (std::uint32_t cluster = 2; cluster < layout_.Clusters() + 2; ++cluster) {
    if (FatEntry(cluster) == 0) ++free;
  }
  return free;
}

FatWriter::Directory FatWriter::ListDirectory(std::uint32_t cluster) const {
  Directory directory;
  directory.cluster = cluster;
  // Cluster 0 stands for the root here, as it does in a ".." entry: a fixed area with no chain.
  if (cluster == 0) {
    for (std::size_t i = 0; i < layout_.root_entries; ++i) {
      directory.entry_offsets.push_back(layout_.RootStart() + i * kEntryBytes);
    }
    return directory;
  }
  // The chain was read whole when the image was opened or made here; the count bounds it still.
  for (std::size_t steps = 0;
       cluster >= 2 && cluster < kFirstReserved && steps <= layout_.Clusters(); ++steps) {
    for (std::size_t at = 0; at < layout_.ClusterBytes(); at += kEntryBytes) {
      directory.entry_offsets.push_back(ClusterAt(cluster) + at);
    }
    cluster = FatEntry(cluster);
  }
  return directory;
}

std::optional<FatWriter::Found> FatWriter::EntryNamed(const Directory& directory,
                                                      std::string_view name,
                                                      std::string_view wanted) const {
  std::string stored(name);
  // Put the way WriteEntry stores it, because a first byte $E5 would read as deleted.
  if (static_cast<std::uint8_t>(stored[0]) == kDeleted) stored[0] = '\x05';
  std::vector<std::string_view> entries;
  for (std::size_t at : directory.entry_offsets) {
    entries.push_back(std::string_view(bytes_).substr(at, kEntryBytes));
  }
  // The whole directory goes in, in stored order: a long name is gathered from the entries before
  // its short one.
  std::vector<std::string> shown = FatEntryNames(entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (shown[i].empty()) continue;  // the end, deleted, a label or a long name's piece
    // The 8.3 name is matched as `name` only: `wanted` may have been numbered away from it.
    const std::string_view short_name = entries[i].substr(0, 11);
    // Case is ignored so that a name shown in lower case by its flags does not pass for a long
    // one.
    const bool long_named = !base::EqualNoCase(shown[i], ShownEntryName(short_name));
    if (base::EqualNoCase(short_name, stored) ||
        (long_named && base::EqualNoCase(shown[i], wanted))) {
      return Found{directory.entry_offsets[i], std::move(shown[i])};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> FatWriter::FreeEntry(const Directory& directory) const {
  for (std::size_t at : directory.entry_offsets) {
    const auto first = static_cast<std::uint8_t>(bytes_[at]);
    // A deleted entry ahead of the end is used again before the end is reached.
    if (first == 0x00 || first == kDeleted) return at;
  }
  return std::nullopt;
}

std::pair<FatWriter::Directory, std::size_t> FatWriter::FindFolder(
    const std::vector<std::string>& components, const std::vector<std::string>& wanted,
    std::string& why) const {
  Directory directory = ListDirectory(0);
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::optional<Found> entry = EntryNamed(directory, EntryName(components[i]), wanted[i]);
    // Counts this component and those after it: of A/B/C with only A present, the result is A's
    // listing and 2.
    if (!entry) return {directory, components.size() - i};
    if ((static_cast<std::uint8_t>(bytes_[entry->at + 11]) & kFolder) == 0) {
      why = "a file of the image has the name of its folder " + components[i];
      return {directory, 0};
    }
    directory = ListDirectory(base::LittleEndian(bytes_, entry->at + 26, 2));
  }
  return {directory, 0};
}

// The entry is only found, not marked, so the caller must write it before asking for another. Add
// refuses a full root beforehand, so the part that lengthens the chain works on subfolders, which
// have a first cluster.
std::size_t FatWriter::TakeEntry(Directory& directory) {
  if (const std::optional<std::size_t> free = FreeEntry(directory)) return *free;
  const std::uint32_t added = Allocate();
  // Leftover bytes of a deleted file would otherwise be read as entries.
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(ClusterAt(added)),
              layout_.ClusterBytes(), '\0');
  std::uint32_t last = directory.cluster;
  for (std::size_t steps = 0; FatEntry(last) < kFirstReserved && steps <= layout_.Clusters();
       ++steps) {
    last = FatEntry(last);
  }
  SetFatEntry(last, added);
  // The caller's list is made anew, as the old one lacks the entries of the added cluster.
  directory = ListDirectory(directory.cluster);
  return ClusterAt(added);
}

// Uses one cluster, plus another if the parent is full, which is what Add has counted. The listing
// returned is the new folder's, ready to be the parent of the next.
FatWriter::Directory FatWriter::MakeFolder(Directory& parent, const std::string& name) {
  const std::size_t at = TakeEntry(parent);
  const std::uint32_t cluster = Allocate();
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(ClusterAt(cluster)),
              layout_.ClusterBytes(), '\0');
  WriteEntry(ClusterAt(cluster), ".          ", kFolder, cluster, 0);
  // A folder directly in the root gets 0 here, the root having no cluster number.
  WriteEntry(ClusterAt(cluster) + kEntryBytes, "..         ", kFolder, parent.cluster, 0);
  WriteEntry(at, EntryName(name), kFolder, cluster, 0);
  return ListDirectory(cluster);
}

void FatWriter::WriteEntry(std::size_t at, std::string_view name, std::uint8_t attributes,
                           std::uint32_t cluster, std::uint32_t size_bytes) {
  // Blanking the entry also clears the case flags at +12, which Add puts back when it replaces a
  // file.
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), kEntryBytes, '\0');
  bytes_.replace(at, 11, name.substr(0, 11));
  if (static_cast<std::uint8_t>(bytes_[at]) == kDeleted) bytes_[at] = '\x05';
  PutLe(bytes_, at + 11, attributes, 1);
  // Times of creation and last write; the dates below are those of creation, last access and last
  // write. All come from the writer's one date.
  for (const std::size_t field : {std::size_t{14}, std::size_t{22}})
    PutLe(bytes_, at + field, DosTime(date_), 2);
  for (const std::size_t field : {std::size_t{16}, std::size_t{18}, std::size_t{24}})
    PutLe(bytes_, at + field, DosDate(date_), 2);
  PutLe(bytes_, at + 26, cluster, 2);
  PutLe(bytes_, at + 28, size_bytes, 4);
}

// Takes the offset of a directory entry, not a cluster. The entry itself still names the old start
// until it is written again.
void FatWriter::FreeChain(std::size_t at) {
  std::uint32_t cluster = base::LittleEndian(bytes_, at + 26, 2);
  for (std::size_t steps = 0;
       cluster >= 2 && cluster < kFirstReserved && steps <= layout_.Clusters(); ++steps) {
    // Read before the entry is cleared, or the rest of the chain would be lost.
    const std::uint32_t next = FatEntry(cluster);
    SetFatEntry(cluster, 0);
    cluster = next;
  }
}

// Returns the first cluster, or 0 for empty data, which is what the entry of an empty file holds.
std::uint32_t FatWriter::StoreData(std::string_view data) {
  std::uint32_t first = 0;
  std::uint32_t previous = 0;
  for (std::size_t offset = 0; offset < data.size(); offset += layout_.ClusterBytes()) {
    const std::uint32_t cluster = Allocate();
    const std::string_view piece = data.substr(offset, layout_.ClusterBytes());
    const std::size_t start = ClusterAt(cluster);
    bytes_.replace(start, piece.size(), piece);
    // The tail of the last cluster is cleared, so nothing of an earlier file remains behind the
    // data.
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(start + piece.size()),
                layout_.ClusterBytes() - piece.size(), '\0');
    // Each new cluster already carries the end mark, so linking from the one before is enough and
    // the last stays the end.
    if (previous != 0) SetFatEntry(previous, cluster);
    if (first == 0) first = cluster;
    previous = cluster;
  }
  return first;
}

std::uint32_t FatWriter::FatEntry(std::uint32_t cluster) const {
  // Cluster 5 begins at byte 5 * 3 / 2 = 7 and, being odd, takes the high 12 bits of the two bytes
  // there; cluster 4, at byte 6, takes the low 12.
  const std::uint32_t pair = base::LittleEndian(bytes_, layout_.FatStart(0) + cluster * 3 / 2, 2);
  return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

void FatWriter::SetFatEntry(std::uint32_t cluster, std::uint32_t value) {
  for (std::size_t fat = 0; fat < layout_.fats; ++fat) {
    const std::size_t at = layout_.FatStart(fat) + cluster * 3 / 2;
    std::uint32_t pair = base::LittleEndian(bytes_, at, 2);
    // Four bits of the pair belong to the neighbouring cluster and are kept. `value` is not
    // masked, so it must fit 12 bits.
    pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
    PutLe(bytes_, at, pair, 2);
  }
}

std::uint32_t FatWriter::Allocate() {
  for (std::uint32_t cluster = 2; cluster < layout_.Clusters() + 2; ++cluster) {
    if (FatEntry(cluster) == 0) {
      // Marked at once, so that the next call cannot hand out the same cluster before it is
      // linked.
      SetFatEntry(cluster, kEndOfChain);
      return cluster;
    }
  }
  return 0;  // never: the clusters are counted before anything is taken
}

// Gives 0 for the start cluster 0 of an empty file. The bound on the count ends the walk even if
// the chain loops.
std::size_t FatWriter::ChainLength(std::uint32_t cluster) const {
  std::size_t length = 0;
  while (cluster >= 2 && cluster < kFirstReserved && length <= layout_.Clusters()) {
    ++length;
    cluster = FatEntry(cluster);
  }
  return length;
}

}  // namespace meldix::containers
