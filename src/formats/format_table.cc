/*
 * Ties each format's codec to one table of rows and answers questions about formats by searching
 * that table. Small adapter functions give the codecs the plain function shapes that a row points
 * to: a reader passes the source's bytes to its codec and sends the outcome to a ReadSink as a
 * graphic or a problem, and a writer returns the file's bytes. The main table holds each format on
 * its default platform; a second, small table holds the other platforms and is searched only by
 * FormatOnPlatform. Lookups walk the main table from the top, so the order of rows settles ties.
 * The fit and scale functions work from a row's limits and do not touch pixels.
 */
#include "formats/format_table.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/bytes.h"
#include "formats/apple2_graphic.h"
#include "formats/colour.h"
#include "formats/graphic_names.h"
#include "formats/imported_pictures.h"
#include "formats/libraries.h"
#include "formats/new_print_shop.h"
#include "formats/newsroom.h"
#include "formats/no_clip_art.h"
#include "formats/pdf_graphic.h"
#include "formats/pictures.h"
#include "formats/printshop_gs.h"
#include "formats/prodos_type.h"
#include "formats/svg_graphic.h"

namespace meldix::formats {
namespace {

// ---- Readers and writers: the codecs adapted to the table's shapes. ----

void SendLibrary(LibraryContents contents, ReadSink& sink) {
  // Every graphic goes out before the first problem. A sink that returns false ends the whole
  // delivery, so one that stops during the graphics is not told of the problems. The contents were
  // taken by value, which lets each graphic be moved out instead of copied.
  for (Graphic& graphic : contents.graphics) {
    if (!sink.Take(ReadGraphic{std::move(graphic), std::nullopt, std::nullopt})) return;
  }
  for (Problem& problem : contents.problems) {
    if (!sink.Fault(std::move(problem))) return;
  }
}

// For a pair, `first` is the name file and `second` the data file. Both are plain string views, so
// the compiler would not notice them swapped.
void ReadPrintShop(const SourceBytes& source, ReadSink& sink) {
  SendLibrary(ReadPrintShopLibrary(source.first, source.second), sink);
}

void ReadPrintMaster(const SourceBytes& source, ReadSink& sink) {
  SendLibrary(ReadPrintMasterLibrary(source.first, source.second), sink);
}

// A library's records told without their bitmaps: always told.
bool InspectPrintShop(const SourceBytes& source, ReadSink& sink) {
  // Sends through the same SendLibrary as the full read, so a sink gets graphics and problems in
  // the same order either way. Returning true tells the caller that it need not read the file as
  // well.
  SendLibrary(InspectPrintShopLibrary(source.first, source.second), sink);
  return true;
}

bool InspectPrintMaster(const SourceBytes& source, ReadSink& sink) {
  SendLibrary(InspectPrintMasterLibrary(source.first, source.second), sink);
  return true;
}

// The options are ignored, so rows are stored once whatever `row_repeat` says; FitsPrintShopAsIs
// ignores the repeat as well, which keeps the fit test and the writer in step.
WrittenFiles WritePrintShop(const std::vector<Graphic>& graphics, const WriteOptions& /*options*/) {
  LibraryFiles files = WritePrintShopLibrary(graphics);
  return {std::move(files.name_file), std::move(files.data_file)};
}

WrittenFiles WritePrintMaster(const std::vector<Graphic>& graphics,
                              const WriteOptions& /*options*/) {
  LibraryFiles files = WritePrintMasterLibrary(graphics);
  return {std::move(files.name_file), std::move(files.data_file)};
}

// A picture read as a graphic (or refused) handed on.
void SendPicture(Read<Graphic> read, ReadSink& sink) {
  // The problem text is used only when there is no image. The results of Take and Fault can be
  // dropped because a picture source sends one item, so nothing is left to stop.
  if (!read.image) {
    sink.Fault(Problem{false, std::move(read.problem)});
    return;
  }
  sink.Take(ReadGraphic{std::move(*read.image), std::nullopt, std::nullopt});
}

void ReadArt(const SourceBytes& source, ReadSink& sink) {
  SendPicture(ReadArtPicture(source.first), sink);
}

// A First Publisher picture's header tells all of it but whether a high-resolution picture's
// lines decode: refusals in ReadArtPicture's words, and the size of a standard one.
bool InspectArt(const SourceBytes& source, ReadSink& sink) {
  // Every refusal is settled before the layout is looked at. That keeps the rule for an inspect
  // function: when it returns false nothing has been sent yet, and the caller can read the whole
  // file without the sink getting a problem twice.
  const Read<ArtSize> size = ReadArtSize(source.first);
  if (!size.image) {
    sink.Fault(Problem{false, size.problem});
    return true;
  }
  // The pixel budget is tested on the sizes in the header, widened to 64 bits, so an oversized
  // picture is refused here without a decode. An empty text means that it is within the budget.
  std::string too_large = PixelBudgetProblem(static_cast<std::uint64_t>(size.image->width_pixels),
                                             static_cast<std::uint64_t>(size.image->height));
  if (!too_large.empty()) {
    sink.Fault(Problem{false, std::move(too_large)});
    return true;
  }
  // For the other layout the header cannot promise that the lines decode, so the caller has to
  // read the picture in full.
  if (size.image->layout != ArtLayout::kStandard) return false;
  Graphic graphic;
  graphic.width_pixels = size.image->width_pixels;
  graphic.height_rows = size.image->height;
  // Rounds the width up to whole bytes: 88 pixels give 95 / 8 = 11 bytes, 90 give 97 / 8 = 12.
  // `rows` stays empty, so code that gets this graphic must not index its pixels by `row_bytes`.
  graphic.row_bytes = (static_cast<std::size_t>(size.image->width_pixels) + 7) / 8;
  sink.Take(ReadGraphic{std::move(graphic), std::nullopt, std::nullopt});
  return true;
}

void ReadPbmFile(const SourceBytes& source, ReadSink& sink) {
  SendPicture(ReadPbm(source.first), sink);
}

// A PNG read (or refused) handed on, with its Title.
void SendPng(Read<PngImage> png, ReadSink& sink) {
  if (!png.image) {
    sink.Fault(Problem{false, std::move(png.problem)});
    return;
  }
  // The monochrome `graphic` keeps its empty default; the picture is in `grey`, and the caller
  // turns it into ink.
  ReadGraphic read;
  read.grey = std::move(png.image->raster);
  read.title = std::move(png.image->title);
  sink.Take(std::move(read));
}

// A PNG read in colour (or refused) handed on, with its Title.
void SendPngRgb(Read<PngRgbImage> rgb, ReadSink& sink) {
  if (!rgb.image) {
    sink.Fault(Problem{false, std::move(rgb.problem)});
    return;
  }
  ReadGraphic read;
  read.rgb = std::move(rgb.image->raster);
  read.title = std::move(rgb.image->title);
  sink.Take(std::move(read));
}

void ReadPngFile(const SourceBytes& source, ReadSink& sink) {
  // Colour and grey are separate decodes with separate result types, so the choice is made before
  // decoding. ReadPngScaledFile makes the same choice and must stay in step, or a scaled read
  // would answer a request for colour differently from a whole one.
  if (source.wants_colour) {
    SendPngRgb(ReadPngRgb(source.first), sink);
    return;
  }
  SendPng(ReadPng(source.first), sink);
}

void ReadPngScaledFile(const SourceBytes& source, const ScaleBox& box, ReadSink& sink) {
  if (source.wants_colour) {
    SendPngRgb(ReadPngRgbScaled(source.first, box.width, box.height, box.larger_only), sink);
    return;
  }
  SendPng(ReadPngScaled(source.first, box.width, box.height, box.larger_only), sink);
}

// A grey picture read (or refused) handed on.
void SendGrey(Read<GreyRaster> read, ReadSink& sink) {
  if (!read.image) {
    sink.Fault(Problem{false, std::move(read.problem)});
    return;
  }
  ReadGraphic graphic;
  graphic.grey = std::move(*read.image);
  sink.Take(std::move(graphic));
}

// The read-only grey formats: each reader whole (a box of 0 x 0) and scaled.
template <Read<GreyRaster> (*kRead)(std::string_view, int, int, bool)>
void ReadGreyFile(const SourceBytes& source, ReadSink& sink) {
  // The codec function is a template argument, so each instance is an ordinary function whose
  // address fits a row's `read` field. The box of 0 x 0 asks for the picture at its own size;
  // ReadGreyScaled calls the same codec with a real box, so one decoder serves both.
  SendGrey(kRead(source.first, 0, 0, false), sink);
}

template <Read<GreyRaster> (*kRead)(std::string_view, int, int, bool)>
void ReadGreyScaled(const SourceBytes& source, const ScaleBox& box, ReadSink& sink) {
  SendGrey(kRead(source.first, box.width, box.height, box.larger_only), sink);
}

std::string WriteArt(const Graphic& graphic, const WriteOptions& options) {
  return WriteArtPicture(graphic, options.row_repeat);
}

std::string WritePngFile(const Graphic& graphic, const WriteOptions& options) {
  return WritePng(graphic, options.row_repeat, options.title);
}

std::string WritePbmFile(const Graphic& graphic, const WriteOptions& options) {
  return WritePbm(graphic, options.row_repeat);
}

void ReadXbmFile(const SourceBytes& source, ReadSink& sink) {
  SendPicture(ReadXbm(source.first), sink);
}

std::string WriteXbmFile(const Graphic& graphic, const WriteOptions& options) {
  return WriteXbm(graphic, options.row_repeat, options.title);
}

// The braces fill the codec's options by position: repeat, title, trace switch, trace options. The
// title is copied into a string of its own, since WriteOptions holds only a view of it.
// WritePdfFile passes the same four values.
std::string WriteSvgFile(const Graphic& graphic, const WriteOptions& options) {
  return WriteSvgGraphic(graphic, {options.row_repeat, std::string(options.title), options.trace,
                                   options.trace_options});
}

std::string WritePdfFile(const Graphic& graphic, const WriteOptions& options) {
  return WritePdfGraphic(graphic, {options.row_repeat, std::string(options.title), options.trace,
                                   options.trace_options});
}

// The repeat counts for the height only, because it adds rows and never columns. With the stated
// limit of 14,400 pixels, a graphic of 8,000 rows fits once but not with each row written twice,
// which makes 16,000.
bool FitsPdfPage(const Graphic& graphic, int row_repeat) {
  return graphic.VisibleWidth() * kPointsAPixel <= kLargestPdfPagePoints &&
         graphic.height_rows * row_repeat * kPointsAPixel <= kLargestPdfPagePoints;
}

int IdentifyXbmFile(std::string_view bytes, std::string_view file_name) {
  // Gives 80: below PNG's full signature (100) and PBM's two bytes (90), but above a structural
  // match helped by its name (60 + 10). Without the look of an XBM the extension alone gives 10.
  if (LooksLikeXbm(bytes)) return kBySignature - 20;
  return FoldedExtension(file_name) == "xbm" ? kByExtension : 0;
}

// ---- The Apple II family: one graphic a file, named by its file's name. ----

// A picture read from a file whose name names it: `name_of_file`'s name, cut to a stored
// name's 16 bytes.
void SendNamedPicture(Read<Graphic> read, std::string name, ReadSink& sink) {
  // The name is set only on a picture that was read; a refusal passes through to SendPicture
  // untouched. It replaces any name the codec gave. A name of 20 bytes keeps its first 16, and a
  // shorter one keeps its length, with no padding added.
  if (read.image) {
    if (name.size() > kNameRecordBytes) name.resize(kNameRecordBytes);
    read.image->name = std::move(name);
  }
  SendPicture(std::move(read), sink);
}

void ReadApple2File(const SourceBytes& source, ReadSink& sink) {
  SendNamedPicture(ReadApple2Graphic(source.first), Apple2GraphicName(source.file_name), sink);
}

std::string WriteApple2File(const Graphic& graphic, const WriteOptions& /*options*/) {
  return WriteApple2Graphic(graphic);
}

void ReadPrintShopGsFile(const SourceBytes& source, ReadSink& sink) {
  SendNamedPicture(ReadPrintShopGs(source.first), Apple2GraphicName(source.file_name), sink);
}

std::string WritePrintShopGsFile(const Graphic& graphic, const WriteOptions& /*options*/) {
  return WritePrintShopGs(graphic);
}

bool FitsPrintShopGsAsIs(const Graphic& graphic, int /*row_repeat*/) {
  return FitsPrintShopGs(graphic);
}

// ProDOS names of at most 15 characters, then the type suffix.
constexpr std::size_t kMostProdosStem = 15;

OwnFileName Apple2OwnFileName(std::string_view stored_name, int number) {
  return {ProdosFileStem(stored_name, number), ProdosSuffix(kApple2GraphicType), kMostProdosStem};
}

OwnFileName PrintShopGsOwnFileName(std::string_view stored_name, int number) {
  return {ProdosFileStem(stored_name, number), ProdosSuffix(kPrintShopGsColourType),
          kMostProdosStem};
}

// A photo and a banner are one layout: a file is a banner when its name says `BN.`.
bool NamedBanner(std::string_view file_name) {
  return NewsroomKindOfName(file_name) == NewsroomKind::kBanner;
}
// The bytes cannot tell a photo from a banner, so the name decides and exactly one of the two
// functions looks at the bytes while the other answers 0. Without this both rows would score the
// same, and the photo row, which stands first in the table, would take every banner.
int IdentifyNewsroomPhoto(std::string_view bytes, std::string_view file_name) {
  return NamedBanner(file_name) ? 0 : IdentifyNewsroom(bytes, file_name);
}
int IdentifyNewsroomBanner(std::string_view bytes, std::string_view file_name) {
  return NamedBanner(file_name) ? IdentifyNewsroom(bytes, file_name) : 0;
}

void ReadNewsroomFile(const SourceBytes& source, ReadSink& sink) {
  SendNamedPicture(ReadNewsroom(source.first), NewsroomGraphicName(source.file_name), sink);
}

// `graphic` with each row `row_repeat` times (--aspect), for the writers that store rows once.
Graphic RepeatedRows(const Graphic& graphic, int row_repeat) {
  // Starts from a full copy so that the name, width and `row_bytes` carry over, then drops colours
  // and palette and rebuilds the rows. Rows A, B with a repeat of 2 become A, A, B, B and
  // `height_rows` goes from 2 to 4. The source's `rows` must hold `height_rows` times `row_bytes`
  // bytes: substr throws when a row starts beyond the end and gives a short row when the data ends
  // inside it.
  Graphic repeated = graphic;
  repeated.colours.clear();
  repeated.palette = {};
  repeated.rows.clear();
  repeated.height_rows = graphic.height_rows * row_repeat;
  for (int y = 0; y < graphic.height_rows; ++y) {
    // A view into the source's rows, not the copy's, so it stays valid while the copy's string
    // grows.
    const std::string_view row =
        std::string_view(graphic.rows)
            .substr(static_cast<std::size_t>(y) * graphic.row_bytes, graphic.row_bytes);
    for (int copy = 0; copy < row_repeat; ++copy) repeated.rows.append(row);
  }
  return repeated;
}

// The writer and fit test of one kind on one platform.
template <NewsroomPlatform kPlatform, NewsroomKind kKind>
std::string WriteNewsroomFile(const Graphic& graphic, const WriteOptions& options) {
  // A repeat of 1 or less writes the graphic as it stands and spares the copy. Platform and kind
  // are template arguments because a row stores a plain function pointer, whose signature has no
  // place for them.
  if (options.row_repeat <= 1) return WriteNewsroom(graphic, kPlatform, kKind);
  return WriteNewsroom(RepeatedRows(graphic, options.row_repeat), kPlatform, kKind);
}
template <NewsroomPlatform kPlatform, NewsroomKind kKind>
bool FitsNewsroomAsIs(const Graphic& graphic, int row_repeat) {
  if (row_repeat <= 1) return FitsNewsroom(graphic, kPlatform, kKind);
  // The cheap height test comes first, so a graphic that is too tall is refused before
  // RepeatedRows builds a copy of it. For a photo limited to 168 rows, 100 rows repeated twice
  // make 200 and fail here. The repeated graphic is then tested in the form in which
  // WriteNewsroomFile will write it.
  return graphic.height_rows * row_repeat <= NewsroomMostSize(kPlatform, kKind).height &&
         FitsNewsroom(RepeatedRows(graphic, row_repeat), kPlatform, kKind);
}
template <NewsroomPlatform kPlatform, NewsroomKind kKind>
OwnFileName NewsroomOwnFileName(std::string_view stored_name, int number) {
  // The whole name is the stem: a "-2" is cut into it so that it keeps the platform's length.
  return {NewsroomFileName(stored_name, number, kPlatform, kKind), "",
          kPlatform == NewsroomPlatform::kApple2 ? std::size_t{30} : std::size_t{16}};
}

void ReadNewPrintShop(const SourceBytes& source, ReadSink& sink) {
  // The order is the reverse of the other pair readers: this codec takes the data file first and
  // the name file second. The row lists `pnm` as the name file and `pog` as the data file, so
  // `second` is the `pog` file.
  SendLibrary(ReadNewPrintShopLibrary(source.second, source.first), sink);
}

// A file that holds no clip art: its one problem says what it is.
void ReadNoClipArt(const SourceBytes& source, ReadSink& sink) {
  // Sends one problem and never a graphic. The fixed wording covers a file for which the codec has
  // no description, so that the sink always gets a reason.
  std::optional<std::string> what = DescribeNoClipArt(source.first, source.file_name);
  sink.Fault(Problem{false, what ? std::move(*what) : "holds no clip art"});
}

// ---- Identification. ----

bool HasExtension(std::string_view file_name, std::string_view extension) {
  return FoldedExtension(file_name) == extension;
}

// The answer is the same for any file, so it says nothing about the bytes. IdentifyPicture passes
// over pair formats and does not call it; PairFormatOfExtension is what finds a library.
int IdentifyLibrary(std::string_view /*bytes*/, std::string_view /*file_name*/) {
  return kByExtension;  // a pair is told by its two files' extensions
}

int IdentifyPngFile(std::string_view bytes, std::string_view file_name) {
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  // On a file shorter than the signature substr gives what there is, and the comparison fails
  // without reading past the end.
  if (bytes.substr(0, kSignature.size()) == kSignature) return kBySignature;
  return HasExtension(file_name, "png") ? kByExtension : 0;
}

int IdentifyPbmFile(std::string_view bytes, std::string_view file_name) {
  // The length is checked first, so an empty or one-byte file is never indexed. Only P1 and P4,
  // the plain and the packed bitmap, are taken; the other members of the family hold grey or
  // colour.
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '1' || bytes[1] == '4')) {
    return kBySignature - 10;  // two bytes: a weaker signature than PNG's eight
  }
  return HasExtension(file_name, "pbm") ? kByExtension : 0;
}

// A First Publisher picture has no signature: any file may be one, so it is the last guess.
int IdentifyArt(std::string_view /*bytes*/, std::string_view file_name) {
  // The 1 is above "no" but below kByExtension, so any other format that recognises the file at
  // all wins over it.
  return HasExtension(file_name, "art") ? kByExtension : 1;
}

// ---- Limits. ----

constexpr int kPrintShopWidth = 88;
constexpr int kPrintShopHeight = 52;
// The width limit is 255 bytes a row at eight pixels a byte, 2,040 pixels; the row's stated limit
// spells out the same number and has to change with it.
constexpr int kPrintMasterWidest = 255 * 8;
constexpr int kPrintMasterTallest = 255;
constexpr int kLargestArtSide = 65535;

bool FitsPrintShopAsIs(const Graphic& graphic, int /*row_repeat*/) {
  return FitsPrintShop(graphic);
}

bool FitsPrintMasterAsIs(const Graphic& graphic, int /*row_repeat*/) {
  return FitsPrintMaster(graphic);
}

bool FitsArt(const Graphic& graphic, int row_repeat) {
  // The limit applies to the rows as written: 40,000 rows fit once, but repeated twice they make
  // 80,000 and are refused.
  return graphic.VisibleWidth() <= kLargestArtSide &&
         graphic.height_rows * row_repeat <= kLargestArtSide;
}

// ---- The rows. ----

constexpr std::array<std::string_view, 1> kPrintShopAliases{"ps"};
// KeysOf looks only at the first alias and shows it when it has at most two characters. "pm" must
// therefore stay in front of "newsmaster" to appear in messages.
constexpr std::array<std::string_view, 2> kPrintMasterAliases{"pm", "newsmaster"};
constexpr std::array<std::string_view, 1> kArtAliases{"firstpublisher"};
constexpr std::array<std::string_view, 1> kNam{"nam"};
constexpr std::array<std::string_view, 1> kDat{"dat"};
constexpr std::array<std::string_view, 1> kSdr{"sdr"};
constexpr std::array<std::string_view, 1> kShp{"shp"};
constexpr std::array<std::string_view, 1> kArtExtensions{"art"};
constexpr std::array<std::string_view, 1> kPngExtensions{"png"};
constexpr std::array<std::string_view, 1> kPbmExtensions{"pbm"};
constexpr std::array<std::string_view, 1> kXbmExtensions{"xbm"};
constexpr std::array<std::string_view, 1> kApple2Aliases{"apple2-graphic"};
constexpr std::array<std::string_view, 1> kPrintShopGsAliases{"gs"};
constexpr std::array<std::string_view, 1> kNewPrintShopAliases{"nps"};
constexpr std::array<std::string_view, 1> kPnm{"pnm"};
constexpr std::array<std::string_view, 1> kPog{"pog"};
// These names must agree with the `platform` fields of the rows: "apple2" is the one in the main
// table, "c64" the one in kPlatformRows. FormatOnPlatform compares them with folded text, so they
// are written in small letters.
constexpr std::array<std::string_view, 2> kNewsroomPlatforms{"apple2", "c64"};

constexpr std::string_view kApple2Stated = "an Apple II Print Shop graphic (88 x 52)";
constexpr std::string_view kPrintShopGsStated = "a Print Shop GS graphic (88 x 52)";
// The numbers are positional: fixed width and height, then largest width and rows. A photo leaves
// the first pair 0 and is treated as a range; the banner below sets it and is treated as one exact
// size.
constexpr Limits kApple2PhotoLimits{0, 0, 231, 168, "a Newsroom photo (at most 231 x 168)"};
constexpr Limits kC64PhotoLimits{0, 0, 231, 148,
                                 "a Commodore 64 Newsroom photo (at most 231 x 148)"};
constexpr Limits kBannerLimits{240, 80, 0, 0, "a Newsroom banner (240 x 80)"};

constexpr auto kApple2 = NewsroomPlatform::kApple2;
constexpr auto kC64 = NewsroomPlatform::kCommodore64;
constexpr auto kPhoto = NewsroomKind::kPhoto;
constexpr auto kBanner = NewsroomKind::kBanner;
constexpr std::array<std::string_view, 1> kBmpExtensions{"bmp"};
constexpr std::array<std::string_view, 1> kGifExtensions{"gif"};
// Extensions are compared byte for byte with what FoldedExtension returns, so each entry is in
// small letters and has no dot. An entry such as ".JPG" would never match.
constexpr std::array<std::string_view, 3> kJpegExtensions{"jpg", "jpeg", "jpe"};
constexpr std::array<std::string_view, 1> kJpegAliases{"jpg"};
constexpr std::array<std::string_view, 1> kSvgExtensions{"svg"};
constexpr std::array<std::string_view, 1> kPdfExtensions{"pdf"};

// Each row names only the fields it has; the others keep their defaults (no reader, no writer,
// no limit), which GCC would otherwise warn of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const std::array<Format, 17> kFormats{{
    {.key = "printshop",
     .aliases = kPrintShopAliases,
     .title = "Print Shop",
     .files = {kNam, kDat},
     .holds = Holds::kLibrary,
     .limits = {kPrintShopWidth, kPrintShopHeight, 0, 0, "a Print Shop graphic (88 x 52)",
                kMostCountedGraphics},
     .naming = {false, "", "gr", ' ', CleanPrintShopName},
     .identify = IdentifyLibrary,
     .read = ReadPrintShop,
     .write_library = WritePrintShop,
     .fits = FitsPrintShopAsIs,
     .records = {true, LibraryLayout::kPrintShop, 0},
     .inspect = InspectPrintShop},
    {.key = "printmaster",
     .aliases = kPrintMasterAliases,
     .title = "PrintMaster",
     .full_title = "PrintMaster/NewsMaster",
     .files = {kSdr, kShp},
     .holds = Holds::kLibrary,
     .limits = {0, 0, kPrintMasterWidest, kPrintMasterTallest,
                "a PrintMaster graphic (at most 2,040 x 255)", kMostCountedGraphics},
     .naming = {false, "", "", '\0', CleanPrintMasterName},
     .identify = IdentifyLibrary,
     .read = ReadPrintMaster,
     .write_library = WritePrintMaster,
     .fits = FitsPrintMasterAsIs,
     .records = {true, LibraryLayout::kPrintMaster, 0},
     .inspect = InspectPrintMaster},
    {.key = "art",
     .aliases = kArtAliases,
     .title = "First Publisher",
     .files = {kArtExtensions, {}},
     .limits = {0, 0, kLargestArtSide, kLargestArtSide, "a First Publisher picture"},
     .naming = {true, ".ART", "", '\0'},
     .identify = IdentifyArt,
     .read = ReadArt,
     .write_picture = WriteArt,
     .fits = FitsArt,
     .inspect = InspectArt},
    {.key = "png",
     .title = "PNG",
     .files = {kPngExtensions, {}},
     .colour = Colour::kGrey,
     .naming = {false, ".png", "", '\0'},
     .identify = IdentifyPngFile,
     .read = ReadPngFile,
     .read_scaled = ReadPngScaledFile,
     .write_picture = WritePngFile},
    {.key = "pbm",
     .title = "PBM",
     .files = {kPbmExtensions, {}},
     .naming = {false, ".pbm", "", '\0'},
     .identify = IdentifyPbmFile,
     .read = ReadPbmFile,
     .write_picture = WritePbmFile},
    {.key = "xbm",
     .title = "XBM",
     .files = {kXbmExtensions, {}},
     .naming = {false, ".xbm", "", '\0'},
     .identify = IdentifyXbmFile,
     .read = ReadXbmFile,
     .write_picture = WriteXbmFile},
    {.key = "apple2",
     .aliases = kApple2Aliases,
     .title = "Apple II Print Shop",
     .files = {{}, {}},
     .limits = {kPrintShopWidth, kPrintShopHeight, 0, 0, kApple2Stated},
     .naming = {false, "", "", '\0', nullptr, Apple2OwnFileName, Apple2GraphicName},
     .identify = IdentifyApple2Graphic,
     .read = ReadApple2File,
     .write_picture = WriteApple2File,
     .fits = FitsPrintShopAsIs},
    {.key = "printshop-gs",
     .aliases = kPrintShopGsAliases,
     .title = "Print Shop GS",
     .files = {{}, {}},
     .colour = Colour::kColour,
     .limits = {kPrintShopWidth, kPrintShopHeight, 0, 0, kPrintShopGsStated},
     .naming = {false, "", "", '\0', nullptr, PrintShopGsOwnFileName, Apple2GraphicName},
     .identify = IdentifyPrintShopGs,
     .read = ReadPrintShopGsFile,
     .write_picture = WritePrintShopGsFile,
     .fits = FitsPrintShopGsAsIs,
     .palette = kPrintShopGsPalette},
    {.key = "newsroom",
     .title = "Newsroom photo",
     .files = {{}, {}},
     .limits = kApple2PhotoLimits,
     .naming = {false, "", "", '\0', nullptr, NewsroomOwnFileName<kApple2, kPhoto>,
                NewsroomGraphicName},
     .identify = IdentifyNewsroomPhoto,
     .read = ReadNewsroomFile,
     .write_picture = WriteNewsroomFile<kApple2, kPhoto>,
     .fits = FitsNewsroomAsIs<kApple2, kPhoto>,
     .platforms = kNewsroomPlatforms,
     .platform = "apple2"},
    {.key = "newsroom-banner",
     .title = "Newsroom banner",
     .files = {{}, {}},
     .limits = kBannerLimits,
     .naming = {false, "", "", '\0', nullptr, NewsroomOwnFileName<kApple2, kBanner>,
                NewsroomGraphicName},
     .identify = IdentifyNewsroomBanner,
     .read = ReadNewsroomFile,
     .write_picture = WriteNewsroomFile<kApple2, kBanner>,
     .fits = FitsNewsroomAsIs<kApple2, kBanner>,
     .platforms = kNewsroomPlatforms,
     .platform = "apple2"},
    {.key = "newprintshop",
     .aliases = kNewPrintShopAliases,
     .title = "New Print Shop",
     .files = {kPnm, kPog},
     .holds = Holds::kLibrary,
     .limits = {kPrintShopWidth, kPrintShopHeight, 0, 0, "a New Print Shop graphic (88 x 52)"},
     .naming = {false, "", "", '\0'},
     .identify = IdentifyLibrary,
     .read = ReadNewPrintShop,
     .not_written = kNewPrintShopNotWritten,
     .records = {true, LibraryLayout::kPrintShop, kNewPrintShopHeaderBytes,
                 NewPrintShopRecordFiles}},
    {.key = "bmp",
     .title = "BMP",
     .files = {kBmpExtensions, {}},
     .colour = Colour::kGrey,
     .identify = IdentifyBmp,
     .read = ReadGreyFile<ReadBmp>,
     .read_scaled = ReadGreyScaled<ReadBmp>},
    {.key = "gif",
     .title = "GIF",
     .files = {kGifExtensions, {}},
     .colour = Colour::kGrey,
     .identify = IdentifyGif,
     .read = ReadGreyFile<ReadGif>,
     .read_scaled = ReadGreyScaled<ReadGif>},
    {.key = "jpeg",
     .aliases = kJpegAliases,
     .title = "JPEG",
     .files = {kJpegExtensions, {}},
     .colour = Colour::kGrey,
     .identify = IdentifyJpeg,
     .read = ReadGreyFile<ReadJpeg>,
     .read_scaled = ReadGreyScaled<ReadJpeg>},
    {.key = "svg",
     .title = "SVG",
     .files = {kSvgExtensions, {}},
     .naming = {false, ".svg", "", '\0'},
     .write_picture = WriteSvgFile,
     .traces = true},
    {.key = "pdf",
     .title = "PDF",
     .files = {kPdfExtensions, {}},
     .limits = {0, 0, kLargestPdfPagePoints / kPointsAPixel, kLargestPdfPagePoints / kPointsAPixel,
                "a PDF page (at most 14,400 x 14,400 pixels, 200 inches a side)"},
     .naming = {false, ".pdf", "", '\0'},
     .write_picture = WritePdfFile,
     .fits = FitsPdfPage,
     .traces = true},
    {.key = "no-clip-art",
     .title = "no clip art",
     .files = {{}, {}},
     .holds = Holds::kNoClipArt,
     .identify = IdentifyNoClipArt,
     .read = ReadNoClipArt},
}};

// The rows of the platforms other than a format's default, found by FormatOnPlatform.
const std::array<Format, 2> kPlatformRows{{
    {.key = "newsroom",
     .title = "Newsroom photo",
     .files = {{}, {}},
     .limits = kC64PhotoLimits,
     .naming = {false, "", "", '\0', nullptr, NewsroomOwnFileName<kC64, kPhoto>,
                NewsroomGraphicName},
     .write_picture = WriteNewsroomFile<kC64, kPhoto>,
     .fits = FitsNewsroomAsIs<kC64, kPhoto>,
     .platforms = kNewsroomPlatforms,
     .platform = "c64"},
    {.key = "newsroom-banner",
     .title = "Newsroom banner",
     .files = {{}, {}},
     .limits = kBannerLimits,
     .naming = {false, "", "", '\0', nullptr, NewsroomOwnFileName<kC64, kBanner>,
                NewsroomGraphicName},
     .write_picture = WriteNewsroomFile<kC64, kBanner>,
     .fits = FitsNewsroomAsIs<kC64, kBanner>,
     .platforms = kNewsroomPlatforms,
     .platform = "c64"},
}};
#pragma GCC diagnostic pop

// Only the text asked for is folded, never the table's side. Keys, aliases and platform names in
// the rows must be in small letters already, or no lookup will find them.
std::string FoldAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = base::AsciiLower(c);
  return folded;
}

bool Lists(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The view covers the default platforms only; the Commodore 64 rows are not in it. The table lives
// as long as the program, so pointers to its rows can be kept.
std::span<const Format> AllFormats() { return kFormats; }

const Format& LibraryFormat(LibraryLayout layout) {
  // Each row is looked up once, at the first call. The result is dereferenced unchecked, so the
  // keys "printshop" and "printmaster" must stay in the table; renaming one without changing it
  // here would dereference a null pointer.
  static const Format& print_shop = *FormatNamed("printshop");
  static const Format& print_master = *FormatNamed("printmaster");
  switch (layout) {
    case LibraryLayout::kPrintShop:
      return print_shop;
    case LibraryLayout::kPrintMaster:
      return print_master;
  }
  return print_shop;
}

const Format* FormatNamed(std::string_view name) {
  const std::string folded = FoldAscii(name);
  // The first row that matches wins, so a key or alias must not be used twice. "PS" folds to "ps"
  // and finds the Print Shop row by its alias; an unknown or empty name gives null.
  for (const Format& format : kFormats) {
    if (format.key == folded || Lists(format.aliases, folded)) return &format;
  }
  return nullptr;
}

const Format* FormatOnPlatform(const Format& format, std::string_view platform) {
  // An empty platform means the row as given. `format` should be a row of the main table: the
  // search below covers only the other platforms, so asking a "c64" row for "apple2" finds
  // nothing. A format without platforms gives null for any platform named.
  if (platform.empty() || format.platform == FoldAscii(platform)) return &format;
  for (const Format& row : kPlatformRows) {
    // The key must match as well, since both Newsroom kinds have a "c64" row. These rows have no
    // reader; files are read through the main table's row.
    if (row.key == format.key && row.platform == FoldAscii(platform)) return &row;
  }
  return nullptr;
}

std::string FormatsWithPlatforms() {
  std::string text;
  for (const Format& format : kFormats) {
    if (format.platforms.empty()) continue;
    // With the present rows this gives "newsroom and newsroom-banner".
    text += (text.empty() ? "" : " and ") + std::string(format.key);
  }
  return text;
}

namespace {

// "a (b), c or d": the keys of the rows `chosen` picks, each with a short alias.
template <typename Chosen>
std::string KeysOf(Chosen chosen) {
  // The names are gathered first because the separator depends on which one is last: the last is
  // joined with " or ", those before it with ", ", and a single name stands alone.
  // TracingFormatNames thus gives "svg or pdf". An alias longer than two characters is left out,
  // so First Publisher appears as plain "art".
  std::vector<std::string> names;
  for (const Format& format : kFormats) {
    if (!chosen(format)) continue;
    std::string name(format.key);
    if (!format.aliases.empty() && format.aliases.front().size() <= 2) {
      name += " (" + std::string(format.aliases.front()) + ")";
    }
    names.push_back(std::move(name));
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

std::string WritableFormatNames() {
  return KeysOf([](const Format& format) { return format.Writable(); });
}

std::string TracingFormatNames() {
  return KeysOf([](const Format& format) { return format.traces; });
}

// `extension` must be folded already and `is_name_file` must not be null. "sdr" gives PrintMaster
// and true, "pog" gives New Print Shop and false. When nothing matches, `*is_name_file` is left as
// it was, so it may be used only after a result that is not null.
const Format* PairFormatOfExtension(std::string_view extension, bool* is_name_file) {
  for (const Format& format : kFormats) {
    if (!format.files.IsPair() || !format.Readable()) continue;
    if (Lists(format.files.extensions, extension)) {
      *is_name_file = true;
      return &format;
    }
    if (Lists(format.files.pair_extensions, extension)) {
      *is_name_file = false;
      return &format;
    }
  }
  return nullptr;
}

const Format* PictureFormatOfExtension(std::string_view extension) {
  for (const Format& format : kFormats) {
    // Formats that can only be written are passed over, so "svg" and "pdf" give null here although
    // their rows list those extensions. No row lists an empty extension, so a name without one
    // gives null too.
    if (!format.files.IsPair() && format.Readable() && Lists(format.files.extensions, extension)) {
      return &format;
    }
  }
  return nullptr;
}

const Format* PictureFormatOfName(std::string_view file_name) {
  // A known extension settles the matter without a look at prefixes or type suffixes.
  if (const Format* format = PictureFormatOfExtension(FoldedExtension(file_name))) return format;
  // A ProDOS type suffix or a Newsroom prefix names a file of the Apple II family, or one that
  // holds no clip art: its content tells which when it is read.
  const std::string_view name = SplitProdosName(file_name).name;
  if (SplitProdosName(file_name).type || NewsroomKindOfName(name) ||
      IdentifyNoClipArt({}, name) > 0) {
    // Every picture format's identify function is called with no bytes at all here, so each must
    // stand empty input and judge by the name alone.
    const Identified by_name = IdentifyPicture({}, file_name);
    return by_name.format != nullptr ? by_name.format : FormatNamed("no-clip-art");
  }
  return nullptr;
}

Identified IdentifyPicture(std::string_view bytes, std::string_view file_name) {
  Identified best;
  for (const Format& format : kFormats) {
    if (format.files.IsPair() || !format.Readable() || format.identify == nullptr) continue;
    const int confidence = format.identify(bytes, file_name);
    // Only a higher confidence replaces the best so far, so on a tie the earlier row stays. A file
    // named "x.png" that begins with P4 scores 10 as PNG and 90 as PBM, and is read as PBM.
    // IdentifyArt answers at least 1 for anything, so a caller must weigh the confidence and not
    // just test for a format.
    if (confidence > best.confidence) best = {&format, confidence};
  }
  return best;
}

bool CarriesRecords(const Format& from, const Format& to) {
  // The source may have a header before its records, the target may not, and the target needs a
  // library writer. New Print Shop to Print Shop therefore passes, and the reverse does not. The
  // two layouts are not compared: they may differ.
  return from.records.carried && from.Readable() && to.records.carried &&
         to.write_library != nullptr && to.records.first_record_offset == 0;
}

bool FitsFormat(const Format& format, const Graphic& graphic, int row_repeat) {
  // A row without a `fits` function accepts every graphic, and the numbers in its limits are not
  // consulted here. A row that can be written and has limits must therefore have a `fits` function
  // too.
  return format.fits == nullptr || format.fits(graphic, row_repeat);
}

FitBox FitBoxFor(const Format& format, const Graphic& graphic, int row_repeat) {
  return FitBoxFor(format, graphic.VisibleWidth(), graphic.height_rows, row_repeat);
}

ScaleBox ScaleBoxFor(const Format& format, int row_repeat) {
  const Limits& limits = format.limits;
  // A fixed size is used whole, without regard to the repeat, and smaller pictures are enlarged to
  // it.
  if (limits.fixed_width > 0) return {limits.fixed_width, limits.fixed_height, false};
  // The rows read are the rows written divided by the repeat, rounded down: 168 rows at a repeat
  // of 2 leave 84, and 255 leave 127. A repeat below 1 counts as 1, which also avoids dividing by
  // zero. A row without limits gives 0 x 0.
  return {limits.largest_width, limits.largest_rows / std::max(row_repeat, 1), true};
}

FitBox FitBoxFor(const Format& format, int width, int height, int row_repeat) {
  const Limits& limits = format.limits;
  // Only the width is tested to recognise a fixed size, so a row must set both fixed sides or
  // neither.
  if (limits.fixed_width > 0) return {limits.fixed_width, limits.fixed_height};
  FitBox box{width, height};
  if (limits.largest_width > 0) box.width = std::min(box.width, limits.largest_width);
  if (limits.largest_rows > 0) {
    box.height = std::min(box.height, limits.largest_rows / std::max(row_repeat, 1));
  }
  // Returns early when nothing had to be cut, or when a side is not positive, so ScaledWithin sees
  // only positive sizes. A side of the box can reach 0 when the repeat is larger than the most
  // rows allowed.
  if ((box.width == width && box.height == height) || width <= 0 || height <= 0 || box.width <= 0 ||
      box.height <= 0) {
    return box;
  }
  // Too large: the size it scales to with its aspect kept, no paper added around it.
  const ScaledSize scaled = ScaledWithin(width, height, box.width, box.height);
  return {scaled.width, scaled.height};
}

std::string ListedName(const Format& format, std::string_view stored) {
  return format.naming.listed_name != nullptr ? format.naming.listed_name(stored)
                                              : std::string(stored);
}

std::string FoldedExtension(std::string_view name) {
  // Takes a bare file name: a dot in a directory would be found as well. The last dot counts, so
  // "A.B.PNG" gives "png". A name that starts with its only dot, such as ".art", has no extension,
  // and neither has one that ends in a dot.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return FoldAscii(name.substr(dot + 1));
}

std::string_view WithoutExtension(std::string_view name) {
  // Uses the same dot as FoldedExtension, so the two always agree on where a name splits:
  // "a.b.png" gives "a.b" and ".art" stays whole. The result is a view into `name` and must not
  // outlive its text.
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace meldix::formats
