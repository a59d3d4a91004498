/*
 * Writes libraries of graphics as a PDF in memory, through a cairo library loaded at run time.
 * CatalogueLayout first measures and places every heading, graphic and label, and
 * WriteCataloguePdf then draws the finished pages, so the footers can tell the number of pages.
 * Both steps use the same cairo context, so labels are measured with the font that draws them.
 * Placed graphics point into the caller's sections, which must stay unchanged until the drawing is
 * done. LoadCairo has to succeed before anything else here runs.
 */
#include "view/pdf_pages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/library_format.h"
#include "imaging/vector_art.h"
#include "view/cairo_library.h"
#include "view/labels.h"

namespace meldix::view {
namespace {

constexpr double kMarginPoints = 15 * kPointsAMillimetre;
constexpr double kColumnGapPoints = 5 * kPointsAMillimetre;
constexpr double kRowGapPoints = 4 * kPointsAMillimetre;
constexpr double kLabelPoints = 7;
constexpr double kSmallestLabelPoints = 3;
constexpr double kHeadingPoints = 13;
constexpr double kFooterPoints = 8;
constexpr double kStandardWidthPixels = formats::kPrintShopWidthPixels;  // fills a cell
// The greatest height of a drawn graphic, as a multiple of its cell's width.
constexpr double kTallestCells = 1.5;
const char* const kFontFamily = "DejaVu Sans";

// The loaded library. REQUIRES: LoadCairo succeeded (the writers check it first).
const CairoLibrary& Cairo() {
  std::string problem;
  return *LoadCairo(&problem);
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { Cairo().cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { Cairo().cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Cairo's write callback: `closure` is the document's byte string, and each piece is added at its
// end.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A PDF document being written to memory.
class PdfDocument {
 public:
  // The surface keeps the address of bytes_ as its stream, so the document must not be moved while
  // it is being written.
  PdfDocument(double width_points, double height_points, const std::string& title)
      : surface_(Cairo().cairo_pdf_surface_create_for_stream(AppendToString, &bytes_, width_points,
                                                             height_points)),
        context_(Cairo().cairo_create(surface_.get())) {
    Cairo().cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE,
                                           Printable(title).c_str());
    Cairo().cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "MELDIX");
  }
  cairo_t* context() const { return context_.get(); }

  // Ends the document; call it once, after the last page. The context is released first, then
  // finishing the surface writes out what is left of the PDF. The status is read after that so
  // that an error while finishing is seen too, and bytes are handed over only on success.
  WrittenFile Finish() {
    context_.reset();
    Cairo().cairo_surface_finish(surface_.get());
    WrittenFile written;
    const cairo_status_t status = Cairo().cairo_surface_status(surface_.get());
    if (status != CAIRO_STATUS_SUCCESS) {
      written.problem = std::string("cairo: ") + Cairo().cairo_status_to_string(status);
    } else {
      written.bytes = std::move(bytes_);
    }
    return written;
  }

 private:
  std::string bytes_;  // before the surface, which writes to it until it is finished
  Surface surface_;
  Context context_;
};

struct PatternDeleter {
  void operator()(cairo_pattern_t* pattern) const { Cairo().cairo_pattern_destroy(pattern); }
};
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

// A byte of a graphic's row (the leftmost pixel its most significant bit) in cairo's A1 order:
// pixels in the order of the bits of the machine's 32-bit words, so on a little-endian machine
// the leftmost pixel is a byte's least significant bit.
constexpr std::array<std::uint8_t, 256> A1Bytes() {
  std::array<std::uint8_t, 256> bytes{};
  for (unsigned value = 0; value < 256; ++value) {
    unsigned reversed = 0;
    // Bit 0 goes to bit 7, bit 1 to bit 6 and so on: 0xD0 (11010000) becomes 0x0B (00001011).
    for (unsigned bit = 0; bit < 8; ++bit) reversed |= ((value >> bit) & 1U) << (7 - bit);
    bytes[value] =
        static_cast<std::uint8_t>(std::endian::native == std::endian::little ? reversed : value);
  }
  return bytes;
}
constexpr std::array<std::uint8_t, 256> kA1Bytes = A1Bytes();

// The ink of a monochrome graphic (VisibleWidth x height_rows) as a 1-bit mask, 1 where it is
// ink; nullptr for a graphic without a pixel.
Surface InkMask(const imaging::Graphic& ink) {
  const int width = ink.VisibleWidth();
  if (width <= 0 || ink.height_rows <= 0) return nullptr;
  Surface mask(Cairo().cairo_image_surface_create(CAIRO_FORMAT_A1, width, ink.height_rows));
  if (Cairo().cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return mask;
  unsigned char* data = Cairo().cairo_image_surface_get_data(mask.get());
  // Cairo pads its rows to whole 32-bit words, so source and mask step by different amounts: 88
  // pixels are 11 bytes, but 12 in the mask.
  const auto stride = static_cast<std::size_t>(Cairo().cairo_image_surface_get_stride(mask.get()));
  // The bits of a row's last byte beyond the width are not drawn: an image's rows are whole
  // bytes.
  const std::size_t bytes_a_row = (static_cast<std::size_t>(width) + 7) / 8;
  for (std::size_t y = 0; y < static_cast<std::size_t>(ink.height_rows); ++y) {
    const char* row = ink.rows.data() + y * ink.row_bytes;
    unsigned char* out = data + y * stride;
    for (std::size_t i = 0; i < bytes_a_row; ++i)
      out[i] = kA1Bytes[static_cast<std::uint8_t>(row[i])];
  }
  // The pixels were written behind cairo's back; this tells it to read them anew.
  Cairo().cairo_surface_mark_dirty(mask.get());
  return mask;
}

// Paints the ink of `graphic` with its top left corner at (x, y), a pixel `pixel_width` x
// `pixel_height` points (a row of the graphic, repeated if so asked, in that height): each of
// its ink layers in its colour (a monochrome graphic's one layer black) through a 1-bit image of
// it used as a mask, its pixels not smoothed; the source black after.
void FillGraphic(cairo_t* context, const imaging::Graphic& graphic, double x, double y,
                 double pixel_width, double pixel_height) {
  // Layers are painted in the order given, so where two overlap the later one covers the earlier.
  for (const imaging::InkLayer& layer : imaging::InkLayers(graphic)) {
    const Surface mask = InkMask(layer.ink);
    if (mask == nullptr) continue;
    Cairo().cairo_set_source_rgb(context, layer.colour.red / 255.0, layer.colour.green / 255.0,
                                 layer.colour.blue / 255.0);
    const Pattern pattern(Cairo().cairo_pattern_create_for_surface(mask.get()));
    // Cairo's default filter would blur the edges of the enlarged pixels.
    Cairo().cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    // Moving before scaling keeps x and y in points: at (10, 20) with pixels of 2 x 4, column 3 of
    // row 2 lands at (16, 28). Save and restore keep one layer's scale from adding to the next
    // one's.
    Cairo().cairo_save(context);
    Cairo().cairo_translate(context, x, y);
    Cairo().cairo_scale(context, pixel_width, pixel_height);
    Cairo().cairo_mask(context, pattern.get());
    Cairo().cairo_restore(context);
  }
  Cairo().cairo_set_source_rgb(context, 0, 0, 0);
}

// Any paper but A4 gets 612 x 792 points, which is 8.5 x 11 inches.
double PaperWidth(Paper paper) { return paper == Paper::kA4 ? 210 * kPointsAMillimetre : 612; }
double PaperHeight(Paper paper) { return paper == Paper::kA4 ? 297 * kPointsAMillimetre : 792; }

// The count is the whole section's, on a continued page too: "GRA (3 graphics) (continued)".
std::string Heading(const SheetSection& section, bool continued) {
  const std::size_t count = section.items.size();
  return Printable(section.library_name) + " (" + std::to_string(count) +
         (count == 1 ? " graphic)" : " graphics)") + (continued ? " (continued)" : "");
}

// Where each thing goes on the catalogue's pages.
struct PlacedGraphic {
  // Points into the caller's sections; nothing is copied.
  const ShowItem* item = nullptr;
  double x = 0;  // the graphic's top left corner
  // Counted from the row's top until LayOut adds the row's place on the page; label_y likewise.
  double y = 0;
  double pixel_width = 0;
  double pixel_height = 0;  // of a row, repeated
  std::string label;
  double label_x = 0;  // the label's baseline
  double label_y = 0;
  double label_points = kLabelPoints;
};
struct PlacedHeading {
  std::string text;
  double y = 0;  // baseline
};
struct Page {
  std::vector<PlacedHeading> headings;
  std::vector<PlacedGraphic> graphics;
};

// Places sections on pages from top to bottom, with y_ the top of the free space on the last page.
// The context serves to measure text. An object lays out one catalogue, because LayOut gives its
// pages away.
class CatalogueLayout {
 public:
  CatalogueLayout(cairo_t* context, const CatalogueOptions& options)
      : context_(context),
        options_(options),
        width_(PaperWidth(options.paper)),
        bottom_(PaperHeight(options.paper) - kMarginPoints - 2 * kFooterPoints) {
    // n columns need n widths and n - 1 gaps, so one gap is added before dividing: with 180 mm
    // between the margins, graphics of 40 mm and gaps of 5 mm, 185 / 45 gives 4 columns. A graphic
    // too wide for the paper still gets one.
    columns_ = std::max(1, static_cast<int>((width_ - 2 * kMarginPoints + kColumnGapPoints) /
                                            (options.graphic_width_points + kColumnGapPoints)));
    // Must match the face and weight the labels are drawn in, or their measured widths would not
    // hold.
    Cairo().cairo_select_font_face(context_, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                                   CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_extents_t extents;
    Cairo().cairo_set_font_size(context_, kLabelPoints);
    Cairo().cairo_font_extents(context_, &extents);
    label_height_ = extents.height;
    label_ascent_ = extents.ascent;
  }

  std::vector<Page> LayOut(const std::vector<SheetSection>& sections) {
    // There is a page from the start, so pages_.back() is valid, and a catalogue of no sections
    // gives one page with just a footer.
    NewPage();
    for (const SheetSection& section : sections) {
      // All rows are made before any is placed, because the section's total height decides whether
      // it starts a new page.
      std::vector<std::vector<PlacedGraphic>> rows;
      std::vector<double> heights;
      double total = HeadingHeight();
      for (std::size_t first = 0; first < section.items.size(); first += Columns()) {
        double height = 0;
        rows.push_back(RowOf(section, first, &height));
        heights.push_back(height);
        total += height + kRowGapPoints;
      }
      // A library that does not fit in what is left of the page starts a new one.
      if (!pages_.back().graphics.empty() && y_ + total > bottom_) NewPage();
      bool continued = false;
      if (rows.empty()) PutHeading(section, false);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        // y_ equals kMarginPoints exactly only while the page is empty: NewPage sets that value,
        // and everything placed moves y_ down. A row that opens a page needs room for a heading
        // too.
        const double needed = heights[r] + (r == 0 || y_ == kMarginPoints ? HeadingHeight() : 0);
        // On an empty page a row is placed even if it is too tall; another new page would give it
        // no more room.
        if (y_ + needed > bottom_ && y_ > kMarginPoints) {
          NewPage();
          continued = r > 0;
        }
        if (r == 0 || y_ == kMarginPoints) PutHeading(section, continued);
        for (PlacedGraphic& placed : rows[r]) {
          // Only the heights are shifted; RowOf has already set x and label_x for the page.
          placed.y += y_;
          placed.label_y += y_;
          pages_.back().graphics.push_back(std::move(placed));
        }
        y_ += heights[r] + kRowGapPoints;
      }
      // A second gap, which sets sections further apart than rows.
      y_ += kRowGapPoints;
    }
    return std::move(pages_);
  }

 private:
  std::size_t Columns() const { return static_cast<std::size_t>(columns_); }
  double HeadingHeight() const { return 1.6 * kHeadingPoints; }

  void NewPage() {
    pages_.emplace_back();
    y_ = kMarginPoints;
  }

  void PutHeading(const SheetSection& section, bool continued) {
    pages_.back().headings.push_back({Heading(section, continued), y_ + kHeadingPoints});
    y_ += HeadingHeight();
  }

  // The graphics of one row, their y from the row's top; `*height` the row's height.
  std::vector<PlacedGraphic> RowOf(const SheetSection& section, std::size_t first, double* height) {
    const double cell = options_.graphic_width_points;
    // One scale for all graphics: one of the standard width fills the cell, and a narrower one is
    // drawn smaller, not stretched.
    const double pixel = cell / kStandardWidthPixels;
    std::vector<PlacedGraphic> row;
    double graphic_height = 0;
    const std::size_t end = std::min(section.items.size(), first + Columns());
    for (std::size_t i = first; i < end; ++i) {
      const ShowItem& item = section.items[i];
      const double width = item.graphic.VisibleWidth() * pixel;
      const double high = item.graphic.height_rows * options_.row_repeat * pixel;
      // Shrinks to the cell's width first, then to the height limit if still too tall. With a cell
      // of 100, a graphic of 200 x 400 gets 0.5, is still 200 high against 150, and so gets 150 /
      // 400 = 0.375, which makes it 75 x 150. The second factor is smaller than the first, so the
      // width still fits.
      double fit = 1;
      if (width > cell) fit = cell / width;
      if (high * fit > kTallestCells * cell) fit = kTallestCells * cell / high;
      PlacedGraphic placed;
      placed.item = &item;
      placed.pixel_width = pixel * fit;
      placed.pixel_height = pixel * options_.row_repeat * fit;
      const double left =
          kMarginPoints + static_cast<double>(i - first) * (cell + kColumnGapPoints);
      placed.x = left + (cell - width * fit) / 2;
      placed.label = Printable(item.label);
      Cairo().cairo_set_font_size(context_, kLabelPoints);
      cairo_text_extents_t extents;
      Cairo().cairo_text_extents(context_, placed.label.c_str(), &extents);
      // A label 150 points wide in a cell of 100 is set at 7 x 100 / 150 = 4.67 points. One of 400
      // would need 1.75 and is held at 3, so it stays wider than the cell. The advance is scaled
      // along for the centring below.
      if (extents.x_advance > cell) {
        placed.label_points =
            std::max(kSmallestLabelPoints, kLabelPoints * cell / extents.x_advance);
        extents.x_advance *= placed.label_points / kLabelPoints;
      }
      // A label still wider than its cell starts at the cell's left edge, not to the left of it.
      placed.label_x = left + std::max(0.0, (cell - extents.x_advance) / 2);
      graphic_height = std::max(graphic_height, high * fit);
      row.push_back(std::move(placed));
    }
    // Known only after the whole row is measured: graphics line up at their tops, and all labels
    // share a baseline below the tallest.
    for (PlacedGraphic& placed : row) {
      placed.label_y = graphic_height + 2 + label_ascent_;
    }
    *height = graphic_height + 2 + label_height_;
    return row;
  }

  cairo_t* context_;
  CatalogueOptions options_;
  double width_;
  double bottom_;
  int columns_ = 1;
  double label_height_ = kLabelPoints;
  double label_ascent_ = kLabelPoints;
  std::vector<Page> pages_;
  double y_ = kMarginPoints;
};

}  // namespace

// At this width the paper holds one column, which fills the space between the margins.
double LargestGraphicWidthPoints(Paper paper) { return PaperWidth(paper) - 2 * kMarginPoints; }

WrittenFile WriteCataloguePdf(const std::vector<SheetSection>& sections,
                              const CatalogueOptions& options) {
  WrittenFile failed;
  // Checked before anything else, because every later Cairo() call relies on the library being
  // loaded.
  if (LoadCairo(&failed.problem) == nullptr) return failed;
  std::string title;
  for (const SheetSection& section : sections) {
    // The PDF's title lists all sections: "GRA (3 graphics); GRB (1 graphic)".
    title += (title.empty() ? "" : "; ") + Heading(section, false);
  }
  const double width = PaperWidth(options.paper);
  const double height = PaperHeight(options.paper);
  PdfDocument document(width, height, title);
  cairo_t* context = document.context();
  // Laying out only measures on the context and draws nothing, so the first page is still blank
  // when the loop starts.
  const std::vector<Page> pages = CatalogueLayout(context, options).LayOut(sections);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const Page& page = pages[p];
    Cairo().cairo_set_source_rgb(context, 0, 0, 0);
    Cairo().cairo_select_font_face(context, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                                   CAIRO_FONT_WEIGHT_BOLD);
    Cairo().cairo_set_font_size(context, kHeadingPoints);
    for (const PlacedHeading& heading : page.headings) {
      Cairo().cairo_move_to(context, kMarginPoints, heading.y);
      Cairo().cairo_show_text(context, heading.text.c_str());
    }
    // Back from the headings' bold to the weight the labels were measured in.
    Cairo().cairo_select_font_face(context, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                                   CAIRO_FONT_WEIGHT_NORMAL);
    for (const PlacedGraphic& placed : page.graphics) {
      FillGraphic(context, placed.item->graphic, placed.x, placed.y, placed.pixel_width,
                  placed.pixel_height);
      Cairo().cairo_set_font_size(context, placed.label_points);
      Cairo().cairo_move_to(context, placed.label_x, placed.label_y);
      Cairo().cairo_show_text(context, placed.label.c_str());
    }
    const std::string footer =
        "page " + std::to_string(p + 1) + " of " + std::to_string(pages.size());
    // The size is set before measuring, since the centring depends on it. The baseline lies on the
    // bottom margin, in the strip the layout keeps free by ending its rows two footer heights
    // higher.
    Cairo().cairo_set_font_size(context, kFooterPoints);
    cairo_text_extents_t extents;
    Cairo().cairo_text_extents(context, footer.c_str(), &extents);
    Cairo().cairo_move_to(context, (width - extents.x_advance) / 2, height - kMarginPoints);
    Cairo().cairo_show_text(context, footer.c_str());
    // Ends this page and gives the next one a blank sheet; the last page needs it too.
    Cairo().cairo_show_page(context);
  }
  return document.Finish();
}

}  // namespace meldix::view
