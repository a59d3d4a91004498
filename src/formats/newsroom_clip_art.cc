// The Newsroom's clip-art disks: the reader, the drawing of pages and the row.

#include "formats/newsroom_clip_art.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "containers/apple_disk.h"
#include "containers/two_img.h"
#include "formats/newsroom_clip_art_layout.h"

namespace meldix::formats {

namespace {

using containers::AppleDisk;
using containers::AppleOrder;

// The image inside `bytes`: the data of a 2IMG file (in the order its header gives) or the
// bytes themselves (either order). Nothing when they cannot be a 140K image.
struct ImageData {
  std::string_view data;
  std::optional<AppleOrder> order;
};
std::optional<ImageData> ImageOf(std::string_view bytes) {
  if (const std::optional<containers::TwoImgHeader> header = containers::ReadTwoImgHeader(bytes)) {
    if (header->image_format > 1 || header->data_length != containers::kApple525Bytes ||
        header->data_offset > bytes.size()) {
      return std::nullopt;
    }
    return ImageData{bytes.substr(header->data_offset, containers::kApple525Bytes),
                     header->image_format == 0 ? AppleOrder::kDos : AppleOrder::kProdos};
  }
  if (bytes.size() > containers::kApple525Bytes) return std::nullopt;
  return ImageData{bytes, std::nullopt};
}

std::string Where(const ClipPiece& piece) {
  return "track " + std::to_string(piece.track) + " sector " + std::to_string(piece.sector) +
         " offset " + std::to_string(piece.offset);
}

// Text from the index's bytes: bit 7 off, control bytes as '?'.
std::string IndexText(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto low = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    text += low < 32 || low == 127 ? '?' : low;
  }
  return text;
}

// The bytes of sectors `first` to `last` of the index track, as far as the image holds them.
std::string IndexSectors(const AppleDisk& disk, int first, int last) {
  std::string bytes;
  for (int sector = first; sector <= last; ++sector) {
    containers::Fetched fetched = disk.Sector(kClipIndexTrack, sector);
    if (!fetched.Ok()) break;
    bytes += fetched.bytes;
  }
  return bytes;
}

// The index's names: the disk's and the pages'. False, with `disk->problem` set, when it fails.
bool ReadIndex(std::string_view index, ClipArtDisk* disk) {
  const std::size_t name_end = index.find('\0', kClipSignature.size() + 1);
  if (name_end >= kClipSideOffset) {  // npos too
    disk->problem = "its index names no disk: no $00 ends the name before byte $1A";
    return false;
  }
  disk->name =
      IndexText(index.substr(kClipSignature.size() + 1, name_end - kClipSignature.size() - 1));
  disk->side = static_cast<unsigned char>(index[kClipSideOffset]);
  const int pages = static_cast<unsigned char>(index[kClipPagesOffset]);
  std::size_t at = kClipPageNamesOffset;
  for (int page = 0; page < pages; ++page) {
    const std::size_t end = index.find('\0', at);
    if (end == std::string_view::npos) {
      disk->problem = "its index names " + std::to_string(pages) + " pages, but only " +
                      std::to_string(page) + " names end within its " +
                      base::Counted(index.size(), "byte", "bytes");
      return false;
    }
    disk->pages.push_back({IndexText(index.substr(at, end - at)), {}, {}, {}});
    at = end + 1;
  }
  return true;
}

// Each page's entries from the location table; a page ended by no $FF within the table fails
// it all (false, with `disk->problem`). Entries outside the piece tracks, too many or no
// pieces: that page's problem.
bool ReadLocationTable(std::string_view table, ClipArtDisk* disk) {
  std::size_t at = 0;
  for (std::size_t page = 0; page < disk->pages.size(); ++page) {
    ClipPage& clip = disk->pages[page];
    int entries = 0;
    while (at < table.size() && static_cast<unsigned char>(table[at]) != kClipTableEnd) {
      if (at + 3 > table.size()) {
        at = table.size();  // an entry cut by the table's end
        break;
      }
      ClipPiece piece;
      piece.track = static_cast<unsigned char>(table[at]);
      piece.sector = static_cast<unsigned char>(table[at + 1]);
      piece.offset = static_cast<unsigned char>(table[at + 2]);
      at += 3;
      ++entries;
      if (!clip.problem.empty() || entries > kMostPiecesPerPage) continue;
      if (!ClipAreaIndex(piece.track, piece.sector)) {
        clip.problem = "piece " + std::to_string(entries) + " is at " + Where(piece) +
                       ", outside the tracks of pieces (track 0 sector 1 to track 33)";
        continue;
      }
      clip.pieces.push_back(piece);
    }
    if (at >= table.size()) {
      disk->problem = "its location table ends inside the pieces of page " +
                      std::to_string(page + 1) + " (" + clip.name + "): " +
                      (table.size() < kClipTableBytes ? "the image is cut short in track 34"
                                                      : "no $FF ends them");
      return false;
    }
    ++at;  // the $FF
    if (clip.problem.empty() && entries == 0) clip.problem = "has no piece";
    if (clip.problem.empty() && entries > kMostPiecesPerPage) {
      clip.problem = "has " + std::to_string(entries) + " pieces, more than the " +
                     std::to_string(kMostPiecesPerPage) + " a page holds";
    }
  }
  return true;
}

// The pieces' area as one stream of bytes, as far as the image holds it.
std::string PieceArea(const AppleDisk& disk) {
  std::string area;
  area.reserve(kClipAreaSectors * containers::kAppleSectorBytes);
  for (int index = 0; index < kClipAreaSectors; ++index) {
    const ClipSector at = ClipAreaSector(index);
    containers::Fetched fetched = disk.Sector(at.track, at.sector);
    if (!fetched.Ok()) break;
    area += fetched.bytes;
  }
  return area;
}

// Why the bytes of a piece stop at `end` of the area: the next piece begins there, or the piece
// tracks end. (Track 34 follows the area in either sector order, so an image cut short that
// still holds the index holds the whole area.)
std::string StopText(std::size_t end, bool next_piece) {
  return next_piece ? "runs into the next piece (" + ClipAreaWhere(end) + ")"
                    : "runs past the end of track 33";
}

// One piece's rectangle and bitmap from the area at `start`, its bytes before `end`; or why not.
struct DecodedPiece {
  imaging::Graphic bitmap;
  std::string problem;
};
DecodedPiece DecodePiece(std::string_view area, std::size_t start, std::size_t end, bool next_piece,
                         ClipPiece* piece) {
  const bool by_next = next_piece;
  end = std::min(end, area.size());
  if (start + 4 > end) return {{}, StopText(end, by_next)};
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(area[at]); };
  piece->y1 = byte(start);
  piece->y2 = byte(start + 1);
  piece->x1 = byte(start + 2);
  piece->x2 = byte(start + 3);
  if (piece->y1 > piece->y2 || piece->y2 >= kClipPageRows || piece->x1 > piece->x2 ||
      piece->x2 >= kClipPageWidth) {
    return {{},
            "covers rows " + std::to_string(piece->y1) + "-" + std::to_string(piece->y2) +
                " and dots " + std::to_string(piece->x1) + "-" + std::to_string(piece->x2) +
                ", not a rectangle inside the page (252 x 192)"};
  }
  const StreamRead read =
      DecodeClipStream(area.substr(start + 4, end - start - 4), ClipStreamBytes(*piece));
  if (read.ran_out) return {{}, StopText(end, by_next)};
  if (!read.problem.empty()) return {{}, read.problem};
  return {StripsToGraphic(read.bytes, *piece), ""};
}

// Every page's pieces decoded, each bounded by the next piece in disk order; a piece that
// starts where another does is a loop in the table.
void DecodePages(std::string_view area, ClipArtDisk* disk) {
  std::set<std::size_t> starts;
  for (const ClipPage& page : disk->pages) {
    for (const ClipPiece& piece : page.pieces) {
      starts.insert(ClipAreaOffset(piece));
    }
  }
  std::set<std::size_t> decoded;
  for (ClipPage& page : disk->pages) {
    for (std::size_t i = 0; i < page.pieces.size() && page.problem.empty(); ++i) {
      ClipPiece& piece = page.pieces[i];
      const std::size_t start = ClipAreaOffset(piece);
      const std::string label = "piece " + std::to_string(i + 1) + " (" + Where(piece) + ") ";
      if (!decoded.insert(start).second) {
        page.problem = label + "starts where an earlier piece does: the table loops back";
        break;
      }
      const auto next = starts.upper_bound(start);
      const bool next_piece = next != starts.end();
      const std::size_t end = next_piece ? *next : kClipAreaSectors * containers::kAppleSectorBytes;
      DecodedPiece decoded_piece = DecodePiece(area, start, end, next_piece, &piece);
      if (!decoded_piece.problem.empty()) {
        page.problem = label + decoded_piece.problem;
        break;
      }
      page.bitmaps.push_back(std::move(decoded_piece.bitmap));
    }
    if (!page.problem.empty()) page.bitmaps.clear();
  }
}

// How many pages of `disk` are drawn: what tells the right sector order.
int DrawnPages(const ClipArtDisk& disk) {
  if (!disk.problem.empty()) return -1;
  return static_cast<int>(std::count_if(disk.pages.begin(), disk.pages.end(),
                                        [](const ClipPage& page) { return page.problem.empty(); }));
}

ClipArtDisk ReadInOrder(std::string_view data, AppleOrder order) {
  const AppleDisk disk(data, containers::kApple525Bytes, order);
  ClipArtDisk clip;
  const std::string index = IndexSectors(disk, 0, 1);
  if (!ReadIndex(index, &clip)) return clip;
  const std::string table =
      IndexSectors(disk, kClipTableFirstSector, containers::kAppleSectorsPerTrack - 1);
  if (!ReadLocationTable(table, &clip)) return clip;
  DecodePages(PieceArea(disk), &clip);
  return clip;
}

std::string PageName(std::string_view name) {
  std::string stored(name.substr(0, imaging::kNameRecordBytes));
  stored.resize(imaging::kNameRecordBytes, '\0');
  return stored;
}

// "NAME-3", the page's name cut so that the number fits in 16 bytes.
std::string PieceName(std::string_view page_name, std::size_t number) {
  const std::string suffix = "-" + std::to_string(number);
  return PageName(std::string(page_name.substr(0, imaging::kNameRecordBytes - suffix.size())) +
                  suffix);
}

int IdentifyClipArtDisk(std::string_view bytes, std::string_view /*file_name*/) {
  return IsClipArtDisk(bytes) ? kBySignature : 0;
}

void ReadClipArt(const SourceBytes& source, ReadSink& sink) {
  const ClipArtDisk disk = ReadClipArtDisk(source.first);
  if (!disk.problem.empty()) {
    sink.Fault({false, disk.problem});
    return;
  }
  for (const ClipPage& page : disk.pages) {
    if (!page.problem.empty()) {
      if (!sink.Fault({false, "page " + page.name + ": " + page.problem})) return;
      continue;
    }
    if (!source.parts) {
      if (!sink.Take({DrawClipPage(page)})) return;
      continue;
    }
    for (std::size_t i = 0; i < page.bitmaps.size(); ++i) {
      imaging::Graphic bitmap = page.bitmaps[i];
      bitmap.name = PieceName(page.name, i + 1);
      if (!sink.Take({std::move(bitmap)})) return;
    }
  }
}

// The disk's name and side, and the rectangles of each page drawn.
SourceFacts DescribeClipArt(const SourceBytes& source) {
  const ClipArtDisk disk = ReadClipArtDisk(source.first);
  SourceFacts facts{disk.name, disk.side, {}};
  for (const ClipPage& page : disk.pages) {
    if (!page.problem.empty()) continue;
    std::vector<PartRect> rects;
    for (const ClipPiece& piece : page.pieces) {
      rects.push_back({piece.x1, piece.y1, piece.x2, piece.y2});
    }
    facts.parts.push_back(std::move(rects));
  }
  return facts;
}

std::vector<std::string> WriteVolumes(const std::vector<imaging::Graphic>& graphics,
                                      const WriteOptions& options) {
  return WriteClipArtDisks(graphics, options.title.substr(0, imaging::kNameRecordBytes));
}

constexpr std::array<std::string_view, 1> kClipArtAliases{"nrclip"};
constexpr Writer kClipArtWriter{.volumes = WriteVolumes};
constexpr Reader kClipArtReader{
    .identify = IdentifyClipArtDisk, .read = ReadClipArt, .describe = DescribeClipArt};

}  // namespace

bool IsClipArtDisk(std::string_view bytes) {
  const std::optional<ImageData> image = ImageOf(bytes);
  if (!image) return false;
  // Track 34's first sector is at one place in either order.
  const std::size_t at = static_cast<std::size_t>(kClipIndexTrack) *
                         containers::kAppleSectorsPerTrack * containers::kAppleSectorBytes;
  if (image->data.size() < at + containers::kAppleSectorBytes) return false;
  return IndexText(image->data.substr(at, kClipSignature.size())) == kClipSignature &&
         (static_cast<unsigned char>(image->data[at + kClipSignature.size()]) & 0x7F) == 0;
}

ClipArtDisk ReadClipArtDisk(std::string_view bytes) {
  if (!IsClipArtDisk(bytes)) {
    ClipArtDisk none;
    none.problem = "is no Newsroom clip-art disk: track 34 holds no SSI CLIP index";
    return none;
  }
  const ImageData image = *ImageOf(bytes);
  if (image.order) return ReadInOrder(image.data, *image.order);
  // The order is not told by the bytes: the one whose pieces decode is the disk's.
  ClipArtDisk dos = ReadInOrder(image.data, AppleOrder::kDos);
  const int dos_drawn = DrawnPages(dos);
  if (dos_drawn == static_cast<int>(dos.pages.size())) return dos;
  ClipArtDisk prodos = ReadInOrder(image.data, AppleOrder::kProdos);
  return DrawnPages(prodos) > dos_drawn ? prodos : dos;
}

imaging::Graphic DrawClipPage(const ClipPage& page) {
  imaging::Graphic drawn;
  drawn.name = PageName(page.name);
  drawn.width_pixels = kClipPageWidth;
  drawn.height_rows = kClipPageRows;
  drawn.row_bytes = (kClipPageWidth + 7) / 8;
  drawn.rows.assign(drawn.row_bytes * kClipPageRows, '\0');
  std::vector<bool> covered(static_cast<std::size_t>(kClipPageWidth) * kClipPageRows, false);
  for (std::size_t i = 0; i < page.bitmaps.size() && i < page.pieces.size(); ++i) {
    const ClipPiece& piece = page.pieces[i];
    const imaging::Graphic& bitmap = page.bitmaps[i];
    for (int y = 0; y < piece.Rows(); ++y) {
      for (int x = 0; x < piece.Width(); ++x) {
        const int page_x = piece.x1 + x;
        const int page_y = piece.y1 + y;
        const std::size_t dot =
            static_cast<std::size_t>(page_y) * kClipPageWidth + static_cast<std::size_t>(page_x);
        const bool ink = bitmap.Ink(x, y) && (!covered[dot] || drawn.Ink(page_x, page_y));
        covered[dot] = true;
        char& cell = drawn.rows[static_cast<std::size_t>(page_y) * drawn.row_bytes +
                                static_cast<std::size_t>(page_x) / 8];
        const auto bit = static_cast<char>(0x80 >> (page_x % 8));
        cell = static_cast<char>(ink ? (cell | bit) : (cell & ~bit));
      }
    }
  }
  return drawn;
}

constexpr Format kClipArtDiskFormat{
    .key = "newsroom-clip-art",
    .aliases = kClipArtAliases,
    .title = "Newsroom clip-art disk",
    .holds = Holds::kLibrary,
    .limits = {.largest_width = kClipPageWidth,
               .largest_rows = kClipPageRows,
               .stated = "a Newsroom clip-art page (at most 252 x 192)"},
    .naming = {.written_extension = ".dsk"},
    .reader = &kClipArtReader,
    .writer = &kClipArtWriter,
};

}  // namespace meldix::formats
