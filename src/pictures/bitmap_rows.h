#pragma once
// What the fixed-layout monochrome codecs share: a graphic of paper to decode rows into, a
// graphic's row as the bytes of a line of another width, and the sentence that tells where a
// file ends. Pure code on bytes. Depends on formats/graphic.h and formats/pictures.h only.

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/graphic.h"
#include "formats/pictures.h"

namespace meldix::formats {

// A graphic `width` x `height` of paper: whole bytes a row, its name empty.
// REQUIRES: width, height >= 0.
Graphic PaperGraphic(int width, int height);

// Row `y` of `graphic` as a line of `line_bytes` bytes: its VisibleWidth pixels, then paper to
// the line's end; pixels beyond the line are cut. Ink is 1, as in the graphic.
// REQUIRES: 0 <= y < graphic.height_rows.
std::string InkLine(const Graphic& graphic, int y, std::size_t line_bytes);

// Stores `line` (ink 1, 8 * graphic.row_bytes pixels or more) as row `y` of `graphic`,
// inverted first when `inverted` (a layout whose 1 is paper), the bits beyond the width clear.
// REQUIRES: 0 <= y < graphic.height_rows; line.size() >= graphic.row_bytes.
void StoreRow(std::string_view line, bool inverted, int y, Graphic& graphic);

// "the file ends in row 12 of 720": `row` counted from 1.
std::string EndsInRow(int row, int rows);

// A refusal with `problem` and no picture.
Read<Graphic> RefusedPicture(std::string problem);

}  // namespace meldix::formats
