/*
 * Maps the pieces' area of the disk to one run of consecutive bytes and converts bitmaps to and
 * from the compressed strips stored there. Going out, GraphicToStrips cuts a rectangle from a page
 * and EncodeClipStream packs it; coming in, DecodeClipStream unpacks the number of bytes
 * ClipStreamBytes gives and StripsToGraphic turns them into dots. The functions share no state,
 * only the strip order: down each strip, then on to the next.
 */
#include "formats/newsroom_clip_art_layout.h"

#include <algorithm>

namespace meldix::formats {

std::optional<int> ClipAreaIndex(int track, int sector) {
  if (track < 0 || track >= kClipIndexTrack || sector < 0 || sector >= 16) return std::nullopt;
  if (track == 0 && sector == 0) return std::nullopt;
  if (track == 17 && sector < 2) return std::nullopt;
  const int index = track * 16 + sector - 1;
  // Track 17 sector 2 gives 17 * 16 + 2 - 1 - 2 = 271, right after track 16 sector 15 at 270, so a
  // piece crosses the gap without a break.
  return track > 17 || (track == 17 && sector >= 2) ? index - 2 : index;
}

ClipSector ClipAreaSector(int index) {
  int place = index + 1;             // track 0 sector 0 passed over
  if (place >= 17 * 16) place += 2;  // and track 17 sectors 0 and 1
  return {place / 16, place % 16};
}

std::size_t ClipAreaOffset(const ClipPiece& piece) {
  return static_cast<std::size_t>(*ClipAreaIndex(piece.track, piece.sector)) * 256 +
         static_cast<std::size_t>(piece.offset);
}

std::string ClipAreaWhere(std::size_t offset) {
  // The offset one past the last byte has no sector, so it is caught before the division.
  if (offset >= kClipAreaBytes) return "the end of track 33";
  const ClipSector at = ClipAreaSector(static_cast<int>(offset / 256));
  return "track " + std::to_string(at.track) + " sector " + std::to_string(at.sector) + " offset " +
         std::to_string(offset % 256);
}

std::size_t ClipStreamBytes(const ClipPiece& piece) {
  const auto strips =
      static_cast<std::size_t>((piece.Width() + kClipStripDots - 1) / kClipStripDots);
  return strips * static_cast<std::size_t>(piece.Rows());
}

// Input left over after the wanted bytes is ignored; on a failure the bytes decoded so far stay in
// the result.
StreamRead DecodeClipStream(std::string_view input, std::size_t wanted) {
  StreamRead read;
  read.bytes.reserve(wanted);
  std::size_t at = 0;
  while (read.bytes.size() < wanted) {
    if (at >= input.size()) {
      read.ran_out = true;
      return read;
    }
    const auto byte = static_cast<unsigned char>(input[at]);
    if (byte != kClipRunEscape) {
      read.bytes.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    if (at + 3 > input.size()) {
      read.ran_out = true;
      return read;
    }
    const auto count = static_cast<unsigned char>(input[at + 1]);
    if (count == 0) {
      read.problem =
          "holds a run of no bytes at byte " + std::to_string(read.bytes.size()) + " of its bitmap";
      return read;
    }
    // With 4 bytes wanted and 1 decoded, a run of 4 would make 5 and is refused whole.
    if (read.bytes.size() + count > wanted) {
      read.problem = "has a run of " + std::to_string(count) + " at byte " +
                     std::to_string(read.bytes.size()) + " of its bitmap, past its last strip (" +
                     std::to_string(wanted) + " bytes)";
      return read;
    }
    read.bytes.append(count, input[at + 2]);
    at += 3;
  }
  return read;
}

std::string EncodeClipStream(std::string_view strips) {
  std::string encoded;
  for (std::size_t at = 0; at < strips.size();) {
    // The count is one byte, so 300 equal bytes become runs of 255 and 45.
    std::size_t run = 1;
    while (at + run < strips.size() && run < 255 && strips[at + run] == strips[at]) ++run;
    char value = strips[at];
    // A literal $00 would be read back as the start of a run; $80 draws the same seven ink dots.
    if (value == static_cast<char>(kClipRunEscape)) value = static_cast<char>(kClipAllInk);
    // A run takes three bytes, so it saves nothing on three equal bytes.
    if (run >= 4) {
      encoded += static_cast<char>(kClipRunEscape);
      encoded += static_cast<char>(run);
      encoded += value;
    } else {
      encoded.append(run, value);
    }
    at += run;
  }
  return encoded;
}

imaging::Graphic StripsToGraphic(std::string_view strips, const ClipPiece& piece) {
  imaging::Graphic graphic;
  graphic.width_pixels = piece.Width();
  graphic.height_rows = piece.Rows();
  graphic.row_bytes = static_cast<std::size_t>((piece.Width() + 7) / 8);
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(piece.Rows()), '\0');
  const auto rows = static_cast<std::size_t>(piece.Rows());
  for (std::size_t at = 0; at < strips.size(); ++at) {
    // With 4 rows, byte 6 is strip 1, row 2.
    const int strip = static_cast<int>(at / rows);
    const int y = static_cast<int>(at % rows);
    const auto byte = static_cast<unsigned char>(strips[at]);
    for (int dot = 0; dot < kClipStripDots; ++dot) {
      const int x = strip * kClipStripDots + dot;
      // Rows start as all paper, so only ink is set, with the bit order reversed: strip 1 dot 2 is
      // x = 9, bit $40 of the row's second byte.
      if (x >= piece.Width() || ((byte >> dot) & 1) != 0) continue;
      graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes +
                   static_cast<std::size_t>(x) / 8] |= static_cast<char>(0x80 >> (x % 8));
    }
  }
  return graphic;
}

std::string GraphicToStrips(const imaging::Graphic& page, const ClipPiece& piece) {
  const int strips = (piece.Width() + kClipStripDots - 1) / kClipStripDots;
  std::string bytes;
  bytes.reserve(ClipStreamBytes(piece));
  for (int strip = 0; strip < strips; ++strip) {
    for (int y = piece.y1; y <= piece.y2; ++y) {
      unsigned char byte = 0;
      for (int dot = 0; dot < kClipStripDots; ++dot) {
        const int x = piece.x1 + strip * kClipStripDots + dot;
        // Dots past the rectangle's right edge are paper.
        const bool ink =
            x <= piece.x2 && x < page.VisibleWidth() && y < page.height_rows && page.Ink(x, y);
        if (!ink) byte |= static_cast<unsigned char>(1u << dot);
      }
      bytes += static_cast<char>(byte == 0 ? kClipAllInk : byte);
    }
  }
  return bytes;
}

}  // namespace meldix::formats
