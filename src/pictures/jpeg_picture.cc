// JPEG pictures through libjpeg-turbo, read into grey: libjpeg's own grey (the Y of YCbCr, or
// its luma of RGB) or, for CMYK and YCCK, CMYK made grey here; the rows handed on as they are
// decoded.

#include "pictures/jpeg_picture.h"

#include <cstdio>  // jpeglib.h needs FILE declared
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "formats/format.h"
#include "imaging/raster.h"

namespace meldix::pictures {
namespace {

// A progressive picture is held whole as coefficients (2 bytes a sample): this lets one of
// about 40 million grey pixels through, and no forged header take more.
constexpr long kMostDecoderBytes = 128L << 20;
// A progressive picture needs a few dozen scans at most, yet each scan goes over every block of
// the picture (as djpeg -maxscans, more are refused): this many take a few seconds on the
// largest picture within kMostDecoderBytes, tens of thousands would take minutes.
constexpr int kMostScans = 256;

base::Read<imaging::GreyRaster> Refused(std::string problem) {
  return {std::nullopt, std::move(problem)};
}

// libjpeg reports a failure by calling error_exit, which jumps back to the phase running;
// warnings are dropped, except that the data ends before the last row. Its progress monitor
// counts the scans, and jumps back the same way past kMostScans.
struct ErrorManager {
  jpeg_error_mgr manager;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool ended_early;
  bool too_many_scans;
};

[[noreturn]] void KeepErrorAndStop(j_common_ptr decoder) {
  auto* errors = reinterpret_cast<ErrorManager*>(decoder->err);
  (*decoder->err->format_message)(decoder, errors->message);
  std::longjmp(errors->jump, 1);
}

void NoteWarning(j_common_ptr decoder, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(decoder->err);
  if (level < 0 && decoder->err->msg_code == JWRN_JPEG_EOF) errors->ended_early = true;
}

void CountScans(j_common_ptr decoder) {
  if (reinterpret_cast<j_decompress_ptr>(decoder)->input_scan_number <= kMostScans) return;
  auto* errors = reinterpret_cast<ErrorManager*>(decoder->err);
  errors->too_many_scans = true;
  std::longjmp(errors->jump, 1);
}

// The phases that libjpeg may jump out of hold nothing that needs unwinding: the caller owns
// every buffer.
bool ReadHeader(jpeg_decompress_struct* decoder, ErrorManager* errors) {
  if (setjmp(errors->jump)) return false;
  jpeg_read_header(decoder, TRUE);
  const bool cmyk = decoder->jpeg_color_space == JCS_CMYK || decoder->jpeg_color_space == JCS_YCCK;
  decoder->out_color_space = cmyk ? JCS_CMYK : JCS_GRAYSCALE;
  return true;
}

bool ReadRows(jpeg_decompress_struct* decoder, ErrorManager* errors, JSAMPLE* samples,
              std::uint8_t* luminance, imaging::RasterBuilder* raster) {
  if (setjmp(errors->jump)) return false;
  jpeg_start_decompress(decoder);
  const std::size_t width = decoder->output_width;
  const bool cmyk = decoder->out_color_space == JCS_CMYK;
  // Adobe's CMYK is stored inverted (0 is full ink), as nearly every CMYK JPEG is.
  const bool inverted = decoder->saw_Adobe_marker != 0;
  while (decoder->output_scanline < decoder->output_height) {
    const auto y = static_cast<int>(decoder->output_scanline);
    JSAMPROW row = samples;
    jpeg_read_scanlines(decoder, &row, 1);
    if (errors->ended_early) return false;
    for (std::size_t x = 0; x < width; ++x) {
      if (!cmyk) {
        luminance[x] = samples[x];
        continue;
      }
      const JSAMPLE* pixel = samples + 4 * x;
      unsigned c = pixel[0], m = pixel[1], yellow = pixel[2], k = pixel[3];
      if (!inverted) c = 255 - c, m = 255 - m, yellow = 255 - yellow, k = 255 - k;
      luminance[x] =
          imaging::Luma((c * k + 127) / 255, (m * k + 127) / 255, (yellow * k + 127) / 255);
    }
    raster->AddRow(y, 0, 1, std::span(luminance, width));
  }
  jpeg_finish_decompress(decoder);
  return !errors->ended_early;
}

}  // namespace

int IdentifyJpeg(std::string_view bytes, std::string_view file_name) {
  const bool named =
      base::EndsWithNoCase(file_name, ".jpg") || base::EndsWithNoCase(file_name, ".jpeg");
  // Start of image, then any marker.
  if (bytes.size() >= 3 && bytes.starts_with("\xFF\xD8\xFF")) return named ? 100 : 95;
  return 0;
}

base::Read<imaging::GreyRaster> ReadJpeg(std::string_view bytes, int box_width, int box_height,
                                         bool larger_only) {
  if (!bytes.starts_with("\xFF\xD8")) {
    return Refused("this is not a JPEG file: it does not begin with a start-of-image marker");
  }
  jpeg_decompress_struct decoder;
  ErrorManager errors;
  std::memset(&errors, 0, sizeof errors);
  decoder.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = KeepErrorAndStop;
  errors.manager.emit_message = NoteWarning;
  errors.progress.progress_monitor = CountScans;
  jpeg_create_decompress(&decoder);
  decoder.progress = &errors.progress;
  struct Destroy {
    jpeg_decompress_struct* decoder;
    ~Destroy() { jpeg_destroy_decompress(decoder); }
  } destroy{&decoder};
  decoder.mem->max_memory_to_use = kMostDecoderBytes;
  jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  if (!ReadHeader(&decoder, &errors)) {
    return Refused(std::string("the JPEG does not decode: ") + errors.message);
  }
  imaging::RasterBuilder raster(box_width, box_height, larger_only);
  if (std::string problem = raster.Start(decoder.image_width, decoder.image_height);
      !problem.empty()) {
    return Refused(std::move(problem));
  }
  const std::size_t samples_a_pixel = decoder.out_color_space == JCS_CMYK ? 4 : 1;
  std::vector<JSAMPLE> samples(std::size_t{decoder.image_width} * samples_a_pixel);
  std::vector<std::uint8_t> luminance(decoder.image_width);
  if (!ReadRows(&decoder, &errors, samples.data(), luminance.data(), &raster)) {
    if (errors.too_many_scans) {
      return Refused("the JPEG is progressive in more than " + std::to_string(kMostScans) +
                     " scans, more than MELDIX reads (a picture needs a few dozen)");
    }
    if (errors.ended_early)
      return Refused("the JPEG is cut short: the file ends before its last row");
    return Refused(std::string("the JPEG does not decode: ") + errors.message);
  }
  return {raster.Finish(), {}};
}

namespace {

// ---- The row: read only, whole or scaled while decoded. ----

void ReadJpegFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  formats::SendGrey(ReadJpeg(source.first), sink);
}

void ReadJpegScaled(const formats::SourceBytes& source, const formats::ScaleBox& box,
                    formats::ReadSink& sink) {
  formats::SendGrey(ReadJpeg(source.first, box.width, box.height, box.larger_only), sink);
}

constexpr std::array<std::string_view, 3> kJpegExtensions{"jpg", "jpeg", "jpe"};
constexpr std::array<std::string_view, 1> kJpegAliases{"jpg"};
constexpr formats::Reader kJpegReader{
    .identify = IdentifyJpeg, .read = ReadJpegFile, .read_scaled = ReadJpegScaled};

}  // namespace

constexpr formats::Format kJpegFormat{
    .key = "jpeg",
    .aliases = kJpegAliases,
    .title = "JPEG",
    .files = {.extensions = kJpegExtensions},
    .colour = formats::Colour::kGrey,
    .reader = &kJpegReader,
};

}  // namespace meldix::pictures
