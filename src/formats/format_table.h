#pragma once
// The table of formats: every file format MELDIX reads or writes, one row each, and the one
// place the command line (list, convert, show, sheet), the menu program's conversions (through
// LibraryFormat: extensions, prefix, name cleaning), the fuzzers and the benchmarks learn what a
// format is. Callers ask the table; they never switch over formats. Pure code on bytes in
// memory; no I/O. Depends on graphic.h, raster.h, problem.h and library_reader.h (the layouts).
//
// Adding a format:
//   1. Its one file in src/formats/ (its byte table, its Identify, Read and Write as plain
//      functions on bytes; a header of its own only when another folder needs its layout).
//   2. One row in format_table.cc: fill a `Format` (below) and add it to kFormats. A reader
//      adapts the codec's Read to `ReadFn` (graphics and problems to the sink), and its Write
//      to `WritePictureFn` (one graphic, one file) or `WriteLibraryFn` (many graphics, one
//      file or a pair); a read-only format leaves both writers null, a write-only one leaves
//      `read` and `identify` null.
//   3. Its tests beside its file, and its README line.
// Nothing else changes: `--to`, `list --json`'s "kind", recognition by extension and content,
// the size checks of `convert` and the naming of its targets all come from the row.
//
// A row says:
//   key, aliases  the names `--to` takes ("printshop", "ps"); `key` is what list --json gives.
//   title         how listings name the format ("Print Shop"); full_title, if sentences
//                 name it otherwise ("PrintMaster/NewsMaster").
//   files         one file, or a pair (a name file and a data file, told by extension).
//   extensions    folded, without the dot; the first is the one targets get.
//   holds         one graphic a file (a picture) or many (a library).
//   colour        what a reader hands: monochrome graphics, or grey rasters (the caller
//                 thresholds, dithers or scales them).
//   limits        a fixed size, a largest size, or none.
//   naming        how targets of this format are named (formats/target_naming.h).
//   identify      a confidence from the bytes (and the file name): 0 is "not this format".
//   read, write_picture / write_library   the codec.
//   fits          whether a graphic can be written as it stands (null: always).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/graphic.h"
#include "formats/library_reader.h"
#include "formats/problem.h"
#include "formats/raster.h"

namespace meldix::formats {

// What one source or target file of a format holds.
enum class Holds { kOnePicture, kLibrary };

// What a reader hands on.
enum class Colour { kMonochrome, kGrey, kColour };

// The files of a format: `extensions` for a single file (every one the format is known by), or,
// for a pair, `extensions` the name file's and `pair_extensions` the data file's (the first of
// each is the one written).
struct FormatFiles {
  std::span<const std::string_view> extensions;
  std::span<const std::string_view> pair_extensions;  // empty for a single file
  bool IsPair() const { return !pair_extensions.empty(); }
};

// The sizes a format holds, in pixels a row (width) and rows; 0 = no limit. `fixed_*` for a
// format of one size (Print Shop); `largest_*` for a range. `largest_rows` counts rows as
// written (each row `row_repeat` times). `stated` is the limit as messages word it ("a Print
// Shop graphic (88 x 52)"). --fit makes a graphic the fixed size, or at most the largest.
struct Limits {
  int fixed_width = 0;
  int fixed_height = 0;
  int largest_width = 0;
  int largest_rows = 0;
  std::string_view stated;
};

// How targets of the format are named (the rules are in target_naming.h).
struct Naming {
  // Pictures: the DOS rule (eight characters, DefaultArtName's cleaning, numbered names) or the
  // readable one (letters, digits, '-' and '_'; no length limit).
  bool dos_picture_names = false;
  // The extension a picture is written with (".ART", ".png"); a library's files get the first
  // of their extensions, in small letters (target_naming.h, PairFileName).
  std::string_view written_extension;
  // Libraries: the prefix their base names carry ("gr" for Print Shop), and the byte that
  // fills a stored 16-byte name (' ' or '\0').
  std::string_view library_prefix;
  char name_fill = '\0';
  // A stored name as the menu program lists it (cleaned); null: as stored.
  std::string (*listed_name)(std::string_view stored) = nullptr;
};

// The bytes of a source: one file, or a pair's name file (`first`) and data file (`second`).
// `file_name` is the first file's name as found (some formats are told by it).
struct SourceBytes {
  std::string_view first;
  std::string_view second;
  std::string_view file_name;
};

// One graphic a reader gives. A monochrome format fills `graphic` (a library's graphic keeps
// its 16-byte stored name; a picture's name is empty unless the file names it); a grey or
// colour one hands `grey` (its luminance) and leaves `graphic`'s bitmap empty, so that the
// caller chooses threshold, dither or scale. `title` is a name the file stores as text
// (a PNG Title), as stored.
struct ReadGraphic {
  Graphic graphic;
  std::optional<GreyRaster> grey;
  std::optional<std::string> title;
};

// Where a reader sends what it finds, in file order. Either call returns false to stop the
// reading (the menu program stops at the first problem; the command line collects them all).
class ReadSink {
 public:
  virtual ~ReadSink() = default;
  virtual bool Take(ReadGraphic graphic) = 0;
  virtual bool Fault(Problem problem) = 0;
};

// A sink that keeps every graphic and every problem, in order: reading that collects them all.
class CollectingSink : public ReadSink {
 public:
  bool Take(ReadGraphic graphic) override {
    graphics.push_back(std::move(graphic));
    return true;
  }
  bool Fault(Problem problem) override {
    problems.push_back(std::move(problem));
    return true;
  }
  std::vector<ReadGraphic> graphics;
  std::vector<Problem> problems;
};

// Per-target options of a writer; a format ignores those it has no use for.
struct WriteOptions {
  int row_repeat = 1;         // each row this many times (--aspect: 2)
  std::string_view title;     // a text name to store (PNG Title), code page 437 made UTF-8
  std::string_view platform;  // a format's variant, for formats that have several
};

// What a writer makes: one file, or a pair's name file and data file.
struct WrittenFiles {
  std::string first;
  std::string second;
};

// A confidence that `bytes` (the first file of a source, named `file_name`) are this format:
// 0 no, 100 certain (a signature); a guess from the extension alone is lower.
using IdentifyFn = int (*)(std::string_view bytes, std::string_view file_name);
using ReadFn = void (*)(const SourceBytes& source, ReadSink& sink);
// REQUIRES: FitsFormat for every graphic; a picture format gets exactly one graphic.
// Whether a graphic, each row written `row_repeat` times, can be written as it stands (the
// limits above, and what else the layout needs, such as whole bytes a row).
using FitsFn = bool (*)(const Graphic& graphic, int row_repeat);
// A picture format writes one graphic as one file; a library format writes many as its file
// or pair. REQUIRES: FitsFormat for every graphic; a library's names 16 bytes each.
using WritePictureFn = std::string (*)(const Graphic& graphic, const WriteOptions& options);
using WriteLibraryFn = WrittenFiles (*)(const std::vector<Graphic>& graphics,
                                        const WriteOptions& options);

struct Format {
  std::string_view key;
  std::span<const std::string_view> aliases;
  std::string_view title;
  std::string_view full_title;  // as a sentence names it ("PrintMaster/NewsMaster"); or empty
  FormatFiles files;
  Holds holds = Holds::kOnePicture;
  Colour colour = Colour::kMonochrome;
  Limits limits;
  Naming naming;
  IdentifyFn identify = nullptr;  // null: never a source
  ReadFn read = nullptr;          // null: write-only
  // The writer, as `holds` says (the other stays null); both null: read-only.
  WritePictureFn write_picture = nullptr;
  WriteLibraryFn write_library = nullptr;
  FitsFn fits = nullptr;  // null: every graphic fits

  bool IsLibrary() const { return holds == Holds::kLibrary; }
  std::string_view FullTitle() const { return full_title.empty() ? title : full_title; }
  bool Readable() const { return read != nullptr; }
  bool Writable() const { return write_picture != nullptr || write_library != nullptr; }
};

// `stored` as `format` lists it: Naming::listed_name, or unchanged.
std::string ListedName(const Format& format, std::string_view stored);

// Every format, in the order listings and help name them.
std::span<const Format> AllFormats();

// The row of a library layout: Print Shop's or PrintMaster/NewsMaster's. The menu program's
// conversions, which know their layout, learn the rest of the format (extensions, prefix,
// cleaning of names) here.
const Format& LibraryFormat(LibraryLayout layout);

// The format whose key or an alias is `name`, compared without case; null when none is.
const Format* FormatNamed(std::string_view name);
// "printshop (ps), printmaster (pm), ...": the formats `--to` takes (writable ones).
std::string WritableFormatNames();

// The pair format one of whose files has the folded extension `extension`; `*is_name_file`
// tells which file. Null when no pair format has it.
const Format* PairFormatOfExtension(std::string_view extension, bool* is_name_file);
// The single-file readable format known by the folded extension `extension`; null when none.
const Format* PictureFormatOfExtension(std::string_view extension);
// The confidences of IdentifyFn: a signature, and a guess from the extension alone. A format
// without a signature may answer less than kByExtension for any bytes (a last guess).
inline constexpr int kBySignature = 100;
inline constexpr int kByExtension = 10;

// The readable single-file format `bytes` are most likely, by content first and then by the
// name's extension, and how sure that is; a null format when none claims them.
struct Identified {
  const Format* format = nullptr;
  int confidence = 0;
};
Identified IdentifyPicture(std::string_view bytes, std::string_view file_name);

// Whether `graphic`, each row written `row_repeat` times, fits `format` as it stands.
bool FitsFormat(const Format& format, const Graphic& graphic, int row_repeat);
// The box --fit makes a graphic fit for `format`: width and rows (as read, not repeated).
struct FitBox {
  int width = 0;
  int height = 0;
};
FitBox FitBoxFor(const Format& format, const Graphic& graphic, int row_repeat);

// The folded extension after the last dot of `name` ("" when there is none, or the dot is
// its first byte).
std::string FoldedExtension(std::string_view name);
// `name` without that extension and its dot.
std::string_view WithoutExtension(std::string_view name);

}  // namespace meldix::formats
