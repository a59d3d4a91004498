// GIF pictures through giflib, read into grey: the records up to the first image (a graphic
// control extension before it gives its transparent colour), then that image's rows as giflib
// decodes them (an interlaced image's rows in their four passes), each put on the logical
// screen as it comes. The rest of the file is not read.

#include "pictures/gif_picture.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/problem.h"
#include "formats/format.h"
#include "imaging/colour.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"

namespace meldix::pictures {
namespace {

constexpr std::uint8_t kPaper = 255;

base::Read<GifImage> Refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

struct Source {
  std::string_view bytes;
  std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* source = static_cast<Source*>(gif->UserData);
  const std::size_t left = source->bytes.size() - source->at;
  const std::size_t taken = length < 0 ? 0 : std::min(left, static_cast<std::size_t>(length));
  std::memcpy(data, source->bytes.data() + source->at, taken);
  source->at += taken;
  return static_cast<int>(taken);
}

struct Closer {
  GifFileType* gif;
  ~Closer() {
    int error = 0;
    if (gif != nullptr) DGifCloseFile(gif, &error);
  }
};

std::string DoesNotDecode(int error) {
  const char* message = GifErrorString(error);
  return std::string("the GIF does not decode: ") + (message != nullptr ? message : "failed");
}

// The rows of an interlaced image in the order they are stored: every 8th from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
int InterlacedRow(int index, int height) {
  constexpr int kStarts[] = {0, 4, 2, 1};
  constexpr int kSteps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows =
        kStarts[pass] < height ? (height - kStarts[pass] + kSteps[pass] - 1) / kSteps[pass] : 0;
    if (index < rows) return kStarts[pass] + index * kSteps[pass];
    index -= rows;
  }
  return index;
}

// Reads the records before the first image, taking the transparent colour of a graphics
// control extension; "" at the first image, else what is wrong.
std::string ReadUpToImage(GifFileType* gif, int* transparent) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return DoesNotDecode(gif->Error);
    if (type == IMAGE_DESC_RECORD_TYPE) return {};
    if (type == TERMINATE_RECORD_TYPE) return "the GIF holds no image";
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* extension = nullptr;
    if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR) return DoesNotDecode(gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr) {
      GraphicsControlBlock control;
      if (DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK) {
        *transparent = control.TransparentColor;
      }
    }
    while (extension != nullptr) {
      if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR) return DoesNotDecode(gif->Error);
    }
  }
}

// The luminance of each pixel value: its colour's, paper for the transparent one, and -1 for a
// value past the colour map.
std::array<int, 256> LuminanceOfEachValue(const ColorMapObject& map, int transparent) {
  std::array<int, 256> luminance_of{};
  luminance_of.fill(-1);
  const auto colour_count = static_cast<std::size_t>(std::clamp(map.ColorCount, 0, 256));
  for (std::size_t i = 0; i < colour_count; ++i) {
    const GifColorType& colour = map.Colors[i];
    luminance_of[i] = static_cast<int>(i) == transparent
                          ? kPaper
                          : imaging::Luma(colour.Red, colour.Green, colour.Blue);
  }
  return luminance_of;
}

// The colour of each pixel value: its colour's, paper for the transparent one (values past the
// colour map are refused before they are met here).
std::array<imaging::PaletteColour, 256> ColourOfEachValue(const ColorMapObject& map,
                                                          int transparent) {
  std::array<imaging::PaletteColour, 256> colour_of{};
  colour_of.fill({kPaper, kPaper, kPaper});
  const auto colour_count = static_cast<std::size_t>(std::clamp(map.ColorCount, 0, 256));
  for (std::size_t i = 0; i < colour_count; ++i) {
    if (static_cast<int>(i) == transparent) continue;
    colour_of[i] = {map.Colors[i].Red, map.Colors[i].Green, map.Colors[i].Blue};
  }
  return colour_of;
}

// The colours of the logical screen (paper where the image is not), for a GIF that carries
// colour (imaging::ColourCollector); the image's lines are added as they are decoded.
class ScreenColours {
 public:
  ScreenColours(const std::array<imaging::PaletteColour, 256>& colour_of, int width, int height,
                int left, int top, const GifImageDesc& image)
      : colour_of_(colour_of), collector_(width, height), left_(left) {
    collector_.OnlyFrom(colour_of_);
    if (!collector_.Collecting()) return;
    for (int y = 0; y < height; ++y) {
      const bool in_image = y >= top && y < top + image.Height;
      for (int x = 0; x < width; ++x) {
        if (!in_image || x < left_ || x >= left_ + image.Width) collector_.Add(x, y, kWhite);
      }
    }
  }
  void AddLine(int y, const std::vector<GifPixelType>& line) {
    if (!collector_.Collecting()) return;
    for (std::size_t x = 0; x < line.size(); ++x) {
      collector_.Add(left_ + static_cast<int>(x), y, colour_of_[line[x]]);
    }
  }
  std::optional<imaging::Graphic> Finish() { return collector_.Finish(); }

 private:
  static constexpr imaging::PaletteColour kWhite{kPaper, kPaper, kPaper};
  std::array<imaging::PaletteColour, 256> colour_of_;
  imaging::ColourCollector collector_;
  int left_;
};

// The picture read: the logical screen with the first image at its place, where the image fits
// on it; the image alone otherwise.
struct Place {
  int width, height, left, top;
};
Place ScreenPlace(const GifFileType& gif) {
  const GifImageDesc& image = gif.Image;
  const bool on_screen = image.Left >= 0 && image.Top >= 0 &&
                         image.Left + image.Width <= gif.SWidth &&
                         image.Top + image.Height <= gif.SHeight;
  if (!on_screen) return {image.Width, image.Height, 0, 0};
  return {gif.SWidth, gif.SHeight, image.Left, image.Top};
}

}  // namespace

int IdentifyGif(std::string_view bytes, std::string_view file_name) {
  const int named = base::EndsWithNoCase(file_name, ".gif") ? 5 : 0;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return 95 + named;
  if (bytes.starts_with("GIF8")) return 40 + named;
  return 0;
}

base::Read<GifImage> ReadGifImage(std::string_view bytes, int box_width, int box_height,
                                  bool larger_only) {
  if (!bytes.starts_with("GIF8")) {
    return Refused("this is not a GIF file: it does not begin with \"GIF87a\" or \"GIF89a\"");
  }
  Source source{bytes, 0};
  int error = 0;
  Closer closer{DGifOpen(&source, ReadFromMemory, &error)};
  GifFileType* gif = closer.gif;
  if (gif == nullptr) return Refused(DoesNotDecode(error));

  int transparent = NO_TRANSPARENT_COLOR;
  if (std::string problem = ReadUpToImage(gif, &transparent); !problem.empty()) {
    return Refused(std::move(problem));
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return Refused(DoesNotDecode(gif->Error));
  const GifImageDesc& image = gif->Image;
  const ColorMapObject* map = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
  if (map == nullptr) return Refused("the GIF's first image has no colour map");
  if (image.Width <= 0 || image.Height <= 0) return Refused("the GIF's first image has no pixels");
  const auto [width, height, left, top] = ScreenPlace(*gif);
  imaging::RasterBuilder raster(box_width, box_height, larger_only);
  if (std::string problem =
          raster.Start(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
      !problem.empty()) {
    return Refused(std::move(problem));
  }
  const auto colour_count = static_cast<std::size_t>(std::clamp(map->ColorCount, 0, 256));
  const std::array<int, 256> luminance_of = LuminanceOfEachValue(*map, transparent);
  ScreenColours colours(ColourOfEachValue(*map, transparent), width, height, left, top, image);
  raster.AddUniformRows(0, top, kPaper);
  raster.AddUniformRows(top + image.Height, height, kPaper);
  std::vector<GifPixelType> line(static_cast<std::size_t>(image.Width));
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width), kPaper);
  for (int index = 0; index < image.Height; ++index) {
    if (DGifGetLine(gif, line.data(), image.Width) == GIF_ERROR) {
      return Refused(DoesNotDecode(gif->Error));
    }
    const int y = top + (image.Interlace ? InterlacedRow(index, image.Height) : index);
    for (std::size_t x = 0; x < line.size(); ++x) {
      const int luminance = luminance_of[line[x]];
      if (luminance < 0) {
        return Refused("pixel " + base::WithThousands(x + 1) + " of row " +
                       base::WithThousands(static_cast<std::uint64_t>(y + 1)) + " is colour " +
                       std::to_string(line[x]) + " of a colour map of " +
                       std::to_string(colour_count));
      }
      row[static_cast<std::size_t>(left) + x] = static_cast<std::uint8_t>(luminance);
    }
    raster.AddRow(y, 0, 1, row);
    colours.AddLine(y, line);
  }
  return {GifImage{raster.Finish(), colours.Finish()}, {}};
}

base::Read<imaging::GreyRaster> ReadGif(std::string_view bytes, int box_width, int box_height,
                                        bool larger_only) {
  base::Read<GifImage> read = ReadGifImage(bytes, box_width, box_height, larger_only);
  if (!read.image) return {std::nullopt, std::move(read.problem)};
  return {std::move(read.image->raster), {}};
}

namespace {

// ---- The row: read only, whole or scaled while decoded. ----

void ReadGifFile(const formats::SourceBytes& source, formats::ReadSink& sink) {
  SendGreyOrColour(ReadGifImage(source.first), sink);
}

void ReadGifScaled(const formats::SourceBytes& source, const formats::ScaleBox& box,
                   formats::ReadSink& sink) {
  SendGreyOrColour(ReadGifImage(source.first, box.width, box.height, box.larger_only), sink);
}

constexpr std::array<std::string_view, 1> kGifExtensions{"gif"};
constexpr formats::Reader kGifReader{
    .identify = IdentifyGif, .read = ReadGifFile, .read_scaled = ReadGifScaled};

}  // namespace

constexpr formats::Format kGifFormat{
    .key = "gif",
    .title = "GIF",
    .files = {.extensions = kGifExtensions},
    .colour = formats::Colour::kGrey,
    .reader = &kGifReader,
};

}  // namespace meldix::pictures
