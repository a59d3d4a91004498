/*
 * Compares the PDFs, or the parts that matter, with literal text, so that a change in spacing or
 * in the order of operators shows up. ExpectCrossReferences goes further: it reads the offsets out
 * of a finished file and follows them to the objects. The coding of titles has a test of its own,
 * since it depends on the text alone.
 */
#include "pictures/pdf_graphic.h"

#include <gtest/gtest.h>

#include <string>

#include "imaging/colour.h"
#include "support/formats_test_support.h"

namespace meldix::pictures {
namespace {

// Every entry of the cross-reference table points at its object, and startxref at the table.
void ExpectCrossReferences(const std::string& pdf, int objects) {
  // The first match is the table itself, as startxref comes after it. A title holding the same
  // word and a newline would have been coded in hex, so it cannot mislead the search.
  const std::size_t xref = pdf.find("xref\n");
  ASSERT_NE(xref, std::string::npos);
  const std::string tail = "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  EXPECT_TRUE(pdf.ends_with(tail)) << pdf.substr(xref);
  const std::string head = "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
  ASSERT_EQ(pdf.substr(xref, head.size()), head);
  for (int i = 1; i <= objects; ++i) {
    const std::string entry =
        pdf.substr(xref + head.size() + 20 * static_cast<std::size_t>(i - 1), 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n") << entry;
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    // The 7 characters counted after the number are a space, 0, a space, obj and the newline.
    EXPECT_EQ(pdf.substr(offset, std::to_string(i).size() + 7), std::to_string(i) + " 0 obj\n");
  }
}

TEST(PdfGraphic, IsThePixelsAsFilledRectanglesOnAPageOfTheirSize) {
  VectorOptions options;
  options.title = "a (b) \\c";
  options.row_repeat = 2;
  const std::string pdf = WritePdfGraphic(formats::Drawn({"#..", ".##"}), options);
  // The page is 3 x 4 because the 2 rows are doubled, and the second row starts at y 2 with its
  // two pixels joined in one rectangle. The length of 49 is 16 + 9 + 11 + 11 + 2 bytes, newlines
  // included.
  const std::string objects =
      "%PDF-1.4\n"
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 3 4] "
      "/Resources << /ProcSet [/PDF] >> /Contents 4 0 R >>\nendobj\n"
      "4 0 obj\n<< /Length 49 >>\nstream\n"
      "1 0 0 -1 0 4 cm\n"
      "0 0 0 rg\n"
      "0 0 1 2 re\n"
      "1 2 2 2 re\n"
      "f\n"
      "endstream\nendobj\n"
      "5 0 obj\n<< /Title (a \\(b\\) \\\\c) /Producer (MELDIX) >>\nendobj\n";
  EXPECT_EQ(pdf.substr(0, objects.size()), objects);
  ExpectCrossReferences(pdf, 5);
  // The same graphic gives the same bytes.
  EXPECT_EQ(WritePdfGraphic(formats::Drawn({"#..", ".##"}), options), pdf);
}

TEST(PdfGraphic, TracedIsCurvesFilledEvenOdd) {
  VectorOptions options;
  options.trace = true;
  const std::string pdf = WritePdfGraphic(formats::Drawn({
                                              "########",
                                              "########",
                                              "##....##",
                                              "##....##",
                                              "########",
                                              "########",
                                          }),
                                          options);
  EXPECT_NE(pdf.find(" m\n"), std::string::npos);
  EXPECT_EQ(pdf.find(" re\n"), std::string::npos);
  EXPECT_NE(pdf.find("h\nf*\n"), std::string::npos);
  // Two curves: the ring and its hole.
  std::size_t curves = 0;
  // Each curve is closed by an h at the end of a line, so counting those counts the curves.
  for (std::size_t at = pdf.find("h\n"); at != std::string::npos; at = pdf.find("h\n", at + 1)) {
    ++curves;
  }
  EXPECT_EQ(curves, 2u);
  ExpectCrossReferences(pdf, 5);
}

TEST(PdfGraphic, AColourGraphicIsAPathAColourWhiteLeftOut) {
  imaging::Graphic graphic = formats::Drawn({"###", "###"});
  graphic.palette = {imaging::kPrintShopGsPalette.begin(), imaging::kPrintShopGsPalette.end()};
  // Layers come in palette order, 1, 2 and 7, not in the order of the pixels. Equal neighbours in
  // a row join, as the two reds of row 1 do.
  graphic.colours = {2, 0, 1,  // red, white, blue
                     2, 2, 7};
  const std::string pdf = WritePdfGraphic(graphic, VectorOptions{});
  const std::size_t start = pdf.find("stream\n") + 7;
  EXPECT_EQ(pdf.substr(start, pdf.find("endstream") - start),
            "1 0 0 -1 0 2 cm\n"
            "0 0 1 rg\n2 0 1 1 re\nf\n"
            "1 0 0 rg\n0 0 1 1 re\n0 1 2 1 re\nf\n"
            "0 0 0 rg\n2 1 1 1 re\nf\n");
}

TEST(PdfTextString, PrintableAsciiIsLiteralAndAnythingElseUtf16) {
  struct Case {
    std::string text;
    std::string pdf;
  };
  // One character outside printable ASCII turns the whole text to UTF-16, the A after the heart
  // too. The length 4 is given because the zero byte would otherwise end the literal early.
  const Case cases[] = {
      {"CAT", "(CAT)"},
      {"", "()"},
      {"(x) \\", "(\\(x\\) \\\\)"},
      {"\xe2\x99\xa5 A", "<FEFF266500200041>"},                   // U+2665
      {"\xF0\x9F\x8E\x82", "<FEFFD83CDF82>"},                     // U+1F382, a surrogate pair
      {std::string("a\0\x1b\xff", 4), "<FEFF0061FFFDFFFDFFFD>"},  // controls, a stray byte
      {"\xe2\x80\xae", "<FEFFFFFD>"},                             // a bidirectional override
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdf);
    std::string out;
    AppendPdfTextString(out, c.text);
    EXPECT_EQ(out, c.pdf);
  }
}

}  // namespace
}  // namespace meldix::pictures
