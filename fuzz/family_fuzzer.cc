// libFuzzer target over the readers of the Apple II, Print Shop GS, Newsroom and New Print Shop
// files, the files that hold no clip art, and the colour steps. Besides the sanitizers it checks
// that every confidence is 0-100, that a reader takes exactly the files its layout allows, and
// that what it reads is written back as the same bytes (or, for a Newsroom picture, the same
// pixels) and read again.
//
// Input layout: byte 0 picks the file name (bits 0-2: one of kNames); bytes 1-2 (little-endian)
// give the length of a New Print Shop name file, which follows; the rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "formats/apple2_graphic.h"
#include "formats/libraries.h"
#include "formats/new_print_shop.h"
#include "formats/newsroom.h"
#include "formats/no_clip_art.h"
#include "formats/printshop_gs.h"
#include "imaging/colour.h"
#include "imaging/graphic.h"

namespace {

namespace formats = meldix::formats;
namespace base = meldix::base;
namespace imaging = meldix::imaging;

// Longer inputs are skipped by the entry point. The name file's length has two bytes and reaches
// 65,535, so within this cap the name file can take up to everything after the three leading
// bytes.
constexpr std::size_t kMaxInput = 64 * 1024;
// Indexed by the low three bits of byte 0 with no modulo, so the array must keep exactly eight
// names unless the mask in the entry point changes with it.
constexpr std::string_view kNames[] = {
    "PS.MR.SUN#065800", "BORIS#f8c313", "BALLOONS#f8c323", "BORDERS#f8c311",
    "PH.EAGLE",         "BN.NEWS",      "ANIMALS.POG",     "PN.STORY",
};

// The trap ends the process without the usual exit steps, so the message is flushed first.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "family_fuzzer: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

void CheckConfidence(int confidence) {
  Check(confidence >= 0 && confidence <= 100, "a confidence outside 0-100");
}

// Sizes are compared first, so the loops stay inside both pictures. Asking for ink pixel by pixel,
// rather than comparing the row bytes, leaves out whatever is stored past the picture's width.
bool SamePixels(const imaging::Graphic& a, const imaging::Graphic& b) {
  if (a.width_pixels != b.width_pixels || a.height_rows != b.height_rows) return false;
  for (int y = 0; y < a.height_rows; ++y) {
    for (int x = 0; x < a.width_pixels; ++x) {
      if (a.Ink(x, y) != b.Ink(x, y)) return false;
    }
  }
  return true;
}

void FuzzApple2(std::string_view file) {
  const base::Read<imaging::Graphic> read = formats::ReadApple2Graphic(file);
  // A file of 640 bytes counts only if the 68 bytes after the first 572 are all zero. The size
  // test comes first and short-circuits, so begin() + 572 is not formed on a shorter file.
  const bool size_read = file.size() == 572 || file.size() == 576 ||
                         (file.size() == 640 && std::all_of(file.begin() + 572, file.end(),
                                                            [](char c) { return c == '\0'; }));
  Check(read.image.has_value() == size_read, "Apple II reader: a size misjudged");
  Check(read.image.has_value() == read.problem.empty(), "Apple II reader: image and problem");
  if (!read.image) return;
  const std::string written = formats::WriteApple2Graphic(*read.image);
  Check(written.size() == 572, "Apple II writer: not 572 bytes");
  // The bitmap may start at byte 0 or behind four leading bytes. In a 572-byte file the second
  // substr gives only 568 bytes, so there only the first comparison can hold.
  Check(file.substr(0, 572) == written || file.substr(4, 572) == written,
        "Apple II writer: not the bitmap read");
  const base::Read<imaging::Graphic> again = formats::ReadApple2Graphic(written);
  Check(again.image && again.image->rows == written, "Apple II graphic not read back");
}

void FuzzPrintShopGs(std::string_view file) {
  const base::Read<imaging::Graphic> read = formats::ReadPrintShopGs(file);
  Check(read.image.has_value() == (file.size() == formats::kPrintShopGsBytes),
        "Print Shop GS reader: a size misjudged");
  if (!read.image) return;
  Check(read.image->IsColour() && formats::FitsPrintShopGs(*read.image),
        "Print Shop GS reader: not a colour graphic of 88 x 52");
  for (const std::uint8_t index : read.image->colours) {
    Check(index < imaging::kPrintShopGsPalette.size(), "Print Shop GS reader: index past 7");
  }
  // The size was settled above, so this compares the whole file, not just the picture in it.
  Check(formats::WritePrintShopGs(*read.image) == file, "Print Shop GS: not the same bytes");
  // A colour graphic also carries one-bit rows. Thresholding at the default must give those same
  // rows, so the reader and the threshold step have to agree on which colours count as ink.
  const imaging::Graphic mono = imaging::ThresholdColour(*read.image, imaging::kDefaultThreshold);
  Check(!mono.IsColour() && mono.rows == read.image->rows, "threshold: not the ink carried");
}

void FuzzNewsroom(std::string_view file) {
  const base::Read<imaging::Graphic> read = formats::ReadNewsroom(file);
  const auto layout = formats::FindNewsroomLayout(file);
  Check(read.image.has_value() == layout.has_value(), "Newsroom reader: layout and image");
  Check(read.image.has_value() == read.problem.empty(), "Newsroom reader: image and problem");
  if (!read.image) return;
  // Both edges of the frame belong to the picture, hence the + 1: x1 = 10 and x2 = 97 make 88
  // pixels.
  Check(read.image->width_pixels == layout->x2 - layout->x1 + 1 &&
            read.image->height_rows == layout->y2 - layout->y1 + 1,
        "Newsroom reader: not the frame's size");
  // The picture is tried as both kinds, whatever the input was, and a kind it does not fit is
  // passed over.
  for (const auto kind : {formats::NewsroomKind::kPhoto, formats::NewsroomKind::kBanner}) {
    if (!formats::FitsNewsroom(*read.image, layout->platform, kind)) continue;
    const std::string written = formats::WriteNewsroom(*read.image, layout->platform, kind);
    const base::Read<imaging::Graphic> again = formats::ReadNewsroom(written);
    Check(again.image && SamePixels(*again.image, *read.image), "Newsroom: pixels not kept");
    Check(formats::FindNewsroomLayout(written)->platform == layout->platform,
          "Newsroom: platform not kept");
    // The first writing need not match the input's bytes, but from there on the bytes must settle:
    // reading the written file and writing it again changes nothing.
    Check(formats::WriteNewsroom(*again.image, layout->platform, kind) == written,
          "Newsroom: a file written twice differs");
  }
}

void FuzzNewPrintShop(std::string_view pog, std::string_view pnm) {
  const formats::LibraryContents contents = formats::ReadNewPrintShopLibrary(pog, pnm);
  // A 10-byte header, then records of 572 bytes. The size test keeps the unsigned subtraction from
  // wrapping on a shorter file.
  const std::size_t records = pog.size() < 10 ? 0 : (pog.size() - 10) / 572;
  // The shorter file decides: a 1,726-byte pog holds three records, a 40-byte pnm two whole names,
  // so two graphics are expected. The 8 bytes left over in the pnm must then show up as a problem
  // below.
  Check(contents.graphics.size() == std::min(records, pnm.size() / 16),
        "New Print Shop reader: not the whole records both files hold");
  const bool sound = pog.size() >= 10 && (pog.size() - 10) % 572 == 0 && pnm.size() % 16 == 0 &&
                     pnm.size() / 16 == records && formats::IdentifyNewPrintShop(pog, "") == 90;
  Check(contents.problems.empty() == sound, "New Print Shop reader: a problem misjudged");
}

// Makes a small RGB picture of the file's first bytes, at most 16 x 16. A file of 100 bytes has 33
// whole pixels, which gives 16 x 2 and uses 96 bytes; under 3 bytes the picture is empty and the
// division by the width is skipped.
void FuzzPalette(std::string_view file) {
  imaging::RgbRaster raster;
  raster.width = static_cast<int>(std::min<std::size_t>(file.size() / 3, 16));
  raster.height = raster.width == 0 ? 0 : static_cast<int>(file.size() / 3) / raster.width;
  raster.height = std::min(raster.height, 16);
  for (std::size_t i = 0; i < static_cast<std::size_t>(raster.width * raster.height) * 3; ++i) {
    raster.rgb.push_back(static_cast<std::uint8_t>(file[i]));
  }
  for (const bool diffuse : {false, true}) {
    const imaging::Graphic graphic =
        imaging::ToPalette(raster, imaging::kPrintShopGsPalette, diffuse);
    Check(graphic.colours.size() == raster.rgb.size() / 3, "palette: not a colour a pixel");
    for (const std::uint8_t index : graphic.colours) Check(index < 8, "palette: index past 7");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > kMaxInput) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view name = kNames[data[0] & 7];
  // The length is cut to what follows the three leading bytes, so both substr calls below start
  // within the input. With 20 bytes of input and a stated length of 32, the name file gets 17
  // bytes and the file is empty.
  const std::size_t pnm_length =
      std::min<std::size_t>(data[1] | (std::size_t{data[2]} << 8), size - 3);
  const std::string_view pnm = input.substr(3, pnm_length);
  const std::string_view file = input.substr(3 + pnm_length);
  const std::string_view whole = input.substr(3);

  // The single-file readers see the input twice: behind the name file, and with the name file's
  // bytes included. The second pass does not depend on the length field, so an input of 575 bytes
  // reaches the 572-byte layout whatever that field says.
  for (const std::string_view bytes : {file, whole}) {
    CheckConfidence(formats::IdentifyApple2Graphic(bytes, name));
    CheckConfidence(formats::IdentifyPrintShopGs(bytes, name));
    CheckConfidence(formats::IdentifyNewsroom(bytes, name));
    CheckConfidence(formats::IdentifyNewPrintShop(bytes, name));
    CheckConfidence(formats::IdentifyNoClipArt(bytes, name));
    FuzzApple2(bytes);
    FuzzPrintShopGs(bytes);
    FuzzNewsroom(bytes);
  }
  FuzzNewPrintShop(file, pnm);
  FuzzPalette(whole);
  return 0;
}
