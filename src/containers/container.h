#pragma once
// A container opened: a disk image (or, next, an archive) read as a folder of entries. Opening
// walks its catalog and every file's chain once, so that each entry knows its name, what the
// file system records of it and where its bytes are, and every problem is found; an entry's
// bytes are read only when they are asked for, from the container's bytes given again, so that
// a run holds places rather than files. Kinds of container are rows of the container table
// (container_table.h). Pure code on bytes in memory, read-only; depends on the standard library.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::containers {

struct ContainerFormat;

// How an Apple II image keeps its sectors (apple_disk.h).
enum class AppleOrder { kDos, kProdos };

// What ProDOS knows of a file: its type and auxiliary type (`$F8/$C323` is Print Shop GS colour
// art; `$06` with `$4800` a Print Shop graphic loaded there) and how it is stored (1 seedling,
// 2 sapling, 3 tree, 5 a file with a resource fork, of which the data fork is read).
struct ProdosFileFacts {
  std::uint8_t file_type = 0;
  std::uint16_t aux_type = 0;
  std::uint8_t storage_type = 0;
};

// What a DOS 3.3 catalog knows: the type letter (`T`, `I`, `A`, `B`, `S`, `R`, `a`, `b`), the
// lock, and for a B file the load address and length of its four-byte prefix.
struct Dos33FileFacts {
  char type = 'B';
  bool locked = false;
  std::optional<std::uint16_t> load_address;
  std::optional<std::uint16_t> length;
};

// What a 1541 directory knows: the type (`DEL`, `SEQ`, `PRG`, `USR`, `REL`), whether the file
// was closed, and for a PRG of two bytes or more its load address (its first two bytes, LE).
struct C64FileFacts {
  std::string type;
  bool closed = true;
  std::optional<std::uint16_t> load_address;
};

// Where an entry's bytes are, in the terms of the reader that opened its container: enough to
// read them again without the catalog. Only that reader gives the numbers a meaning.
struct EntryPlace {
  std::uint64_t start = 0;  // where the chain begins: a key block, a track and sector
  std::uint64_t extra = 0;  // what else the chain needs: a storage type and end of file
  std::uint64_t skip = 0;   // bytes of the chain before the file's own (a B file's prefix)
  // The entry's bytes, as far as they could be read: a damaged or cut file gives fewer than
  // its catalog claims (and a problem says why).
  std::uint64_t length = 0;
  // The part of the container's reading budget (disk_reading.h) the chain took when opened:
  // read again it takes no more, so a later reading stops where the first one did.
  std::uint64_t budget = 0;
};

// One file or folder of a container.
struct Entry {
  // The path inside the container, components joined by '/': "ART/BORIS". A component is never
  // empty, ".", or "..", and holds no '/' and no control byte (a catalog name with '/' shows it
  // as '_'; an empty one is "_"), and no two entries of one folder have one path, compared
  // without ASCII case (a second "BORIS" is "BORIS-2"), so the path is safe to join below a
  // folder of the host and names one entry.
  std::string path;
  // The name as the catalog shows it, UTF-8 text without control bytes: ProDOS names (with the
  // lower case GS/OS keeps), DOS 3.3 names without the high bit and trailing blanks, C64 PETSCII
  // names mapped to text (unmapped characters as '?').
  std::string name;
  // A subdirectory. The entries below it follow it in the list, their paths under its own.
  bool folder = false;
  // Exactly one of these, by the container's file system.
  std::optional<ProdosFileFacts> prodos;
  std::optional<Dos33FileFacts> dos33;
  std::optional<C64FileFacts> c64;
  EntryPlace place;

  std::uint64_t SizeBytes() const { return place.length; }
};

// The name an entry is told by, as tools that copy files off a disk keep the file system's
// type in it: a ProDOS file with '#', its type and auxiliary type in lower-case hex
// ("BORIS#f8c323"), a DOS 3.3 B file with its load address as a binary file's auxiliary type
// ("PS.SUN#064800"); else its name.
std::string TypedName(const Entry& entry);
// The suffix of TypedName for `facts`: "#f8c323".
std::string ProdosTypeSuffix(const ProdosFileFacts& facts);

// What is wrong in a container. `path` names the entry it concerns (empty: the container as a
// whole); `text` is one sentence to follow "IMAGE: PATH: " ("its index block 900 is outside the
// image (280 blocks)", "the catalog loops back to track 17 sector 15").
struct ContainerProblem {
  std::string path;
  std::string text;
};

// Reads the bytes of an entry at `place` from the container's `bytes`, as its opener found it.
using EntryReader = std::function<std::string(const EntryPlace& place, std::string_view bytes)>;

// An entry's bytes and, when they are not all sound, one sentence on why (to follow
// "CONTAINER: PATH: "): "its CRC does not match its data". The bytes are what could be read.
struct EntryBytes {
  std::string bytes;
  std::string problem;
};
// A reader that also says what is wrong: for kinds whose damage shows only when a member is
// decompressed (archives).
using CheckedEntryReader =
    std::function<EntryBytes(const EntryPlace& place, std::string_view bytes)>;

struct Container {
  // The row of what was read (a DOS 3.3 disk, a ProDOS disk, a C64 disk) or, for a kind told
  // but not read, of what it is (a WOZ image, a ShrinkIt archive).
  const ContainerFormat* format = nullptr;
  // The row of a wrapper around the image's data (a 2IMG file); null when there is none.
  const ContainerFormat* wrapper = nullptr;
  // The sector order of an Apple II image as read; none for the others.
  std::optional<AppleOrder> order;
  // True when the entries were read from a file system; false for the kinds told but not read,
  // whose `problems` then say why.
  bool read = false;
  // The volume's name: a ProDOS volume name, "DISK VOLUME 254" for DOS 3.3 (it keeps only a
  // number), the C64 disk name; empty when there is none.
  std::string volume_name;
  // Every file and folder, depth first in catalog order: a folder before what it holds.
  std::vector<Entry> entries;
  std::vector<ContainerProblem> problems;
  // Set by the opener of a container that was read: one of the two.
  EntryReader reader;
  CheckedEntryReader checked_reader;

  // The bytes of `entries[index]` from `bytes`, the bytes this container was opened from: a
  // file's data as a tool that copies it off the disk gives it (see the file systems' headers),
  // SizeBytes() of them. Bytes that changed since opening give what they now hold, never more
  // than SizeBytes() nor a read outside `bytes`. Empty for a folder. Safe to call from several
  // threads at once. REQUIRES: index < entries.size().
  std::string ReadEntry(std::size_t index, std::string_view bytes) const;
  // ReadEntry with what was wrong with the entry's bytes, if anything.
  EntryBytes ReadEntryChecked(std::size_t index, std::string_view bytes) const;
};

}  // namespace meldix::containers
