#include "view/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "formats/pictures.h"
#include "view/canvas.h"
#include "view/cell_pictures.h"
#include "view/labels.h"
#include "view/unifont.h"

namespace meldix::view {
namespace {

// A portrait page, as A4 and its neighbours are: height over width.
constexpr double kPageShape = 1.4142;

int TextWidth(std::u32string_view text, int font_scale) {
  int width = 0;
  for (char32_t c : text) width += FindGlyph(c).width_pixels * font_scale;
  return width;
}

std::string Title(const SheetSection& section) {
  const std::size_t count = section.items.size();
  return Printable(section.library_name) + " (" + std::to_string(count) +
         (count == 1 ? " graphic)" : " graphics)");
}

struct Geometry {
  int scale;
  int margin;
  int gap;
  int label_scale;
  int title_height;

  explicit Geometry(const SheetOptions& options)
      : scale(options.scale),
        margin(8 * options.scale),
        gap(8 * options.scale),
        label_scale(std::max(1, options.scale / 2)),
        title_height(2 * label_scale * kUnifontHeightPixels) {}
};

struct Cell {
  int width = 0;
  int height = 0;
  int graphic_height = 0;
};

Cell CellOf(const SheetSection& section, const SheetOptions& options, const Geometry& geometry) {
  Cell cell;
  for (const ShowItem& item : section.items) {
    cell.width = std::max(cell.width, item.graphic.VisibleWidth() * options.scale);
    cell.width =
        std::max(cell.width, TextWidth(PrintableCodePoints(item.label), geometry.label_scale));
    cell.graphic_height = std::max(cell.graphic_height,
                                   item.graphic.height_rows * options.row_repeat * options.scale);
  }
  cell.height =
      cell.graphic_height + 2 * options.scale + geometry.label_scale * kUnifontHeightPixels;
  return cell;
}

int GridWidth(const Cell& cell, int columns, const Geometry& geometry) {
  return columns * cell.width + (columns - 1) * geometry.gap;
}
int GridHeight(const Cell& cell, int rows, const Geometry& geometry) {
  return rows * cell.height + (rows - 1) * geometry.gap;
}

// The number of columns that makes the section alone closest to the shape of a page.
int PageColumns(const Cell& cell, std::size_t count, const Geometry& geometry) {
  int best = 1;
  double best_distance = INFINITY;
  const int n = static_cast<int>(count);
  for (int columns = 1; columns <= std::max(n, 1); ++columns) {
    const int rows = (n + columns - 1) / columns;
    const double width = 2 * geometry.margin + GridWidth(cell, columns, geometry);
    const double height = 2 * geometry.margin + geometry.title_height + geometry.gap +
                          GridHeight(cell, std::max(rows, 1), geometry);
    const double distance = std::abs(std::log(height / width / kPageShape));
    if (distance < best_distance) {
      best_distance = distance;
      best = columns;
    }
  }
  return best;
}

void AppendNumber(std::string& out, int value) { out += std::to_string(value); }

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

void AppendText(std::string& out, std::string_view text, int x, int y, int font_scale) {
  out += "<text x=\"";
  AppendNumber(out, x);
  out += "\" y=\"";
  // Unifont's baseline is two pixels above the bottom of its 16.
  AppendNumber(out, y + (kUnifontHeightPixels - 2) * font_scale);
  out += "\" font-size=\"";
  AppendNumber(out, kUnifontHeightPixels * font_scale);
  out += "\">";
  AppendEscaped(out, text);
  out += "</text>\n";
}

// The ink of `pixels` as one path of rectangles, a run of ink a rectangle.
void AppendPath(std::string& out, const formats::Graphic& pixels, int x, int y, int scale_x,
                int scale_y) {
  std::string path;
  for (int row = 0; row < pixels.height_rows; ++row) {
    int column = 0;
    while (column < pixels.width_pixels) {
      if (!pixels.Ink(column, row)) {
        ++column;
        continue;
      }
      int end = column + 1;
      while (end < pixels.width_pixels && pixels.Ink(end, row)) ++end;
      const int run = (end - column) * scale_x;
      path += 'M';
      AppendNumber(path, x + column * scale_x);
      path += ' ';
      AppendNumber(path, y + row * scale_y);
      path += 'h';
      AppendNumber(path, run);
      path += 'v';
      AppendNumber(path, scale_y);
      path += 'h';
      AppendNumber(path, -run);
      path += 'z';
      column = end;
    }
  }
  if (path.empty()) return;
  out += "<path d=\"";
  out += path;
  out += "\"/>\n";
}

}  // namespace

SheetLayout LayOutSheet(const std::vector<SheetSection>& sections, const SheetOptions& options) {
  const Geometry geometry(options);
  SheetLayout layout;
  layout.label_scale = geometry.label_scale;
  int y = geometry.margin;
  int content_width = 0;
  for (const SheetSection& section : sections) {
    if (&section != &sections.front()) y += 2 * geometry.gap;
    SheetSectionLayout placed;
    placed.title = Title(section);
    placed.title_x = geometry.margin;
    placed.title_y = y;
    content_width = std::max(
        content_width, TextWidth(PrintableCodePoints(placed.title), 2 * geometry.label_scale));
    y += geometry.title_height + geometry.gap;
    const Cell cell = CellOf(section, options, geometry);
    placed.columns =
        options.columns > 0 ? options.columns : PageColumns(cell, section.items.size(), geometry);
    const int count = static_cast<int>(section.items.size());
    const int used_columns = std::min(placed.columns, std::max(count, 1));
    content_width = std::max(content_width, GridWidth(cell, used_columns, geometry));
    for (int i = 0; i < count; ++i) {
      SheetPlace place;
      place.x = geometry.margin + (i % placed.columns) * (cell.width + geometry.gap);
      place.y = y + (i / placed.columns) * (cell.height + geometry.gap);
      place.label_x = place.x;
      place.label_y = place.y + cell.graphic_height + 2 * options.scale;
      placed.places.push_back(place);
    }
    const int rows = (count + placed.columns - 1) / placed.columns;
    if (rows > 0) y += GridHeight(cell, rows, geometry);
    layout.sections.push_back(std::move(placed));
  }
  layout.width = 2 * geometry.margin + content_width;
  layout.height = y + geometry.margin;
  return layout;
}

std::string WriteSheetPng(const std::vector<SheetSection>& sections, const SheetOptions& options) {
  const SheetLayout layout = LayOutSheet(sections, options);
  formats::Graphic page = BlankPixels(layout.width, layout.height);
  auto put_text = [&](std::u32string_view text, int x, int y, int font_scale) {
    for (char32_t c : text) {
      const UnifontGlyph& glyph = FindGlyph(c);
      PutGlyph(page, glyph, x, y, font_scale);
      x += glyph.width_pixels * font_scale;
    }
  };
  std::string titles;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const SheetSectionLayout& placed = layout.sections[s];
    put_text(PrintableCodePoints(placed.title), placed.title_x, placed.title_y,
             2 * layout.label_scale);
    titles += (s == 0 ? "" : "; ") + placed.title;
    for (std::size_t i = 0; i < sections[s].items.size(); ++i) {
      const ShowItem& item = sections[s].items[i];
      const SheetPlace& place = placed.places[i];
      PutPixels(page, PreparePixels(item.graphic, 1, false), place.x, place.y, options.scale,
                options.scale * options.row_repeat);
      put_text(PrintableCodePoints(item.label), place.label_x, place.label_y, layout.label_scale);
    }
  }
  return formats::MarkedAsSheet(formats::WritePng(page, 1, titles));
}

std::string WriteSheetSvg(const std::vector<SheetSection>& sections, const SheetOptions& options) {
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
    AppendEscaped(out, layout.sections[s].title);
  }
  out += "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  out += "<g fill=\"#000000\" font-family=\"Unifont, monospace\" xml:space=\"preserve\">\n";
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const SheetSectionLayout& placed = layout.sections[s];
    AppendText(out, placed.title, placed.title_x, placed.title_y, 2 * layout.label_scale);
    for (std::size_t i = 0; i < sections[s].items.size(); ++i) {
      const ShowItem& item = sections[s].items[i];
      const SheetPlace& place = placed.places[i];
      AppendPath(out, PreparePixels(item.graphic, 1, false), place.x, place.y, options.scale,
                 options.scale * options.row_repeat);
      AppendText(out, Printable(item.label), place.label_x, place.label_y, layout.label_scale);
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace meldix::view
