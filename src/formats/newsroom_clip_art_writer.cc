// The Newsroom clip-art disk's writer: each graphic a page cut into pieces around its ink,
// packed one after the other from track 0 sector 1, the index and location table on track 34,
// a token VTOC and catalog on track 17 and a boot sector that says the disk does not boot. A
// graphic smaller than a page is drawn at its top left. Pages that do not fit go on to a
// further disk.

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "containers/apple_disk.h"
#include "formats/newsroom_clip_art.h"
#include "formats/newsroom_clip_art_layout.h"

namespace meldix::formats {

namespace {

constexpr std::size_t kSectorBytes = containers::kAppleSectorBytes;
constexpr std::size_t kMostPages = 255;  // the index counts them in a byte

std::size_t DiskOffset(int track, int sector) {
  return (static_cast<std::size_t>(track) * 16 + static_cast<std::size_t>(sector)) * kSectorBytes;
}

std::string HighBitText(std::string_view text) {
  std::string bytes;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The index's text is plain ASCII; $00 would end a name.
    bytes += static_cast<char>((byte < 32 || byte > 126 ? '?' : byte) | 0x80);
  }
  return bytes;
}

// The rows of `graphic` that hold ink, as bands of rows next to each other, each with the dots
// its ink spans: the pieces of the page, disjoint.
std::vector<ClipPiece> InkBands(const imaging::Graphic& graphic) {
  std::vector<ClipPiece> bands;
  const int width = std::min(graphic.VisibleWidth(), kClipPageWidth);
  const int rows = std::min(graphic.height_rows, kClipPageRows);
  for (int y = 0; y < rows; ++y) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < width; ++x) {
      if (!graphic.Ink(x, y)) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) continue;
    if (!bands.empty() && bands.back().y2 == y - 1) {
      ClipPiece& band = bands.back();
      band.y2 = y;
      band.x1 = std::min(band.x1, first);
      band.x2 = std::max(band.x2, last);
    } else {
      ClipPiece band;
      band.y1 = band.y2 = y;
      band.x1 = first;
      band.x2 = last;
      bands.push_back(band);
    }
  }
  return bands;
}

// The pieces of a page: its bands of ink, the two nearest joined while there are more than 17;
// a page of no ink one piece of a single dot of paper, as a page has at least one.
std::vector<ClipPiece> PagePieces(const imaging::Graphic& graphic) {
  std::vector<ClipPiece> pieces = InkBands(graphic);
  if (pieces.empty()) return {ClipPiece{}};
  while (pieces.size() > static_cast<std::size_t>(kMostPiecesPerPage)) {
    std::size_t nearest = 0;
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
      if (pieces[i + 1].y1 - pieces[i].y2 < pieces[nearest + 1].y1 - pieces[nearest].y2) {
        nearest = i;
      }
    }
    ClipPiece& joined = pieces[nearest];
    const ClipPiece& next = pieces[nearest + 1];
    joined.y2 = next.y2;
    joined.x1 = std::min(joined.x1, next.x1);
    joined.x2 = std::max(joined.x2, next.x2);
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(nearest) + 1);
  }
  return pieces;
}

// A page ready to pack: its name as the index holds it and its pieces' bytes.
struct EncodedPage {
  std::string index_name;
  std::vector<std::string> pieces;
  std::size_t Bytes() const {
    std::size_t bytes = 0;
    for (const std::string& piece : pieces) bytes += piece.size();
    return bytes;
  }
};

EncodedPage EncodePage(const imaging::Graphic& graphic) {
  EncodedPage page;
  std::string_view name = graphic.name;
  while (!name.empty() && (name.back() == '\0' || name.back() == ' ')) name.remove_suffix(1);
  page.index_name = HighBitText(name.substr(0, imaging::kNameRecordBytes)) + '\0';
  for (const ClipPiece& piece : PagePieces(graphic)) {
    const std::string header{static_cast<char>(piece.y1), static_cast<char>(piece.y2),
                             static_cast<char>(piece.x1), static_cast<char>(piece.x2)};
    page.pieces.push_back(header + EncodeClipStream(GraphicToStrips(graphic, piece)));
  }
  return page;
}

// A sector that prints, when the disk is booted, that it does not boot, and waits.
std::string BootSector() {
  std::string sector(kSectorBytes, '\0');
  // $0800: one sector to load; from $0801: LDX #0; LDA $0811,X; BEQ +6; JSR $FDED (COUT);
  // INX; BNE -11; JMP $080E; then the text, high-bit ASCII ended by $00.
  const std::array<unsigned char, 17> code = {0x01, 0xA2, 0x00, 0xBD, 0x11, 0x08, 0xF0, 0x06, 0x20,
                                              0xED, 0xFD, 0xE8, 0xD0, 0xF5, 0x4C, 0x0E, 0x08};
  std::copy(code.begin(), code.end(), sector.begin());
  const std::string text = HighBitText("THIS IS A NEWSROOM CLIP ART DISK. IT DOES NOT BOOT.");
  sector.replace(code.size(), text.size() + 1, "\x8D" + text);  // a return first
  return sector;
}

// The token VTOC (every sector in use, the catalog at track 17 sector 1) and a catalog of one
// deleted entry whose name is the notice: DOS lists no file, and writes nothing on the disk.
void WriteTokenCatalog(std::string& disk) {
  std::string vtoc(kSectorBytes, '\0');
  vtoc[1] = 17;
  vtoc[2] = 1;
  vtoc[3] = 3;       // DOS 3.3
  vtoc[6] = '\xFE';  // volume 254
  vtoc[0x27] = 122;  // track/sector pairs a list holds
  vtoc[0x30] = 17;   // the last track allocated
  vtoc[0x31] = 1;    // and the direction
  vtoc[0x34] = 35;   // tracks
  vtoc[0x35] = 16;   // sectors a track
  vtoc[0x37] = 1;    // 256 bytes a sector (little-endian)
  disk.replace(DiskOffset(17, 0), kSectorBytes, vtoc);
  std::string catalog(kSectorBytes, '\0');
  catalog[0x0B] = '\xFF';  // deleted
  std::string notice = HighBitText("NEWSROOM CLIP ART: NO FILES");
  notice.resize(30, '\xA0');
  catalog.replace(0x0E, notice.size(), notice);
  disk.replace(DiskOffset(17, 1), kSectorBytes, catalog);
}

// Lays down one disk: its pages from `pages[first]` on, as many as fit; returns how many.
std::size_t WriteDisk(const std::vector<EncodedPage>& pages, std::size_t first,
                      std::string_view disk_name, int side, std::string* disk) {
  disk->assign(containers::kApple525Bytes, '\0');
  std::string index = HighBitText(kClipSignature) + '\0' + HighBitText(disk_name) + '\0';
  index.resize(kClipSideOffset, '\0');
  index += static_cast<char>(side);
  index += '\0';  // the pages, counted below
  std::string table;
  std::string area;
  std::size_t count = 0;
  for (std::size_t at = first; at < pages.size() && count < kMostPages; ++at, ++count) {
    const EncodedPage& page = pages[at];
    const std::size_t entries = page.pieces.size() * 3 + 1;
    if (index.size() + page.index_name.size() > kClipIndexBytes ||
        table.size() + entries > kClipTableBytes || area.size() + page.Bytes() > kClipAreaBytes) {
      break;
    }
    index += page.index_name;
    for (const std::string& piece : page.pieces) {
      const ClipSector sector = ClipAreaSector(static_cast<int>(area.size() / kSectorBytes));
      table += static_cast<char>(sector.track);
      table += static_cast<char>(sector.sector);
      table += static_cast<char>(area.size() % kSectorBytes);
      area += piece;
    }
    table += static_cast<char>(kClipTableEnd);
  }
  index[kClipPagesOffset] = static_cast<char>(count);
  disk->replace(0, kSectorBytes, BootSector());
  for (std::size_t at = 0; at < area.size(); at += kSectorBytes) {
    const ClipSector sector = ClipAreaSector(static_cast<int>(at / kSectorBytes));
    const std::string_view bytes = std::string_view(area).substr(at, kSectorBytes);
    disk->replace(DiskOffset(sector.track, sector.sector), bytes.size(), bytes);
  }
  WriteTokenCatalog(*disk);
  disk->replace(DiskOffset(kClipIndexTrack, 0), index.size(), index);
  disk->replace(DiskOffset(kClipIndexTrack, kClipTableFirstSector), table.size(), table);
  return count;
}

}  // namespace

std::vector<std::string> WriteClipArtDisks(const std::vector<imaging::Graphic>& graphics,
                                           std::string_view disk_name) {
  std::vector<EncodedPage> pages;
  pages.reserve(graphics.size());
  for (const imaging::Graphic& graphic : graphics) pages.push_back(EncodePage(graphic));
  std::vector<std::string> disks;
  for (std::size_t first = 0; first < pages.size() || disks.empty();) {
    std::string disk;
    const std::size_t written =
        WriteDisk(pages, first, disk_name, static_cast<int>(disks.size() + 1), &disk);
    disks.push_back(std::move(disk));
    if (written == 0) break;  // no page fits an empty disk: cannot be, a page is at most 6 KB
    first += written;
  }
  return disks;
}

}  // namespace meldix::formats
