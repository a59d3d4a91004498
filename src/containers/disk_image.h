#pragma once
// Disk images read as folders: Apple II 5.25" images (DOS 3.3 or ProDOS, either sector order),
// ProDOS block images (800K), 2IMG wrappers and Commodore 64 .d64 images, each opened into one
// neutral result: the image's kind, its volume name, its files with their paths inside the image
// and the file system's knowledge of them, and every problem met. Nibble images and ShrinkIt
// archives are told and named, not read. Pure code on bytes in memory, read-only; depends on the
// standard library only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::containers {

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

// One file or folder of an image.
struct DiskEntry {
  // The path inside the image, components joined by '/': "ART/BORIS". A component is never
  // empty, ".", or "..", and holds no '/' and no control byte (a catalog name with '/' shows it
  // as '_'; an empty one is "_"), so the path is safe to join below a folder of the host.
  std::string path;
  // The name as the catalog shows it, UTF-8 text without control bytes: ProDOS names (with the
  // lower case GS/OS keeps), DOS 3.3 names without the high bit and trailing blanks, C64 PETSCII
  // names mapped to text (unmapped characters as '?').
  std::string name;
  // A ProDOS subdirectory. The entries below it follow it in the list, their paths under its own.
  bool folder = false;
  // The file's contents, as a tool that copies it off the disk gives them: a DOS 3.3 B file
  // without its four-byte prefix (cut to the prefix's length), a ProDOS file to its end of file
  // (sparse blocks as zeros, the data fork of a forked file), a C64 file's chain of sectors
  // whole (a PRG keeps its two-byte load address at the front, as a .prg file does). Other DOS
  // 3.3 types give their data sectors whole. Empty for a folder. Only what could be read: a
  // damaged file gives the bytes up to the damage, and a problem.
  std::string bytes;
  // Exactly one of these, by the image's kind.
  std::optional<ProdosFileFacts> prodos;
  std::optional<Dos33FileFacts> dos33;
  std::optional<C64FileFacts> c64;
};

// What is wrong in an image. `path` names the entry it concerns (empty: the image as a whole);
// `text` is one sentence to follow "IMAGE: PATH: " ("its index block 900 is outside the image
// (280 blocks)", "the catalog loops back to track 17 sector 15").
struct DiskProblem {
  std::string path;
  std::string text;
};

struct DiskImage {
  // The file system read: "dos33", "prodos", "d64"; or, for an image not read, what it is:
  // "apple2" (a 5.25" image with neither a DOS 3.3 catalog nor a ProDOS directory: Pascal,
  // CP/M, a game), "nib" (nibbles, also inside a 2IMG), "woz", "shrinkit".
  std::string kind;
  // The wrapper around the image's data: "2mg" for a 2IMG file, else empty.
  std::string container;
  // The sector order of an Apple II image as read: "dos" or "prodos"; empty for the others.
  std::string order;
  // True when the entries were read from a file system; false for the kinds told but not read
  // (nib, woz, shrinkit, apple2), whose `problems` then say why.
  bool read = false;
  // The volume's name: a ProDOS volume name, "DISK VOLUME 254" for DOS 3.3 (it keeps only a
  // number), the C64 disk name; empty when there is none.
  std::string volume_name;
  // Every file and folder, depth first in catalog order: a folder before what it holds.
  std::vector<DiskEntry> entries;
  std::vector<DiskProblem> problems;
};

// The suffix that tools copying a ProDOS file off its disk add to its name to keep its type:
// '#', the file type and the auxiliary type in lower-case hex ("#f8c323", "#065800"), so that
// an entry can be told as a loose file named "BORIS#f8c323" is.
std::string ProdosTypeSuffix(const ProdosFileFacts& facts);

// True when the bytes are a disk image of a kind OpenDiskImage opens: told by magic (2IMG, WOZ,
// NuFX, also in a Binary II wrapper) first, then by the file name's extension (any case: ".2mg",
// ".2img", ".woz", ".shk", ".sdk", ".bxy", ".nib") and by size under a disk image's name or
// none (".dsk", ".do", ".po", ".hdv", ".d64", ".img", ".image", no extension): 143,360 bytes an
// Apple II 5.25" image, 819,200 ProDOS 800K, 232,960 nibbles, the sizes of a .d64 (any size
// under ".d64"; under ".po" and ".hdv" any number of 512-byte blocks). A file of another
// extension is no disk image whatever its size. A file named as an image but shorter than that
// image is one (a cut image), read as far as it goes. Cheap: reads no catalog.
bool LooksLikeDiskImage(std::string_view bytes, std::string_view file_name);

// Opens `bytes` as a disk image (`file_name` is its name or path on the host, used for its
// extension only). Nothing when LooksLikeDiskImage is false. Otherwise an image with every file
// and folder that could be read and a problem for everything else: a chain that loops, a sector
// or block outside the image or past the end of a cut image, a file longer than its image, an
// entry the file system cannot hold. An Apple II 5.25" image is read in both sector orders as
// DOS 3.3 and as ProDOS, and the reading whose catalog is soundest kept: the most entries read
// without a problem or an oddity (a B file whose length does not fit its sectors); the
// extension breaks a tie (".po" ProDOS order, else DOS order). Never hangs: every chain is
// followed with a count of what it visited, and what all files read together (data, lists,
// index blocks) is held to twice the image's size and 64 KiB (files sharing sectors beyond that
// get a problem), so memory and work stay a small multiple of the input.
std::optional<DiskImage> OpenDiskImage(std::string_view bytes, std::string_view file_name);

}  // namespace meldix::containers
