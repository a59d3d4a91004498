/*
 * Writes a PDF as plain text from front to back. WritePdfGraphic splits the graphic into ink
 * layers, traces them once if asked, and runs ContentStream twice: first into a ContentOut that
 * just counts, then into the file, because the stream's length stands ahead of it. Both runs need
 * the same arguments, or the length would be wrong. The start of each object is noted as it is
 * appended and the closing table is made from those offsets, so nothing may be inserted into text
 * already written.
 */
#include "pictures/pdf_graphic.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "formats/format.h"
#include "imaging/vector_art.h"

namespace meldix::pictures {
namespace {

// Empty text passes and becomes (). A byte of 80 or more fails either way: where char is signed it
// is negative, and where it is unsigned it is above 7E.
bool PrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

void AppendHex16(std::string& out, unsigned value) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", value & 0xFFFFu);
  out += hex;
}

// Where the content stream goes: appended to a file, or only counted (its /Length comes before
// it, and the stream of the largest graphics is held once, so it is made twice).
class ContentOut {
 public:
  // A null file means count only. The string is not owned and has to outlive this object.
  explicit ContentOut(std::string* file) : file_(file) {}
  void operator+=(std::string_view text) {
    bytes_ += text.size();
    if (file_ != nullptr) *file_ += text;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::string* file_;
  std::size_t bytes_ = 0;
};

void AppendDecimalTo(ContentOut& out, double value, std::string_view after) {
  std::string text;
  imaging::AppendDecimal(text, value);
  text += after;
  out += text;
}

void AppendPoint(ContentOut& out, const imaging::OutlinePoint& point) {
  AppendDecimalTo(out, point.x, " ");
  AppendDecimalTo(out, point.y, " ");
}

void AppendOutlines(ContentOut& out, const std::vector<imaging::OutlineCurve>& curves) {
  for (const imaging::OutlineCurve& curve : curves) {
    AppendPoint(out, curve.start);
    out += "m\n";
    for (const imaging::OutlineSegment& segment : curve.segments) {
      // A corner is two straight lines that meet at control2, and control1 is not used. Otherwise
      // the segment is one cubic curve, which PDF starts from the current point, so three points
      // are enough.
      if (segment.corner) {
        AppendPoint(out, segment.control2);
        out += "l\n";
        AppendPoint(out, segment.end);
        out += "l\n";
      } else {
        AppendPoint(out, segment.control1);
        AppendPoint(out, segment.control2);
        AppendPoint(out, segment.end);
        out += "c\n";
      }
    }
    out += "h\n";
  }
}

// The content stream: for each layer of `layers` with ink, its colour, its path (its
// rectangles, or its `traced` curves when tracing) and its fill.
void ContentStream(const std::vector<imaging::InkLayer>& layers,
                   const std::vector<std::vector<imaging::OutlineCurve>>& traced,
                   const VectorOptions& options, int height, ContentOut& out) {
  // y down from the top left corner, as the graphic's rows run.
  out += "1 0 0 -1 0 " + std::to_string(height) + " cm\n";
  for (std::size_t i = 0; i < layers.size(); ++i) {
    std::string colour;
    for (const std::uint8_t component :
         {layers[i].colour.red, layers[i].colour.green, layers[i].colour.blue}) {
      imaging::AppendDecimal(colour, component / 255.0);
      colour += ' ';
    }
    colour += "rg\n";
    if (options.trace) {
      // Skipped before the colour is written, so that no fill without a path is left in the
      // stream.
      if (traced[i].empty()) continue;
      out += colour;
      AppendOutlines(out, traced[i]);
      out += "f*\n";
      continue;
    }
    bool any = false;
    imaging::ForEachInkRectangle(
        layers[i].ink, options.row_repeat, [&](const imaging::InkRectangle& rectangle) {
          // The colour waits for the first rectangle, as it is not known earlier whether the layer
          // has ink. One fill after the loop then paints all its rectangles.
          if (!any) out += colour;
          any = true;
          out += std::to_string(rectangle.x) + ' ' + std::to_string(rectangle.y) + ' ' +
                 std::to_string(rectangle.width) + ' ' + std::to_string(rectangle.height) + " re\n";
        });
    if (any) out += "f\n";
  }
}

}  // namespace

void AppendPdfTextString(std::string& out, std::string_view text) {
  if (PrintableAscii(text)) {
    out += '(';
    for (const char c : text) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    out += ')';
    return;
  }
  out += "<FEFF";
  base::ForEachCodePoint(text, [&out](char32_t c) {
    if (base::IsShownAsReplacement(c)) c = U'\uFFFD';
    // Beyond FFFF a code point takes two UTF-16 units: U+1F382 less 10000 is F382, whose upper
    // bits give D83C and lower ten bits DF82.
    if (c >= 0x10000) {
      const char32_t offset = c - 0x10000;
      AppendHex16(out, 0xD800 + (offset >> 10));
      AppendHex16(out, 0xDC00 + (offset & 0x3FF));
    } else {
      AppendHex16(out, c);
    }
  });
  out += '>';
}

std::string WritePdfGraphic(const imaging::Graphic& graphic, const VectorOptions& options) {
  const int width = std::max(1, graphic.VisibleWidth()) * kPointsAPixel;
  const int height = std::max(1, graphic.height_rows * options.row_repeat) * kPointsAPixel;
  std::string info = "<< /Title ";
  AppendPdfTextString(info, options.title);
  info += " /Producer (MELDIX) >>";
  const std::vector<imaging::InkLayer> layers = imaging::InkLayers(graphic);
  std::vector<std::vector<imaging::OutlineCurve>> traced(layers.size());
  if (options.trace) {
    for (std::size_t i = 0; i < layers.size(); ++i) {
      traced[i] = imaging::TraceGraphic(layers[i].ink, options.row_repeat, options.trace_options);
    }
  }
  ContentOut counted(nullptr);
  ContentStream(layers, traced, options, height, counted);
  // The position fixes the number: entry i becomes object i + 1, and the references inside the
  // strings rely on it. The stream object is left open here, to be completed when it is appended.
  const std::array<std::string, 5> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + ' ' +
          std::to_string(height) + "] /Resources << /ProcSet [/PDF] >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(counted.bytes()) + " >>\nstream\n",
      info,
  };
  std::string out = "%PDF-1.4\n";
  out.reserve(counted.bytes() + 1024);
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i];
    if (i == 3) {
      ContentOut content(&out);
      ContentStream(layers, traced, options, height, content);
      out += "endstream";
    }
    out += "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  // Each entry must be 20 bytes, since readers find entry n by multiplying: 10 digits, a space, 5
  // digits, a space, the letter n, then a space and a newline. The buffer also holds the closing
  // zero.
  for (const std::size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

namespace {

// ---- The row: written only, one graphic a page of at most 200 inches a side. ----

std::string WritePdfFile(const imaging::Graphic& graphic, const formats::WriteOptions& options) {
  // The values are matched by position, so their order has to follow the members of VectorOptions.
  return WritePdfGraphic(graphic, {options.row_repeat, std::string(options.title), options.trace,
                                   options.trace_options});
}

constexpr std::array<std::string_view, 1> kPdfExtensions{"pdf"};
constexpr formats::Writer kPdfWriter{.picture = WritePdfFile, .keeps_colour = true, .traces = true};

}  // namespace

// The extern declaration in the header gives this constant external linkage, which constexpr alone
// would not. The two limits follow the constants, but the sizes in the stated text are typed out
// and have to be changed along with them.
constexpr formats::Format kPdfFormat{
    .key = "pdf",
    .title = "PDF",
    .files = {.extensions = kPdfExtensions},
    .limits = {.largest_width = kLargestPdfPagePoints / kPointsAPixel,
               .largest_rows = kLargestPdfPagePoints / kPointsAPixel,
               .stated = "a PDF page (at most 14,400 x 14,400 pixels, 200 inches a side)"},
    .naming = {.written_extension = ".pdf"},
    .writer = &kPdfWriter,
};

}  // namespace meldix::pictures
