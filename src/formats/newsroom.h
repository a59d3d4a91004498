#pragma once
// The Newsroom's photos (`PH.` files) and banners (`BN.`), Apple II and Commodore 64: one
// framed monochrome picture a file. Pure code on bytes. Depends on graphic.h and pictures.h.
//
// After a container prefix, every photo and banner is:
//
//   offset    size  field
//   0         2     L, 16-bit little-endian: the bitmap's length in bytes
//   2         1     y1, the frame's top row
//   3         1     y2, its bottom row
//   4         1     x1, its left dot
//   5         1     x2, its right dot
//   6         ...   the clip history (what the picture was cut from), ended by byte $FF; the
//                   shortest is 00 FF (no clips), the one written
//   size - L  L     the bitmap: y2 - y1 + 1 rows, x2 - x1 + 1 dots a row
//
// The bitmap is the last L bytes and the byte before it is the $FF that ends the history; the
// first $FF is no guide, as history records can hold $FF themselves.
//
//                   Apple II                          Commodore 64
//   prefix          none (as copying tools leave a    2 bytes: load address $A000 (00 A0)
//                   DOS 3.3 B file), or its 4 bytes:
//                   load address $4000, length
//   bytes a row     (x2 - x1) div 7 + 1               (x2 - x1) div 8 + 1
//   a byte          7 dots, bit 0 leftmost, bit 7     8 dots, the most significant bit
//                   unused (written 0)                leftmost
//   ink             0 = black ink, 1 = white paper    the same
//
// Dots of a row's last byte past the frame's right edge are padding, written as paper.
// Sizes met: every Apple II banner has the frame x 7-246, y 43-122, a picture of 240 x 80
// stored in 35 bytes (245 dots) a row; Apple II photos up to 231 x 168; C64 banners of 240 x 80
// (frame x 8-247, 30 bytes a row), C64 photos of 231 x 148 (frame x 8-238, 29 bytes a row).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::formats {

enum class NewsroomPlatform { kApple2, kCommodore64 };
enum class NewsroomKind { kPhoto, kBanner };

// A file's layout as its bytes tell it: the platform, the prefix's length and the frame.
struct NewsroomLayout {
  NewsroomPlatform platform = NewsroomPlatform::kApple2;
  std::size_t prefix_bytes = 0;
  int y1 = 0;
  int y2 = 0;
  int x1 = 0;
  int x2 = 0;
};
// The first of these that `bytes` hold whole, with L equal to bytes a row times rows, the
// byte before the last L the $FF, y1 <= y2 and x1 <= x2: C64 after 00 A0; Apple II after a
// 4-byte prefix of load address $4000; Apple II and then C64 with no prefix. nullopt when
// none fits.
std::optional<NewsroomLayout> FindNewsroomLayout(std::string_view bytes);

// The kind a file's name says: `PH.` a photo, `BN.` a banner (either case, after any
// directory part); nullopt for any other name (`PN.` text panels and `PG.` page layouts hold
// no picture: no_clip_art.h).
std::optional<NewsroomKind> NewsroomKindOfName(std::string_view file_name);

// How sure it is that a file of `bytes` called `file_name` is a photo or banner, 0-100: 100
// when FindNewsroomLayout finds one and the name says `PH.` or `BN.`; 80 by content alone;
// 40 by the name alone (so that the reader says what is wrong); 0 otherwise (`PN.` and `PG.`
// files are claimed at 100 by no_clip_art.h).
int IdentifyNewsroom(std::string_view bytes, std::string_view file_name);

// The picture: the frame's size, rows of whole bytes (the most significant bit leftmost, 1 =
// ink), the padding dropped, an empty name (NewsroomGraphicName gives it), the frame's left
// dot and top row as its origin, and its platform. Refused, with the
// byte that says so, when no layout fits; the problem is the one of the first layout whose
// prefix the file has (C64 for 00 A0, Apple II DOS 3.3 for 00 40, else Apple II with none):
//   "the file holds 5 bytes, too few for a Newsroom header of 6 after a prefix of 0"
//   "the frame's rows run backwards: y1 (byte 2) is 122 and y2 (byte 3) is 43"
//   "the frame's dots run backwards: x1 (byte 4) is 246 and x2 (byte 5) is 7"
//   "the bitmap's length (bytes 0-1) is 2,000 but a frame of 245 x 80 dots on the Apple II
//    holds 2,800 (35 bytes a row)"
//   "the bitmap's length (bytes 2-3) is 2,800 but only 2,000 bytes follow the header"
//   "the byte before the bitmap (byte 2,005) is 0, not the 255 that ends the clip history"
base::Read<imaging::Graphic> ReadNewsroom(std::string_view bytes);

// The largest picture a kind holds on a platform; a banner is exactly that size: 240 x 80 on
// both (the Apple II banner's "245 x 80" counts the dots its 35 bytes a row store, past the
// frame); a photo 231 x 168 on the Apple II, 231 x 148 on the C64 (the largest known to load).
struct NewsroomSize {
  int width = 0;
  int height = 0;
};
NewsroomSize NewsroomMostSize(NewsroomPlatform platform, NewsroomKind kind);
// True when the graphic has rows of whole bytes and a size `kind` takes on `platform`:
// a photo 1 to NewsroomMostSize each way, a banner exactly NewsroomMostSize.
bool FitsNewsroom(const imaging::Graphic& graphic, NewsroomPlatform platform, NewsroomKind kind);
// The file: C64 with its prefix 00 A0, Apple II with none; the shortest history (00 FF). The
// frame is at the graphic's origin where it has one that the byte fields hold (a file read
// and written again keeps its frame); otherwise it begins at dot 7 on the Apple II and 8 on the
// C64 (a byte's edge, as in every file met), at row 43 for a banner (as every one met on both
// platforms) and at row 0 for a photo (the row real photos start at varies). The history is
// not kept: a file read and written again keeps its picture, not what it was cut from.
// REQUIRES: FitsNewsroom(graphic, platform, kind).
std::string WriteNewsroom(const imaging::Graphic& graphic, NewsroomPlatform platform,
                          NewsroomKind kind);

// The graphic's name in its file's name: without a directory, the `PH.`/`BN.` prefix and a
// type suffix ("PH.EAGLE" -> "EAGLE").
std::string NewsroomGraphicName(std::string_view file_name);
// The name of a written file: `PH.` or `BN.`, then the capitals (letters made capitals),
// digits, periods and hyphens of `name` up to its first zero byte, so that the whole is at
// most 30 characters (Apple DOS 3.3) or 16 (C64); "CLIP" and `number` in five digits when
// nothing is left ("Eagle 2" on the C64 -> "PH.EAGLE2").
// REQUIRES: 1 <= number <= 99999.
std::string NewsroomFileName(std::string_view name, int number, NewsroomPlatform platform,
                             NewsroomKind kind);

// The rows of Newsroom photos and banners (format.h): the Apple II's, each with its C64
// variant among its platforms.
extern const Format kNewsroomPhotoFormat;
extern const Format kNewsroomBannerFormat;

}  // namespace meldix::formats
