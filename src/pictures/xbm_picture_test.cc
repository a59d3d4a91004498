/*
 * Checks XBM writing, recognition and reading through the format table's row alone. Bytes go
 * through the row's reader into a collecting sink, whose graphics and problem texts are compared;
 * a small drawn picture goes the other way through the writer and is compared as text.
 * GraphicsMagick reads the output too, so that writer and reader cannot merely agree with each
 * other.
 */
#include <gtest/gtest.h>

#include <string>

#include "imaging/graphic.h"
#include "support/formats_test_support.h"
#include "table/format_table.h"

namespace meldix::pictures {
namespace {

// XBM through the format table alone, as every caller meets it.
const formats::Format& Xbm() { return *table::FormatNamed("xbm"); }

// What the reader gives: the graphics, and the problems' texts.
struct Collected {
  std::vector<imaging::Graphic> graphics;
  std::vector<std::string> problems;
};

// An XBM is one file, so the source's second part stays empty. The graphics are moved out of the
// sink, and of each problem only the text is kept.
Collected ReadThroughTable(std::string_view bytes) {
  formats::CollectingSink sink;
  Xbm().reader->read({bytes, {}, "picture.xbm"}, sink);
  Collected collected;
  for (formats::ReadGraphic& read : sink.graphics)
    collected.graphics.push_back(std::move(read.graphic));
  for (const base::Problem& problem : sink.problems) collected.problems.push_back(problem.text);
  return collected;
}

// Eleven pixels wide, so that each row takes two bytes and the second is only partly used: the top
// row sets bits 0 and 10, which gives 0x01, 0x04.
const imaging::Graphic kPicture = formats::Drawn({"#.........#", ".#.......#.", "###########"});

TEST(Xbm, WritesX11TextWithTheLowBitLeftmost) {
  formats::WriteOptions options;
  options.title = "TOP HAT";
  EXPECT_EQ(Xbm().writer->picture(kPicture, options),
            "#define TOP_HAT_width 11\n#define TOP_HAT_height 3\n"
            "static unsigned char TOP_HAT_bits[] = {\n  0x01, 0x04, 0x02, 0x02, 0xff, 0x07};\n");
  options.row_repeat = 2;
  options.title = "";
  const std::string twice = Xbm().writer->picture(formats::Drawn({"#."}), options);
  EXPECT_EQ(twice,
            "#define meldix_width 2\n#define meldix_height 2\n"
            "static unsigned char meldix_bits[] = {\n  0x01, 0x01};\n");
}

TEST(Xbm, ReadsWhatItWritesAndWhatOthersWrite) {
  const std::string written = Xbm().writer->picture(kPicture, formats::WriteOptions{});
  EXPECT_EQ(table::IdentifyPicture(written, "any.name").format, &Xbm());
  Collected read = ReadThroughTable(written);
  ASSERT_EQ(read.graphics.size(), 1u);
  EXPECT_EQ(read.graphics[0].rows, kPicture.rows);
  EXPECT_EQ(read.graphics[0].width_pixels, 11);
  // As X's own tools write it: hot spot, capitals in the hex, bits beyond the width set.
  read = ReadThroughTable(
      "#define b_width 3\n#define b_height 2\n#define b_x_hot 1\n#define b_y_hot 1\n"
      "static char b_bits[] = {\n   0xFD, 0x02 };\n");
  ASSERT_EQ(read.graphics.size(), 1u) << read.problems.front();
  // Within the width of 3, 0xFD has bits 0 and 2 set: the row is "#.#", held highest bit first as
  // 0xA0, and bits 3 to 7 are dropped. 0x02 is ".#.", held as 0x40.
  EXPECT_EQ(read.graphics[0].rows, std::string("\xA0\x40", 2));
  // A name that holds "short" is no X10 bitmap (found by the fuzzer: a title "shortcake" was
  // written and then refused).
  formats::WriteOptions options;
  options.title = "shortcake";
  read = ReadThroughTable(Xbm().writer->picture(kPicture, options));
  ASSERT_EQ(read.graphics.size(), 1u) << read.problems.front();
  EXPECT_EQ(read.graphics[0].rows, kPicture.rows);
}

TEST(Xbm, RefusesWhatItCannotHold) {
  // In turn: no height or data, one byte for two rows, a width of zero, a side above 65,535, X10's
  // short data, and a value that is no number.
  const char* const refused[] = {
      "#define a_width 8\n",
      "#define a_width 8\n#define a_height 2\nstatic unsigned char a_bits[] = { 0x01 };\n",
      "#define a_width 0\n#define a_height 2\nstatic unsigned char a_bits[] = { };\n",
      "#define a_width 70000\n#define a_height 1\nstatic unsigned char a_bits[] = { };\n",
      "#define a_width 16\n#define a_height 1\nstatic unsigned short a_bits[] = { 0x0001 };\n",
      "#define a_width 8\n#define a_height 1\nstatic unsigned char a_bits[] = { zz };\n",
  };
  for (const char* bytes : refused) {
    SCOPED_TRACE(bytes);
    const Collected read = ReadThroughTable(bytes);
    EXPECT_TRUE(read.graphics.empty());
    EXPECT_EQ(read.problems.size(), 1u);
  }
}

TEST(Xbm, GraphicsMagickReadsWhatIsWritten) {
  formats::WriteOptions options;
  options.row_repeat = 2;
  formats::ExpectGraphicsMagickReads(Xbm().writer->picture(kPicture, options), "XBM", kPicture, 2);
}

}  // namespace
}  // namespace meldix::pictures
