// libFuzzer target over the Newsroom clip-art disk reader and, for what it reads, the writer.
// Besides the sanitizers it checks that every page drawn is 252 x 192 and made of 1 to 17
// pieces inside it, and that the pages drawn, written to disks again, read back exactly.
//
// Input layout: the input is spread over a 140K image whose track 34 begins with "SSI CLIP"
// and $00, so that the reader always gets past the signature: its first 503 bytes are the rest
// of the index (from byte 9 of track 34 sector 0), the next 2,560 the location table (track 34
// sectors 6-15), the rest the pieces' tracks from track 0 sector 1 on, as a DOS-order image.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/newsroom_clip_art.h"

namespace {

constexpr std::size_t kImageBytes = 143'360;
constexpr std::size_t kIndexAt = 34 * 16 * 256;
constexpr std::size_t kTableAt = kIndexAt + 6 * 256;
constexpr std::size_t kIndexBytes = 512 - 9;
constexpr std::size_t kTableBytes = 2560;

std::string ImageOf(std::string_view input) {
  std::string image(kImageBytes, '\0');
  image.replace(kIndexAt, 9, std::string("SSI CLIP") + '\0');
  const std::string_view index = input.substr(0, kIndexBytes);
  image.replace(kIndexAt + 9, index.size(), index);
  input.remove_prefix(index.size());
  const std::string_view table = input.substr(0, kTableBytes);
  image.replace(kTableAt, table.size(), table);
  input.remove_prefix(table.size());
  const std::string_view pieces = input.substr(0, kIndexAt - 256);
  image.replace(256, pieces.size(), pieces);
  return image;
}

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace formats = meldix::formats;
  const std::string image = ImageOf(std::string_view(reinterpret_cast<const char*>(data), size));
  Check(formats::IsClipArtDisk(image));
  const formats::ClipArtDisk disk = formats::ReadClipArtDisk(image);
  std::vector<meldix::imaging::Graphic> pages;
  for (const formats::ClipPage& page : disk.pages) {
    if (!disk.problem.empty() || !page.problem.empty()) continue;
    Check(!page.pieces.empty() && page.pieces.size() <= 17 &&
          page.bitmaps.size() == page.pieces.size());
    for (const formats::ClipPiece& piece : page.pieces) {
      Check(piece.x1 <= piece.x2 && piece.x2 < 252 && piece.y1 <= piece.y2 && piece.y2 < 192);
    }
    pages.push_back(formats::DrawClipPage(page));
    Check(pages.back().width_pixels == 252 && pages.back().height_rows == 192);
  }
  if (pages.empty()) return 0;
  std::size_t at = 0;
  for (const std::string& written : formats::WriteClipArtDisks(pages, disk.name)) {
    const formats::ClipArtDisk again = formats::ReadClipArtDisk(written);
    Check(again.problem.empty());
    for (const formats::ClipPage& page : again.pages) {
      Check(page.problem.empty() && at < pages.size());
      Check(formats::DrawClipPage(page).rows == pages[at++].rows);
    }
  }
  Check(at == pages.size());
  return 0;
}
