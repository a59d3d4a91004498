#include "table/format_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "formats/art_format.h"
#include "formats/libraries.h"
#include "imaging/graphic.h"

namespace meldix::table {
namespace {

TEST(FormatTable, EveryRowIsWholeAndEveryNameNamesOneFormat) {
  std::set<std::string> names;
  for (const formats::Format& format : AllFormats()) {
    SCOPED_TRACE(format.key);
    EXPECT_FALSE(format.title.empty());
    // Files of the Apple II family are told by their names' prefixes and type suffixes, and a
    // library of one whole disk by its content, written under its own extension.
    EXPECT_TRUE(!format.files.extensions.empty() || format.naming.graphic_name_of_file != nullptr ||
                format.HoldsNoClipArt() ||
                (format.IsLibrary() && !format.naming.written_extension.empty()));
    EXPECT_TRUE(format.Readable() || format.Writable());
    EXPECT_TRUE(!format.Readable() ||
                (format.reader->identify != nullptr && format.reader->read != nullptr));
    // A format writes what it holds: a picture a file, or a library.
    if (format.Writable()) {
      EXPECT_EQ(format.writer->picture != nullptr, !format.IsLibrary());
      EXPECT_EQ(format.writer->library != nullptr || format.writer->volumes != nullptr,
                format.IsLibrary());
    }
    EXPECT_EQ(format.files.IsPair() ? format.IsLibrary() : true, true);
    EXPECT_TRUE(names.insert(std::string(format.key)).second);
    for (std::string_view alias : format.aliases) {
      EXPECT_TRUE(names.insert(std::string(alias)).second) << alias;
    }
    EXPECT_EQ(FormatNamed(format.key), &format);
  }
  EXPECT_EQ(FormatNamed("PS"), FormatNamed("printshop"));
  EXPECT_EQ(FormatNamed("NewsMaster"), FormatNamed("pm"));
  EXPECT_EQ(FormatNamed("FirstPublisher"), FormatNamed("art"));
  EXPECT_EQ(FormatNamed("tiff"), nullptr);
}

// BMP, GIF and JPEG come in only, as grey pictures that can be scaled while read, and are told
// by their content whatever their names.
TEST(FormatTable, TodaysPictureFormatsAreReadOnlyGreyRowsToldByContent) {
  struct Case {
    std::string_view key;
    std::string_view bytes;
  };
  const Case cases[] = {{"bmp", std::string_view("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18)},
                        {"gif", "GIF89a"},
                        {"jpeg", "\xFF\xD8\xFF\xE0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const formats::Format* format = FormatNamed(c.key);
    ASSERT_NE(format, nullptr);
    EXPECT_TRUE(format->Readable());
    EXPECT_FALSE(format->Writable());
    EXPECT_EQ(format->colour, formats::Colour::kGrey);
    EXPECT_NE(format->reader->read_scaled, nullptr);
    EXPECT_EQ(IdentifyPicture(c.bytes, "clip.art").format, format);
  }
  EXPECT_EQ(FormatNamed("jpg"), FormatNamed("jpeg"));
  EXPECT_EQ(PictureFormatOfExtension("jpeg"), FormatNamed("jpeg"));
  EXPECT_EQ(WritableFormatNames().find("gif"), std::string::npos);
}

TEST(FormatTable, TellsFilesByExtensionAndByContent) {
  bool is_name_file = false;
  EXPECT_EQ(PairFormatOfExtension("dat", &is_name_file), FormatNamed("ps"));
  EXPECT_FALSE(is_name_file);
  EXPECT_EQ(PairFormatOfExtension("sdr", &is_name_file), FormatNamed("pm"));
  EXPECT_TRUE(is_name_file);
  EXPECT_EQ(PairFormatOfExtension("png", &is_name_file), nullptr);
  EXPECT_EQ(PictureFormatOfExtension("pbm"), FormatNamed("pbm"));
  EXPECT_EQ(PictureFormatOfExtension("nam"), nullptr);
  // Content before the extension; a First Publisher picture, which has no signature, last.
  EXPECT_EQ(IdentifyPicture("\x89PNG\r\n\x1a\n", "cat.art").format, FormatNamed("png"));
  EXPECT_EQ(IdentifyPicture("P4\n1 1\n\x80", "cat.png").format, FormatNamed("pbm"));
  EXPECT_EQ(IdentifyPicture("", "cat.png").format, FormatNamed("png"));
  // Unknown is unknown: no row claims a text file, and nothing is guessed.
  const Identified text = IdentifyPicture("anything at all, just text\n", "notes.txt");
  EXPECT_FALSE(text.Claimed());
  EXPECT_EQ(TriedAs(text), "no kind");
  EXPECT_FALSE(IdentifyPicture("", "empty.jpg").Claimed());
}

// A First Publisher picture whose length is also a size-only kind's, by its header; the
// size-only kind by its size alone, said to be a guess; an extension of another kind outweighs a
// size.
TEST(FormatTable, HeaderConsistencyOutweighsASizeAlone) {
  auto art_of = [](int width, int height) {
    imaging::Graphic graphic;
    graphic.width_pixels = width;
    graphic.height_rows = height;
    graphic.row_bytes = static_cast<std::size_t>(width + 7) / 8;
    graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(height), '\x5A');
    return FormatNamed("art")->writer->picture(graphic, {});
  };
  struct Case {
    int width;
    int height;
    std::size_t bytes;
  };
  for (const Case& c : {Case{64, 71, 576}, Case{222, 61, 1716}, Case{96, 47, 572}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string bytes = art_of(c.width, c.height);
    ASSERT_EQ(bytes.size(), c.bytes);
    for (std::string_view name : {"PIC.ART", "PIC", "PN.ART", "PH.ART"}) {
      SCOPED_TRACE(name);
      const Identified identified = IdentifyPicture(bytes, name);
      EXPECT_EQ(identified.format, FormatNamed("art"));
      EXPECT_EQ(IdentificationNote(identified), std::nullopt);
    }
  }
  const std::string any(572, '\x5A');
  const Identified by_size = IdentifyPicture(any, "SCORPIO");
  EXPECT_EQ(by_size.format, FormatNamed("apple2"));
  EXPECT_TRUE(by_size.Weak());
  EXPECT_EQ(IdentificationNote(by_size),
            "may be Apple II Print Shop: told by its size or name alone, not by its content "
            "(--kind KIND reads it as another)");
  EXPECT_EQ(IdentifyPicture(any, "X.PBM").format, FormatNamed("pbm"));
  EXPECT_EQ(IdentifyPicture(any, "WIZARD.BIN").format, FormatNamed("apple2"));
  // Told by a name alone, a Newsroom text panel; a PBM so named is a PBM.
  EXPECT_EQ(IdentifyPicture(std::string(300, 'x'), "PN.STORY").format, FormatNamed("no-clip-art"));
  EXPECT_EQ(IdentifyPicture("P4\n1 1\n\x80", "PN.pbm").format, FormatNamed("pbm"));
}

TEST(FormatTable, NearTiesAreSaidWithTheKindToAskFor) {
  // 296 bytes that are both a Newsroom photo (a 7 x 10 frame on the Apple II: length 10, rows
  // 0-9, dots 0-6, a 255 before the bitmap's last 10 bytes) and a First Publisher picture of
  // 2,294 x 1 (edges 10, 2,304, 1,536, 1,537: one line of 288 bytes).
  std::string bytes(296, '\x00');
  bytes.replace(0, 8, std::string("\x0A\x00\x00\x09\x00\x06\x01\x06", 8));
  bytes[296 - 11] = '\xFF';
  const Identified named = IdentifyPicture(bytes, "CAT.ART");
  EXPECT_EQ(named.format, FormatNamed("newsroom"));
  EXPECT_EQ(named.rival, FormatNamed("art"));
  EXPECT_EQ(IdentificationNote(named), "may be " + std::string(FormatNamed("newsroom")->title) +
                                           " or First Publisher: given as " +
                                           std::string(FormatNamed("newsroom")->title) +
                                           "; --kind art to read it as First Publisher");
  EXPECT_EQ(TriedAs(named).find(std::string(FormatNamed("newsroom")->title) + ", First Publisher"),
            0u);
  // Without the extension the header of one outweighs the other's by more than a near tie.
  EXPECT_EQ(IdentifyPicture(bytes, "CAT").rival, nullptr);
  EXPECT_EQ(IdentifyAs(*FormatNamed("art"), bytes, "CAT.ART").format, FormatNamed("art"));
}

TEST(FormatTable, LimitsAndTheBoxesFitMakes) {
  imaging::Graphic wide;
  wide.width_pixels = 3000;
  wide.height_rows = 300;
  wide.row_bytes = 375;
  wide.rows.assign(wide.row_bytes * 300, '\0');
  const formats::Format& ps = *FormatNamed("ps");
  const formats::Format& pm = *FormatNamed("pm");
  const formats::Format& art = *FormatNamed("art");
  EXPECT_FALSE(formats::FitsFormat(ps, wide, 1));
  EXPECT_FALSE(formats::FitsFormat(pm, wide, 1));
  EXPECT_TRUE(formats::FitsFormat(art, wide, 2));
  EXPECT_TRUE(formats::FitsFormat(*FormatNamed("png"), wide, 1));
  EXPECT_EQ(formats::FitBoxFor(ps, wide, 1).width, 88);
  EXPECT_EQ(formats::FitBoxFor(ps, wide, 1).height, 52);
  EXPECT_EQ(formats::FitBoxFor(pm, wide, 1).width, 2040);
  EXPECT_EQ(formats::FitBoxFor(pm, wide, 1).height, 204);  // the aspect kept: no paper added
  EXPECT_EQ(formats::FitBoxFor(art, wide, 2).height, 300);
  const std::string names = WritableFormatNames();
  EXPECT_EQ(names.rfind("printshop (ps), printmaster (pm), art, png, pbm", 0), 0u) << names;
  EXPECT_NE(names.find(" or "), std::string::npos) << names;
}

// A PDF page is at most 14,400 points (200 inches) a side, which readers open; rows doubled
// count twice. SVG has no such limit. Both are written, never read, and take --trace.
TEST(FormatTable, VectorTargetsAndThePdfPageLimit) {
  imaging::Graphic graphic;
  graphic.width_pixels = 14400;
  graphic.height_rows = 7200;
  graphic.row_bytes = 1800;
  const formats::Format& pdf = *FormatNamed("pdf");
  const formats::Format& svg = *FormatNamed("svg");
  EXPECT_TRUE(formats::FitsFormat(pdf, graphic, 2));
  graphic.height_rows = 7201;
  EXPECT_FALSE(formats::FitsFormat(pdf, graphic, 2));
  EXPECT_EQ(formats::FitBoxFor(pdf, graphic, 2).height, 7200);
  graphic.width_pixels = 14401;
  graphic.row_bytes = 1801;
  EXPECT_FALSE(formats::FitsFormat(pdf, graphic, 1));
  EXPECT_TRUE(formats::FitsFormat(svg, graphic, 2));
  for (const formats::Format* format : {&pdf, &svg}) {
    EXPECT_TRUE(format->Traces() && format->Writable() && !format->Readable());
  }
  EXPECT_FALSE(FormatNamed("png")->Traces());
  EXPECT_EQ(TracingFormatNames(), "svg or pdf");
}

// Inspecting tells what reading would give (sizes and problems, in the same words) without a
// row decoded, or declines when only decoding tells (a high-resolution picture's lines).
TEST(FormatTable, InspectTellsWhatReadingGivesWithoutPixels) {
  auto words = [](std::initializer_list<unsigned> values) {
    std::string bytes;
    for (unsigned value : values) {
      bytes += static_cast<char>(value & 0xFF);
      bytes += static_cast<char>(value >> 8);
    }
    return bytes;
  };
  const std::string standard =
      formats::ArtHeader(4000, 3000) + std::string(formats::ArtLineBytes(4000) * 3000, '\xFF');
  const std::string huge = words({0xFFFF, 300, 300, 65535, 65535, 1}) + std::string(64, '\x80');
  const std::string high =
      words({0xFFFF, 300, 300, 16, 2, 1}) + std::string("\x01\x00\x00\x01\x00\x00", 6);
  struct Case {
    std::string bytes;
    bool told;
  };
  const formats::Format& art = *FormatNamed("art");
  ASSERT_NE(art.reader->inspect, nullptr);
  for (const Case& one : {Case{standard, true}, Case{huge, true}, Case{"\x01\x02", true},
                          Case{standard.substr(0, standard.size() - 1), true}, Case{high, false}}) {
    const formats::SourceBytes source{one.bytes, {}, "X.ART"};
    formats::CollectingSink inspected;
    formats::CollectingSink read;
    EXPECT_EQ(art.reader->inspect(source, inspected), one.told);
    if (!one.told) {
      EXPECT_TRUE(inspected.graphics.empty() && inspected.problems.empty());
      continue;
    }
    art.reader->read(source, read);
    ASSERT_EQ(inspected.graphics.size(), read.graphics.size());
    ASSERT_EQ(inspected.problems.size(), read.problems.size());
    for (std::size_t i = 0; i < read.problems.size(); ++i) {
      EXPECT_EQ(inspected.problems[i].text, read.problems[i].text);
    }
    for (std::size_t i = 0; i < read.graphics.size(); ++i) {
      const imaging::Graphic& told = inspected.graphics[i].graphic;
      const imaging::Graphic& decoded = read.graphics[i].graphic;
      EXPECT_EQ(told.width_pixels, decoded.width_pixels);
      EXPECT_EQ(told.height_rows, decoded.height_rows);
      EXPECT_EQ(told.VisibleWidth(), decoded.VisibleWidth());
      EXPECT_TRUE(told.rows.empty());
    }
  }
}

// A library is told record by record, bitmaps passed over: the same graphics (names and sizes)
// and the same problems, in the same order, as reading, sound or damaged.
TEST(FormatTable, InspectTellsWhatReadingALibraryGives) {
  auto graphic = [](std::string name, int width, int rows, std::size_t row_bytes) {
    name.resize(16, ' ');
    return imaging::Graphic{
        .name = std::move(name),
        .width_pixels = width,
        .height_rows = rows,
        .row_bytes = row_bytes,
        .rows = std::string(row_bytes * static_cast<std::size_t>(rows), '\x5A')};
  };
  const formats::LibraryFiles shop =
      formats::WritePrintShopLibrary({graphic("ONE", 88, 52, 11), graphic("TWO", 88, 52, 11)});
  const formats::LibraryFiles master =
      formats::WritePrintMasterLibrary({graphic("WIDE", 40, 3, 5), graphic("TALL", 8, 30, 1)});
  struct Case {
    const char* format;
    std::string names;
    std::string data;
    std::size_t problems;
  };
  const Case cases[] = {
      {"printshop", shop.name_file, shop.data_file, 0},
      {"printshop", shop.name_file + "ABC", shop.data_file.substr(0, 600), 2},
      {"printshop", shop.name_file.substr(0, 16), shop.data_file, 1},
      {"printmaster", master.name_file, master.data_file, 0},
      {"printmaster", master.name_file, master.data_file.substr(0, 22), 1},
      {"printmaster", master.name_file + "ABC", master.data_file.substr(0, 20), 2},
      {"printmaster", master.name_file.substr(0, 16), master.data_file, 1},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(std::string(one.format) + " " + std::to_string(one.names.size()) + " " +
                 std::to_string(one.data.size()));
    const formats::Format& format = *FormatNamed(one.format);
    ASSERT_NE(format.reader->inspect, nullptr);
    const formats::SourceBytes source{one.names, one.data, "X"};
    formats::CollectingSink inspected;
    formats::CollectingSink read;
    EXPECT_TRUE(format.reader->inspect(source, inspected));
    format.reader->read(source, read);
    ASSERT_EQ(read.problems.size(), one.problems);
    ASSERT_EQ(inspected.problems.size(), read.problems.size());
    for (std::size_t i = 0; i < read.problems.size(); ++i) {
      EXPECT_EQ(inspected.problems[i].text, read.problems[i].text);
      EXPECT_EQ(inspected.problems[i].in_name_file, read.problems[i].in_name_file);
    }
    ASSERT_EQ(inspected.graphics.size(), read.graphics.size());
    for (std::size_t i = 0; i < read.graphics.size(); ++i) {
      const imaging::Graphic& told = inspected.graphics[i].graphic;
      const imaging::Graphic& decoded = read.graphics[i].graphic;
      EXPECT_EQ(told.name, decoded.name);
      EXPECT_EQ(told.width_pixels, decoded.width_pixels);
      EXPECT_EQ(told.height_rows, decoded.height_rows);
      EXPECT_EQ(told.row_bytes, decoded.row_bytes);
      EXPECT_TRUE(told.rows.empty());
    }
  }
}

// A blank graphic of `width` x `height` with whole bytes a row; its bytes only where `format`'s
// layout rules look at them (the rows of a 65,535-pixel First Publisher side are not made).
imaging::Graphic Blank(const formats::Format& format, int width, int height) {
  imaging::Graphic graphic;
  graphic.width_pixels = width;
  graphic.height_rows = height;
  graphic.row_bytes = (static_cast<std::size_t>(width) + 7) / 8;
  if (format.writer->layout_fits != nullptr) {
    graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(height), '\0');
  }
  return graphic;
}

// The sizes of every written row come from its limits alone: a graphic of exactly the box --fit
// makes fits, one dot or one row more does not, with rows written once or twice.
TEST(FormatTable, EveryWrittenRowFitsExactlyItsFitBox) {
  for (const formats::Format& format : AllFormats()) {
    if (!format.Writable()) continue;
    for (const formats::Format* row : format.platforms.empty()
                                          ? std::vector<const formats::Format*>{&format}
                                          : std::vector<const formats::Format*>(
                                                format.platforms.begin(), format.platforms.end())) {
      const formats::Limits& limits = row->limits;
      if (limits.fixed_width == 0 && limits.largest_width == 0) continue;  // no limit
      for (int row_repeat : {1, 2}) {
        SCOPED_TRACE(std::string(row->key) + " " + std::string(row->platform) + " x" +
                     std::to_string(row_repeat));
        const formats::FitBox box =
            formats::FitBoxFor(*row, 1'000'000, 1'000'000 * row_repeat, row_repeat);
        const int width = limits.fixed_width > 0 ? limits.fixed_width : limits.largest_width;
        const int rows =
            (limits.fixed_height > 0 ? limits.fixed_height : limits.largest_rows) / row_repeat;
        if (limits.fixed_width > 0) {
          EXPECT_EQ(box.width, width);
          EXPECT_EQ(box.height, rows);
        }
        EXPECT_TRUE(formats::FitsFormat(*row, Blank(*row, width, rows), row_repeat));
        EXPECT_FALSE(formats::FitsFormat(*row, Blank(*row, width + 1, rows), row_repeat));
        EXPECT_FALSE(formats::FitsFormat(*row, Blank(*row, width, rows + 1), row_repeat));
      }
    }
  }
}

}  // namespace
}  // namespace meldix::table
