/*
 * Places labelled graphics on a grid under section titles and writes the sheet as PNG or SVG.
 * LayOutSheet works out every position from sizes alone; both writers call it first, then walk the
 * sections and items by the same indices as its places. They draw what SheetPixels gives, which
 * must come out at the size SheetSize told the layout. The PNG is an ink page, with colour laid
 * over it at the end if a graphic has any, while the SVG is text handed on in pieces.
 * SplitIntoPages comes before all this: each page it returns can be the sections of one sheet.
 */
#include "view/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "imaging/colour.h"
#include "imaging/vector_art.h"
#include "pictures/png_picture.h"
#include "pictures/svg_graphic.h"
#include "view/canvas.h"
#include "view/cell_pictures.h"
#include "view/labels.h"
#include "view/unifont.h"

namespace meldix::view {
namespace {

// A portrait page, as A4 and its neighbours are: height over width.
constexpr double kPageShape = 1.4142;

// Adds up the same advances by which WriteSheetPng moves from glyph to glyph, so text drawn there
// takes just the width measured here.
int TextWidth(std::u32string_view text, int font_scale) {
  int width = 0;
  for (char32_t c : text) width += FindGlyph(c).width_pixels * font_scale;
  return width;
}

std::string Title(const SheetSection& section) {
  const std::size_t count =
      section.library_count != 0 ? section.library_count : section.items.size();
  return Printable(section.library_name) + " (" + std::to_string(count) +
         (count == 1 ? " graphic)" : " graphics)") + (section.continued ? " (continued)" : "");
}

// The spacing in sheet pixels. At scale 2 the margin and gap are 16, the label scale is 1 and a
// title is 2 * 1 * 16 = 32 high; at scale 1 the label scale stays 1 instead of falling to 0.
struct Geometry {
  int scale;
  int margin;
  int gap;
  // Must stay declared before title_height: members are initialised in the order of declaration,
  // and title_height reads this one.
  int label_scale;
  int title_height;

  explicit Geometry(const SheetOptions& options)
      : scale(options.scale),
        margin(8 * options.scale),
        gap(8 * options.scale),
        label_scale(std::max(1, options.scale / 2)),
        title_height(2 * label_scale * kUnifontHeightPixels) {}
};

struct Size {
  int width = 0;
  int height = 0;
};

// The width a graphic is scaled down to on a sheet (its own when it fits), and its size then,
// as FitToWidth makes it.
int SheetWidthLimit(const imaging::Graphic& graphic, int row_repeat) {
  const long long width = graphic.VisibleWidth();
  const long long height = static_cast<long long>(graphic.height_rows) * row_repeat;
  if (width <= kLargestSheetGraphicWidth && height <= kLargestSheetGraphicHeight) {
    return static_cast<int>(width);
  }
  // The width follows from the height limit: 1000 x 2040 pixels against a height of 1020 give 1000
  // * 1020 / 2040 = 500. The inner max avoids dividing by a height of 0, the outer one keeps at
  // least one pixel.
  return static_cast<int>(std::max(
      1LL, std::min<long long>(kLargestSheetGraphicWidth,
                               width * kLargestSheetGraphicHeight / std::max(1LL, height))));
}
// Repeats the rounding of FitToWidth without making the pixels, so that a layout needs sizes only.
// The two must change together, or a graphic would no longer fill the cell measured for it.
Size SheetSize(const imaging::Graphic& graphic, int row_repeat) {
  const int width = graphic.VisibleWidth();
  const int height = graphic.height_rows * row_repeat;
  const int limit = SheetWidthLimit(graphic, row_repeat);
  if (width <= limit) return {width, height};
  return {limit, static_cast<int>(
                     std::max(1LL, (static_cast<long long>(height) * limit + width / 2) / width))};
}
// The pixels a graphic is drawn with on a sheet; a colour graphic's colours kept.
imaging::Graphic SheetPixels(const imaging::Graphic& graphic, int row_repeat) {
  const imaging::Graphic pixels = PreparePixels(graphic, row_repeat, false);
  const int limit = SheetWidthLimit(graphic, row_repeat);
  // FitToWidth goes through grey, so a colour graphic that has to shrink takes FitColour instead,
  // at the very size the layout counted on.
  if (!pixels.IsColour() || pixels.width_pixels <= limit) return FitToWidth(pixels, limit);
  const Size size = SheetSize(graphic, row_repeat);
  imaging::Graphic scaled = imaging::FitColour(pixels, size.width, size.height, false);
  scaled.name = pixels.name;
  return scaled;
}

// The colours of a sheet that has colour graphics: white (index 0), black (1), then each colour
// of their palettes as it first comes, at most 256 in all.
struct SheetPalette {
  // WriteSheetPng relies on these two places: it fills the page with 0 for paper and writes 1 for
  // ink.
  std::vector<imaging::PaletteColour> colours{{0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}};

  // The sheet's index of `colour`: added while there is room, else the nearest there is.
  std::uint8_t IndexOf(imaging::PaletteColour colour) {
    const auto found = std::find(colours.begin(), colours.end(), colour);
    if (found != colours.end()) return static_cast<std::uint8_t>(found - colours.begin());
    // Tested before adding, so that the highest index is 255 and fits the byte. An exact match is
    // found above even when the palette is full.
    if (colours.size() == 256) return imaging::NearestColour(colours, colour);
    colours.push_back(colour);
    return static_cast<std::uint8_t>(colours.size() - 1);
  }
};

// Gives `page` (ink on paper, as BlankPixels makes it) colours: its ink black, its paper white,
// then each of `pixels` (as SheetPixels gives them, colour) at its place, a pixel `scale` x
// `scale`. REQUIRES: the enlarged pixels lie within the page.
void PutColours(imaging::Graphic& page, SheetPalette& palette, const imaging::Graphic& pixels,
                int x, int y, int scale) {
  // Each palette entry is looked up once for the whole graphic, not once a pixel. Entries that no
  // pixel uses take room in the sheet's palette too.
  std::vector<std::uint8_t> index(pixels.palette.size());
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = palette.IndexOf(pixels.palette[i]);
  const auto width = static_cast<std::size_t>(page.width_pixels);
  for (int row = 0; row < pixels.height_rows * scale; ++row) {
    std::uint8_t* out = page.colours.data() + static_cast<std::size_t>(y + row) * width +
                        static_cast<std::size_t>(x);
    for (int column = 0; column < pixels.width_pixels * scale; ++column) {
      // At scale 2, columns 0 and 1 read pixel 0, columns 2 and 3 pixel 1. White pixels are
      // written as well, so the graphic replaces the ink drawn in its rectangle.
      out[column] = index[pixels.ColourIndex(column / scale, row / scale)];
    }
  }
}

// A cell: its graphic's size on the sheet and the label's width.
struct Cell {
  // In sheet pixels, the scale applied, unlike Size.
  int graphic_width = 0;
  int graphic_height = 0;
  int width = 0;
};

std::vector<Cell> CellsOf(const SheetSection& section, const SheetOptions& options,
                          const Geometry& geometry) {
  std::vector<Cell> cells;
  cells.reserve(section.items.size());
  for (const ShowItem& item : section.items) {
    const Size size = SheetSize(item.graphic, options.row_repeat);
    Cell cell;
    cell.graphic_width = size.width * options.scale;
    cell.graphic_height = size.height * options.scale;
    cell.width = std::max(cell.graphic_width,
                          TextWidth(PrintableCodePoints(item.label), geometry.label_scale));
    cells.push_back(cell);
  }
  return cells;
}

// The 2 * scale is the gap between graphic and label, which LayOutSheet also adds to reach
// label_y; keep them equal.
int LabelHeight(const SheetOptions& options, const Geometry& geometry) {
  return 2 * options.scale + geometry.label_scale * kUnifontHeightPixels;
}

// The number of columns that makes the section alone closest to the shape of a page, its cells
// taken at their mean size.
int PageColumns(const std::vector<Cell>& cells, const SheetOptions& options,
                const Geometry& geometry) {
  const int n = static_cast<int>(cells.size());
  if (n == 0) return 1;
  double mean_width = 0;
  double mean_height = 0;
  for (const Cell& cell : cells) {
    mean_width += cell.width;
    mean_height += cell.graphic_height + LabelHeight(options, geometry);
  }
  mean_width /= n;
  mean_height /= n;
  int best = 1;
  double best_distance = INFINITY;
  // Four cells of mean size 176 x 124 at scale 2: one column gives 208 x 624, a distance of about
  // 0.75; two give 400 x 344, about 0.50; three give 592 x 344, about 0.89. Two columns win.
  for (int columns = 1; columns <= n; ++columns) {
    const int rows = (n + columns - 1) / columns;
    const double width = 2 * geometry.margin + columns * mean_width + (columns - 1) * geometry.gap;
    const double height = 2 * geometry.margin + geometry.title_height + geometry.gap +
                          rows * mean_height + (rows - 1) * geometry.gap;
    // The logarithm makes a page twice too tall and one twice too wide equally far from the shape.
    // On a tie the smaller number of columns stays.
    const double distance = std::abs(std::log(height / width / kPageShape));
    if (distance < best_distance) {
      best_distance = distance;
      best = columns;
    }
  }
  return best;
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

// The layout gives the top of the text, but SVG places text by its baseline: y 16 at font scale 2
// becomes 16 + 14 * 2 = 44, with a font size of 32.
void AppendText(std::string& out, std::string_view text, int x, int y, int font_scale) {
  out += "<text x=\"";
  AppendNumber(out, x);
  out += "\" y=\"";
  // Unifont's baseline is two pixels above the bottom of its 16.
  AppendNumber(out, y + (kUnifontHeightPixels - 2) * font_scale);
  out += "\" font-size=\"";
  AppendNumber(out, kUnifontHeightPixels * font_scale);
  out += "\">";
  pictures::AppendXmlText(out, text);
  out += "</text>\n";
}

// The ink of `pixels` (as SheetPixels gives them) as one path, a run of ink a rectangle.
// A colour graphic's pixels as a path a colour (InkLayers), each with its fill.
void AppendPath(std::string& out, const imaging::Graphic& pixels, int x, int y, int scale) {
  const bool colour = pixels.IsColour();
  for (const imaging::InkLayer& layer : imaging::InkLayers(pixels)) {
    std::string path;
    pictures::AppendRectanglesPath(path, imaging::InkRectangles(layer.ink, 1), x, y, scale, scale);
    if (path.empty()) continue;
    out += "<path d=\"";
    out += path;
    out += '"';
    // Without a fill of its own the path takes the black of the group that WriteSheetSvg opens
    // around it.
    if (colour) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += " fill=\"#";
      for (const std::uint8_t component :
           {layer.colour.red, layer.colour.green, layer.colour.blue}) {
        out += kHex[component >> 4];
        out += kHex[component & 15];
      }
      out += '"';
    }
    out += "/>\n";
  }
}

}  // namespace

// With 10 a page, libraries of 7 and 5 graphics give a page of 7 and 3, then one of 2 marked as
// continued. No sections at all still give one empty page. A per_page of 0 would add pages without
// end.
std::vector<std::vector<SheetSection>> SplitIntoPages(const std::vector<SheetSection>& sections,
                                                      std::size_t per_page) {
  std::vector<std::vector<SheetSection>> pages(1);
  std::size_t on_page = 0;
  for (const SheetSection& section : sections) {
    std::size_t first = 0;
    // Runs at least once, so that a library without graphics still gets its title.
    do {
      if (on_page == per_page) {
        pages.emplace_back();
        on_page = 0;
      }
      const std::size_t count = std::min(per_page - on_page, section.items.size() - first);
      SheetSection part;
      part.library_name = section.library_name;
      // The whole library's count, so that each part's title shows it rather than the part's own
      // number.
      part.library_count =
          section.library_count != 0 ? section.library_count : section.items.size();
      part.continued = section.continued || first > 0;
      part.items.assign(section.items.begin() + static_cast<std::ptrdiff_t>(first),
                        section.items.begin() + static_cast<std::ptrdiff_t>(first + count));
      pages.back().push_back(std::move(part));
      first += count;
      on_page += count;
    } while (first < section.items.size());
  }
  return pages;
}

SheetLayout LayOutSheet(const std::vector<SheetSection>& sections, const SheetOptions& options) {
  const Geometry geometry(options);
  SheetLayout layout;
  layout.label_scale = geometry.label_scale;
  int y = geometry.margin;
  int content_width = 0;
  for (const SheetSection& section : sections) {
    // Compares addresses to find the first section, so `section` must stay a reference.
    if (&section != &sections.front()) y += 2 * geometry.gap;
    SheetSectionLayout placed;
    placed.title = Title(section);
    placed.title_x = geometry.margin;
    placed.title_y = y;
    content_width = std::max(
        content_width, TextWidth(PrintableCodePoints(placed.title), 2 * geometry.label_scale));
    y += geometry.title_height + geometry.gap;
    const std::vector<Cell> cells = CellsOf(section, options, geometry);
    placed.columns = options.columns > 0 ? options.columns : PageColumns(cells, options, geometry);
    const std::size_t columns = static_cast<std::size_t>(placed.columns);
    for (std::size_t first = 0; first < cells.size(); first += columns) {
      if (first > 0) y += geometry.gap;
      const std::size_t end = std::min(cells.size(), first + columns);
      int row_graphic_height = 0;
      for (std::size_t i = first; i < end; ++i) {
        row_graphic_height = std::max(row_graphic_height, cells[i].graphic_height);
      }
      int x = geometry.margin;
      for (std::size_t i = first; i < end; ++i) {
        SheetPlace place;
        place.x = x;
        place.y = y;
        place.label_x = x;
        // Measured from the tallest graphic of the row, which puts the row's labels on one line.
        place.label_y = y + row_graphic_height + 2 * options.scale;
        placed.places.push_back(place);
        x += cells[i].width + geometry.gap;
      }
      // x has passed one gap too many. Two cells of 176 at scale 2 end at x 400, and 400 - 16 - 16
      // = 368, which is 176 + 16 + 176.
      content_width = std::max(content_width, x - geometry.gap - geometry.margin);
      y += row_graphic_height + LabelHeight(options, geometry);
    }
    layout.sections.push_back(std::move(placed));
  }
  layout.width = 2 * geometry.margin + content_width;
  // y began at the top margin, so only the bottom one is still to add.
  layout.height = y + geometry.margin;
  return layout;
}

std::string WriteSheetPng(const std::vector<SheetSection>& sections, const SheetOptions& options) {
  const SheetLayout layout = LayOutSheet(sections, options);
  imaging::Graphic page = BlankPixels(layout.width, layout.height);
  auto put_text = [&](std::u32string_view text, int x, int y, int font_scale) {
    for (char32_t c : text) {
      const UnifontGlyph& glyph = FindGlyph(c);
      PutGlyph(page, glyph, x, y, font_scale);
      x += glyph.width_pixels * font_scale;
    }
  };
  // The colour graphics, drawn over the ink page once it is whole.
  std::vector<std::pair<imaging::Graphic, const SheetPlace*>> coloured;
  std::string titles;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const SheetSectionLayout& placed = layout.sections[s];
    put_text(PrintableCodePoints(placed.title), placed.title_x, placed.title_y,
             2 * layout.label_scale);
    titles += (s == 0 ? "" : "; ") + placed.title;
    for (std::size_t i = 0; i < sections[s].items.size(); ++i) {
      const ShowItem& item = sections[s].items[i];
      const SheetPlace& place = placed.places[i];
      imaging::Graphic pixels = SheetPixels(item.graphic, options.row_repeat);
      PutPixels(page, pixels, place.x, place.y, options.scale, options.scale);
      // Comes after PutPixels because the move empties `pixels`. The pointer stays good since
      // `layout` is not changed any more.
      if (pixels.IsColour()) coloured.emplace_back(std::move(pixels), &place);
      put_text(PrintableCodePoints(item.label), place.label_x, place.label_y, layout.label_scale);
    }
  }
  if (coloured.empty()) return pictures::MarkedAsSheet(pictures::WritePng(page, 1, titles));
  // A palette sheet; the page's rows keep its ink for readers of monochrome.
  SheetPalette palette;
  // The new entries are 0, the index of white, so only ink needs marking below.
  page.colours.resize(static_cast<std::size_t>(page.width_pixels) *
                      static_cast<std::size_t>(page.height_rows));
  std::size_t at = 0;
  for (int y = 0; y < page.height_rows; ++y) {
    for (int x = 0; x < page.width_pixels; ++x, ++at) {
      if (page.Ink(x, y)) page.colours[at] = 1;
    }
  }
  // Runs after the ink has been marked, since that pass would otherwise write black over the
  // colours.
  for (const auto& [pixels, place] : coloured) {
    PutColours(page, palette, pixels, place->x, place->y, options.scale);
  }
  page.palette = palette.colours;  // lives until the PNG is written
  return pictures::MarkedAsSheet(pictures::WritePng(page, 1, titles));
}

std::string WriteSheetSvg(const std::vector<SheetSection>& sections, const SheetOptions& options) {
  std::string svg;
  WriteSheetSvg(sections, options, [&svg](std::string_view text) { svg += text; });
  return svg;
}

void WriteSheetSvg(const std::vector<SheetSection>& sections, const SheetOptions& options,
                   const std::function<void(std::string_view)>& write) {
  // Handed on in pieces of about this size: a graphic's path at a time, never the whole sheet.
  constexpr std::size_t kPieceBytes = std::size_t{1} << 16;
  const SheetLayout layout = LayOutSheet(sections, options);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  AppendNumber(out, layout.width);
  out += "\" height=\"";
  AppendNumber(out, layout.height);
  out += "\" viewBox=\"0 0 ";
  AppendNumber(out, layout.width);
  out += ' ';
  AppendNumber(out, layout.height);
  out += "\" shape-rendering=\"crispEdges\">\n<title>";
  for (std::size_t s = 0; s < layout.sections.size(); ++s) {
    if (s > 0) out += "; ";
    pictures::AppendXmlText(out, layout.sections[s].title);
  }
  out += "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  // Labels may hold runs of blanks, which xml:space="preserve" keeps from being collapsed.
  out += "<g fill=\"#000000\" font-family=\"Unifont, monospace\" xml:space=\"preserve\">\n";
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const SheetSectionLayout& placed = layout.sections[s];
    AppendText(out, placed.title, placed.title_x, placed.title_y, 2 * layout.label_scale);
    for (std::size_t i = 0; i < sections[s].items.size(); ++i) {
      const ShowItem& item = sections[s].items[i];
      const SheetPlace& place = placed.places[i];
      AppendPath(out, SheetPixels(item.graphic, options.row_repeat), place.x, place.y,
                 options.scale);
      AppendText(out, Printable(item.label), place.label_x, place.label_y, layout.label_scale);
      // Tested after each whole item, so a piece can exceed the size by one graphic and its label.
      // `out` is cleared right after the call, so `write` must use or copy the text before it
      // returns.
      if (out.size() >= kPieceBytes) {
        write(out);
        out.clear();
      }
    }
  }
  out += "</g>\n</svg>\n";
  // Reached on every sheet, so `write` is called at least once, and the last piece holds the
  // closing tags.
  write(out);
}

}  // namespace meldix::view
