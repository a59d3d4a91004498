/*
 * Gathers the format rows into one constant table and answers questions about it: which row a
 * name, extension, platform or content means, and how help texts list the rows. Lookups walk the
 * table from its start, so its order decides between rows that match equally well as well as the
 * order of listings. For content, IdentifyPicture asks the single-file readers for a confidence,
 * ranks the answers and notes a close second; IdentificationNote and TriedAs then put that result
 * into words. Nothing here changes a row, and the pointers given out are to the rows themselves,
 * so callers may compare them by address.
 */
#include "table/format_table.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/path_pieces.h"
#include "formats/apple2_graphic.h"
#include "formats/art_picture.h"
#include "formats/libraries.h"
#include "formats/new_print_shop.h"
#include "formats/newsroom.h"
#include "formats/newsroom_clip_art.h"
#include "formats/no_clip_art.h"
#include "formats/printshop_gs.h"
#include "formats/prodos_type.h"
#include "pictures/bmp_picture.h"
#include "pictures/degas_picture.h"
#include "pictures/gem_picture.h"
#include "pictures/gif_picture.h"
#include "pictures/jpeg_picture.h"
#include "pictures/macpaint_picture.h"
#include "pictures/msp_picture.h"
#include "pictures/pbm_picture.h"
#include "pictures/pcx_picture.h"
#include "pictures/pdf_graphic.h"
#include "pictures/png_picture.h"
#include "pictures/svg_graphic.h"
#include "pictures/xbm_picture.h"

namespace meldix::table {

using formats::Format;
namespace {

// Every format, in the order listings and help name them.
constexpr std::array kFormats{
    &formats::kPrintShopFormat,       // formats/libraries.cc
    &formats::kPrintMasterFormat,     // formats/libraries.cc
    &formats::kArtFormat,             // formats/art_picture.cc
    &pictures::kPngFormat,            // pictures/png_picture.cc
    &pictures::kPbmFormat,            // pictures/pbm_picture.cc
    &pictures::kXbmFormat,            // pictures/xbm_picture.cc
    &formats::kApple2Format,          // formats/apple2_graphic.cc
    &formats::kPrintShopGsFormat,     // formats/printshop_gs.cc
    &formats::kNewsroomPhotoFormat,   // formats/newsroom.cc
    &formats::kNewsroomBannerFormat,  // formats/newsroom.cc
    &formats::kClipArtDiskFormat,     // formats/newsroom_clip_art.cc
    &formats::kNewPrintShopFormat,    // formats/new_print_shop.cc
    &pictures::kBmpFormat,            // pictures/bmp_picture.cc
    &pictures::kGifFormat,            // pictures/gif_picture.cc
    &pictures::kJpegFormat,           // pictures/jpeg_picture.cc
    &pictures::kGemFormat,            // pictures/gem_picture.cc
    &pictures::kPcxFormat,            // pictures/pcx_picture.cc
    &pictures::kMacPaintFormat,       // pictures/macpaint_picture.cc
    &pictures::kMspFormat,            // pictures/msp_picture.cc
    &pictures::kDegasFormat,          // pictures/degas_picture.cc
    &pictures::kSvgFormat,            // pictures/svg_graphic.cc
    &pictures::kPdfFormat,            // pictures/pdf_graphic.cc
    &formats::kNoClipArtFormat,       // formats/no_clip_art.cc
};

std::string FoldAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = base::AsciiLower(c);
  return folded;
}

// Compares exactly, so a caller has to fold `name` first, and the rows have to hold their names in
// lower case to be found.
bool Lists(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "a, b or c" (or "a, b and c"): `names` as a sentence lists them.
std::string Listed(const std::vector<std::string>& names, std::string_view last_joint) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last joint stands only before the final name: three names give "a, b or c", two give "a
    // or b", one stands alone, and an empty list gives an empty text.
    if (i > 0) text += i + 1 == names.size() ? std::string(last_joint) : std::string(", ");
    text += names[i];
  }
  return text;
}

// "a (b), c or d": the keys of the rows `chosen` picks, each with a short alias.
template <typename Chosen>
std::string KeysOf(Chosen chosen) {
  std::vector<std::string> names;
  for (const Format* format : kFormats) {
    if (!chosen(*format)) continue;
    std::string name(format->key);
    // Only the first alias is looked at: a row whose short alias comes later in its list is shown
    // by its key alone.
    if (!format->aliases.empty() && format->aliases.front().size() <= 2) {
      name += " (" + std::string(format->aliases.front()) + ")";
    }
    names.push_back(std::move(name));
  }
  return Listed(names, " or ");
}

}  // namespace

FormatList AllFormats() { return {kFormats.data(), kFormats.size()}; }

// Only `name` is folded, not the key or the aliases. A name that two rows share would go to the
// one listed first; an unknown name gives null.
const Format* FormatNamed(std::string_view name) {
  const std::string folded = FoldAscii(name);
  for (const Format* format : kFormats) {
    if (format->key == folded || Lists(format->aliases, folded)) return format;
  }
  return nullptr;
}

std::string WritableFormatNames() {
  return KeysOf([](const Format& format) { return format.Writable(); });
}

namespace {
// Used both for the list PictureKindNames prints and for the lookup in PictureKindNamed, so that
// each key listed is also accepted.
bool IsPictureKind(const Format& format) {
  return format.Readable() && !format.files.IsPair() && !format.HoldsNoClipArt();
}
}  // namespace

std::string PictureKindNames() { return KeysOf(IsPictureKind); }

// Null for an unknown name and also for a known format that is not a picture kind, such as a
// library held in a pair of files; the caller cannot tell the two apart.
const Format* PictureKindNamed(std::string_view name) {
  const Format* format = FormatNamed(name);
  return format != nullptr && IsPictureKind(*format) ? format : nullptr;
}

std::string TracingFormatNames() {
  return KeysOf([](const Format& format) { return format.Traces(); });
}

// Groups the rows with pixels that are not square by their shape. With A and C at 5 x 6 and B at 2
// x 1, listed as A, B, C, the text is "A and C 5 x 6 and B 2 x 1".
std::string PrintedShapeNames() {
  std::vector<std::string> shapes;
  std::vector<const Format*> left;
  for (const Format* format : kFormats) {
    if (!format->printed.Square()) left.push_back(format);
  }
  while (!left.empty()) {
    const formats::PrintedPixel shape = left.front()->printed;
    std::vector<std::string> titles;
    // The predicate also collects the titles of the rows it removes. The front row matches its own
    // shape, so each round removes at least one row and the loop ends.
    std::erase_if(left, [&](const Format* format) {
      if (format->printed.wide != shape.wide || format->printed.tall != shape.tall) return false;
      titles.emplace_back(format->title);
      return true;
    });
    shapes.push_back(Listed(titles, " and ") + " " + std::to_string(shape.wide) + " x " +
                     std::to_string(shape.tall));
  }
  return Listed(shapes, " and ");
}

FormatTitles TitlesByCapability() {
  std::vector<std::string> read_and_written;
  std::vector<std::string> read_only;
  std::vector<std::string> written_only;
  for (const Format* format : kFormats) {
    if (format->HoldsNoClipArt()) continue;
    // Reading is asked first, so a row gets into read_only or read_and_written only when it is
    // readable, and then writing decides between the two.
    std::vector<std::string>& list = !format->Readable()   ? written_only
                                     : !format->Writable() ? read_only
                                                           : read_and_written;
    list.emplace_back(format->FullTitle());
  }
  return {Listed(read_and_written, " and "), Listed(read_only, " and "),
          Listed(written_only, " and ")};
}

// An empty platform means no choice was made and gives `format` itself, as does the format's own
// platform. Otherwise the row comes from the format's list of platforms, and null means that the
// format has no row for that platform.
const Format* FormatOnPlatform(const Format& format, std::string_view platform) {
  const std::string folded = FoldAscii(platform);
  if (folded.empty() || format.platform == folded) return &format;
  for (const Format* row : format.platforms) {
    if (row->platform == folded) return row;
  }
  return nullptr;
}

std::string FormatsWithPlatforms() {
  std::vector<std::string> keys;
  for (const Format* format : kFormats) {
    if (!format->platforms.empty()) keys.emplace_back(format->key);
  }
  return Listed(keys, " and ");
}

std::string PlatformNames(std::string_view last_joint) {
  std::vector<std::string> names;
  for (const Format* format : kFormats) {
    for (const Format* row : format->platforms) {
      // Several formats may list the same platform; it is named once, at the place where it first
      // appears.
      if (std::find(names.begin(), names.end(), row->platform) == names.end()) {
        names.emplace_back(row->platform);
      }
    }
  }
  return Listed(names, last_joint);
}

// The first platform of the first row that has any, so the table's order sets the default. Without
// such a row the result is empty, which FormatOnPlatform takes as no choice.
std::string_view DefaultPlatform() {
  for (const Format* format : kFormats) {
    if (!format->platforms.empty()) return format->platforms.front()->platform;
  }
  return {};
}

// `extension` must already be folded. `*is_name_file` is set only when a row is found and keeps
// its old value on null, so a caller should look at the result first. Within one row the name
// file's extensions are tried before the data file's, but an earlier row wins over a later one
// either way.
const Format* PairFormatOfExtension(std::string_view extension, bool* is_name_file) {
  for (const Format* format : kFormats) {
    if (!format->files.IsPair() || !format->Readable()) continue;
    if (Lists(format->files.extensions, extension)) {
      *is_name_file = true;
      return format;
    }
    if (Lists(format->files.pair_extensions, extension)) {
      *is_name_file = false;
      return format;
    }
  }
  return nullptr;
}

// Leaves out formats that can only be written, unlike SingleFileRowOfExtension, since the row
// found here is meant for reading. `extension` must be folded.
const Format* PictureFormatOfExtension(std::string_view extension) {
  for (const Format* format : kFormats) {
    if (!format->files.IsPair() && format->Readable() &&
        Lists(format->files.extensions, extension)) {
      return format;
    }
  }
  return nullptr;
}

const Format* PictureFormatOfName(std::string_view file_name) {
  if (const Format* format = PictureFormatOfExtension(base::FoldedExtension(file_name))) {
    return format;
  }
  // A ProDOS type suffix or a Newsroom prefix names a file of the Apple II family, or one that
  // holds no clip art: its content tells which when it is read.
  const std::string_view name = formats::SplitProdosName(file_name).name;
  // IdentifyNoClipArt gets no bytes here, so only the name can make it answer above zero.
  if (formats::SplitProdosName(file_name).type || formats::NewsroomKindOfName(name) ||
      formats::IdentifyNoClipArt({}, name) > 0) {
    // Without bytes the readers can judge by the name alone. When none of them claims it, the
    // no-clip-art row is given, so that a name that got this far never ends in null.
    const Identified by_name = IdentifyPicture({}, file_name);
    return by_name.format != nullptr ? by_name.format : &formats::kNoClipArtFormat;
  }
  return nullptr;
}

namespace {

// The single-file row whose files have the folded `extension`, read or only written (a ".svg"
// MELDIX wrote is an SVG, whatever its "PH." says); null when none has.
const Format* SingleFileRowOfExtension(std::string_view extension) {
  if (extension.empty()) return nullptr;
  for (const Format* format : kFormats) {
    if (format->files.IsPair()) continue;
    // The written extension is held with its dot, which substr(1) drops: ".SVG" is folded to
    // ".svg" and compared as "svg". The size test below keeps substr from throwing on a row whose
    // written extension is empty.
    const std::string written = FoldAscii(format->naming.written_extension);
    if (Lists(format->files.extensions, extension) ||
        (written.size() > 1 && std::string_view(written).substr(1) == extension)) {
      return format;
    }
  }
  return nullptr;
}

}  // namespace

// Asks each readable single-file row how sure it is of the bytes and the name, and keeps in
// `tried` those above zero, the surest first. With no claim at all, the format stays as Identified
// sets it by default and `tried` is empty.
Identified IdentifyPicture(std::string_view bytes, std::string_view file_name) {
  const Format* by_extension = SingleFileRowOfExtension(base::FoldedExtension(file_name));
  Identified identified;
  for (const Format* format : kFormats) {
    if (format->files.IsPair() || !format->Readable()) continue;
    int confidence = format->reader->identify(bytes, file_name);
    // When the extension belongs to one row, another needs evidence from the structure to keep its
    // confidence; weaker claims are held below kByExtension and so cannot become a rival either.
    // This holds even when the extension's row can only be written and is itself not asked.
    if (by_extension != nullptr && format != by_extension && confidence < formats::kByStructure) {
      confidence = std::min(confidence, formats::kByExtension - 1);
    }
    if (confidence > 0) identified.tried.push_back({format, confidence});
  }
  // Stable: of equal confidences the row listed first stays first.
  std::stable_sort(identified.tried.begin(), identified.tried.end(),
                   [](const Guess& a, const Guess& b) { return a.confidence > b.confidence; });
  if (identified.tried.empty()) return identified;
  identified.format = identified.tried[0].format;
  identified.confidence = identified.tried[0].confidence;
  if (identified.tried.size() > 1) {
    const Guess& second = identified.tried[1];
    // Only the runner-up can be a rival, and only if it reaches kByExtension by itself. A lead of
    // exactly kNearTie already counts as clear.
    if (second.confidence >= formats::kByExtension &&
        identified.confidence - second.confidence < kNearTie) {
      identified.rival = second.format;
    }
  }
  return identified;
}

// For a kind chosen beforehand: the format is set even when its reader gives a confidence of zero,
// and no rival is looked for. `kind` must have a reader, as it is called without a test.
Identified IdentifyAs(const Format& kind, std::string_view bytes, std::string_view file_name) {
  Identified identified;
  identified.format = &kind;
  identified.confidence = kind.reader->identify(bytes, file_name);
  identified.tried.push_back({&kind, identified.confidence});
  return identified;
}

std::optional<std::string> IdentificationNote(const Identified& identified) {
  if (!identified.Claimed()) return std::nullopt;
  const std::string title(identified.format->title);
  // A rival is reported before weakness, so an identification that is both weak and contested gets
  // only this text, which names the --kind that selects the other reading.
  if (identified.rival != nullptr) {
    const std::string rival(identified.rival->title);
    return "may be " + title + " or " + rival + ": given as " + title + "; --kind " +
           std::string(identified.rival->key) + " to read it as " + rival;
  }
  if (identified.Weak()) {
    return "may be " + title +
           ": told by its size or name alone, not by its content (--kind KIND reads it as "
           "another)";
  }
  return std::nullopt;
}

// Titles stand in the order of `tried`, so after IdentifyPicture the likeliest comes first.
std::string TriedAs(const Identified& identified) {
  std::string text;
  for (const Guess& guess : identified.tried) {
    text += (text.empty() ? "" : ", ") + std::string(guess.format->title);
  }
  return text.empty() ? "no kind" : text;
}

const Format* DiskLibraryFormat(std::string_view bytes, std::string_view file_name) {
  for (const Format* format : kFormats) {
    if (!format->IsLibrary() || format->files.IsPair() || !format->Readable()) continue;
    // Takes the first row in table order that reaches kBySignature, not the surest one, and the
    // extension holds no claim down as it does in IdentifyPicture.
    if (format->reader->identify(bytes, file_name) >= formats::kBySignature) return format;
  }
  return nullptr;
}

// Only the target has to begin with its records: carrying copies records and makes no header to
// put before them. A source may have a header, since its row's `files` function can say where the
// records start. The writer is tested before its library function is looked up, because a format
// that is only read may have none.
bool CarriesRecords(const Format& from, const Format& to) {
  return from.records.carried && from.Readable() && to.records.carried && to.writer != nullptr &&
         to.writer->library != nullptr && to.records.first_record_offset == 0;
}

}  // namespace meldix::table
