#pragma once
// A graphic's pixels as a terminal shows them in text: braille characters (2 x 4 pixels a
// cell), quadrant blocks (2 x 2 a cell) or ASCII (one character a pixel), ink as the marks drawn
// in the terminal's foreground colour. Also the steps every way of showing shares: the rows
// doubled for the look on paper, ink and paper swapped, and scaling down to a width. Pure code;
// depends on the formats layer only.

#include <string>
#include <vector>

#include "imaging/graphic.h"

namespace meldix::view {

enum class TextMode { kBraille, kBlocks, kAscii };

// The pixels of one cell across and down.
int PixelsAcross(TextMode mode);
int PixelsDown(TextMode mode);
// The cells a picture `pixels` wide (or `rows` high) takes: the last cell may be partly paper.
int CellsAcross(TextMode mode, int pixels);
int CellsDown(TextMode mode, int rows);

// The graphic as it is to be shown: VisibleWidth pixels a row (the stored bits past it made
// paper), each row `row_repeat` times, ink and paper swapped when `invert`. The name is kept,
// and a colour graphic's colours (rows repeated alike) unless `invert`.
// REQUIRES: row_repeat >= 1.
imaging::Graphic PreparePixels(const imaging::Graphic& graphic, int row_repeat, bool invert);

// `pixels` scaled down to at most `max_width` pixels a row, its aspect kept (the mean of the
// pixels each new one covers, ink where it is at least half ink); unchanged when it fits.
// REQUIRES: max_width >= 1; `pixels` as PreparePixels gives them.
imaging::Graphic FitToWidth(const imaging::Graphic& pixels, int max_width);

// The rows of cells of `pixels`, each row CellsAcross(mode, width) cells of UTF-8. A braille
// cell without ink is U+2800 (the blank braille pattern), a block cell without ink a blank,
// ASCII '#' ink and '.' paper. With `colour` (a terminal with 24-bit colour, NO_COLOR unset),
// braille and block cells of a colour graphic mark the pixels that are not white, each cell
// in the colour most of its marked pixels have (an SGR 38;2 before it, 39 after).
std::vector<std::string> DrawCells(const imaging::Graphic& pixels, TextMode mode,
                                   bool colour = false);

}  // namespace meldix::view
