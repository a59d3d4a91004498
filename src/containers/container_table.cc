/*
 * Tells what kind of disk image or archive some bytes are and opens them through the matching row
 * of one constant table. Questions about a file name alone are answered from the rows' extensions,
 * before its bytes are needed. Once bytes are there, a single pass asks each row how sure it is,
 * and the row with the highest answer has its open function called. There is no changing state:
 * the rows live as long as the program, so pointers to them can be kept in results.
 */
#include "containers/container_table.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/path_pieces.h"
#include "containers/apple_disk.h"
#include "containers/apple_image.h"
#include "containers/archive_file.h"
#include "containers/binary2_archive.h"
#include "containers/d64_disk.h"
#include "containers/fat_volume.h"
#include "containers/nufx_archive.h"
#include "containers/two_img.h"
#include "containers/unread_kinds.h"

namespace meldix::containers {

namespace {

// "po" and "hdv" stand here and in the ProDOS list, and "dsk" here and in the PC floppy list, so a
// shared extension only gets a file read; the rows' tell functions settle which kind it is.
constexpr std::string_view kAppleExtensions[] = {"dsk", "do", "po", "hdv"};
constexpr std::string_view kProdosExtensions[] = {"po", "hdv"};
constexpr std::string_view kD64Extensions[] = {"d64"};
constexpr std::string_view kNibbleExtensions[] = {"nib"};
constexpr std::string_view kWozExtensions[] = {"woz"};
constexpr std::string_view kShrinkItExtensions[] = {"shk", "sdk", "bxy", "sea"};
constexpr std::string_view kBinaryTwoExtensions[] = {"bny", "bqy"};
constexpr std::string_view kTwoImgExtensions[] = {"2mg", "2img"};
// PC floppy images; ".dsk" and the neutral ".img" are told from the others by content.
constexpr std::string_view kFatExtensions[] = {"ima", "vfd", "dsk"};
// A program may carry a ZIP after it (a self-extractor): told by its content only.
constexpr std::string_view kZipExtensions[] = {"zip", "exe", "com"};
constexpr std::string_view kLhaExtensions[] = {"lzh", "lha"};
constexpr std::string_view kIsoExtensions[] = {"iso"};
constexpr std::string_view kTarExtensions[] = {"tar", "tgz", "tbz", "tbz2",
                                               "txz", "gz",  "bz2", "xz"};
constexpr std::string_view kSevenZipExtensions[] = {"7z"};
constexpr std::string_view kCabExtensions[] = {"cab"};

// Sizes count only under a neutral extension or none (see Confidence), and must match the byte
// count exactly: an image one byte longer is not told by its size.
constexpr std::size_t kAppleSizes[] = {kApple525Bytes};
constexpr std::size_t kProdosSizes[] = {kProdos800KBytes};
// 35, 40 and 42 tracks, each without and with an error byte a sector.
constexpr std::size_t kD64Sizes[] = {174'848, 175'531, 196'608, 197'376, 205'312, 206'114};
// 35 tracks of 6,656 nibbles.
constexpr std::size_t kNibbleSizes[] = {232'960};

}  // namespace

// With neither tell nor open, this row scores 0 in Confidence and is never chosen by
// TellContainer. It is in the table so that it is listed and an opener can name its result by it.
const ContainerFormat kDos33Disk{.key = "dos33", .title = "DOS 3.3 disk"};
// Listed before kAppleDisk, so this row wins when both give the same confidence for a file whose
// extension they share.
const ContainerFormat kProdosDisk{.key = "prodos",
                                  .title = "ProDOS disk",
                                  .extensions = kProdosExtensions,
                                  .sizes = kProdosSizes,
                                  .tell = TellProdosBlocks,
                                  .open = OpenProdosBlocks};
const ContainerFormat kAppleDisk{.key = "apple2",
                                 .title = "Apple II disk",
                                 .extensions = kAppleExtensions,
                                 .sizes = kAppleSizes,
                                 .tell = TellApple525,
                                 .open = OpenApple525};
// TellD64 answers from the extension alone, so the sizes are what tell such an image under another
// name: "clip.img" of 174,848 bytes gets kBySize here.
const ContainerFormat kC64Disk{.key = "d64",
                               .title = "C64 disk",
                               .extensions = kD64Extensions,
                               .sizes = kD64Sizes,
                               .tell = TellD64,
                               .open = OpenD64};
const ContainerFormat kNibbleImage{.key = "nib",
                                   .title = "nibble image",
                                   .extensions = kNibbleExtensions,
                                   .sizes = kNibbleSizes,
                                   .tell = TellNibbles,
                                   .open = OpenNibbles};
// A row without sizes can be told by its own tell function only, since the size test in Confidence
// finds nothing in an empty list.
const ContainerFormat kWozImage{.key = "woz",
                                .title = "WOZ image",
                                .extensions = kWozExtensions,
                                .tell = TellWoz,
                                .open = OpenWoz};
const ContainerFormat kShrinkItArchive{.key = "shrinkit",
                                       .title = "ShrinkIt archive",
                                       .extensions = kShrinkItExtensions,
                                       .tell = TellShrinkIt,
                                       .open = OpenShrinkIt};
const ContainerFormat kBinaryTwoArchive{.key = "binary2",
                                        .title = "Binary II archive",
                                        .extensions = kBinaryTwoExtensions,
                                        .tell = TellBinaryTwo,
                                        .open = OpenBinaryTwo};
const ContainerFormat kTwoImgFile{.key = "2mg",
                                  .title = "2IMG image",
                                  .extensions = kTwoImgExtensions,
                                  .tell = TellTwoImg,
                                  .open = OpenTwoImg};
const ContainerFormat kFatImage{.key = "fat",
                                .title = "PC disk image",
                                .extensions = kFatExtensions,
                                .tell = TellFatImage,
                                .open = OpenFatImage};

// Because "exe" and "com" are among this row's extensions, every program so named passes
// HasContainerExtension and gets the archive size limit; the tell function must then turn down
// those that carry no ZIP.
const ContainerFormat kZipArchive{.key = "zip",
                                  .title = "ZIP archive",
                                  .extensions = kZipExtensions,
                                  .tell = TellZip,
                                  .open = OpenZip};
const ContainerFormat kLhaArchive{.key = "lha",
                                  .title = "LHA archive",
                                  .extensions = kLhaExtensions,
                                  .tell = TellLha,
                                  .open = OpenLha};
const ContainerFormat kIsoImage{.key = "iso",
                                .title = "ISO 9660 image",
                                .extensions = kIsoExtensions,
                                .tell = TellIso,
                                .open = OpenIso};
// The bare "gz", "bz2" and "xz" mean that compressed files of those names are read to be told,
// whether or not a tar is inside.
const ContainerFormat kTarArchive{.key = "tar",
                                  .title = "tar archive",
                                  .extensions = kTarExtensions,
                                  .tell = TellTar,
                                  .open = OpenTar};
const ContainerFormat kSevenZipArchive{.key = "7z",
                                       .title = "7z archive",
                                       .extensions = kSevenZipExtensions,
                                       .tell = TellSevenZip,
                                       .open = OpenSevenZip};
const ContainerFormat kCabArchive{.key = "cab",
                                  .title = "CAB archive",
                                  .extensions = kCabExtensions,
                                  .tell = TellCab,
                                  .open = OpenCab};

namespace {

// A row must be listed here to be told, opened or matched by extension; defining it above is not
// enough. The order matters twice: it is the order callers list the kinds in, and on equal
// confidence the earlier row wins.
constexpr const ContainerFormat* kContainerFormats[] = {
    &kDos33Disk,   &kProdosDisk, &kAppleDisk,       &kC64Disk,
    &kNibbleImage, &kWozImage,   &kShrinkItArchive, &kBinaryTwoArchive,
    &kTwoImgFile,  &kFatImage,   &kZipArchive,      &kLhaArchive,
    &kIsoImage,    &kTarArchive, &kSevenZipArchive, &kCabArchive,
};

// The rows whose extensions raise the size limit in LargestContainerBytes. This list is kept by
// hand beside the one above: a new archive kind left out of it is still told, but is held to the
// disk image limit, as ShrinkIt and Binary II files are.
constexpr const ContainerFormat* kArchiveFormats[] = {
    &kZipArchive, &kLhaArchive, &kIsoImage, &kTarArchive, &kSevenZipArchive, &kCabArchive,
};

// Compares exactly, so the extension must come already folded and without its dot.
bool IsNeutralExtension(std::string_view extension) {
  return std::find(std::begin(kNeutralImageExtensions), std::end(kNeutralImageExtensions),
                   extension) != std::end(kNeutralImageExtensions);
}

// How surely `row` tells `bytes` named `file_name`: its own telling, else one of its sizes under
// a name of no extension or a neutral one.
int Confidence(const ContainerFormat& row, std::string_view bytes, std::string_view file_name) {
  if (row.tell == nullptr) return 0;
  // A row's own answer is final when it is above 0; the size is a fallback, not an addition. For
  // "clip.img" of 174,848 bytes the C64 row's tell gives 0, the extension is neutral and the size
  // is listed, so the result is kBySize (20). The same bytes named "clip.txt" give 0.
  if (const int told = row.tell(bytes, file_name); told > 0) return told;
  const std::string extension = base::FoldedExtension(file_name);
  const bool neutral = extension.empty() || IsNeutralExtension(extension);
  const bool sized = std::find(row.sizes.begin(), row.sizes.end(), bytes.size()) != row.sizes.end();
  return neutral && sized ? kBySize : 0;
}

}  // namespace

std::span<const ContainerFormat* const> AllContainerFormats() { return kContainerFormats; }

// A name without an extension gives false here, though such a file may still be a container;
// MayBeContainer adds that case. So "clip" is false here and true there, while "clip.img" is true
// in both.
bool HasContainerExtension(std::string_view file_name) {
  const std::string extension = base::FoldedExtension(file_name);
  if (extension.empty()) return false;
  if (IsNeutralExtension(extension)) return true;
  return std::any_of(
      std::begin(kContainerFormats), std::end(kContainerFormats), [&](const ContainerFormat* row) {
        return std::find(row->extensions.begin(), row->extensions.end(), extension) !=
               row->extensions.end();
      });
}

bool MayBeContainer(std::string_view file_name) {
  return base::FoldedExtension(file_name).empty() || HasContainerExtension(file_name);
}

std::size_t LargestContainerBytes() { return kLargestProdosBytes + kTwoImgHeaderBytes; }

// Goes by the name alone, so a limit can be set before anything is read: "a.zip" or "a.exe" gets
// the archive limit, while "a.shk", "a.img" and a name with no extension get the disk image limit.
std::size_t LargestContainerBytes(std::string_view file_name) {
  const std::string extension = base::FoldedExtension(file_name);
  const bool archive =
      std::any_of(std::begin(kArchiveFormats), std::end(kArchiveFormats), [&](const auto* row) {
        return std::find(row->extensions.begin(), row->extensions.end(), extension) !=
               row->extensions.end();
      });
  return archive ? static_cast<std::size_t>(kLargestArchiveBytes) : LargestContainerBytes();
}

namespace {

// Finds the row and its confidence in one pass, so that TellContainer and TellContainerConfidence
// cannot disagree for the same input. When no row answers above 0 the pair is null and 0.
std::pair<const ContainerFormat*, int> Told(std::string_view bytes, std::string_view file_name) {
  const ContainerFormat* best = nullptr;
  int best_confidence = 0;
  for (const ContainerFormat* row : kContainerFormats) {
    const int confidence = Confidence(*row, bytes, file_name);
    // Strictly greater, so a later row with an equal answer does not replace an earlier one, and a
    // row that answers 0 is never taken.
    if (confidence > best_confidence) {
      best = row;
      best_confidence = confidence;
    }
  }
  return {best, best_confidence};
}

}  // namespace

const ContainerFormat* TellContainer(std::string_view bytes, std::string_view file_name) {
  return Told(bytes, file_name).first;
}

int TellContainerConfidence(std::string_view bytes, std::string_view file_name) {
  return Told(bytes, file_name).second;
}

std::optional<Container> OpenContainer(std::string_view bytes, std::string_view file_name) {
  const ContainerFormat* row = TellContainer(bytes, file_name);
  if (row == nullptr) return std::nullopt;
  // Called without a null check: a row that has a tell function must have an open function too,
  // which holds for all the rows above.
  return row->open(bytes, file_name);
}

}  // namespace meldix::containers
