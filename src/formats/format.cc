/*
 * Answers two kinds of question from a format's table entry. The first functions tell whether a
 * graphic fits the format's limits and, if not, to what size it should be scaled or cropped; they
 * count rows as written, so a row repeat shrinks the room for source rows. The others start the
 * format's reader and hand its results to a sink, which can end the delivery by returning false.
 * Entries of the table that may be null have a fallback here.
 */
#include "formats/format.h"

#include <algorithm>
#include <utility>

#include "base/path_pieces.h"

namespace meldix::formats {
namespace {

// The rows a graphic takes as written: each row `row_repeat` times.
int RowsWritten(const imaging::Graphic& graphic, int row_repeat) {
  // A repeat below 1 counts as 1.
  return graphic.height_rows * std::max(row_repeat, 1);
}

bool WithinLimits(const Limits& limits, const imaging::Graphic& graphic, int row_repeat) {
  const int rows = RowsWritten(graphic, row_repeat);
  // A fixed size must be met exactly: at 88 x 104 with a repeat of 2, just a graphic of 88 x 52
  // passes. Otherwise a limit of 0 means none.
  if (limits.fixed_width > 0) {
    return graphic.width_pixels == limits.fixed_width && rows == limits.fixed_height;
  }
  return (limits.largest_width == 0 || graphic.VisibleWidth() <= limits.largest_width) &&
         (limits.largest_rows == 0 || rows <= limits.largest_rows);
}

}  // namespace

bool FitsFormat(const Format& format, const imaging::Graphic& graphic, int row_repeat) {
  if (!WithinLimits(format.limits, graphic, row_repeat)) return false;
  // A writer may have a rule of its own beyond the limits; without a writer or such a rule, the
  // limits decide.
  return format.writer == nullptr || format.writer->layout_fits == nullptr ||
         format.writer->layout_fits(graphic);
}

FitBox FitBoxFor(const Format& format, const imaging::Graphic& graphic, int row_repeat) {
  return FitBoxFor(format, graphic.VisibleWidth(), graphic.height_rows, row_repeat);
}

FitBox FitBoxFor(const Format& format, int width, int height, int row_repeat) {
  const Limits& limits = format.limits;
  const int repeat = std::max(row_repeat, 1);
  // Dividing by the repeat turns written rows into source rows, rounding down so that the repeated
  // rows never exceed the limit.
  if (limits.fixed_width > 0) return {limits.fixed_width, limits.fixed_height / repeat};
  FitBox box{width, height};
  if (limits.largest_width > 0) box.width = std::min(box.width, limits.largest_width);
  if (limits.largest_rows > 0) box.height = std::min(box.height, limits.largest_rows / repeat);
  // A box that equals the graphic needs no scaling, and one without area must not reach it. The
  // height can become 0 here when the repeat is larger than the row limit.
  if ((box.width == width && box.height == height) || width <= 0 || height <= 0 || box.width <= 0 ||
      box.height <= 0) {
    return box;
  }
  // Too large: the size it scales to with its aspect kept, no paper added around it.
  const imaging::ScaledSize scaled = imaging::ScaledWithin(width, height, box.width, box.height);
  return {scaled.width, scaled.height};
}

// Each edge is cut on its own, with no regard to the aspect. At a largest width of 300 and no row
// limit, a graphic of 600 x 200 gets 300 x 200 here, where FitBoxFor scales it to 300 x 100.
FitBox CropBoxFor(const Format& format, const imaging::Graphic& graphic, int row_repeat) {
  const Limits& limits = format.limits;
  const int repeat = std::max(row_repeat, 1);
  if (limits.fixed_width > 0) return {limits.fixed_width, limits.fixed_height / repeat};
  FitBox box{graphic.VisibleWidth(), graphic.height_rows};
  if (limits.largest_width > 0) box.width = std::min(box.width, limits.largest_width);
  if (limits.largest_rows > 0) box.height = std::min(box.height, limits.largest_rows / repeat);
  return box;
}

ScaleBox ScaleBoxFor(const Format& format, int row_repeat) {
  const Limits& limits = format.limits;
  const int repeat = std::max(row_repeat, 1);
  if (limits.fixed_width > 0) return {limits.fixed_width, limits.fixed_height / repeat, false};
  // A limit of 0 stays 0 after the division; the last field tells these largest edges from a fixed
  // size.
  return {limits.largest_width, limits.largest_rows / repeat, true};
}

std::string ListedName(const Format& format, std::string_view stored) {
  return format.naming.listed_name != nullptr ? format.naming.listed_name(stored)
                                              : std::string(stored);
}

void ReadSource(const Format& format, const SourceBytes& source, const ReadRequest& request,
                ReadSink& sink) {
  const Reader& reader = *format.reader;
  // An inspect that returns false leads on to a full read, so it must not have sent anything that
  // the read would send again.
  if (request.headers_only && reader.inspect != nullptr && reader.inspect(source, sink)) return;
  if (request.scaled && reader.read_scaled != nullptr) {
    reader.read_scaled(source, *request.scaled, sink);
    return;
  }
  reader.read(source, sink);
}

// The problems come after the graphics, so a sink that stops during the graphics gets none of
// them.
void SendGraphics(std::vector<imaging::Graphic> graphics, std::vector<base::Problem> problems,
                  ReadSink& sink) {
  for (imaging::Graphic& graphic : graphics) {
    if (!sink.Take(ReadGraphic{std::move(graphic)})) return;
  }
  for (base::Problem& problem : problems) {
    if (!sink.Fault(std::move(problem))) return;
  }
}

void SendPicture(base::Read<imaging::Graphic> read, ReadSink& sink) {
  if (!read.image) {
    sink.Fault(base::Problem{false, std::move(read.problem)});
    return;
  }
  sink.Take(ReadGraphic{std::move(*read.image)});
}

void SendNamedPicture(base::Read<imaging::Graphic> read, std::string name, ReadSink& sink) {
  if (read.image) {
    // The name is cut by bytes to what a name record holds.
    if (name.size() > imaging::kNameRecordBytes) name.resize(imaging::kNameRecordBytes);
    read.image->name = std::move(name);
  }
  SendPicture(std::move(read), sink);
}

void SendGrey(base::Read<imaging::GreyRaster> read, ReadSink& sink) {
  if (!read.image) {
    sink.Fault(base::Problem{false, std::move(read.problem)});
    return;
  }
  // Just the grey raster is filled in; the rest of the ReadGraphic keeps its defaults.
  ReadGraphic graphic;
  graphic.grey = std::move(*read.image);
  sink.Take(std::move(graphic));
}

// The sizes are tested first, so the casts below never see a negative number. A graphic of 12 x 2
// needs rows of exactly 2 bytes and 4 bytes in all.
bool HasWholeRows(const imaging::Graphic& graphic) {
  return graphic.width_pixels >= 1 && graphic.height_rows >= 1 &&
         graphic.row_bytes == (static_cast<std::size_t>(graphic.width_pixels) + 7) / 8 &&
         graphic.rows.size() == graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows);
}

bool HasExtension(std::string_view file_name, std::string_view extension) {
  // Just the file name's extension is folded, so `extension` must be given in the form
  // FoldedExtension returns.
  return base::FoldedExtension(file_name) == extension;
}

}  // namespace meldix::formats
