#pragma once
// The Newsroom's clip-art disks (Apple II): the disk that came with the program and its Clip Art
// Collections hold no files, but pages of 252 x 192 dots packed as compressed pieces, found
// through an index and a location table on track 34. A disk is read as a library of pages (or,
// asked for, of their pieces) and written from any graphics, one page each. Pure code on the
// bytes of a 140K image; sectors are fetched through containers/apple_disk.h (either sector
// order, a 2IMG wrapper taken off). Depends on format.h and containers/.
//
// The disk, by DOS 3.3's track and sector:
//   track 0 sector 0        a boot sector that prints that the disk does not boot
//   track 0 sector 1 ...    the pieces, one after the other across sectors and tracks up to the
//   ... track 33 sector 15  end of track 33; track 17 sectors 0 and 1 (the token VTOC and
//                           catalog) are passed over
//   track 34 sectors 0-1    the index: "SSI CLIP", $00, the disk's name, $00 (bit 7 set on every
//                           character); byte $1A the side, $1B the number of pages n; from $1C
//                           the n page names, each ended by $00
//   track 34 sectors 6-15   the location table: for each page in index order its pieces, 3 bytes
//                           each (track, sector, offset of the piece's first byte), then $FF
//
// A piece: 4 bytes y1 y2 x1 x2 (x2 <= 251, y2 <= 191), then its bitmap in vertical strips 7 dots
// wide (strip c covers dots x1 + 7c to x1 + 7c + 6, cut at x2), each one byte a row from y1 to
// y2; bit 0 the leftmost dot, 1 = paper, bit 7 unused, $80 a byte of all ink. The strips form one
// stream, compressed: $00 n v is n copies of v (a run may go on into the next strip), any other
// byte itself. A page is drawn from its pieces in table order; outside them it is paper, and
// where pieces overlap each one's paper dots are added (a dot is ink only where every piece over
// it has ink).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::formats {

inline constexpr int kClipPageWidth = 252;
inline constexpr int kClipPageRows = 192;
inline constexpr int kMostPiecesPerPage = 17;
inline constexpr int kClipStripDots = 7;

// A piece of a page: where its bytes begin on the disk and the rectangle it covers.
struct ClipPiece {
  int track = 0;
  int sector = 0;
  int offset = 0;
  int y1 = 0;
  int y2 = 0;
  int x1 = 0;
  int x2 = 0;
  int Width() const { return x2 - x1 + 1; }
  int Rows() const { return y2 - y1 + 1; }
};

struct ClipPage {
  std::string name;  // as the index gives it, bit 7 taken off
  // In table order. For a damaged page, the pieces read before the fault.
  std::vector<ClipPiece> pieces;
  // Empty for a page whose every piece decodes; else why it is not drawn, a sentence to follow
  // "page NAME: " ("piece 3 (track 5 sector 2 offset 17) runs into the next piece").
  std::string problem;
  // The pieces' bitmaps as graphics of their own size, in table order (empty when damaged).
  std::vector<imaging::Graphic> bitmaps;
};

// A clip-art disk read: its index, each page's pieces checked and decoded, and what is wrong.
struct ClipArtDisk {
  std::string name;  // the disk's name, bit 7 taken off
  int side = 0;
  std::vector<ClipPage> pages;
  // What is wrong with the disk as a whole (its index or location table): no page is drawn.
  std::string problem;
};

// Whether `bytes` hold a 140K Apple II image (either sector order, perhaps cut, perhaps in a
// 2IMG file) whose track 34 begins with the "SSI CLIP" index. Cheap: reads one sector.
bool IsClipArtDisk(std::string_view bytes);

// The disk in `bytes` read: the index, the whole location table checked (every entry inside the
// piece tracks, 1 to 17 pieces a page, each rectangle inside the page, each stream decoding to
// exactly its bytes before the next piece in disk order begins and before the image ends). A
// page that fails is kept with its problem and the others are read; bytes that are no clip-art
// disk (IsClipArtDisk) give a problem alone. The work is bounded by the disk: each piece
// decodes at most 6,912 bytes.
ClipArtDisk ReadClipArtDisk(std::string_view bytes);

// Page `page` drawn: 252 x 192 dots, named by its page name (cut to 16 bytes, zero-filled).
// REQUIRES: page.problem is empty.
imaging::Graphic DrawClipPage(const ClipPage& page);

// The disks of `graphics`, a page each in order (a graphic smaller than a page at its top left,
// named by its name cut to 16 characters), as many pages to a disk as its index, location table
// and tracks hold, the disk `n` of them side `n`, each named `disk_name` (cut to 16 characters).
// Each page is cut into pieces around its ink (bands of rows, at most 17), each compressed.
// Always one disk at least. REQUIRES: each graphic at most 252 x 192, monochrome.
std::vector<std::string> WriteClipArtDisks(const std::vector<imaging::Graphic>& graphics,
                                           std::string_view disk_name);

// The clip-art disk's row (`newsroom-clip-art`, alias `nrclip`): a library of pages of one file;
// with SourceBytes::parts, of the pages' pieces, named "PAGE-1", "PAGE-2", ...
extern const Format kClipArtDiskFormat;

}  // namespace meldix::formats
