// libFuzzer target over the readers of the general pictures that libraries decode (PNG with its
// text chunks, JPEG with its scans, GIF) and over the trace budget. Besides the sanitizers it
// checks that a picture read is as large as its header says (or as the box), that what is read
// whole is read scaled too, that a PNG read in colour has the size of the one read in grey, and
// that the budget's measure follows the outlines potrace traces: a graphic within it is traced
// with as many outlines as the measure counted.
//
// Input layout: byte 0 picks what is fed (modulo 4: PNG, JPEG, GIF, a graphic to trace); the rest
// is the file. A graphic to trace is 1 + byte 1 pixels wide, its rows the bytes after that (at
// most 4,096 of them, so that one run stays quick).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/problem.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "imaging/trace_work.h"
#include "imaging/vector_art.h"
#include "pictures/gif_picture.h"
#include "pictures/jpeg_picture.h"
#include "pictures/png_picture.h"

namespace {

namespace base = meldix::base;
namespace imaging = meldix::imaging;
namespace pictures = meldix::pictures;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "picture_fuzzer: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

void CheckRaster(const imaging::GreyRaster& raster) {
  Check(raster.luminance.size() ==
            static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height),
        "a raster whose luminance does not match its size");
}

// A whole read and a read scaled into Print Shop's box of the same bytes.
void CheckReads(const base::Read<imaging::GreyRaster>& whole,
                const base::Read<imaging::GreyRaster>& scaled) {
  Check(whole.image.has_value() || !whole.problem.empty(), "a refusal without a reason");
  if (whole.image) CheckRaster(*whole.image);
  if (!scaled.image) {
    Check(!scaled.problem.empty() && !whole.image, "read whole but not scaled");
    return;
  }
  Check(scaled.image->width == 88 && scaled.image->height == 52, "scaled to another size");
  CheckRaster(*scaled.image);
}

void FuzzPng(std::string_view bytes) {
  const base::Read<pictures::PngImage> whole = pictures::ReadPng(bytes);
  const base::Read<pictures::PngImage> scaled = pictures::ReadPngScaled(bytes, 88, 52);
  CheckReads({whole.image ? std::optional(whole.image->raster) : std::nullopt, whole.problem},
             {scaled.image ? std::optional(scaled.image->raster) : std::nullopt, scaled.problem});
  if (whole.image && whole.image->title) {
    Check(whole.image->title->size() <= 64, "a title longer than 16 characters");
  }
  const base::Read<pictures::PngRgbImage> rgb = pictures::ReadPngRgb(bytes);
  if (rgb.image) {
    const imaging::RgbRaster& raster = rgb.image->raster;
    Check(whole.image && raster.width == whole.image->raster.width &&
              raster.height == whole.image->raster.height &&
              raster.rgb.size() == 3 * whole.image->raster.luminance.size(),
          "read in colour at another size than in grey");
  }
  const base::Read<pictures::PngRgbImage> rgb_scaled = pictures::ReadPngRgbScaled(bytes, 88, 52);
  Check(rgb_scaled.image.has_value() == scaled.image.has_value(),
        "scaled in colour but not in grey, or the other way");
  if (rgb_scaled.image) {
    Check(rgb_scaled.image->raster.rgb.size() == 3U * 88U * 52U,
          "scaled in colour to another size");
  }
}

void FuzzTrace(std::string_view bytes) {
  if (bytes.empty()) return;
  imaging::Graphic graphic;
  graphic.width_pixels = 1 + static_cast<std::uint8_t>(bytes[0]);
  graphic.row_bytes = (static_cast<std::size_t>(graphic.width_pixels) + 7) / 8;
  const std::string_view rows = bytes.substr(1, 4096);
  graphic.height_rows = static_cast<int>(rows.size() / graphic.row_bytes);
  graphic.rows = std::string(rows.substr(0, graphic.row_bytes * graphic.height_rows));
  for (const int row_repeat : {1, 2}) {
    const imaging::TraceWork work = imaging::MeasureTrace(graphic, row_repeat, {});
    Check(work.over_budget == !imaging::TraceBudgetProblem(graphic, row_repeat, {}).empty(),
          "the measure and the budget's problem disagree");
    if (work.over_budget) continue;
    Check(imaging::TraceGraphic(graphic, row_repeat, {}).size() == work.outlines,
          "potrace traced another number of outlines than measured");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      FuzzPng(bytes);
      break;
    case 1:
      CheckReads(pictures::ReadJpeg(bytes), pictures::ReadJpeg(bytes, 88, 52));
      break;
    case 2:
      CheckReads(pictures::ReadGif(bytes), pictures::ReadGif(bytes, 88, 52));
      break;
    default:
      FuzzTrace(bytes);
  }
  return 0;
}
