/*
 * Turns grey rasters into one-bit graphics and back, scales grey by exact area averaging, and
 * edits the rows of finished graphics. Scaling is done in whole numbers: BoxScaler adds each
 * source pixel, weighted by its overlap, into the sums of the box, and divides once, in Finish.
 * ScaleToFit feeds it a raster already in memory; RasterBuilder feeds it rows as they are decoded,
 * or stores them unscaled. RasterBuilder needs Start first, then the rows, then Finish, because
 * Start decides which of the two ways the rows take. Functions that return a graphic build a new
 * one; InvertInk alone changes its argument in place.
 */
#include "imaging/raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/problem.h"
#include "imaging/graphic.h"

namespace meldix::imaging {
namespace {

// The two ends of the luminance scale, not bit values: in a graphic's packed rows a set bit is ink
// and a clear one paper.
constexpr std::uint8_t kInk = 0;
constexpr std::uint8_t kPaper = 255;
constexpr int kHalf = 128;

// A graphic of `width` x `height` pixels, all paper, rows of whole bytes.
Graphic BlankGraphic(int width, int height) {
  Graphic graphic;
  graphic.width_pixels = width;
  graphic.height_rows = height;
  // Rounded up to whole bytes: 9 pixels take (9 + 7) / 8 = 2 bytes, the last 7 bits unused and
  // left clear.
  graphic.row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(height), '\0');
  return graphic;
}

// The leftmost pixel is the highest bit of its byte: x = 9 sets 0x80 >> 1 = 0x40 in byte 1 of the
// row. It can only add ink and does not check its range, so callers start from a blank graphic and
// keep x and y within it.
void SetInk(Graphic& graphic, int x, int y) {
  char& byte =
      graphic
          .rows[static_cast<std::size_t>(y) * graphic.row_bytes + static_cast<std::size_t>(x) / 8];
  byte = static_cast<char>(static_cast<std::uint8_t>(byte) | (0x80U >> (x % 8)));
}

// Each target pixel that source pixel `from` overlaps, and by how much, when `source` pixels
// are spread over `target` ones: in units where a source pixel is `target` long and a target
// pixel `source` long, so every overlap is a whole number and each target pixel's overlaps add
// up to `source`. `take(to, length)` is called for each, left to right.
template <typename Take>
void ForEachOverlap(std::uint64_t source, std::uint64_t target, std::uint64_t from, Take take) {
  // For example 3 source pixels over 2 target ones, `from` = 1: it covers [2, 4), target pixel 0
  // covers [0, 3) and target pixel 1 [3, 6), so `take` gets (0, 1) and then (1, 1). The lengths
  // given for one source pixel add up to `target`.
  const std::uint64_t begin = from * target;
  const std::uint64_t end = begin + target;
  for (std::uint64_t to = begin / source; to * source < end; ++to) {
    take(static_cast<std::size_t>(to),
         std::min(end, (to + 1) * source) - std::max(begin, to * source));
  }
}

}  // namespace

Graphic Threshold(const GreyRaster& raster, int threshold) {
  Graphic graphic = BlankGraphic(raster.width, raster.height);
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.width) +
                             static_cast<std::size_t>(x);
      // Strictly below, so a pixel equal to the threshold stays paper.
      if (raster.luminance[at] < threshold) SetInk(graphic, x, y);
    }
  }
  return graphic;
}

// Only two rows of error are kept, as a pixel passes its error no further than the row below.
// Column x has its error at place x + 1, which lets the first and last columns write to their
// outer neighbours without a test.
Graphic Dither(const GreyRaster& raster) {
  Graphic graphic = BlankGraphic(raster.width, raster.height);
  const auto width = static_cast<std::size_t>(raster.width);
  // The error carried to this row and the next, one spare place at each end.
  std::vector<int> current(width + 2, 0);
  std::vector<int> next(width + 2, 0);
  for (int y = 0; y < raster.height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // The sum may leave 0 to 255, hence int: in a byte it would wrap and turn a very light pixel
      // dark.
      const int value = raster.luminance[static_cast<std::size_t>(y) * width + x] + current[x + 1];
      const bool ink = value < kHalf;
      if (ink) SetInk(graphic, static_cast<int>(x), y);
      // Ink leaves a positive error that lightens the neighbours, paper a negative one (or, above
      // 255, a positive one). A value of 100 becomes ink with error 100: 43 goes right, 18 below
      // left, 31 below and the remaining 8 below right.
      const int error = value - (ink ? kInk : kPaper);
      // 7/16 to the right, 3/16 below left, 5/16 below, the rest below right: the whole error
      // is passed on, whatever the rounding.
      const int right = error * 7 / 16;
      const int below_left = error * 3 / 16;
      const int below = error * 5 / 16;
      current[x + 2] += right;
      next[x] += below_left;
      next[x + 1] += below;
      next[x + 2] += error - right - below_left - below;
    }
    // The row below becomes the current one, and the old row is cleared to collect for the row
    // after it. Without the clearing, spent errors would be added again. What fell into the spare
    // places is never read, so error that crosses a side edge is dropped, as is that of the last
    // row.
    current.swap(next);
    std::fill(next.begin(), next.end(), 0);
  }
  return graphic;
}

GreyRaster ToGrey(const Graphic& graphic) {
  GreyRaster raster;
  // VisibleWidth rather than width_pixels sets the raster's width, so the result can be narrower
  // than the stored rows; a negative width counts as 0.
  raster.width = std::max(0, graphic.VisibleWidth());
  raster.height = graphic.height_rows;
  raster.luminance.reserve(static_cast<std::size_t>(raster.width) *
                           static_cast<std::size_t>(raster.height));
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      raster.luminance.push_back(graphic.Ink(x, y) ? kInk : kPaper);
    }
  }
  return raster;
}

GreyRaster ScaleToFit(const GreyRaster& raster, int width, int height) {
  // BoxScaler needs every side above 0, since it divides by the source's sides. An empty picture
  // therefore gives a box of paper, and an empty box no pixels at all.
  if (raster.width <= 0 || raster.height <= 0 || width <= 0 || height <= 0) {
    GreyRaster box;
    box.width = width;
    box.height = height;
    box.luminance.assign(static_cast<std::size_t>(std::max(0, width)) *
                             static_cast<std::size_t>(std::max(0, height)),
                         kPaper);
    return box;
  }
  BoxScaler scaler(raster.width, raster.height, width, height);
  const auto row_length = static_cast<std::size_t>(raster.width);
  for (int y = 0; y < raster.height; ++y) {
    scaler.AddRow(
        y, 0, 1,
        std::span(raster.luminance).subspan(static_cast<std::size_t>(y) * row_length, row_length));
  }
  return scaler.Finish();
}

Graphic ToInk(const GreyRaster& raster, InkRule rule) {
  return rule.dither ? Dither(raster) : Threshold(raster, rule.threshold);
}

Graphic ScaleToInk(const GreyRaster& raster, int width, int height, InkRule rule) {
  return ToInk(ScaleToFit(raster, width, height), rule);
}

ScaledSize ScaledWithin(int source_width, int source_height, int width, int height) {
  // The side that meets the box's edge first sets the scale.
  const auto w = static_cast<std::uint64_t>(source_width);
  const auto h = static_cast<std::uint64_t>(source_height);
  ScaledSize scaled{width, height};
  // Compares width / w with height / h by cross-multiplying, which needs no fractions. For 300 x
  // 176 into 88 x 52, 88 * 176 = 15,488 is no more than 52 * 300 = 15,600, so the width is met
  // first and the height becomes (176 * 88 * 2 + 300) / 600 = 52.
  if (static_cast<std::uint64_t>(width) * h <= static_cast<std::uint64_t>(height) * w) {
    scaled.height = static_cast<int>((h * static_cast<std::uint64_t>(width) * 2 + w) / (2 * w));
  } else {
    scaled.width = static_cast<int>((w * static_cast<std::uint64_t>(height) * 2 + h) / (2 * h));
  }
  // A very long picture can round to nothing on its short side: 1000 x 1 into 10 x 10 gives a
  // height of 0, raised here to 1. The upper limit keeps the result inside the box.
  scaled.width = std::clamp(scaled.width, 1, width);
  scaled.height = std::clamp(scaled.height, 1, height);
  return scaled;
}

BoxScaler::BoxScaler(int source_width, int source_height, int width, int height)
    : source_width_(static_cast<std::uint64_t>(source_width)),
      source_height_(static_cast<std::uint64_t>(source_height)),
      width_(width),
      height_(height),
      scaled_width_(width),
      scaled_height_(height) {
  const ScaledSize scaled = ScaledWithin(source_width, source_height, width, height);
  scaled_width_ = scaled.width;
  scaled_height_ = scaled.height;
  // Each sum ends up as luminance times overlap area, and the weights of one box pixel add up to
  // source_width_ * source_height_, the divisor in Finish.
  sums_.assign(static_cast<std::size_t>(scaled_width_) * static_cast<std::size_t>(scaled_height_),
               0);
  row_sums_.assign(static_cast<std::size_t>(scaled_width_) + 1, 0);
  const auto scaled_width = static_cast<std::uint64_t>(scaled_width_);
  // The tables stay empty for a widened picture, where a source column can span more than two box
  // columns; AddRow takes the empty table as its sign to use AddWidenedRow.
  if (scaled_width > source_width_) return;
  // A source column is scaled_width long, a box column source_width: one boundary at most.
  column_box_.resize(static_cast<std::size_t>(source_width_));
  column_share_.resize(static_cast<std::size_t>(source_width_));
  for (std::uint64_t x = 0; x < source_width_; ++x) {
    bool first = true;
    // Only the first overlap is stored, as the second is what remains of scaled_width. With 7
    // columns into 3, column 2 covers [6, 9) and box column 0 ends at 7: the table holds box 0 and
    // share 1, leaving 2 for box 1.
    ForEachOverlap(source_width_, scaled_width, x, [&](std::size_t to, std::uint64_t length) {
      if (!first) return;
      first = false;
      column_box_[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(to);
      column_share_[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(length);
    });
  }
}

void BoxScaler::AddRow(int y, int x_start, int x_step, std::span<const std::uint8_t> luminance) {
  const auto scaled_width = static_cast<std::uint64_t>(scaled_width_);
  // The row sums start afresh on each call and are added to sums_ at its end, so a row may come in
  // several parts.
  std::fill(row_sums_.begin(), row_sums_.end(), 0);
  if (!column_box_.empty()) {
    // The columns that fall into one box column come one after another: summed apart, their
    // values and their shares of it (the rest of each value's length, scaled_width, goes to the
    // next box column), and added once the box column is left.
    auto x = static_cast<std::size_t>(x_start);
    const auto step = static_cast<std::size_t>(x_step);
    std::uint32_t box = column_box_[x];
    std::uint64_t own = 0;
    std::uint64_t values = 0;
    for (const std::uint8_t value : luminance) {
      const std::uint32_t to = column_box_[x];
      // With a step above 1 the next box column need not be the adjacent one; the remainder still
      // belongs to box + 1, which is why both places are added to and not assigned.
      if (to != box) {
        row_sums_[box] += own;
        // Each value has a full length of scaled_width, so the total less `own` is what spills
        // over. It cannot go below 0, as no share exceeds scaled_width.
        row_sums_[box + 1] += scaled_width * values - own;
        own = 0;
        values = 0;
        box = to;
      }
      own += std::uint64_t{column_share_[x]} * value;
      values += value;
      x += step;
    }
    // The loop adds a box column only when it moves on to another, so the last one is still
    // pending here.
    row_sums_[box] += own;
    row_sums_[box + 1] += scaled_width * values - own;
  } else {
    AddWidenedRow(x_start, x_step, luminance);
  }
  AddRowSums(y);
}

// With 2 source columns into 3, a source pixel is 3 long and a box pixel 2: the first gives 2 to
// box column 0 and 1 to column 1, the second 1 to column 1 and 2 to column 2. Each box column gets
// 2 in all, the source's width. The columns must come in rising order, because `to` only moves
// forward.
void BoxScaler::AddWidenedRow(int x_start, int x_step, std::span<const std::uint8_t> luminance) {
  // ForEachOverlap's sums walked along the row: in its units a source pixel is `target` long
  // and a box pixel `source`; the box pixel that a source pixel starts in is followed, not
  // divided for (a division a pixel was most of a large picture's time).
  const std::uint64_t source = source_width_;
  const auto target = static_cast<std::uint64_t>(scaled_width_);
  std::uint64_t begin = static_cast<std::uint64_t>(x_start) * target;
  const std::uint64_t step = static_cast<std::uint64_t>(x_step) * target;
  std::size_t to = static_cast<std::size_t>(begin / source);
  std::uint64_t to_end = (to + 1) * source;
  for (const std::uint8_t value : luminance) {
    // Moves on to the box pixel that holds `begin`. A boundary exactly at `begin` belongs to the
    // pixel before, hence <=; a large x_step can pass several at once.
    while (to_end <= begin) {
      ++to;
      to_end += source;
    }
    const std::uint64_t end = begin + target;
    if (end <= to_end) {
      row_sums_[to] += target * value;
    } else {
      std::uint64_t at = begin;
      std::uint64_t piece_end = to_end;
      // The pieces are counted apart from `to` and `to_end`, which must stay at the start of this
      // source pixel for the next one to continue from.
      for (std::size_t piece = to; at < end; ++piece, piece_end += source) {
        const std::uint64_t length = std::min(end, piece_end) - at;
        row_sums_[piece] += length * value;
        at += length;
      }
    }
    begin += step;
  }
}

void BoxScaler::AddUniformRows(int y_begin, int y_end, std::uint8_t luminance) {
  if (y_begin >= y_end) return;
  // In the units of ForEachOverlap: the rows cover [y_begin * t, y_end * t), a box row `to`
  // covers [to * s, (to + 1) * s); each box column's overlaps across add up to the width.
  const std::uint64_t s = source_height_;
  const auto t = static_cast<std::uint64_t>(scaled_height_);
  const std::uint64_t begin = static_cast<std::uint64_t>(y_begin) * t;
  const std::uint64_t end = static_cast<std::uint64_t>(y_end) * t;
  // What a full row of this luminance would leave in every place of row_sums_, so the row sums are
  // not needed here.
  const std::uint64_t across = source_width_ * luminance;
  for (std::uint64_t to = begin / s; to * s < end; ++to) {
    // For example 5 rows into 2, with rows 2 and 3 given: they cover [4, 8), so box row 0 gets
    // length 1 and box row 1 length 3, together 2 rows of 2 units.
    const std::uint64_t length = std::min(end, (to + 1) * s) - std::max(begin, to * s);
    const auto width = static_cast<std::size_t>(scaled_width_);
    std::uint64_t* row = &sums_[static_cast<std::size_t>(to) * width];
    for (std::size_t column = 0; column < width; ++column) row[column] += length * across;
  }
}

// Spreads the finished row sums down the box rows that source row `y` overlaps. Multiplying the
// length down by the length across, already in row_sums_, gives the overlap area.
void BoxScaler::AddRowSums(int y) {
  const auto scaled_height = static_cast<std::uint64_t>(scaled_height_);
  const auto width = static_cast<std::size_t>(scaled_width_);
  ForEachOverlap(source_height_, scaled_height, static_cast<std::uint64_t>(y),
                 [&](std::size_t to, std::uint64_t length) {
                   std::uint64_t* row = &sums_[to * width];
                   for (std::size_t column = 0; column < width; ++column) {
                     row[column] += length * row_sums_[column];
                   }
                 });
}

GreyRaster BoxScaler::Finish() const {
  GreyRaster box;
  box.width = width_;
  box.height = height_;
  box.luminance.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
                       kPaper);
  // The total weight of every box pixel, whether or not all rows were given: a missing pixel
  // counts as 0. Adding half of it before dividing rounds to the nearest: 4 x 2 into 2 x 1 with
  // one pixel of 100 among four black ones sums to 200, and (200 + 4) / 8 = 25.
  const std::uint64_t area = source_width_ * source_height_;
  // Halving rounds down, so one spare column goes to the right and one spare row to the bottom.
  const auto left = static_cast<std::size_t>((width_ - scaled_width_) / 2);
  const auto top = static_cast<std::size_t>((height_ - scaled_height_) / 2);
  const auto scaled_width = static_cast<std::size_t>(scaled_width_);
  for (std::size_t y = 0; y < static_cast<std::size_t>(scaled_height_); ++y) {
    for (std::size_t x = 0; x < scaled_width; ++x) {
      box.luminance[(top + y) * static_cast<std::size_t>(width_) + left + x] =
          static_cast<std::uint8_t>((sums_[y * scaled_width + x] + area / 2) / area);
    }
  }
  return box;
}

RasterBuilder::RasterBuilder(int box_width, int box_height, bool larger_only)
    : box_width_(box_width), box_height_(box_height), larger_only_(larger_only) {}

std::string RasterBuilder::Start(std::uint64_t width, std::uint64_t height) {
  // Turns the limits into a real box, or into 0 x 0 for a picture that fits, so that the code
  // below has only those two cases to tell apart.
  if (larger_only_) {
    // Scaled only when it does not fit, into a box of its own size cut to the limits (as --fit
    // makes the box for a target of largest sizes).
    const bool fits = (box_width_ == 0 || width <= static_cast<std::uint64_t>(box_width_)) &&
                      (box_height_ == 0 || height <= static_cast<std::uint64_t>(box_height_));
    // A limit of 0 leaves the picture's own side, cut to kMostWidth so that the cast to int cannot
    // overflow.
    auto side = [](std::uint64_t own, int limit) {
      return static_cast<int>(limit > 0
                                  ? std::min<std::uint64_t>(own, static_cast<std::uint64_t>(limit))
                                  : std::min<std::uint64_t>(own, kMostWidth));
    };
    box_width_ = fits ? 0 : side(width, box_width_);
    box_height_ = fits ? 0 : side(height, box_height_);
    // With limits of 100 x 0, a picture of 200 x 100 first gets a box of 100 x 100 and then the
    // size it scales to, 100 x 50.
    if (!fits && width > 0 && height > 0) {
      // No paper around it: the box is the size the picture scales to.
      const ScaledSize scaled =
          ScaledWithin(side(width, 0), side(height, 0), box_width_, box_height_);
      box_width_ = scaled.width;
      box_height_ = scaled.height;
    }
    // The box sides no longer hold the limits, so they must not be read as limits a second time.
    larger_only_ = false;
  }
  const std::uint64_t most_pixels = box_width_ > 0 ? kMostPixelsScaled : kMostPixelsWhole;
  // Divides rather than multiplying, as the product of two 64-bit sizes from a file could wrap and
  // pass the test. At a limit of 16,777,216, a height of 5,000 allows a width of 3,355. A height
  // of 0 holds no pixels and must not be divided by.
  const bool too_many = height != 0 && width > most_pixels / height;
  // Refused before the sizes are narrowed to int and before the raster or box is allocated.
  if (too_many || width > kMostWidth) {
    return "the picture is too large: " + base::WithThousands(width) + " x " +
           base::WithThousands(height) + " pixels, more than " +
           (too_many ? base::WithThousands(most_pixels)
                     : base::WithThousands(kMostWidth) + " a row");
  }
  // Set even when the picture is scaled and whole_ holds no pixels: Finish reports these as the
  // source size.
  whole_.width = static_cast<int>(width);
  whole_.height = static_cast<int>(height);
  if (box_width_ > 0 && width > 0 && height > 0) {
    scaler_.emplace(whole_.width, whole_.height, box_width_, box_height_);
  } else if (box_width_ > 0) {
    // A picture with no pixels cannot go to a BoxScaler, so the finished box of paper is made now
    // and Finish hands it over as it is.
    whole_ = ScaleToFit(whole_, box_width_, box_height_);
  } else {
    whole_.luminance.assign(static_cast<std::size_t>(width * height), kPaper);
  }
  return {};
}

void RasterBuilder::AddRow(int y, int x_start, int x_step,
                           std::span<const std::uint8_t> luminance) {
  if (scaler_) {
    scaler_->AddRow(y, x_start, x_step, luminance);
    return;
  }
  auto at = static_cast<std::size_t>(y) * static_cast<std::size_t>(whole_.width) +
            static_cast<std::size_t>(x_start);
  for (const std::uint8_t value : luminance) {
    // Overwrites, while the scaler adds: a pixel given twice would do no harm here but would count
    // twice in a box.
    whole_.luminance[at] = value;
    at += static_cast<std::size_t>(x_step);
  }
}

void RasterBuilder::AddUniformRows(int y_begin, int y_end, std::uint8_t luminance) {
  if (scaler_) {
    scaler_->AddUniformRows(y_begin, y_end, luminance);
    return;
  }
  const auto width = static_cast<std::size_t>(whole_.width);
  std::fill(whole_.luminance.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y_begin) * width),
            whole_.luminance.begin() +
                static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y_end) * width),
            luminance);
}

// An unscaled raster is moved out, not copied, so the builder is spent after this call;
// source_width and source_height are filled in only for a scaled one.
GreyRaster RasterBuilder::Finish() {
  if (scaler_) {
    GreyRaster scaled = scaler_->Finish();
    scaled.source_width = whole_.width;
    scaled.source_height = whole_.height;
    return scaled;
  }
  return std::move(whole_);
}

// Only the name and the ink go into the new graphic. Ten columns cut to 4 give left = -3, so
// source columns 3 to 6 remain.
Graphic CropToFit(const Graphic& graphic, int width, int height) {
  Graphic box = BlankGraphic(width, height);
  box.name = graphic.name;
  const int source_width = std::max(0, graphic.VisibleWidth());
  // Where the source's first column and row land in the box (negative: cut off).
  const int left = (width - source_width) / 2;
  const int top = (height - graphic.height_rows) / 2;
  // The bounds are where box and source overlap, which keeps both Ink and SetInk within their
  // graphics; the rest stays paper from BlankGraphic.
  for (int y = std::max(0, top); y < std::min(height, top + graphic.height_rows); ++y) {
    for (int x = std::max(0, left); x < std::min(width, left + source_width); ++x) {
      if (graphic.Ink(x - left, y - top)) SetInk(box, x, y);
    }
  }
  return box;
}

bool EveryRowTwice(const Graphic& graphic) {
  const std::size_t row_bytes = graphic.row_bytes;
  const auto rows = static_cast<std::size_t>(std::max(0, graphic.height_rows));
  // No rows at all counts as not doubled. An odd count must be turned away before the loop, which
  // reads row y + 1 for each even y.
  if (rows == 0 || rows % 2 != 0) return false;
  const std::string_view all = graphic.rows;
  const auto width = static_cast<std::size_t>(graphic.width_pixels);
  for (std::size_t y = 0; y < rows; y += 2) {
    // Compares the stored bytes whole, so rows that differ only in bits beyond the width do not
    // count as equal.
    if (all.substr(y * row_bytes, row_bytes) != all.substr((y + 1) * row_bytes, row_bytes)) {
      return false;
    }
    // Equal ink does not mean equal colours, since different colours can both be ink. Colours take
    // one entry a pixel over width_pixels, unlike the packed rows.
    if (graphic.IsColour() &&
        !std::equal(graphic.colours.begin() + static_cast<std::ptrdiff_t>(y * width),
                    graphic.colours.begin() + static_cast<std::ptrdiff_t>((y + 1) * width),
                    graphic.colours.begin() + static_cast<std::ptrdiff_t>((y + 1) * width))) {
      return false;
    }
  }
  return true;
}

Graphic EachRowPairOnce(const Graphic& graphic) {
  // The copy brings along the name, palette and other fields; only rows, colours and the height
  // are then rebuilt.
  Graphic halved = graphic;
  halved.rows.clear();
  halved.rows.reserve(graphic.rows.size() / 2);
  const std::string_view all = graphic.rows;
  halved.colours.clear();
  const auto width = static_cast<std::size_t>(graphic.width_pixels);
  for (std::size_t y = 0; y < static_cast<std::size_t>(graphic.height_rows); y += 2) {
    halved.rows.append(all.substr(y * graphic.row_bytes, graphic.row_bytes));
    if (graphic.IsColour()) {
      const auto first = graphic.colours.begin() + static_cast<std::ptrdiff_t>(y * width);
      halved.colours.insert(halved.colours.end(), first,
                            first + static_cast<std::ptrdiff_t>(width));
    }
  }
  halved.height_rows = graphic.height_rows / 2;
  return halved;
}

void InvertInk(Graphic& graphic) {
  const auto width = static_cast<std::size_t>(std::max(0, graphic.VisibleWidth()));
  const std::size_t whole_bytes = width / 8;
  // The high width % 8 bits, for the last part-filled byte: a width of 11 gives 0xFF00 >> 3 =
  // 0x1FE0, cut to 0xE0, three pixels.
  const auto tail_mask = static_cast<unsigned char>(0xFF00u >> (width % 8));
  for (std::size_t row = 0; row < static_cast<std::size_t>(graphic.height_rows); ++row) {
    char* bytes = graphic.rows.data() + row * graphic.row_bytes;
    for (std::size_t i = 0; i < whole_bytes; ++i) bytes[i] = static_cast<char>(~bytes[i]);
    // With a width that is a multiple of 8 the mask is 0 and there is no such byte:
    // bytes[whole_bytes] could lie in the next row or past the end of the data.
    if (tail_mask != 0) bytes[whole_bytes] = static_cast<char>(bytes[whole_bytes] ^ tail_mask);
  }
}

Graphic RowsRepeated(const Graphic& graphic, int row_repeat) {
  // Nothing to repeat: the copy goes back unchanged, also for 0 or a negative count.
  if (row_repeat <= 1) return graphic;
  Graphic repeated = graphic;
  repeated.rows.clear();
  repeated.colours.clear();
  repeated.height_rows = graphic.height_rows * row_repeat;
  const auto width = static_cast<std::size_t>(graphic.width_pixels);
  for (int y = 0; y < graphic.height_rows; ++y) {
    const std::size_t row = static_cast<std::size_t>(y);
    // Views the source's rows, not those being appended to, whose storage may move as they grow.
    const std::string_view bits =
        std::string_view(graphic.rows).substr(row * graphic.row_bytes, graphic.row_bytes);
    // The copies of a row stand next to each other: rows A, B repeated twice become A, A, B, B,
    // the layout that EveryRowTwice recognises and EachRowPairOnce halves again.
    for (int copy = 0; copy < row_repeat; ++copy) {
      repeated.rows.append(bits);
      if (graphic.IsColour()) {
        const auto first = graphic.colours.begin() + static_cast<std::ptrdiff_t>(row * width);
        repeated.colours.insert(repeated.colours.end(), first,
                                first + static_cast<std::ptrdiff_t>(width));
      }
    }
  }
  return repeated;
}

}  // namespace meldix::imaging
