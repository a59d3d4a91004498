#pragma once
// What a format is, as its codec file describes it: the row every codec file fills for its own
// format (names, files, what a file holds, limits, naming) with the capabilities it has, a
// reader and/or a writer, each a few plain functions on bytes in memory. The format table
// (table/format_table.h) lists the rows and answers every question about them; nothing else
// switches over formats. Pure code: no I/O. Depends on imaging/ and base/problem.h.
//
// A row is written with designated initializers in its codec file, beside the byte layout it
// describes, and declared `extern const Format` in the codec's header:
//
//   constexpr Reader kXbmReader{.identify = IdentifyXbm, .read = ReadXbmFile};
//   constexpr Writer kXbmWriter{.picture = WriteXbmFile};
//   constexpr Format kXbmFormat{.key = "xbm", .title = "XBM", .files = {kXbmExtensions},
//                               .naming = {.written_extension = ".xbm"},
//                               .reader = &kXbmReader, .writer = &kXbmWriter};

#include <cstddef>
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

namespace meldix::formats {

// What one source or target file of a format holds: one graphic, many (a library), or none
// (files of the clip-art programs that hold no clip art, listed for what they are and never
// converted: their reader's one problem says what the file is).
enum class Holds { kOnePicture, kLibrary, kNoClipArt };

// What a reader hands: monochrome graphics, grey rasters (the caller thresholds, dithers or
// scales them), or colour graphics.
enum class Colour { kMonochrome, kGrey, kColour };

// The files of a format: `extensions` for a single file (every one the format is known by), or,
// for a pair, `extensions` the name file's and `pair_extensions` the data file's; folded,
// without the dot; the first of each is the one written. Formats whose files are named by rules
// of their own (a ProDOS type suffix, a `PH.` prefix) list none.
struct FormatFiles {
  std::span<const std::string_view> extensions = {};
  std::span<const std::string_view> pair_extensions = {};  // empty for a single file
  bool IsPair() const { return !pair_extensions.empty(); }
};

// The sizes a format holds, in pixels a row and rows as written (each row `row_repeat` times
// under --aspect); 0 = no limit. `fixed_*` for a format of one size (Print Shop); `largest_*`
// for a range. `stated` is the limit as messages word it ("a Print Shop graphic (88 x 52)").
// --fit makes a graphic the fixed size, or at most the largest. `most_graphics`: a library of
// more graphics than this is one the programs which read the format cannot count (0: no limit).
// The fit test of every row starts from these (FitsFormat).
struct Limits {
  int fixed_width = 0;
  int fixed_height = 0;
  int largest_width = 0;
  int largest_rows = 0;
  std::string_view stated = {};
  std::size_t most_graphics = 0;
};

// The menu program and the DOS programs count a library's graphics in a signed 16-bit number:
// a name file of more records ends them with "Overflow".
inline constexpr std::size_t kMostCountedGraphics = 32767;

// The bytes of a source: one file, or a pair's name file (`first`) and data file (`second`).
// `file_name` is the first file's name as found (some formats are told by it).
struct SourceBytes {
  std::string_view first;
  std::string_view second = {};
  std::string_view file_name = {};
  // The caller writes colour: a reader of RGB pictures hands `rgb` too (ReadGraphic).
  bool wants_colour = false;
  // The caller wants the parts a source's graphics are made of (the pieces of a Newsroom
  // clip-art page) as graphics of their own; readers of other formats ignore it.
  bool parts = false;
};

// The parts of a library source that a carried conversion takes: the name file, the records
// (beginning `records_offset` bytes into their file) and the problems of what comes before them.
struct RecordFiles {
  std::string_view names;
  std::string_view records;
  std::size_t records_offset = 0;
  std::vector<base::Problem> header_problems;
};
using RecordFilesFn = RecordFiles (*)(const SourceBytes& source);

// A library format whose data file is a plain sequence of records of `layout`, the first
// `first_record_offset` bytes in (the bytes before are a header; `files` then says where the
// source's parts are and what is wrong with the header; null: the pair's name file and data
// file, no header). Between two such formats, and from one to itself, a conversion that changes
// no pixel writes the target's records from the source's bytes without decoding them
// (table/carried_library.h); a target must have no header.
struct CarriedRecords {
  bool carried = false;
  LibraryLayout layout = LibraryLayout::kPrintShop;
  std::size_t first_record_offset = 0;
  RecordFilesFn files = nullptr;
};

// A written file's name as a format's own rules make it (Naming::file_name).
struct OwnFileName {
  std::string stem;
  std::string extension;
  std::size_t longest_stem = 0;
  // What goes between the stem and the number of a name met again ("CAT-2"): a character the
  // target system takes in a name (ProDOS names have no '-').
  std::string_view copy_separator = "-";
};

// How targets of the format are named (the rules are in naming/target_naming.h).
struct Naming {
  // Pictures: the DOS rule (eight characters, DefaultArtName's cleaning, numbered names) or the
  // readable one (letters, digits, '-' and '_'; no length limit).
  bool dos_picture_names = false;
  // The extension a picture is written with (".ART", ".png"); a library's files get the first
  // of their extensions, in small letters (target_naming.h, PairFileName).
  std::string_view written_extension = {};
  // Libraries: the prefix their base names carry ("gr" for Print Shop), and the byte that
  // fills a stored 16-byte name (' ' or '\0').
  std::string_view library_prefix = {};
  char name_fill = '\0';
  // A stored name as the menu program lists it (cleaned); null: as stored.
  std::string (*listed_name)(std::string_view stored) = nullptr;
  // The same cleaning on a whole 16-byte record where it lies (a name file made without a
  // string a name); null: none, listed_name alone.
  void (*list_name_in_place)(std::span<char, imaging::kNameRecordBytes> record) = nullptr;
  // Pictures whose file names follow rules of their own (a ProDOS type suffix, a `PH.`
  // prefix): the stem and extension written for graphic `number` named `stored_name`, and the
  // longest stem (0: no limit) that a "-2" of a name met again is cut to. Null: the rules
  // above.
  OwnFileName (*file_name)(std::string_view stored_name, int number) = nullptr;
  // The graphic name a source file called `file_name` gives (its directory, prefix and type
  // suffix left out); null: the file name without its extension.
  std::string (*graphic_name_of_file)(std::string_view file_name) = nullptr;
};

// One graphic a reader gives. A monochrome format fills `graphic` (a library's graphic keeps
// its 16-byte stored name; a picture's name is empty unless the file names it); a grey or
// colour one hands `grey` (its luminance) and leaves `graphic`'s bitmap empty, so that the
// caller chooses threshold, dither or scale; asked for colour (SourceBytes::wants_colour), it
// hands its colours in `rgb` as well. `title` is a name the file stores as text (a PNG
// Title), as stored.
struct ReadGraphic {
  imaging::Graphic graphic;
  std::optional<imaging::GreyRaster> grey = std::nullopt;
  std::optional<std::string> title = std::nullopt;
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

// The box a grey picture is read into: 0 x 0 its own size; otherwise scaled to fit it as
// ScaleToFit scales, with `larger_only` only when it does not fit, a side of 0 then no limit
// (RasterBuilder's box).
struct ScaleBox {
  int width = 0;
  int height = 0;
  bool larger_only = false;
};

// A confidence that `bytes` (the first file of a source, named `file_name`) are this format,
// on one scale for every row, so that the table compares them (table/format_table.h,
// IdentifyPicture): 0 no; kBySignature a signature (or a container's type information that
// names the format, with bytes that fit it); kByStructure no signature, but the bytes agree
// with themselves (a header's sizes with the file's length, a decode that ends exactly at the
// end); kBySize a size the format has and nothing that contradicts it; kByExtension the name
// alone (an extension, a prefix). A row adds what the name says to what the bytes say, but a
// name never lifts bytes that fail its own check above kByExtension. Below kByExtension: a
// last guess, never taken for a file by itself.
using IdentifyFn = int (*)(std::string_view bytes, std::string_view file_name);
inline constexpr int kBySignature = 100;
inline constexpr int kByStructure = 60;
inline constexpr int kBySize = 20;
inline constexpr int kByExtension = 10;
// What a name that agrees with the bytes adds to kByStructure or kBySize.
inline constexpr int kByNameToo = 10;
using ReadFn = void (*)(const SourceBytes& source, ReadSink& sink);
// A grey reader that hands its raster scaled into `box` while it decodes (a raster scaled says
// from what size).
using ReadScaledFn = void (*)(const SourceBytes& source, const ScaleBox& box, ReadSink& sink);
// What a reader would hand, told from the headers without decoding a pixel: the same graphics
// (sizes, names, colour) with their rows left empty, and the same problems, sent to `sink`.
// False, with nothing sent, when the headers alone do not tell (the caller then reads).
using InspectFn = bool (*)(const SourceBytes& source, ReadSink& sink);

// A rectangle of a graphic, both corners inside it.
struct PartRect {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};
// What a source says of itself beyond its graphics, for `list`: a volume's name and side (a
// Newsroom clip-art disk's), and for each graphic read, in order, the parts it is made of.
struct SourceFacts {
  std::string volume;
  int side = 0;
  std::vector<std::vector<PartRect>> parts;
};
using DescribeFn = SourceFacts (*)(const SourceBytes& source);

// A format's reader. `identify` and `read` always; the others where the format can.
struct Reader {
  IdentifyFn identify = nullptr;
  ReadFn read = nullptr;
  ReadScaledFn read_scaled = nullptr;  // null: read whole, the caller scales
  InspectFn inspect = nullptr;         // null: read whole to tell sizes and names
  DescribeFn describe = nullptr;       // null: a source says nothing more of itself
};

// Per-target options of a writer; a format ignores those it has no use for.
struct WriteOptions {
  int row_repeat = 1;      // each row this many times (--aspect: 2)
  std::string_view title;  // a text name to store (PNG Title), code page 437 made UTF-8
  bool trace = false;      // outlines traced in place of pixels (writers that trace)
  imaging::TraceOptions trace_options;
  bool own_flag = false;  // the writer's own switch (Writer::flag) was given
};

// What a writer makes: one file, or a pair's name file and data file.
struct WrittenFiles {
  std::string first;
  std::string second;
};

// REQUIRES of every writer: FitsFormat for every graphic; a library's names 16 bytes each.
// A picture format writes one graphic as one file (each row `row_repeat` times); a library
// format writes many as its file or pair.
using WritePictureFn = std::string (*)(const imaging::Graphic& graphic,
                                       const WriteOptions& options);
using WriteLibraryFn = WrittenFiles (*)(const std::vector<imaging::Graphic>& graphics,
                                        const WriteOptions& options);
// A library written as whole volumes of one file each (Newsroom clip-art disks): the files of as
// many volumes as its graphics need, in order, each volume named `options.title`.
using WriteVolumesFn = std::vector<std::string> (*)(const std::vector<imaging::Graphic>& graphics,
                                                    const WriteOptions& options);
// What a layout needs beyond the row's limits (whole bytes a row, a colour graphic's palette),
// for a graphic as it stands.
using LayoutFitsFn = bool (*)(const imaging::Graphic& graphic);

// A writer's own switch, given on the command line as `--NAME` (MacPaint's `--macbinary`): the
// command line offers it for the formats that have one, and the writer finds it given in
// WriteOptions::own_flag.
struct WriterFlag {
  std::string_view name;
  std::string_view help;
};

// A format's writer: `picture`, or for a library `library` or `volumes`, as the row's `holds`
// says.
struct Writer {
  WritePictureFn picture = nullptr;
  WriteLibraryFn library = nullptr;
  WriteVolumesFn volumes = nullptr;
  LayoutFitsFn layout_fits = nullptr;  // null: the limits say it all
  // A colour target's colours (a colour source is mapped onto them); empty: monochrome.
  std::span<const imaging::PaletteColour> palette = {};
  // Writes a colour graphic in its colours without a palette of its own (a palette PNG).
  bool keeps_colour = false;
  bool traces = false;   // a vector target that --trace can outline
  WriterFlag flag = {};  // none: an empty name
};

// The shape of a pixel on paper, in printer dots: `wide` by `tall`.
struct PrintedPixel {
  int wide = 1;
  int tall = 1;
  bool Square() const { return wide == tall; }
};

struct Format {
  // The names `--to` takes ("printshop", "ps"); `key` is what list --json gives.
  std::string_view key;
  std::span<const std::string_view> aliases = {};
  // How listings name the format ("Print Shop"); `full_title` where sentences name it
  // otherwise ("PrintMaster/NewsMaster").
  std::string_view title;
  std::string_view full_title = {};
  FormatFiles files = {};
  Holds holds = Holds::kOnePicture;
  Colour colour = Colour::kMonochrome;
  Limits limits = {};
  Naming naming = {};
  const Reader* reader = nullptr;     // null: write-only
  const Writer* writer = nullptr;     // null: read-only
  std::string_view not_written = {};  // a read-only format: why (the usage error of --to)
  CarriedRecords records = {};        // records carried without decoding; or none
  // The variants `--platform` chooses, each a row of its own (PlatformVariant), the first the
  // default; `platform` the one this row is. Empty: the format has no platforms.
  std::span<const Format* const> platforms = {};
  std::string_view platform = {};
  // How the format's own program prints a pixel, where that is known: Print Shop prints each
  // two dots wide and three tall (88 x 52 on paper as 176 x 156). Square where not known.
  PrintedPixel printed = {};
  // A kind whose sources converted --to this one stay of their kind, on this row's platform:
  // a Newsroom banner given --to newsroom (photos) is written as a banner. Null: none.
  const Format* keeps_kind = nullptr;

  bool IsLibrary() const { return holds == Holds::kLibrary; }
  bool HoldsNoClipArt() const { return holds == Holds::kNoClipArt; }
  std::string_view FullTitle() const { return full_title.empty() ? title : full_title; }
  bool Readable() const { return reader != nullptr; }
  bool Writable() const { return writer != nullptr; }
  bool Traces() const { return writer != nullptr && writer->traces; }
  // Whether a colour graphic written as this kind keeps its colours.
  bool KeepsColour() const {
    return writer != nullptr && (writer->keeps_colour || !writer->palette.empty());
  }
};

// What differs between a format's row and its row for another platform.
struct PlatformDifferences {
  std::string_view platform;
  Limits limits;
  Naming naming;
  const Writer* writer = nullptr;
};

// The row of `base` on another platform: the same format with the differences, read through
// `base` (a reader reads every platform's files).
constexpr Format PlatformVariant(Format base, const PlatformDifferences& differences) {
  base.platform = differences.platform;
  base.limits = differences.limits;
  base.naming = differences.naming;
  base.writer = differences.writer;
  base.reader = nullptr;
  return base;
}

// Whether `graphic`, each row written `row_repeat` times, fits `format` as it stands: within
// the row's limits (a fixed size exactly; at most the largest) and its writer's layout rules.
bool FitsFormat(const Format& format, const imaging::Graphic& graphic, int row_repeat);

// The box --fit makes a graphic fit for `format`: width and rows as read (each then written
// `row_repeat` times): the fixed size, or for a format of largest sizes the size a graphic too
// large scales to within them, its aspect kept (ScaledWithin), so that no paper is added
// around it.
struct FitBox {
  int width = 0;
  int height = 0;
};
FitBox FitBoxFor(const Format& format, const imaging::Graphic& graphic, int row_repeat);
// The same for a picture of `width` x `height` pixels (a grey one not yet made ink).
FitBox FitBoxFor(const Format& format, int width, int height, int row_repeat);
// The box --fit crop cuts a graphic to for `format`: the fixed size, or each side cut to the
// largest only where it does not fit (a 20 x 300 graphic into at most 2,040 x 255 keeps its
// 20 columns).
FitBox CropBoxFor(const Format& format, const imaging::Graphic& graphic, int row_repeat);
// The box --fit scale reads a grey picture into for `format`, before its size is known: its
// fixed size, or its largest (larger_only); 0 x 0 when it has no limit.
ScaleBox ScaleBoxFor(const Format& format, int row_repeat);

// `stored` as `format` lists it: Naming::listed_name, or unchanged.
std::string ListedName(const Format& format, std::string_view stored);

// How much of a source a caller needs: its headers only (sizes, names and problems, for
// `list`), or a grey picture scaled into `scaled` while it is read (--fit scale).
struct ReadRequest {
  bool headers_only = false;
  std::optional<ScaleBox> scaled = std::nullopt;
};
// Reads `source` as `format` into `sink`, as little as `request` allows: told from the headers
// where the reader can tell them, scaled while read where it can scale, else whole (a caller
// that asked for a scaled picture gets it whole from a reader that cannot scale, and scales
// it). REQUIRES: format.Readable().
void ReadSource(const Format& format, const SourceBytes& source, const ReadRequest& request,
                ReadSink& sink);

// Helpers for readers: a library's contents, a picture read (or refused), a picture named by
// its file, handed on to `sink`.
void SendGraphics(std::vector<imaging::Graphic> graphics, std::vector<base::Problem> problems,
                  ReadSink& sink);
void SendPicture(base::Read<imaging::Graphic> read, ReadSink& sink);
// The graphic's name `name`, cut to a stored name's 16 bytes.
void SendNamedPicture(base::Read<imaging::Graphic> read, std::string name, ReadSink& sink);
void SendGrey(base::Read<imaging::GreyRaster> read, ReadSink& sink);

// Whether `graphic` has pixels and its rows are whole bytes, as the layouts that store each row
// in the bytes its width needs take it (a layout's LayoutFitsFn).
bool HasWholeRows(const imaging::Graphic& graphic);

// Whether the folded extension of `file_name` is `extension`.
bool HasExtension(std::string_view file_name, std::string_view extension);

}  // namespace meldix::formats
