#pragma once
// What the monochrome codecs of the era (MacPaint, Microsoft Paint, Degas) share: a graphic of
// paper to decode rows into, a graphic's row as the bytes of a line of another width, and the
// sentence that tells where a file ends. Pure code on bytes.
// Depends on base/problem.h and imaging/graphic.h only.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/problem.h"
#include "imaging/graphic.h"

namespace meldix::pictures {

// A graphic `width` x `height` of paper: whole bytes a row, its name empty.
// REQUIRES: width, height >= 0.
imaging::Graphic PaperGraphic(int width, int height);

// Row `y` of `graphic` as a line of `line_bytes` bytes: its VisibleWidth pixels, then paper to
// the line's end; pixels beyond the line are cut. Ink is 1, as in the graphic.
// REQUIRES: 0 <= y < graphic.height_rows.
std::string InkLine(const imaging::Graphic& graphic, int y, std::size_t line_bytes);

// Stores `line` (ink 1, 8 * graphic.row_bytes pixels or more) as row `y` of `graphic`,
// inverted first when `inverted` (a layout whose 1 is paper), the bits beyond the width clear.
// REQUIRES: 0 <= y < graphic.height_rows; line.size() >= graphic.row_bytes.
void StoreRow(std::string_view line, bool inverted, int y, imaging::Graphic& graphic);

// "the file ends in row 12 of 720": `row` counted from 1.
std::string EndsInRow(int row, int rows);

// A refusal with `problem` and no picture.
base::Read<imaging::Graphic> RefusedPicture(std::string problem);

}  // namespace meldix::pictures
