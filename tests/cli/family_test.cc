// The Apple II family end to end: Apple II Print Shop graphics, Print Shop GS colour graphics,
// Newsroom photos and banners, New Print Shop libraries and the files that hold no clip art,
// built byte by byte, listed, converted through PNG and back, and drawn.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli_fixture.h"
#include "imaging/colour.h"
#include "support/shell.h"

namespace meldix::testing {
namespace {

// A Newsroom file: the prefix, the header with the frame, the shortest history and `bitmap`.
std::string NewsroomFile(std::string_view prefix, int y1, int y2, int x1, int x2,
                         const std::string& bitmap) {
  std::string bytes(prefix);
  bytes += static_cast<char>(bitmap.size() & 0xFF);
  bytes += static_cast<char>(bitmap.size() >> 8);
  for (int value : {y1, y2, x1, x2}) bytes += static_cast<char>(value);
  bytes += std::string("\x00\xFF", 2);
  return bytes + bitmap;
}

// Apple II Newsroom rows: 7 dots a byte in bits 0-6, bit 7 clear; the last byte's dots past
// `width` paper (1), as the writer pads them.
std::string AppleNewsroomRows(int width, int rows, int seed) {
  const int row_bytes = (width - 1) / 7 + 1;
  std::string bits = Pattern(static_cast<std::size_t>(row_bytes * rows), seed);
  for (int y = 0; y < rows; ++y) {
    for (int b = 0; b < row_bytes; ++b) {
      auto byte = static_cast<std::uint8_t>(bits[static_cast<std::size_t>(y * row_bytes + b)]);
      byte &= 0x7F;
      for (int bit = 0; bit < 7; ++bit) {
        if (b * 7 + bit >= width) byte |= static_cast<std::uint8_t>(1U << bit);
      }
      bits[static_cast<std::size_t>(y * row_bytes + b)] = static_cast<char>(byte);
    }
  }
  return bits;
}

// A colour graphic's three planes, each pixel's index of the palette from `index(x, y)`.
template <typename Index>
std::string GsPlanes(const Index& index) {
  std::string planes(1716, '\0');
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) {
      const int colour = index(x, y);
      for (int plane = 0; plane < 3; ++plane) {
        if (((colour >> (2 - plane)) & 1) == 0) continue;
        char& byte = planes[static_cast<std::size_t>(plane * 572 + y * 11 + x / 8)];
        byte = static_cast<char>(static_cast<std::uint8_t>(byte) | (0x80U >> (x % 8)));
      }
    }
  }
  return planes;
}

struct Rgb {
  int width = 0;
  int height = 0;
  std::string pixels;  // 3 bytes a pixel
};

// The picture at `path` as GraphicsMagick reads it in colour (a raw PPM); width 0 on failure.
Rgb ReadColourWithGraphicsMagick(const std::string& path) {
  const std::string ppm_path = path + ".check.ppm";
  if (Shell(("gm convert '" + path + "' 'PPM:" + ppm_path + "'").c_str()) != 0) return {};
  std::ifstream in(ppm_path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::remove(ppm_path.c_str());
  Rgb rgb;
  int most = 0;
  int read = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &rgb.width, &rgb.height, &most, &read) != 3) {
    return {};
  }
  rgb.pixels = bytes.substr(static_cast<std::size_t>(read) + 1);
  return rgb;
}

struct FamilyTest : CliTest {
  const std::string apple2 = PatternBitmap(88, 11, 52, 3).bits;
  // Stripes of the eight colours, each 11 pixels wide.
  const std::string gs = GsPlanes([](int x, int) { return x / 11; });
  const std::string apple_photo = NewsroomFile("", 0, 2, 7, 20, AppleNewsroomRows(14, 3, 5));
  const std::string c64_photo =
      NewsroomFile(std::string("\x00\xA0", 2), 0, 1, 8, 23, Pattern(4, 6));
  const std::string apple_banner = NewsroomFile("", 43, 122, 7, 246, AppleNewsroomRows(240, 80, 7));
  // Frames where real files have them: a photo at rows 20-167, a C64 banner at rows 43-122.
  const std::string framed_photo =
      NewsroomFile("", 20, 167, 7, 237, AppleNewsroomRows(231, 148, 9));
  const std::string c64_banner =
      NewsroomFile(std::string("\x00\xA0", 2), 43, 122, 8, 247, Pattern(30 * 80, 4));
};

TEST_F(FamilyTest, ListTellsEachFileItsKindSizeAndColour) {
  temp.Write("PS.MR.SUN#065800", apple2);
  temp.Write("BALLOONS#f8c323", gs);
  temp.Write("OLD.B#065800", std::string("\x00\x40\x3C\x02", 4) + apple2);  // a DOS 3.3 B file
  temp.Write("GS.ONE#f8c313", apple2 + std::string(68, '\0'));
  temp.Write("PH.EAGLE", apple_photo);
  temp.Write("PH.C64.EAGLE", c64_photo);
  temp.Write("BN.NEWS", apple_banner);
  temp.Write("BORDER#f8c311", std::string(300, '\0'));
  temp.Write("PN.FRONT", std::string(100, '\0'));
  temp.Write("FONT#060800", std::string(148, '\0'));
  temp.Write("CLIPS.POG", std::string(8, '\0') + std::string("\x02\x00", 2) + apple2 + apple2);
  temp.Write("CLIPS.PNM", PaddedName("CAT", '\0') + PaddedName("DOG", '\0'));
  // Print Shop data files of one and three records, the sizes of the Apple II graphics, stay
  // libraries beside their name files.
  WritePrintShop("GRONE", {"ONE"});
  WritePrintShop("GRTHREE", {"A", "B", "C"});
  const CliRun run = Run({"list", "--json", "."});
  ASSERT_EQ(run.status, 0) << run.err;
  struct Case {
    std::string path, kind, rest;
  };
  const Case cases[] = {
      {"BALLOONS#f8c323", "printshop-gs",
       R"j("names": ["BALLOONS"], "problems": [], "colour": true})j"},
      {"BN.NEWS", "newsroom-banner",
       R"j("width": 240, "height": 80, "count": 1}], "names": ["NEWS"])j"},
      {"BORDER#f8c311", "no-clip-art",
       R"j("note": "a Print Shop GS border, pattern or font (type $F8/$C311)")j"},
      {"CLIPS.PNM", "newprintshop", R"j("names": ["CAT", "DOG"], "problems": []})j"},
      {"FONT#060800", "no-clip-art", R"j("note": ")j"},
      {"GRONE.NAM", "printshop", R"j("graphics": 1)j"},
      {"GRTHREE.NAM", "printshop", R"j("graphics": 3)j"},
      {"GS.ONE#f8c313", "apple2", R"j("names": ["GS.ONE"])j"},
      {"OLD.B#065800", "apple2", R"j("problems": [])j"},
      {"PH.C64.EAGLE", "newsroom",
       R"j("width": 16, "height": 2, "count": 1}], "names": ["C64.EAGLE"])j"},
      {"PH.EAGLE", "newsroom", R"j("width": 14, "height": 3, "count": 1}], "names": ["EAGLE"])j"},
      {"PN.FRONT", "no-clip-art", R"j("note": "a Newsroom text panel")j"},
      {"PS.MR.SUN#065800", "apple2",
       R"j("width": 88, "height": 52, "count": 1}], "names": ["PS.MR.SUN"], "problems": []})j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t line = run.out.find("{\"path\": \"" + c.path + "\"");
    ASSERT_NE(line, std::string::npos) << run.out;
    const std::string text = run.out.substr(line, run.out.find('\n', line) - line);
    EXPECT_NE(text.find("\"kind\": \"" + c.kind + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(c.rest), std::string::npos) << text;
  }
  // The table says the same in words; convert leaves the files of no clip art alone.
  const CliRun table = Run({"list", "."});
  EXPECT_NE(table.out.find("1 x 88x52, colour"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("Newsroom banner"), std::string::npos) << table.out;
  // What a file of no clip art is, is a note, not a problem.
  const CliRun panel = Run({"list", "PN.FRONT"});
  EXPECT_EQ(panel.out,
            "FILE      KIND         GRAPHICS  SIZES  NOTES                  PROBLEMS\n"
            "PN.FRONT  no clip art         0  none   a Newsroom text panel\n");
  const CliRun convert = Run({"convert", "PN.FRONT", "--to", "png", "-o", "out"});
  EXPECT_EQ(convert.status, 1) << convert.err;
  EXPECT_EQ(convert.err,
            "PN.FRONT: a Newsroom text panel; not converted\n"
            "nothing to convert: the sources given hold no graphic\nWritten: nothing.\n");
}

// A 572-byte file with nothing else to tell it is an Apple II graphic, at the lowest
// confidence: a named file's extension still wins.
TEST_F(FamilyTest, A572ByteFileIsAnAppleIIGraphicOnlyWhenNothingElseClaimsIt) {
  temp.Write("sun", apple2);
  temp.Write("sun.art", apple2);
  const CliRun run = Run({"list", "--json", "sun", "sun.art"});
  EXPECT_NE(run.out.find(R"j("path": "sun", "files": ["sun"], "kind": "apple2")j"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find(R"j("path": "sun.art", "files": ["sun.art"], "kind": "apple2")j"),
            std::string::npos)
      << run.out;
}

// Graphics told by their size alone are taken from a folder with a line that says so; with -g,
// only the chosen graphic's line is said, by every command that picks.
TEST_F(FamilyTest, WhatAFileMayBeIsSaidOnlyOfTheGraphicsPicked) {
  MakeFolder("in");
  for (const char* name : {"in/SCORPIO", "in/WIZARD.BIN", "in/scorpio.minipix"}) {
    temp.Write(name, apple2);
  }
  const std::string may_be = ": may be Apple II Print Shop: told by its size or name alone";
  const CliRun all = Run({"list", "in"});
  EXPECT_EQ(all.status, 0) << all.err;
  for (const char* name : {"in/SCORPIO", "in/WIZARD.BIN", "in/scorpio.minipix"}) {
    EXPECT_NE(all.err.find(name + may_be), std::string::npos) << all.err;
  }
  const std::vector<std::vector<std::string>> picking = {
      {"convert", "in", "--graphic=WIZARD.BIN", "--to", "png", "-o", "out"},
      {"show", "in", "--graphic=WIZARD.BIN", "--mode", "ascii"},
      {"sheet", "in", "--graphic=WIZARD.BIN", "-o", "wizard.png"},
  };
  for (const std::vector<std::string>& arguments : picking) {
    SCOPED_TRACE(arguments.front());
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("in/WIZARD.BIN" + may_be), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("SCORPIO"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("scorpio"), std::string::npos) << run.err;
  }
}

// show --printed draws an Apple II Print Shop pixel two columns wide and three rows tall; a kind
// whose printed shape is not known (PBM) stays square.
TEST_F(FamilyTest, ShowDrawsEachKindAtItsPrintedShape) {
  temp.Write("SCORPIO", apple2);
  temp.Write("cat.pbm", "P4\n88 52\n" + apple2);
  for (const auto& [file, width, rows] :
       std::vector<std::tuple<std::string, std::size_t, std::size_t>>{{"SCORPIO", 176, 156},
                                                                      {"cat.pbm", 88, 52}}) {
    SCOPED_TRACE(file);
    const CliRun run = Run({"show", file, "--printed", "--mode", "ascii"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> pixels;
    for (std::string line; std::getline(lines, line) && !line.empty() && line[0] != '1';) {
      pixels.push_back(line);
    }
    ASSERT_EQ(pixels.size(), rows);
    EXPECT_EQ(pixels[0].size(), width);
    if (width == 176) {
      EXPECT_EQ(pixels[1], pixels[0]);
      EXPECT_EQ(pixels[0][0], pixels[0][1]);
    }
  }
}

// A Newsroom file's platform is listed, and is the one written when --platform is not given.
TEST_F(FamilyTest, NewsroomFilesKeepTheirPlatform) {
  MakeFolder("in");
  temp.Write("in/BN.YEWNUK", c64_banner);
  temp.Write("in/PH.UN", framed_photo);
  const CliRun list = Run({"list", "in"});
  EXPECT_NE(list.out.find("in/BN.YEWNUK  Newsroom banner (C64)"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("in/PH.UN      Newsroom photo (Apple II)"), std::string::npos)
      << list.out;
  EXPECT_NE(Run({"list", "--json", "in/BN.YEWNUK"}).out.find(R"j("platform": "c64")j"),
            std::string::npos);
  ASSERT_EQ(Run({"convert", "in/BN.YEWNUK", "--to", "newsroom-banner", "-o", "out"}).status, 0);
  EXPECT_TRUE(SameBytes(temp.Read("out/BN.YEWNUK"), c64_banner));
  // A folder of photos and banners --to newsroom: each stays its kind, on the platform asked.
  const CliRun both = Run({"convert", "in", "--to", "newsroom", "--platform", "c64", "-o", "c64"});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_TRUE(SameBytes(temp.Read("c64/BN.YEWNUK"), c64_banner));
  const CliRun listed = Run({"list", "c64"});
  EXPECT_NE(listed.out.find("c64/BN.YEWNUK  Newsroom banner (C64)"), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("c64/PH.UN      Newsroom photo (C64)"), std::string::npos)
      << listed.out;
}

TEST_F(FamilyTest, EachWriterRoundTripsThroughPngByteForByte) {
  struct Case {
    std::string file, bytes, kind, png;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"PS.MR.SUN#065800", apple2, "apple2", "PS.MR.SUN.png", {}},
      {"BALLOONS#f8c323", gs, "printshop-gs", "BALLOONS.png", {}},
      {"PH.EAGLE", apple_photo, "newsroom", "EAGLE.png", {}},
      {"PH.EAGLE", c64_photo, "newsroom", "EAGLE.png", {"--platform", "c64"}},
      {"BN.NEWS", apple_banner, "newsroom-banner", "NEWS.png", {}},
      {"PH.UN", framed_photo, "newsroom", "UN.png", {}},
      {"BN.YEWNUK", c64_banner, "newsroom-banner", "YEWNUK.png", {"--platform", "c64"}},
  };
  int run_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + (c.options.empty() ? "" : c.options.back()));
    const std::string folder = "run" + std::to_string(++run_number);
    std::filesystem::create_directory(temp.path() / folder);
    temp.Write(folder + "/" + c.file, c.bytes);
    CliRun run = Run({"convert", folder + "/" + c.file, "--to", "png", "-o", folder + "/png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(folder + "/png"), std::vector<std::string>{c.png});
    std::vector<std::string> back = {"convert", folder + "/png/" + c.png, "--to", c.kind,
                                     "-o",      folder + "/back"};
    back.insert(back.end(), c.options.begin(), c.options.end());
    run = Run(back);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(folder + "/back"), std::vector<std::string>{[&] {
                if (c.kind == "apple2") return std::string("PS.MR.SUN#065800");
                if (c.kind == "printshop-gs") return std::string("BALLOONS#f8c323");
                return c.file;
              }()});
    EXPECT_TRUE(
        SameBytes(temp.Read(folder + "/back/" + FilesIn(folder + "/back").front()), c.bytes));
    // The pictures as an independent reader sees them.
    if (!GraphicsMagickInstalled()) continue;
    const Rgb rgb = ReadColourWithGraphicsMagick(Path(folder + "/png/" + c.png));
    EXPECT_GT(rgb.width, 0);
    if (c.kind == "printshop-gs") {
      ASSERT_EQ(rgb.width, 88);
      // Each stripe its colour of the palette: white, blue, red, purple, yellow, ...
      const char* const expected[] = {"\xFF\xFF\xFF", "\x00\x00\xFF", "\xFF\x00\x00",
                                      "\xCC\x00\xCC", "\xFF\xFF\x00", "\x00\xFF\x00",
                                      "\xFF\x66\x00", "\x00\x00\x00"};
      for (int stripe = 0; stripe < 8; ++stripe) {
        EXPECT_EQ(rgb.pixels.substr(static_cast<std::size_t>(3 * (stripe * 11 + 5)), 3),
                  std::string(expected[stripe], 3))
            << "stripe " << stripe;
      }
      // A true-colour PNG of the same picture maps back onto the same colours.
      ASSERT_EQ(Shell(("gm convert '" + Path(folder + "/png/" + c.png) +
                       "' -type TrueColor 'PNG24:" + Path(folder + "/rgb.png") + "'")
                          .c_str()),
                0);
      run = Run({"convert", folder + "/rgb.png", "--to", "gs", "-o", folder + "/rgb"});
      ASSERT_EQ(run.status, 0) << run.err;
      ASSERT_EQ(FilesIn(folder + "/rgb").size(), 1u);
      EXPECT_TRUE(
          SameBytes(temp.Read(folder + "/rgb/" + FilesIn(folder + "/rgb").front()), c.bytes));
      // Twice the size, brought back with --fit scale: the same colours.
      ASSERT_EQ(Shell(("gm convert '" + Path(folder + "/rgb.png") + "' -scale 200% '" +
                       Path(folder + "/big.png") + "'")
                          .c_str()),
                0);
      run = Run(
          {"convert", folder + "/big.png", "--to", "gs", "--fit", "scale", "-o", folder + "/big"});
      ASSERT_EQ(run.status, 0) << run.err;
      ASSERT_EQ(FilesIn(folder + "/big").size(), 1u);
      EXPECT_TRUE(
          SameBytes(temp.Read(folder + "/big/" + FilesIn(folder + "/big").front()), c.bytes));
    }
  }
}

TEST_F(FamilyTest, PrintShopRecordsAndNamesTravelThroughTheFamily) {
  const std::vector<Bitmap> bitmaps = WritePrintShop("GRPETS", {"Mr. Sun", "2 cats"});
  // A record to an Apple II graphic named for a disk tool, and back: the same 572 bytes.
  CliRun run = Run({"convert", "GRPETS", "--to", "apple2", "-o", "a2", "--flat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("a2"), (std::vector<std::string>{"CATS#065800", "MR.SUN#065800"}));
  EXPECT_EQ(temp.Read("a2/MR.SUN#065800"), bitmaps[0].bits);
  run = Run({"convert", "a2/MR.SUN#065800", "a2/CATS#065800", "--to", "ps", "-o", "GRBACK"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(temp.Read("GRBACK.dat"), bitmaps[0].bits + bitmaps[1].bits);
  // A monochrome graphic in colour is black on white: every plane its ink.
  run = Run({"convert", "GRPETS", "--to", "printshop-gs", "-o", "gs", "--flat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(temp.Read("gs/MR.SUN#f8c323"), bitmaps[0].bits + bitmaps[0].bits + bitmaps[0].bits);
  // Newsroom names: the prefix and the platform's length.
  run = Run({"convert", "GRPETS", "--to", "newsroom", "--platform", "c64", "-o", "c64", "--flat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("c64"), (std::vector<std::string>{"PH.2CATS", "PH.MR.SUN"}));
  // A New Print Shop library to Print Shop: the same records, the same names.
  temp.Write("CLIPS.POG", std::string(8, '\x55') + std::string("\x02\x00", 2) + bitmaps[0].bits +
                              bitmaps[1].bits);
  temp.Write("CLIPS.PNM", PaddedName("CAT", '\0') + PaddedName("DOG", '\0'));
  run = Run({"convert", "CLIPS.PNM", "--to", "ps", "-o", "GRCLIPS"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(temp.Read("GRCLIPS.dat"), bitmaps[0].bits + bitmaps[1].bits);
  EXPECT_EQ(temp.Read("GRCLIPS.nam"), temp.Read("CLIPS.PNM"));
}

// Into a monochrome kind every colour but white is ink by default, so that a light colour
// region (orange, luminance 151) stays visible; --threshold goes by luminance. The summary
// says once that colours were merged; a kind that keeps colours says nothing.
TEST_F(FamilyTest, ColourBecomesInkVisiblyAndTheSummarySaysSo) {
  temp.Write("ORANGE#f8c323", GsPlanes([](int, int) { return 6; }));
  struct Case {
    std::vector<std::string> options;
    char row_byte;
  };
  const Case cases[] = {
      {{}, '\xFF'}, {{"--threshold", "128"}, '\0'}, {{"--threshold", "200"}, '\xFF'}};
  int run_number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(run_number);
    const std::string folder = "pbm" + std::to_string(++run_number);
    std::vector<std::string> arguments = {"convert", "ORANGE#f8c323", "--to", "pbm", "-o", folder};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliRun run = Run(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(temp.Read(folder + "/ORANGE.pbm"), "P4\n88 52\n" + std::string(572, c.row_byte));
    EXPECT_EQ(run.err,
              "Written: 1 picture. Colours merged: 1 graphic made black and white (every colour "
              "but white is ink; --threshold N or --dither go by luminance).\n");
  }
  EXPECT_EQ(Run({"convert", "ORANGE#f8c323", "--to", "png", "-o", "png"}).err,
            "Written: 1 picture.\n");
  const CliRun show = Run({"show", "ORANGE#f8c323", "--mode", "ascii"});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find(std::string(88, '#')), std::string::npos) << show.out;
}

// A colour PNG that MELDIX wrote is a colour source for every command: list says colour, a
// PNG, an SVG and a Print Shop GS graphic made of it have every pixel's colour, a sheet draws
// it in colour, and a monochrome kind takes every colour but white as ink and says so.
TEST_F(FamilyTest, AColourPngIsAColourSourceForEveryCommand) {
  if (!GraphicsMagickInstalled()) GTEST_SKIP() << "GraphicsMagick (gm) is not installed";
  const auto index = [](int x, int y) { return (x / 3 + y / 2) % 8; };
  const std::string planes = GsPlanes(index);
  temp.Write("MIX#f8c323", planes);
  ASSERT_EQ(Run({"convert", "MIX#f8c323", "--to", "png", "-o", "png"}).status, 0);
  const CliRun list = Run({"list", "png/MIX.png"});
  EXPECT_NE(list.out.find("1 x 88x52, colour"), std::string::npos) << list.out;
  // Every pixel of a picture as GraphicsMagick reads it is its colour of the palette.
  const auto expect_colours = [&](const std::string& path) {
    SCOPED_TRACE(path);
    const Rgb rgb = ReadColourWithGraphicsMagick(Path(path));
    ASSERT_EQ(rgb.width, 88);
    ASSERT_EQ(rgb.height, 52);
    for (int y = 0; y < 52; ++y) {
      for (int x = 0; x < 88; ++x) {
        const imaging::PaletteColour colour =
            imaging::kPrintShopGsPalette[static_cast<std::size_t>(index(x, y))];
        const std::size_t at = 3 * static_cast<std::size_t>(y * 88 + x);
        ASSERT_EQ(rgb.pixels.substr(at, 3),
                  std::string({static_cast<char>(colour.red), static_cast<char>(colour.green),
                               static_cast<char>(colour.blue)}))
            << x << "," << y;
      }
    }
  };
  for (const char* kind : {"png", "svg", "gs"}) {
    const CliRun run =
        Run({"convert", "png/MIX.png", "--to", kind, "-o", kind + std::string("2"), "--flat"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Written: 1 picture.\n") << kind;
  }
  expect_colours("png2/MIX.png");
  EXPECT_EQ(temp.Read("gs2/MIX#f8c323"), planes);
  ASSERT_EQ(
      Shell(("rsvg-convert '" + Path("svg2/MIX.svg") + "' -o '" + Path("svg.png") + "'").c_str()),
      0);
  expect_colours("svg.png");

  // On a sheet, each colour covers as much as it does in the graphic, times the scale squared.
  ASSERT_EQ(Run({"sheet", "png", "-o", "sheet.png"}).status, 0);
  const Rgb sheet = ReadColourWithGraphicsMagick(Path("sheet.png"));
  std::vector<std::size_t> seen(8, 0);
  for (std::size_t at = 0; at + 3 <= sheet.pixels.size(); at += 3) {
    for (std::size_t i = 1; i < 7; ++i) {
      const imaging::PaletteColour& colour = imaging::kPrintShopGsPalette[i];
      if (sheet.pixels.compare(
              at, 3,
              std::string({static_cast<char>(colour.red), static_cast<char>(colour.green),
                           static_cast<char>(colour.blue)})) == 0) {
        ++seen[i];
      }
    }
  }
  std::vector<std::size_t> in_graphic(8, 0);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) ++in_graphic[static_cast<std::size_t>(index(x, y))];
  }
  ASSERT_GT(seen[1], 0u);
  const std::size_t scale_squared = seen[1] / in_graphic[1];
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(seen[i], scale_squared * in_graphic[i]) << i;

  // To black and white: every colour but white is ink, and the summary says colours merged.
  const CliRun pbm = Run({"convert", "png/MIX.png", "--to", "pbm", "-o", "pbm"});
  ASSERT_EQ(pbm.status, 0) << pbm.err;
  EXPECT_NE(pbm.err.find("Colours merged: 1 graphic"), std::string::npos) << pbm.err;
  // The rows of the graphic with ink where `ink(colour index)`.
  const auto rows_where = [&](const auto& ink) {
    std::string rows(572, '\0');
    for (int y = 0; y < 52; ++y) {
      for (int x = 0; x < 88; ++x) {
        if (!ink(index(x, y))) continue;
        char& byte = rows[static_cast<std::size_t>(y * 11 + x / 8)];
        byte = static_cast<char>(static_cast<std::uint8_t>(byte) | (0x80U >> (x % 8)));
      }
    }
    return rows;
  };
  const std::string not_white = rows_where([](int i) { return i != 0; });
  EXPECT_EQ(temp.Read("pbm/MIX.pbm"), "P4\n88 52\n" + not_white);
  // Twice the size, fitted to Print Shop: the same ink, or by luminance with --threshold
  // (yellow 247 and green 220 are paper below 200).
  ASSERT_EQ(Shell(("gm convert '" + Path("png/MIX.png") + "' -scale 200% '" + Path("big.png") + "'")
                      .c_str()),
            0);
  ASSERT_EQ(Run({"convert", "big.png", "--to", "ps", "--fit", "scale", "-o", "GRFIT"}).status, 0);
  EXPECT_EQ(temp.Read("GRFIT.dat"), not_white);
  ASSERT_EQ(Run({"convert", "big.png", "--to", "ps", "--fit", "scale", "--threshold", "200", "-o",
                 "GRLIGHT"})
                .status,
            0);
  EXPECT_EQ(temp.Read("GRLIGHT.dat"), rows_where([](int i) { return i != 0 && i != 4 && i != 5; }));
}

TEST_F(FamilyTest, KindsAndPlatformsThatCannotBeWrittenAreUsageErrors) {
  WritePrintShop("GRPETS", {"CAT"});
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--to", "newprintshop"},
       "meldix convert: --to newprintshop: New Print Shop libraries are read only: the first 8 "
       "bytes of a .POG file are not known, so a file written could not be trusted to load "
       "(see 'meldix convert --help')\n"},
      {{"--to", "newsroom", "--platform", "zx81"},
       "meldix convert: --platform zx81 is no platform; give apple2 or c64 (see 'meldix "
       "convert --help')\n"},
      {{"--to", "png", "--platform", "c64"},
       "meldix convert: --platform applies to newsroom and newsroom-banner only (see 'meldix "
       "convert --help')\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"convert", "GRPETS"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.error);
    EXPECT_EQ(FilesIn(), (std::vector<std::string>{"GRPETS.DAT", "GRPETS.NAM"}));
  }
}

}  // namespace
}  // namespace meldix::testing
