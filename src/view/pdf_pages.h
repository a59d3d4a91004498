#pragma once
// PDF catalogues drawn with cairo: libraries on pages of paper (a grid of graphics at a print
// size, each name under its graphic as real text, a heading a library, page numbers). A graphic
// is a 1-bit image a colour used as a mask (an /ImageMask drawn unsmoothed, so its pixels stay
// sharp at any size); names are text in DejaVu Sans, embedded as the subset used. (One graphic
// alone on a page is pictures/pdf_graphic.h, which needs no cairo.) Bytes out, no
// file I/O (cairo writes to memory). Depends on the formats layer and cairo.

#include <string>
#include <vector>

#include "imaging/graphic.h"
#include "view/contact_sheet.h"

namespace meldix::view {

// What a writer made: the file's bytes and an empty `problem`, or no bytes and the reason
// ("cairo: out of memory"), worded to follow the file's name and a colon.
struct WrittenFile {
  std::string bytes;
  std::string problem;
};

inline constexpr double kPointsAMillimetre = 72.0 / 25.4;

enum class Paper { kA4, kLetter };

struct CatalogueOptions {
  Paper paper = Paper::kA4;
  // The width of a cell, in points; an 88-pixel graphic fills it, others are drawn at the same
  // scale, a graphic wider than the cell or higher than 1.5 cells scaled down to fit. 30 mm
  // makes five columns on A4 and on Letter.
  double graphic_width_points = 30 * kPointsAMillimetre;
  int row_repeat = 1;  // 2 for the look on paper
};

// The widest cell the paper takes: its width less the margins.
double LargestGraphicWidthPoints(Paper paper);

// The sections on pages: each under a heading ("GRSAMPLE (12 graphics)"), its graphics in a grid
// row by row, each centred in its cell with its label under it (scaled down to the cell's width
// when longer), rows as high as their highest graphic, "page N of M" at the foot of each page. A
// library that does not fit in what is left of a page starts a new page; one that takes more
// than a page goes on under its heading with "(continued)". Margins of 15 mm.
// REQUIRES: options.graphic_width_points between 10 mm and the width of the paper less margins;
// row_repeat >= 1.
WrittenFile WriteCataloguePdf(const std::vector<SheetSection>& sections,
                              const CatalogueOptions& options);

}  // namespace meldix::view
