#pragma once
// Contact sheets: every graphic of one or more libraries on a grid, each with its label under
// it, each library under a title with its name and graphic count, as one picture to print or
// share: a 1-bit PNG (names drawn in GNU Unifont, compiled in) or an SVG (each graphic as exact
// pixel squares, names as text); a large collection in pages of so many graphics. (PDF
// catalogues on paper are pdf_pages.h.) Pure code: bytes out, no I/O. Depends on the formats
// layer.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/library_format.h"
#include "view/gallery.h"

namespace meldix::view {

struct SheetSection {
  std::string library_name;     // UTF-8, shown in the title
  std::vector<ShowItem> items;  // the graphics in library order, with their labels
  // For a part of a library on a page of its own (SplitIntoPages): the library's number of
  // graphics (0: items.size()), and whether an earlier page holds its first part.
  std::size_t library_count = 0;
  bool continued = false;
};

// The sections cut into pages of at most `per_page` graphics each, in order; a library that
// does not fit on a page goes on at the top of the next, its title "(continued)".
// REQUIRES: per_page >= 1.
std::vector<std::vector<SheetSection>> SplitIntoPages(const std::vector<SheetSection>& sections,
                                                      std::size_t per_page);

// The largest a graphic is drawn on a sheet, in its pixels with rows repeated: as wide as the
// widest clip-art (a PrintMaster graphic, 2,040) and four times as tall as its tallest (1,020,
// room for its rows doubled and for pictures taller than wide); a larger picture is scaled
// down to fit, its aspect kept.
inline constexpr int kLargestSheetGraphicWidth = formats::kMostShapeSide * 8;
inline constexpr int kLargestSheetGraphicHeight = formats::kMostShapeSide * 4;

struct SheetOptions {
  int scale = 2;       // each pixel a scale x scale square
  int row_repeat = 1;  // 2 for the look on paper
  int columns = 0;     // graphics a grid row; 0: the shape closest to a portrait page
};

// Where things are on a sheet, in sheet pixels from its top left corner.
struct SheetPlace {
  int x = 0;  // the graphic's top left pixel
  int y = 0;
  int label_x = 0;  // the top left of the label's first glyph
  int label_y = 0;
};
struct SheetSectionLayout {
  std::string title;  // "GRSAMPLE (12 graphics)"
  int title_x = 0;
  int title_y = 0;
  int columns = 0;
  std::vector<SheetPlace> places;  // one an item
};
struct SheetLayout {
  int width = 0;
  int height = 0;
  int label_scale = 1;  // font pixels a sheet pixel across for labels; titles are twice that
  std::vector<SheetSectionLayout> sections;
};

// The grid: margins and gaps of 8 x scale pixels; each cell as wide as its graphic or its label,
// whichever is wider, each row as high as its highest graphic, the gap of 2 x scale and the
// label; labels in Unifont at max(1, scale / 2), titles at twice that. Graphics and labels start
// at their cell's left edge. REQUIRES: scale >= 1, row_repeat >= 1, columns >= 0.
SheetLayout LayOutSheet(const std::vector<SheetSection>& sections, const SheetOptions& options);

// The sheet as a 1-bit greyscale PNG, black ink on white, with the titles in its Title text;
// empty when libpng refuses it (more than 1,000,000 rows or columns).
std::string WriteSheetPng(const std::vector<SheetSection>& sections, const SheetOptions& options);
// The sheet as SVG: a white page, each graphic one black path of whole-pixel rectangles, the
// titles and labels as text elements.
std::string WriteSheetSvg(const std::vector<SheetSection>& sections, const SheetOptions& options);
// The same SVG handed to `write` in pieces as it is made, so that the whole is never held.
void WriteSheetSvg(const std::vector<SheetSection>& sections, const SheetOptions& options,
                   const std::function<void(std::string_view)>& write);

}  // namespace meldix::view
