#pragma once
// The table of formats: every file format MELDIX reads or writes, one row each, and the one
// place the command line (list, convert, show, sheet), the menu program's conversions (through
// LibraryFormat: extensions, prefix, name cleaning), the fuzzers and the benchmarks learn what a
// format is. Callers ask the table; they never switch over formats. Pure code on bytes in
// memory; no I/O. Depends on graphic.h, colour.h, raster.h,
// problem.h, vector_art.h and library_reader.h (the layouts).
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
//   holds         one graphic a file (a picture) or many (a library), or none: files of the
//                 clip-art programs that hold no clip art, listed for what they are and never
//                 converted (their reader's one problem says what the file is).
//   colour        what a reader hands: monochrome graphics, grey rasters (the caller
//                 thresholds, dithers or scales them), or colour graphics; `palette` the
//                 colours a colour target writes (a colour source is mapped onto them).
//   platforms     the variants `--platform` chooses, the first the default; each variant is
//                 a row of its own (FormatOnPlatform) with its own limits, naming and writer.
//   not_written   for a read-only format, why it is not written (the usage error of --to).
//   limits        a fixed size, a largest size, or none; for a library, the most graphics.
//   naming        how targets of this format are named (formats/target_naming.h), and the
//                 graphic name a source file's name gives (formats whose files are named by
//                 rules of their own: type suffixes, prefixes).
//   identify      a confidence from the bytes (and the file name): 0 is "not this format".
//   read, write_picture / write_library   the codec.
//   read_scaled   grey formats whose reader can scale while it decodes: the picture read
//                 straight into the box a target needs, in that box's memory (null: the
//                 caller reads it whole and scales it).
//   fits          whether a graphic can be written as it stands (null: always).
//   traces        whether the writer also draws a graphic traced into outlines (--trace).
//   records       a library whose records another such library can take without decoding
//                 them (carried_records.h): a conversion between two such formats streams.
//   inspect       what `list` shows of a source (sizes, count, names, problems) told by its
//                 headers, no pixel decoded (null: the caller reads it).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/problem.h"
#include "formats/library_reader.h"
#include "imaging/colour.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "imaging/vector_art.h"

namespace meldix::table {

// What one source or target file of a format holds.
enum class Holds { kOnePicture, kLibrary, kNoClipArt };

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
// `most_graphics`: a library of more graphics than this is one that the programs which read
// the format cannot count (0: no such limit).
struct Limits {
  int fixed_width = 0;
  int fixed_height = 0;
  int largest_width = 0;
  int largest_rows = 0;
  std::string_view stated;
  std::size_t most_graphics = 0;
};

// The menu program and the DOS programs count a library's graphics in a signed 16-bit number:
// a name file of more records ends them with "Overflow".
inline constexpr std::size_t kMostCountedGraphics = 32767;

// The parts of a library source that a carried conversion takes: the name file, the records
// (beginning `records_offset` bytes into their file) and the problems of what comes before them.
struct RecordFiles {
  std::string_view names;
  std::string_view records;
  std::size_t records_offset = 0;
  std::vector<base::Problem> header_problems;
};
struct SourceBytes;
using RecordFilesFn = RecordFiles (*)(const SourceBytes& source);

// A library format whose data file is a plain sequence of records of `layout`, the first
// `first_record_offset` bytes in (the bytes before are a header; `files` then says where the
// source's parts are and what is wrong with the header; null: the pair's name file and data
// file, no header). Between two such formats, and from one to itself, a conversion that changes
// no pixel writes the target's records from the source's bytes without decoding them
// (carried_records.h, carried_library.h); a target must have no header.
struct CarriedRecords {
  bool carried = false;
  formats::LibraryLayout layout = formats::LibraryLayout::kPrintShop;
  std::size_t first_record_offset = 0;
  RecordFilesFn files = nullptr;
};

// A written file's name as a format's own rules make it (Naming::file_name).
struct OwnFileName {
  std::string stem;
  std::string extension;
  std::size_t longest_stem = 0;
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
  // Pictures whose file names follow rules of their own (a ProDOS type suffix, a `PH.`
  // prefix): the stem and extension written for graphic `number` named `stored_name`, and the
  // longest stem (0: no limit) that a "-2" of a name met again is cut to. Null: the rules
  // above.
  OwnFileName (*file_name)(std::string_view stored_name, int number) = nullptr;
  // The graphic name a source file called `file_name` gives (its directory, prefix and type
  // suffix left out); null: the file name without its extension.
  std::string (*graphic_name_of_file)(std::string_view file_name) = nullptr;
};

// The bytes of a source: one file, or a pair's name file (`first`) and data file (`second`).
// `file_name` is the first file's name as found (some formats are told by it).
struct SourceBytes {
  std::string_view first;
  std::string_view second;
  std::string_view file_name;
  // The caller writes colour: a reader of RGB pictures hands `rgb` too (ReadGraphic).
  bool wants_colour = false;
};

// One graphic a reader gives. A monochrome format fills `graphic` (a library's graphic keeps
// its 16-byte stored name; a picture's name is empty unless the file names it); a grey or
// colour one hands `grey` (its luminance) and leaves `graphic`'s bitmap empty, so that the
// caller chooses threshold, dither or scale; asked for colour (SourceBytes::wants_colour), it
// hands its colours in `rgb` as well. `title` is a name the file stores as text (a PNG
// Title), as stored.
struct ReadGraphic {
  imaging::Graphic graphic;
  std::optional<imaging::GreyRaster> grey;
  std::optional<std::string> title;
  std::optional<imaging::RgbRaster> rgb = std::nullopt;
};

// Where a reader sends what it finds, in file order. Either call returns false to stop the
// reading (the menu program stops at the first problem; the command line collects them all).
class ReadSink {
 public:
  virtual ~ReadSink() = default;
  virtual bool Take(ReadGraphic graphic) = 0;
  virtual bool Fault(base::Problem problem) = 0;
};

// A sink that keeps every graphic and every problem, in order: reading that collects them all.
class CollectingSink : public ReadSink {
 public:
  bool Take(ReadGraphic graphic) override {
    graphics.push_back(std::move(graphic));
    return true;
  }
  bool Fault(base::Problem problem) override {
    problems.push_back(std::move(problem));
    return true;
  }
  std::vector<ReadGraphic> graphics;
  std::vector<base::Problem> problems;
};

// Per-target options of a writer; a format ignores those it has no use for.
struct WriteOptions {
  int row_repeat = 1;         // each row this many times (--aspect: 2)
  std::string_view title;     // a text name to store (PNG Title), code page 437 made UTF-8
  std::string_view platform;  // a format's variant, for formats that have several
  bool trace = false;         // outlines traced in place of pixels (formats that trace)
  imaging::TraceOptions trace_options;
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
// The box a grey picture is read into: 0 x 0 its own size; otherwise scaled to fit it as
// ScaleToFit scales, with `larger_only` only when it does not fit, a side of 0 then no limit
// (RasterBuilder's box).
struct ScaleBox {
  int width = 0;
  int height = 0;
  bool larger_only = false;
};
// A reader that hands its grey raster scaled into `box` (a raster scaled says from what size).
using ReadScaledFn = void (*)(const SourceBytes& source, const ScaleBox& box, ReadSink& sink);
// What a reader would hand, told from the headers without decoding a pixel: the same graphics
// (sizes, names, colour) with their rows left empty, and the same problems, sent to `sink`.
// False, with nothing sent, when the headers alone do not tell (the caller then reads).
using InspectFn = bool (*)(const SourceBytes& source, ReadSink& sink);
// REQUIRES: FitsFormat for every graphic; a picture format gets exactly one graphic.
// Whether a graphic, each row written `row_repeat` times, can be written as it stands (the
// limits above, and what else the layout needs, such as whole bytes a row).
using FitsFn = bool (*)(const imaging::Graphic& graphic, int row_repeat);
// A picture format writes one graphic as one file; a library format writes many as its file
// or pair. REQUIRES: FitsFormat for every graphic; a library's names 16 bytes each.
using WritePictureFn = std::string (*)(const imaging::Graphic& graphic,
                                       const WriteOptions& options);
using WriteLibraryFn = WrittenFiles (*)(const std::vector<imaging::Graphic>& graphics,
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
  IdentifyFn identify = nullptr;       // null: never a source
  ReadFn read = nullptr;               // null: write-only
  ReadScaledFn read_scaled = nullptr;  // null: no scaling while read
  // The writer, as `holds` says (the other stays null); both null: read-only.
  WritePictureFn write_picture = nullptr;
  WriteLibraryFn write_library = nullptr;
  FitsFn fits = nullptr;                                 // null: every graphic fits
  std::span<const imaging::PaletteColour> palette = {};  // a colour target's colours; else empty
  std::span<const std::string_view> platforms;           // the first the default; empty: none
  std::string_view platform;     // the variant this row is (FormatOnPlatform)
  std::string_view not_written;  // a read-only format: why
  bool traces = false;           // a vector target that --trace can outline
  CarriedRecords records;        // records carried without decoding; or none
  InspectFn inspect = nullptr;   // headers read without pixels; or null

  bool IsLibrary() const { return holds == Holds::kLibrary; }
  bool HoldsNoClipArt() const { return holds == Holds::kNoClipArt; }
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
const Format& LibraryFormat(formats::LibraryLayout layout);

// The format whose key or an alias is `name`, compared without case; null when none is.
const Format* FormatNamed(std::string_view name);
// "printshop (ps), printmaster (pm), ...": the formats `--to` takes (writable ones).
std::string WritableFormatNames();
// "svg or pdf": the formats `--trace` is for.
std::string TracingFormatNames();

// The row of `format` for `platform` (one of its `platforms`): the format itself for its
// default platform or an empty `platform`, null for a platform it does not have.
const Format* FormatOnPlatform(const Format& format, std::string_view platform);
// "newsroom and newsroom-banner": the formats that have platforms.
std::string FormatsWithPlatforms();

// The pair format one of whose files has the folded extension `extension`; `*is_name_file`
// tells which file. Null when no pair format has it.
const Format* PairFormatOfExtension(std::string_view extension, bool* is_name_file);
// The single-file readable format known by the folded extension `extension`; null when none.
const Format* PictureFormatOfExtension(std::string_view extension);
// The single-file format a file called `file_name` is likely to be by its name alone (its
// extension, a ProDOS type suffix, a `PH.` prefix), which the content confirms when read;
// null when the name says nothing (a folder's other files are not sources).
const Format* PictureFormatOfName(std::string_view file_name);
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

// Whether a library of `from` converts into one of `to` by carrying its records
// (CarriedRecords): both formats carry records, `to` is written, and its records begin at its
// data file's first byte.
bool CarriesRecords(const Format& from, const Format& to);

// Whether `graphic`, each row written `row_repeat` times, fits `format` as it stands.
bool FitsFormat(const Format& format, const imaging::Graphic& graphic, int row_repeat);
// The box --fit makes a graphic fit for `format`: width and rows (as read, not repeated): the
// fixed size, or for a format of largest sizes the size a graphic too large scales to within
// them, its aspect kept (ScaledWithin), so that no paper is added around it.
struct FitBox {
  int width = 0;
  int height = 0;
};
FitBox FitBoxFor(const Format& format, const imaging::Graphic& graphic, int row_repeat);
// The same for a picture of `width` x `height` pixels (a grey one not yet made ink).
FitBox FitBoxFor(const Format& format, int width, int height, int row_repeat);
// The box --fit scale reads a grey picture into for `format`, before its size is known: its
// fixed size, or its largest (larger_only); 0 x 0 when it has no limit.
ScaleBox ScaleBoxFor(const Format& format, int row_repeat);

// The folded extension after the last dot of `name` ("" when there is none, or the dot is
// its first byte).
std::string FoldedExtension(std::string_view name);
// `name` without that extension and its dot.
std::string_view WithoutExtension(std::string_view name);

}  // namespace meldix::table
