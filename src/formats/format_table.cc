#include "formats/format_table.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/bytes.h"
#include "formats/graphic_names.h"
#include "formats/libraries.h"
#include "formats/pictures.h"

namespace meldix::formats {
namespace {

// ---- Readers and writers: the codecs adapted to the table's shapes. ----

void SendLibrary(LibraryContents contents, ReadSink& sink) {
  for (Graphic& graphic : contents.graphics) {
    if (!sink.Take(ReadGraphic{std::move(graphic), std::nullopt, std::nullopt})) return;
  }
  for (Problem& problem : contents.problems) {
    if (!sink.Fault(std::move(problem))) return;
  }
}

void ReadPrintShop(const SourceBytes& source, ReadSink& sink) {
  SendLibrary(ReadPrintShopLibrary(source.first, source.second), sink);
}

void ReadPrintMaster(const SourceBytes& source, ReadSink& sink) {
  SendLibrary(ReadPrintMasterLibrary(source.first, source.second), sink);
}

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
  if (!read.image) {
    sink.Fault(Problem{false, std::move(read.problem)});
    return;
  }
  sink.Take(ReadGraphic{std::move(*read.image), std::nullopt, std::nullopt});
}

void ReadArt(const SourceBytes& source, ReadSink& sink) {
  SendPicture(ReadArtPicture(source.first), sink);
}

void ReadPbmFile(const SourceBytes& source, ReadSink& sink) {
  SendPicture(ReadPbm(source.first), sink);
}

void ReadPngFile(const SourceBytes& source, ReadSink& sink) {
  Read<PngImage> png = ReadPng(source.first);
  if (!png.image) {
    sink.Fault(Problem{false, std::move(png.problem)});
    return;
  }
  ReadGraphic read;
  read.grey = std::move(png.image->raster);
  read.title = std::move(png.image->title);
  sink.Take(std::move(read));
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

int IdentifyXbmFile(std::string_view bytes, std::string_view file_name) {
  if (LooksLikeXbm(bytes)) return kBySignature - 20;
  return FoldedExtension(file_name) == "xbm" ? kByExtension : 0;
}

// ---- Identification. ----

bool HasExtension(std::string_view file_name, std::string_view extension) {
  return FoldedExtension(file_name) == extension;
}

int IdentifyLibrary(std::string_view /*bytes*/, std::string_view /*file_name*/) {
  return kByExtension;  // a pair is told by its two files' extensions
}

int IdentifyPngFile(std::string_view bytes, std::string_view file_name) {
  constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  if (bytes.substr(0, kSignature.size()) == kSignature) return kBySignature;
  return HasExtension(file_name, "png") ? kByExtension : 0;
}

int IdentifyPbmFile(std::string_view bytes, std::string_view file_name) {
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '1' || bytes[1] == '4')) {
    return kBySignature - 10;  // two bytes: a weaker signature than PNG's eight
  }
  return HasExtension(file_name, "pbm") ? kByExtension : 0;
}

// A First Publisher picture has no signature: any file may be one, so it is the last guess.
int IdentifyArt(std::string_view /*bytes*/, std::string_view file_name) {
  return HasExtension(file_name, "art") ? kByExtension : 1;
}

// ---- Limits. ----

constexpr int kPrintShopWidth = 88;
constexpr int kPrintShopHeight = 52;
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
  return graphic.VisibleWidth() <= kLargestArtSide &&
         graphic.height_rows * row_repeat <= kLargestArtSide;
}

// ---- The rows. ----

constexpr std::array<std::string_view, 1> kPrintShopAliases{"ps"};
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

// Each row names only the fields it has; the others keep their defaults (no reader, no writer,
// no limit), which GCC would otherwise warn of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const std::array<Format, 6> kFormats{{
    {.key = "printshop",
     .aliases = kPrintShopAliases,
     .title = "Print Shop",
     .files = {kNam, kDat},
     .holds = Holds::kLibrary,
     .limits = {kPrintShopWidth, kPrintShopHeight, 0, 0, "a Print Shop graphic (88 x 52)"},
     .naming = {false, "", "gr", ' ', CleanPrintShopName},
     .identify = IdentifyLibrary,
     .read = ReadPrintShop,
     .write_library = WritePrintShop,
     .fits = FitsPrintShopAsIs},
    {.key = "printmaster",
     .aliases = kPrintMasterAliases,
     .title = "PrintMaster",
     .full_title = "PrintMaster/NewsMaster",
     .files = {kSdr, kShp},
     .holds = Holds::kLibrary,
     .limits = {0, 0, kPrintMasterWidest, kPrintMasterTallest,
                "a PrintMaster graphic (at most 2,040 x 255)"},
     .naming = {false, "", "", '\0', CleanPrintMasterName},
     .identify = IdentifyLibrary,
     .read = ReadPrintMaster,
     .write_library = WritePrintMaster,
     .fits = FitsPrintMasterAsIs},
    {.key = "art",
     .aliases = kArtAliases,
     .title = "First Publisher",
     .files = {kArtExtensions, {}},
     .limits = {0, 0, kLargestArtSide, kLargestArtSide, "a First Publisher picture"},
     .naming = {true, ".ART", "", '\0'},
     .identify = IdentifyArt,
     .read = ReadArt,
     .write_picture = WriteArt,
     .fits = FitsArt},
    {.key = "png",
     .title = "PNG",
     .files = {kPngExtensions, {}},
     .colour = Colour::kGrey,
     .naming = {false, ".png", "", '\0'},
     .identify = IdentifyPngFile,
     .read = ReadPngFile,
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
}};
#pragma GCC diagnostic pop

std::string FoldAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = base::AsciiLower(c);
  return folded;
}

bool Lists(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::span<const Format> AllFormats() { return kFormats; }

const Format& LibraryFormat(LibraryLayout layout) {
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
  for (const Format& format : kFormats) {
    if (format.key == folded || Lists(format.aliases, folded)) return &format;
  }
  return nullptr;
}

std::string WritableFormatNames() {
  std::vector<std::string> names;
  for (const Format& format : kFormats) {
    if (!format.Writable()) continue;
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
    if (!format.files.IsPair() && format.Readable() && Lists(format.files.extensions, extension)) {
      return &format;
    }
  }
  return nullptr;
}

Identified IdentifyPicture(std::string_view bytes, std::string_view file_name) {
  Identified best;
  for (const Format& format : kFormats) {
    if (format.files.IsPair() || !format.Readable() || format.identify == nullptr) continue;
    const int confidence = format.identify(bytes, file_name);
    if (confidence > best.confidence) best = {&format, confidence};
  }
  return best;
}

bool FitsFormat(const Format& format, const Graphic& graphic, int row_repeat) {
  return format.fits == nullptr || format.fits(graphic, row_repeat);
}

FitBox FitBoxFor(const Format& format, const Graphic& graphic, int row_repeat) {
  const Limits& limits = format.limits;
  if (limits.fixed_width > 0) return {limits.fixed_width, limits.fixed_height};
  FitBox box{graphic.VisibleWidth(), graphic.height_rows};
  if (limits.largest_width > 0) box.width = std::min(box.width, limits.largest_width);
  if (limits.largest_rows > 0) {
    box.height = std::min(box.height, limits.largest_rows / std::max(row_repeat, 1));
  }
  return box;
}

std::string ListedName(const Format& format, std::string_view stored) {
  return format.naming.listed_name != nullptr ? format.naming.listed_name(stored)
                                              : std::string(stored);
}

std::string FoldedExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return FoldAscii(name.substr(dot + 1));
}

std::string_view WithoutExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace meldix::formats
