// libFuzzer target over the BMP reader, our own code on outside bytes: besides the sanitizers it
// checks that a picture read is as large as its header says (or as the box), that a scaled read
// of the same bytes succeeds exactly when the whole one does within the whole one's limits, and
// that identification never calls a file a BMP that does not begin with "BM".
//
// Input layout: the bytes of the file, as a BMP reader meets them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "imaging/raster.h"
#include "pictures/bmp_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace base = meldix::base;
  namespace imaging = meldix::imaging;
  namespace pictures = meldix::pictures;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int confidence = pictures::IdentifyBmp(bytes, "fuzz.bmp");
  if (confidence < 0 || confidence > 100 || (confidence > 0 && !bytes.starts_with("BM"))) {
    std::abort();
  }
  const base::Read<imaging::GreyRaster> whole = pictures::ReadBmp(bytes);
  if (whole.image) {
    const imaging::GreyRaster& raster = *whole.image;
    if (raster.luminance.size() !=
        static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height)) {
      std::abort();
    }
  } else if (whole.problem.empty()) {
    std::abort();
  }
  const base::Read<imaging::GreyRaster> scaled = pictures::ReadBmp(bytes, 88, 52);
  if (scaled.image) {
    if (scaled.image->width != 88 || scaled.image->height != 52 ||
        scaled.image->luminance.size() != 88U * 52U) {
      std::abort();
    }
  } else if (scaled.problem.empty() || whole.image) {
    std::abort();  // what is read whole is read scaled too
  }
  return 0;
}
