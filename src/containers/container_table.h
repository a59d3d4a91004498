#pragma once
// The table of containers: every kind of disk image and archive MELDIX tells, one row
// each, and the one place the command line learns what a container is: which files are read to
// be told, how a kind is named, and how its catalog is opened. Callers ask the table; they never
// switch over kinds. An entry that is itself a container is opened through the same table.
// Pure code on bytes in memory; depends on container.h.
//
// Adding a kind:
//   1. Its file here: its layout, a Tell and an Open (container.h's Container with an
//      EntryReader for its entries), every chain counted and bounded.
//   2. Its row in container_table.cc and a line in the list there.
//   3. Its tests beside its file, and its README line.
//
// A row says:
//   key, title   what `list` names it by ("prodos" in --json, "ProDOS disk" in the table).
//   extensions   folded, without the dot: files so named are read to be told (with the files
//                of no extension and those of kNeutralImageExtensions), and a target so named
//                is refused, as containers are never written.
//   sizes        the sizes of a whole image of the kind, which tell it (kBySize) under a name of
//                no extension or a neutral one ("clip" or "clip.img" of 143,360 bytes).
//   tell         a confidence from the bytes and the file name: 0 no, kByMagic a signature,
//                kByName the extension with a size it has, kBySize a size alone.
//   open         the catalog read; null for a kind only a reading finds (DOS 3.3 on a 5.25"
//                image), which is never told by itself.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "containers/container.h"

namespace meldix::containers {

using TellFn = int (*)(std::string_view bytes, std::string_view file_name);
using OpenFn = Container (*)(std::string_view bytes, std::string_view file_name);

struct ContainerFormat {
  std::string_view key = {};
  std::string_view title = {};
  std::span<const std::string_view> extensions = {};
  std::span<const std::size_t> sizes = {};
  TellFn tell = nullptr;
  OpenFn open = nullptr;
};

// The confidences of TellFn.
inline constexpr int kByMagic = 100;
inline constexpr int kByName = 50;
inline constexpr int kBySize = 20;

// Extensions that name disk images of many kinds: told by their size or content alone.
inline constexpr std::string_view kNeutralImageExtensions[] = {"img", "image"};

// Every kind, in the order `list` and the help name them.
std::span<const ContainerFormat* const> AllContainerFormats();

// The rows an opener names its result by.
extern const ContainerFormat kDos33Disk;
extern const ContainerFormat kProdosDisk;
extern const ContainerFormat kAppleDisk;
extern const ContainerFormat kC64Disk;
extern const ContainerFormat kNibbleImage;
extern const ContainerFormat kWozImage;
extern const ContainerFormat kShrinkItArchive;
extern const ContainerFormat kBinaryTwoArchive;
extern const ContainerFormat kTwoImgFile;
extern const ContainerFormat kFatImage;
extern const ContainerFormat kZipArchive;
extern const ContainerFormat kLhaArchive;
extern const ContainerFormat kIsoImage;
extern const ContainerFormat kTarArchive;
extern const ContainerFormat kSevenZipArchive;
extern const ContainerFormat kCabArchive;

// True when a file named `file_name` may be a container and is read to tell (its extension is
// a row's, a neutral one, or none); false for every other name, which is never read for it.
bool MayBeContainer(std::string_view file_name);
// True when `file_name`'s extension is a row's or a neutral one (a name that says "image").
bool HasContainerExtension(std::string_view file_name);
// The largest disk image any row reads: a ProDOS volume of 65,535 blocks in a 2IMG file.
std::size_t LargestContainerBytes();
// The largest file named `file_name` read as a container: an archive's extension allows a CD
// image (archive_file.h), any other name a disk image.
std::size_t LargestContainerBytes(std::string_view file_name);

// The row `bytes` named `file_name` are most surely (the first row of the highest confidence);
// null when no row tells them. Cheap: reads no catalog.
const ContainerFormat* TellContainer(std::string_view bytes, std::string_view file_name);
// How surely TellContainer's row tells them (kByMagic, kByName, kBySize), 0 when none does: a
// caller weighs it against what else the bytes may be (a picture named "BN.DO").
int TellContainerConfidence(std::string_view bytes, std::string_view file_name);

// `bytes` opened as the row TellContainer gives: every file and folder that could be read and a
// problem for everything else (a chain that loops, a sector or block outside the image or past
// the end of a cut image, a file longer than its image, an entry the file system cannot hold).
// Nothing when no row tells them. Never hangs: every chain is followed with a count of what it
// visited, and what all files read together is bounded (disk_reading.h), so memory and work
// stay a small multiple of the input.
std::optional<Container> OpenContainer(std::string_view bytes, std::string_view file_name);

}  // namespace meldix::containers
