// The Newsroom's photos and banners: layouts, reader, writer and names.

#include "formats/newsroom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/bytes.h"
#include "base/problem.h"
#include "formats/format.h"
#include "formats/prodos_type.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::formats {
namespace {

// The header is L (two bytes), y1, y2, x1 and x2. The clip history starts right after it, so the
// writer's 00 FF stands at offsets 6 and 7 past any prefix.
constexpr std::size_t kHeaderBytes = 6;
constexpr std::uint8_t kHistoryEnd = 0xFF;
// The length is given because the text starts with a zero byte: taken as a C string it would be
// empty, and HasPrefix finds an empty prefix in any file.
constexpr std::string_view kC64Prefix{"\x00\xA0", 2};
constexpr std::string_view kAppleLoadAddress{"\x00\x40", 2};
// Two bytes of load address and two of length. Candidates compares the address alone; the length
// is skipped unread.
constexpr std::size_t kAppleDosPrefixBytes = 4;
constexpr std::size_t kMostAppleNameBytes = 30;
constexpr std::size_t kMostC64NameBytes = 16;
constexpr std::size_t kNamePrefixBytes = 3;  // "PH." or "BN."

// Reader and writer both take their row size from this, through RowBytes, so the two cannot
// disagree on how many dots a stored byte holds.
int DotsAByte(NewsroomPlatform platform) { return platform == NewsroomPlatform::kApple2 ? 7 : 8; }

std::string_view PlatformTitle(NewsroomPlatform platform) {
  return platform == NewsroomPlatform::kApple2 ? "the Apple II" : "the C64";
}

// The frame's edges are inclusive, hence the + 1. A banner 240 dots wide has x2 - x1 = 239: on the
// Apple II 239 / 7 + 1 = 35 bytes, on the C64 239 / 8 + 1 = 30. Needs x1 <= x2, which TryLayout
// checks before it calls this.
std::size_t RowBytes(const NewsroomLayout& layout) {
  return static_cast<std::size_t>((layout.x2 - layout.x1) / DotsAByte(layout.platform) + 1);
}

// A char may be signed, and then $FF would read as -1 and never equal kHistoryEnd; the cast gives
// 0 to 255. The offset is not checked here, so callers check the size first.
std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

// The layout of `bytes` read as `platform` after `prefix_bytes`, or what is wrong with it.
std::variant<NewsroomLayout, std::string> TryLayout(std::string_view bytes,
                                                    NewsroomPlatform platform,
                                                    std::size_t prefix_bytes) {
  // Offsets in the problems count from the start of the file, not of the body: behind the C64's
  // two-byte prefix, y1 is named as byte 4 rather than byte 2.
  const auto byte_text = [prefix_bytes](std::size_t offset) {
    return base::WithThousands(prefix_bytes + offset);
  };
  // This must come first: it makes the substr and the six header reads below stay inside the
  // bytes.
  if (bytes.size() < prefix_bytes + kHeaderBytes) {
    return "the file holds " + base::WithThousands(bytes.size()) +
           " bytes, too few for a Newsroom header of 6 after a prefix of " +
           std::to_string(prefix_bytes);
  }
  const std::string_view body = bytes.substr(prefix_bytes);
  const std::size_t length = At(body, 0) | (std::size_t{At(body, 1)} << 8);
  // The values are placed by position, so this relies on NewsroomLayout declaring y1, y2, x1, x2
  // in the file's own order, rows before dots.
  NewsroomLayout layout{platform, prefix_bytes, At(body, 2), At(body, 3), At(body, 4), At(body, 5)};
  if (layout.y1 > layout.y2) {
    return "the frame's rows run backwards: y1 (byte " + byte_text(2) + ") is " +
           std::to_string(layout.y1) + " and y2 (byte " + byte_text(3) + ") is " +
           std::to_string(layout.y2);
  }
  if (layout.x1 > layout.x2) {
    return "the frame's dots run backwards: x1 (byte " + byte_text(4) + ") is " +
           std::to_string(layout.x1) + " and x2 (byte " + byte_text(5) + ") is " +
           std::to_string(layout.x2);
  }
  const std::size_t row_bytes = RowBytes(layout);
  // At most 37 bytes a row times 256 rows, 9,472, so a valid size fits the 16-bit length field.
  const std::size_t needed = row_bytes * static_cast<std::size_t>(layout.y2 - layout.y1 + 1);
  // Worded only for a refusal: a layout tried and found is no string made.
  const auto length_field = [&] {
    return "the bitmap's length (bytes " + byte_text(0) + "-" + byte_text(1) + ") is " +
           base::WithThousands(length);
  };
  // The exact match is what tells the platforms apart when there is no prefix: a 240 x 80 frame
  // needs 2,800 bytes at seven dots a byte but 2,400 at eight. Narrow frames can need the same on
  // both, and then the order in Candidates decides.
  if (length != needed) {
    return length_field() + " but a frame of " + std::to_string(layout.x2 - layout.x1 + 1) + " x " +
           std::to_string(layout.y2 - layout.y1 + 1) + " dots on " +
           std::string(PlatformTitle(platform)) + " holds " + base::WithThousands(needed) + " (" +
           std::to_string(row_bytes) + " bytes a row)";
  }
  // The history ends with its $FF at the least.
  if (body.size() < kHeaderBytes + 1 + length) {
    return length_field() + " but only " + base::WithThousands(body.size() - kHeaderBytes) +
           " bytes follow the header";
  }
  // Found from the end, as the history's length is stored nowhere. A written Apple II banner has 6
  // + 2 + 2,800 = 2,808 bytes, so its $FF is at 2,808 - 2,800 - 1 = 7.
  const std::size_t history_end = body.size() - length - 1;
  if (At(body, history_end) != kHistoryEnd) {
    return "the byte before the bitmap (byte " + byte_text(history_end) + ") is " +
           std::to_string(At(body, history_end)) + ", not the 255 that ends the clip history";
  }
  return layout;
}

// Bytes shorter than the prefix compare unequal, so an empty or one-byte file needs no check of
// its own.
bool HasPrefix(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// The layouts tried in order: platform, prefix length, whether the prefix is there.
struct Candidate {
  NewsroomPlatform platform;
  std::size_t prefix_bytes;
  // False drops the candidate altogether, so its problem is not reported either. The two without a
  // prefix are always tried.
  bool prefix_present;
};
std::array<Candidate, 4> Candidates(std::string_view bytes) {
  // The prefixed layouts can go first without hiding a prefixless one: read as L, 00 A0 is 40,960
  // and 00 40 is 16,384, both more than the 9,472 bytes a frame can need. The order also settles
  // which problem ReadNewsroom reports.
  return {{{NewsroomPlatform::kCommodore64, kC64Prefix.size(), HasPrefix(bytes, kC64Prefix)},
           {NewsroomPlatform::kApple2, kAppleDosPrefixBytes, HasPrefix(bytes, kAppleLoadAddress)},
           {NewsroomPlatform::kApple2, 0, true},
           {NewsroomPlatform::kCommodore64, 0, true}}};
}

// The seven dots of an Apple II byte (the first in bit 0, 0 for ink; bit 7 unused) as ink bits,
// the first dot the most significant of seven.
constexpr std::array<std::uint8_t, 128> AppleInk() {
  std::array<std::uint8_t, 128> ink{};
  for (unsigned value = 0; value < 128; ++value) {
    for (unsigned dot = 0; dot < 7; ++dot) {
      // Turns the byte round and inverts it at once: $7F (all paper) gives 0, 0 (all ink) gives
      // $7F, and $7E, with just its leftmost dot inked, gives $40.
      if (((value >> dot) & 1U) == 0) ink[value] |= static_cast<std::uint8_t>(0x40U >> dot);
    }
  }
  return ink;
}
constexpr std::array<std::uint8_t, 128> kAppleInk = AppleInk();

// One row of the bitmap as a graphic's row of `out.size()` bytes (the leftmost dot the most
// significant bit, 1 for ink), a byte at a time: the C64's bytes inverted, the Apple II's seven
// dots a byte gathered into whole bytes. The bits beyond `width` dots are left clear.
void DecodeRow(std::string_view row, NewsroomPlatform platform, int width, std::span<char> out) {
  if (platform == NewsroomPlatform::kCommodore64) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      // The row and the output have the same number of bytes here, as (width - 1) / 8 + 1 equals
      // (width + 7) / 8, so the index stays inside both.
      out[i] = static_cast<char>(~static_cast<std::uint8_t>(row[i]));
    }
  } else {
    // Eight bytes of seven dots are seven whole bytes: taken so, a 64-bit word at a time, while
    // the row has them; the rest a byte at a time below.
    std::size_t next = 0;
    // Both limits matter, since an Apple II row can store more dots than the picture keeps. A
    // banner row of 35 bytes gives 30: four rounds turn 32 bytes into 28, and the three left over
    // give the last two below.
    while (row.size() >= 8 && next + 7 <= out.size()) {
      std::uint64_t dots = 0;
      for (std::size_t i = 0; i < 8; ++i) {
        dots = (dots << 7) | kAppleInk[static_cast<std::uint8_t>(row[i]) & 0x7FU];
      }
      // Eight groups of seven fill the low 56 bits, so the first output byte is bits 48 to 55 and
      // the last is bits 0 to 7.
      for (std::size_t i = 0; i < 7; ++i) out[next + i] = static_cast<char>(dots >> (48 - 8 * i));
      row.remove_prefix(8);
      next += 7;
    }
    std::uint32_t gathered = 0;
    int bits = 0;
    for (const char byte : row) {
      // Old bits run off the top of the word without harm: at most six dots wait from before, so
      // the low 13 bits are all that is still needed.
      gathered = (gathered << 7) | kAppleInk[static_cast<std::uint8_t>(byte) & 0x7FU];
      bits += 7;
      if (bits >= 8) {
        bits -= 8;
        // Bytes past the output hold nothing but padding; they are gathered and dropped.
        if (next < out.size()) out[next++] = static_cast<char>(gathered >> bits);
      }
    }
    // The last dots are moved up to the most significant end. One stored byte for a picture seven
    // dots wide leaves bits = 7, so its dots shift left by one.
    if (bits > 0 && next < out.size()) out[next] = static_cast<char>(gathered << (8 - bits));
  }
  // Padding is paper in files written here, but a file may hold ink there. For 231 dots, 231 % 8 =
  // 7 and $FF00 >> 7 has the low byte $FE, which keeps seven dots and clears the eighth. A width
  // that is a multiple of 8 fills its last byte and needs no mask.
  if (width % 8 != 0) {
    out.back() =
        static_cast<char>(static_cast<std::uint8_t>(out.back()) & (0xFF00U >> (width % 8)));
  }
}

std::string_view WithoutDirectory(std::string_view file_name) {
  const std::size_t slash = file_name.rfind('/');
  return slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
}

}  // namespace

std::optional<NewsroomLayout> FindNewsroomLayout(std::string_view bytes) {
  for (const Candidate& candidate : Candidates(bytes)) {
    if (!candidate.prefix_present) continue;
    auto tried = TryLayout(bytes, candidate.platform, candidate.prefix_bytes);
    // The first fit wins, and the refusals' texts are dropped. ReadNewsroom walks the same
    // candidates in the same order but keeps the first text, so the two must agree on what counts
    // as a fit.
    if (auto* layout = std::get_if<NewsroomLayout>(&tried)) return *layout;
  }
  return std::nullopt;
}

std::optional<NewsroomKind> NewsroomKindOfName(std::string_view file_name) {
  const std::string_view name = WithoutDirectory(file_name);
  if (base::StartsWithNoCase(name, "PH.")) return NewsroomKind::kPhoto;
  if (base::StartsWithNoCase(name, "BN.")) return NewsroomKind::kBanner;
  return std::nullopt;
}

int IdentifyNewsroom(std::string_view bytes, std::string_view file_name) {
  const bool named = NewsroomKindOfName(file_name).has_value();
  // Content is tested before the name, so a file with a fitting layout but another name still
  // scores, lower than one with both.
  if (FindNewsroomLayout(bytes)) return named ? kBySignature : kBySignature - 2 * kByNameToo;
  // The prefix alone: any program's file may be called "PH.X", so the prefix is an extension.
  return named ? kByExtension : 0;
}

base::Read<imaging::Graphic> ReadNewsroom(std::string_view bytes) {
  std::optional<NewsroomLayout> found;
  std::string problem;
  for (const Candidate& candidate : Candidates(bytes)) {
    if (!candidate.prefix_present) continue;
    auto tried = TryLayout(bytes, candidate.platform, candidate.prefix_bytes);
    if (auto* layout = std::get_if<NewsroomLayout>(&tried)) {
      found = *layout;
      break;
    }
    // The first layout whose prefix the file has says what is wrong.
    if (problem.empty()) problem = std::move(std::get<std::string>(tried));
  }
  // The problem is never empty here: the prefixless candidates are always tried, so at least one
  // refusal was kept.
  if (!found) return {std::nullopt, std::move(problem)};
  const NewsroomLayout& layout = *found;
  const std::size_t row_bytes = RowBytes(layout);
  imaging::Graphic graphic;
  graphic.width_pixels = layout.x2 - layout.x1 + 1;
  graphic.height_rows = layout.y2 - layout.y1 + 1;
  // The graphic packs eight dots a byte whatever the file does, so this can be less than the
  // stored row_bytes: 30 against 35 for an Apple II banner.
  graphic.row_bytes = (static_cast<std::size_t>(graphic.width_pixels) + 7) / 8;
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows), '\0');
  // Origin and platform are what WriteNewsroom looks at to put the frame back where it was.
  graphic.origin = imaging::PagePlace{layout.x1, layout.y1};
  graphic.platform = layout.platform == NewsroomPlatform::kApple2 ? "apple2" : "c64";
  // Counted from the file's end, so neither the prefix nor the history's length matters. TryLayout
  // has proved that L equals this product: 2,808 - 35 x 80 = 8 for a written Apple II banner.
  const std::size_t bitmap_start =
      bytes.size() - row_bytes * static_cast<std::size_t>(graphic.height_rows);
  for (std::size_t y = 0; y < static_cast<std::size_t>(graphic.height_rows); ++y) {
    DecodeRow(bytes.substr(bitmap_start + y * row_bytes, row_bytes), layout.platform,
              graphic.width_pixels,
              std::span(graphic.rows).subspan(y * graphic.row_bytes, graphic.row_bytes));
  }
  return {std::move(graphic), {}};
}

// The Limits constants near the end of the file repeat these sizes; a change to one needs the
// other.
NewsroomSize NewsroomMostSize(NewsroomPlatform platform, NewsroomKind kind) {
  if (kind == NewsroomKind::kBanner) return {240, 80};
  return {231, platform == NewsroomPlatform::kApple2 ? 168 : 148};
}

bool FitsNewsroom(const imaging::Graphic& graphic, NewsroomPlatform platform, NewsroomKind kind) {
  const NewsroomSize most = NewsroomMostSize(platform, kind);
  // Rows with spare bytes or a short buffer are refused whatever their size: 240 x 80 must be
  // exactly 30 bytes a row and 2,400 in all.
  const bool whole_rows =
      graphic.row_bytes == (static_cast<std::size_t>(graphic.width_pixels) + 7) / 8 &&
      graphic.rows.size() == graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows);
  if (!whole_rows) return false;
  if (kind == NewsroomKind::kBanner) {
    return graphic.width_pixels == most.width && graphic.height_rows == most.height;
  }
  return graphic.width_pixels >= 1 && graphic.width_pixels <= most.width &&
         graphic.height_rows >= 1 && graphic.height_rows <= most.height;
}

std::string WriteNewsroom(const imaging::Graphic& graphic, NewsroomPlatform platform,
                          NewsroomKind kind) {
  const bool apple = platform == NewsroomPlatform::kApple2;
  NewsroomLayout layout;
  layout.platform = platform;
  layout.x1 = apple ? 7 : 8;
  layout.y1 = kind == NewsroomKind::kBanner ? 43 : 0;
  // The frame where the graphic was (read from a Newsroom file, or a PNG's oFFs), when it lies
  // within the one-byte fields; its left dot only on the platform it was read from, as the
  // platforms start rows at different dots.
  if (const auto& origin = graphic.origin; origin && origin->x >= 0 && origin->y >= 0 &&
                                           origin->x + graphic.width_pixels - 1 <= 255 &&
                                           origin->y + graphic.height_rows - 1 <= 255) {
    if (graphic.platform.empty() || graphic.platform == (apple ? "apple2" : "c64")) {
      // A banner read from the Apple II at dot 7, row 43 and written for the C64 keeps row 43 but
      // begins at dot 8, so its frame is dots 8-247 and rows 43-122.
      layout.x1 = origin->x;
    }
    layout.y1 = origin->y;
  }
  layout.x2 = layout.x1 + graphic.width_pixels - 1;
  layout.y2 = layout.y1 + graphic.height_rows - 1;
  // Depends on the width alone, as x2 - x1 is always width - 1; moving the frame never changes the
  // bitmap's size.
  const std::size_t row_bytes = RowBytes(layout);
  const std::size_t length = row_bytes * static_cast<std::size_t>(graphic.height_rows);
  std::string bytes(apple ? std::string_view{} : kC64Prefix);
  // Low byte first, as TryLayout reads it: 2,800 is $0AF0 and is written F0 0A. The sizes
  // FitsNewsroom allows stay well below 65,536.
  for (const std::size_t field : {length & 0xFF, length >> 8}) {
    bytes.push_back(static_cast<char>(field));
  }
  for (const int field : {layout.y1, layout.y2, layout.x1, layout.x2}) {
    bytes.push_back(static_cast<char>(field));
  }
  bytes.push_back('\0');
  bytes.push_back(static_cast<char>(kHistoryEnd));
  const int per_byte = DotsAByte(platform);
  // Rows start as paper and ink clears bits, so padding past the right edge stays paper with no
  // further work. $7F leaves the Apple II's unused bit 7 at zero.
  const auto all_paper = static_cast<std::uint8_t>(apple ? 0x7F : 0xFF);
  for (int y = 0; y < graphic.height_rows; ++y) {
    std::string row(row_bytes, static_cast<char>(all_paper));
    for (int x = 0; x < graphic.width_pixels; ++x) {
      if (!graphic.Ink(x, y)) continue;
      // x counts from the frame's left edge, not the page's, so x1 need not lie on a byte's edge.
      // Dot 9 is in byte 1 on both platforms: bit 2 on the Apple II, bit 6 on the C64.
      const int bit = apple ? x % 7 : 7 - x % 8;
      char& byte = row[static_cast<std::size_t>(x / per_byte)];
      byte = static_cast<char>(static_cast<std::uint8_t>(byte) & ~(1U << bit));
    }
    bytes += row;
  }
  return bytes;
}

std::string NewsroomGraphicName(std::string_view file_name) {
  std::string_view name = SplitProdosName(file_name).name;
  // An empty name may be left, which NewsroomFileName answers with its CLIP name.
  if (NewsroomKindOfName(name)) name.remove_prefix(kNamePrefixBytes);
  return std::string(name);
}

std::string NewsroomFileName(std::string_view name, int number, NewsroomPlatform platform,
                             NewsroomKind kind) {
  std::string file_name = kind == NewsroomKind::kPhoto ? "PH." : "BN.";
  const std::size_t most =
      platform == NewsroomPlatform::kApple2 ? kMostAppleNameBytes : kMostC64NameBytes;
  for (const char c : name) {
    // The limit counts the three characters already there, leaving 27 for the name on the Apple II
    // and 13 on the C64.
    if (c == '\0' || file_name.size() == most) break;
    const char upper = base::AsciiUpper(c);
    // Other characters are left out, not replaced, so different names can give the same file name:
    // "A B" and "AB" both give "AB".
    if ((upper >= 'A' && upper <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
      file_name.push_back(upper);
    }
  }
  if (file_name.size() > kNamePrefixBytes) return file_name;
  const std::string digits = std::to_string(number);
  // The subtraction is unsigned, so a number of more than five digits would wrap round. Number 7
  // gives "PH.CLIP00007", 12 characters, within either platform's limit.
  return file_name + "CLIP" + std::string(5 - digits.size(), '0') + digits;
}

namespace {

// ---- The rows: a photo and a banner, each on the Apple II and the C64. ----

// A photo and a banner are one layout: a file is a banner when its name says `BN.`.
bool NamedBanner(std::string_view file_name) {
  return NewsroomKindOfName(file_name) == NewsroomKind::kBanner;
}
// With its banner twin this splits the files so that at most one of the two claims any file. A
// fitting file with neither prefix goes to the photo row.
int IdentifyNewsroomPhoto(std::string_view bytes, std::string_view file_name) {
  return NamedBanner(file_name) ? 0 : IdentifyNewsroom(bytes, file_name);
}
int IdentifyNewsroomBanner(std::string_view bytes, std::string_view file_name) {
  return NamedBanner(file_name) ? IdentifyNewsroom(bytes, file_name) : 0;
}

// Serves both kinds, since the bytes do not tell them apart. The name has to come from the file's
// name, as ReadNewsroom leaves it empty.
void ReadNewsroomFile(const SourceBytes& source, ReadSink& sink) {
  SendNamedPicture(ReadNewsroom(source.first), NewsroomGraphicName(source.file_name), sink);
}

// The writer of one kind on one platform; --aspect doubles the rows first.
template <NewsroomPlatform kPlatform, NewsroomKind kKind>
std::string WriteNewsroomFile(const imaging::Graphic& graphic, const WriteOptions& options) {
  // The rows are repeated before writing because WriteNewsroom stores the graphic's rows one for
  // one and takes the frame's height from them.
  return WriteNewsroom(imaging::RowsRepeated(graphic, options.row_repeat), kPlatform, kKind);
}

// The 30 and 16 must stay equal to kMostAppleNameBytes and kMostC64NameBytes, to which
// NewsroomFileName cuts.
template <NewsroomPlatform kPlatform, NewsroomKind kKind>
OwnFileName NewsroomOwnFileName(std::string_view stored_name, int number) {
  // The whole name is the stem: a "-2" is cut into it so that it keeps the platform's length.
  return {NewsroomFileName(stored_name, number, kPlatform, kKind), "",
          kPlatform == NewsroomPlatform::kApple2 ? std::size_t{30} : std::size_t{16}};
}

template <NewsroomPlatform kPlatform, NewsroomKind kKind>
constexpr Naming kNewsroomNaming{.file_name = NewsroomOwnFileName<kPlatform, kKind>,
                                 .graphic_name_of_file = NewsroomGraphicName};
// Each platform and kind gets its own constant with static storage, so the Format rows can hold
// its address.
template <NewsroomPlatform kPlatform, NewsroomKind kKind>
constexpr Writer kNewsroomWriter{.picture = WriteNewsroomFile<kPlatform, kKind>,
                                 .layout_fits = HasWholeRows};

constexpr auto kApple2 = NewsroomPlatform::kApple2;
constexpr auto kC64 = NewsroomPlatform::kCommodore64;
constexpr auto kPhoto = NewsroomKind::kPhoto;
constexpr auto kBanner = NewsroomKind::kBanner;

constexpr Limits kApple2PhotoLimits{
    .largest_width = 231, .largest_rows = 168, .stated = "a Newsroom photo (at most 231 x 168)"};
constexpr Limits kC64PhotoLimits{.largest_width = 231,
                                 .largest_rows = 148,
                                 .stated = "a Commodore 64 Newsroom photo (at most 231 x 148)"};
constexpr Limits kBannerLimits{
    .fixed_width = 240, .fixed_height = 80, .stated = "a Newsroom banner (240 x 80)"};

constexpr Reader kPhotoReader{.identify = IdentifyNewsroomPhoto, .read = ReadNewsroomFile};
constexpr Reader kBannerReader{.identify = IdentifyNewsroomBanner, .read = ReadNewsroomFile};

// Declared ahead because the definitions go in a circle: the platform lists need these addresses,
// the Apple II rows need the lists, and the C64 rows are built from the Apple II rows.
extern const Format kNewsroomPhotoC64Format;
extern const Format kNewsroomBannerC64Format;
constexpr std::array<const Format*, 2> kPhotoPlatforms{&kNewsroomPhotoFormat,
                                                       &kNewsroomPhotoC64Format};
constexpr std::array<const Format*, 2> kBannerPlatforms{&kNewsroomBannerFormat,
                                                        &kNewsroomBannerC64Format};

}  // namespace

constexpr Format kNewsroomPhotoFormat{
    .key = "newsroom",
    .title = "Newsroom photo",
    .limits = kApple2PhotoLimits,
    .naming = kNewsroomNaming<kApple2, kPhoto>,
    .reader = &kPhotoReader,
    .writer = &kNewsroomWriter<kApple2, kPhoto>,
    .platforms = kPhotoPlatforms,
    .platform = "apple2",
    .keeps_kind = &kNewsroomBannerFormat,
};

constexpr Format kNewsroomBannerFormat{
    .key = "newsroom-banner",
    .title = "Newsroom banner",
    .limits = kBannerLimits,
    .naming = kNewsroomNaming<kApple2, kBanner>,
    .reader = &kBannerReader,
    .writer = &kNewsroomWriter<kApple2, kBanner>,
    .platforms = kBannerPlatforms,
    .platform = "apple2",
};

namespace {

// Must follow the Apple II row, whose value is read at compile time. No reader is given here, as
// ReadNewsroom finds the platform from the bytes; limits, naming and writer do depend on it.
constexpr Format kNewsroomPhotoC64Format =
    PlatformVariant(kNewsroomPhotoFormat, {.platform = "c64",
                                           .limits = kC64PhotoLimits,
                                           .naming = kNewsroomNaming<kC64, kPhoto>,
                                           .writer = &kNewsroomWriter<kC64, kPhoto>});
constexpr Format kNewsroomBannerC64Format =
    PlatformVariant(kNewsroomBannerFormat, {.platform = "c64",
                                            .limits = kBannerLimits,
                                            .naming = kNewsroomNaming<kC64, kBanner>,
                                            .writer = &kNewsroomWriter<kC64, kBanner>});

}  // namespace

}  // namespace meldix::formats
