#pragma once
// The layout the Newsroom clip-art disk's reader and writer share (newsroom_clip_art.h has the
// byte table): where the index and the location table are, the pieces' area as one stream of
// sectors, and a piece's strips and their compression. Internal to the clip-art codec. Pure code.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/newsroom_clip_art.h"
#include "imaging/graphic.h"

namespace meldix::formats {

inline constexpr std::string_view kClipSignature = "SSI CLIP";
inline constexpr int kClipIndexTrack = 34;
inline constexpr std::size_t kClipSideOffset = 0x1A;
inline constexpr std::size_t kClipPagesOffset = 0x1B;
inline constexpr std::size_t kClipPageNamesOffset = 0x1C;
inline constexpr std::size_t kClipIndexBytes = 512;  // sectors 0 and 1
inline constexpr int kClipTableFirstSector = 6;
inline constexpr std::size_t kClipTableBytes = 10 * 256;  // sectors 6 to 15
inline constexpr unsigned char kClipTableEnd = 0xFF;
inline constexpr unsigned char kClipRunEscape = 0x00;
inline constexpr unsigned char kClipAllInk = 0x80;
// The pieces' area: track 0 sector 1 to track 33 sector 15, less track 17 sectors 0 and 1.
inline constexpr int kClipAreaSectors = 34 * 16 - 3;
inline constexpr std::size_t kClipAreaBytes = kClipAreaSectors * std::size_t{256};

struct ClipSector {
  int track = 0;
  int sector = 0;
};
// The place in the area's stream of sectors of `track` and `sector`; none outside the area.
std::optional<int> ClipAreaIndex(int track, int sector);
// The track and sector of the area's sector `index`. REQUIRES: 0 <= index < kClipAreaSectors.
ClipSector ClipAreaSector(int index);
// The byte of the area's stream where `piece` begins. REQUIRES: its sector is in the area.
std::size_t ClipAreaOffset(const ClipPiece& piece);
// "track 5 sector 2 offset 17" for byte `offset` of the area (its end: "the end of track 33").
std::string ClipAreaWhere(std::size_t offset);

// The bytes a piece's strips hold: ceil(width / 7) strips of its rows.
std::size_t ClipStreamBytes(const ClipPiece& piece);

// A stream decoded: `wanted` bytes, or it `ran_out` of input first, or `problem` says why not
// (a run of no bytes, a run past the piece's last strip).
struct StreamRead {
  std::string bytes;
  bool ran_out = false;
  std::string problem;
};
StreamRead DecodeClipStream(std::string_view input, std::size_t wanted);
// The strips compressed: runs of 4 or more of one byte as $00 n v (n up to 255), an all-ink
// byte as $80, every other byte itself.
std::string EncodeClipStream(std::string_view strips);

// The piece's strips (bit 0 the leftmost dot, 1 = paper) as a graphic of its own size, and the
// strips of the rectangle of `piece` cut from `page` (1 = ink, as every graphic).
imaging::Graphic StripsToGraphic(std::string_view strips, const ClipPiece& piece);
std::string GraphicToStrips(const imaging::Graphic& page, const ClipPiece& piece);

}  // namespace meldix::formats
