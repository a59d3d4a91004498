#pragma once
// One graphic as a one-page PDF at its print size, for layout programs: a small PDF 1.4 file
// written byte by byte (no compression, no fonts, no dates, so the same graphic always gives the
// same bytes), its ink as filled rectangles or traced outlines. The catalogues of many graphics
// with text are drawn by the view layer (view/pdf_pages.h). Pure code: bytes out. Depends on
// graphic.h, svg_graphic.h (VectorOptions) and vector_art.h.
//
//   %PDF-1.4
//   1 0 obj  << /Type /Catalog /Pages 2 0 R >>
//   2 0 obj  << /Type /Pages /Kids [3 0 R] /Count 1 >>
//   3 0 obj  << /Type /Page /Parent 2 0 R /MediaBox [0 0 W H] /Resources << /ProcSet [/PDF] >>
//               /Contents 4 0 R >>
//   4 0 obj  << /Length N >> stream: "1 0 0 -1 0 H cm" (y down, a unit a pixel), then for each
//            ink layer "R G B rg", its path ("x y w h re" a rectangle; traced: "m", "c", "l",
//            "h" a curve) and "f" (rectangles, nonzero) or "f*" (outlines, even-odd, as potrace's
//            nested curves are filled)
//   5 0 obj  << /Title (...) /Producer (MELDIX) >>   the Info dictionary
//   xref, 20 bytes an entry; trailer << /Size 6 /Root 1 0 R /Info 5 0 R >>; startxref; %%EOF

#include <string>
#include <string_view>

#include "formats/format.h"
#include "imaging/graphic.h"
#include "pictures/svg_graphic.h"

namespace meldix::pictures {

// The print size: a pixel is a point, 1/72 inch, a side (each row twice as high with
// --aspect), one dot of a printer of 72 dots an inch: an 88 x 52 graphic prints 31 x 18 mm
// (31 x 37 mm with rows doubled).
inline constexpr int kPointsAPixel = 1;
// The largest side of a page that PDF readers open: 14,400 points, 200 inches.
inline constexpr int kLargestPdfPagePoints = 14400;

// `text` (UTF-8) as a PDF text string, delimiters included: printable ASCII as a literal string,
// "(", ")" and "\" escaped; anything else as UTF-16BE with its byte order mark, in hex. A byte
// that is not part of well-formed UTF-8, and a control character, become U+FFFD.
void AppendPdfTextString(std::string& out, std::string_view text);

// The graphic alone on a page of its print size (VisibleWidth x height_rows x row_repeat
// points, at least 1 x 1), its ink layers (InkLayers) in their colours on no background: its
// pixels as rectangles (rasterised at 72 dots an inch it is the graphic exactly), or with
// options.trace its potrace outlines, a colour at a time. options.title is the document's
// title.
// REQUIRES: options.row_repeat >= 1; each side at most kLargestPdfPagePoints.
std::string WritePdfGraphic(const imaging::Graphic& graphic, const VectorOptions& options);

// The row of PDF pictures (formats/format.h).
extern const formats::Format kPdfFormat;

}  // namespace meldix::pictures
