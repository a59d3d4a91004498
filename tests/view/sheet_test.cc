// `meldix sheet` read back by independent tools: GraphicsMagick for the PNG, an XML parser and
// librsvg's rasteriser for the SVG. Every graphic's pixels are found at their place on the sheet,
// exactly, and every name is the graphic's name as the menu program lists it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/program_process.h"
#include "support/temp_directory.h"
#include "view_libraries.h"

namespace meldix::testing {
namespace {

// The output of a shell command, and whether it succeeded.
std::string Capture(const std::string& command, bool* ok = nullptr) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = ::pclose(pipe);
  if (ok != nullptr) *ok = status == 0;
  return output;
}

// A picture as GraphicsMagick reads it, as a raw PBM (1 = black).
struct Bitmap {
  int width = 0;
  int height = 0;
  std::string bits;
  std::size_t row_bytes = 0;
  bool Black(int x, int y) const {
    const auto byte = static_cast<unsigned char>(
        bits[static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x) / 8]);
    return ((byte >> (7 - x % 8)) & 1) != 0;
  }
};

Bitmap ReadWithGraphicsMagick(const std::string& path) {
  bool ok = false;
  const std::string pbm =
      Capture("gm convert '" + path + "' -threshold 50% pbm:- 2>/dev/null", &ok);
  Bitmap bitmap;
  if (!ok) return bitmap;
  int consumed = 0;
  if (std::sscanf(pbm.c_str(), "P4 %d %d%n", &bitmap.width, &bitmap.height, &consumed) != 2) {
    return bitmap;
  }
  bitmap.row_bytes = static_cast<std::size_t>(bitmap.width + 7) / 8;
  bitmap.bits = pbm.substr(static_cast<std::size_t>(consumed) + 1);
  return bitmap;
}

// The graphic `index` of GRTEST (88 x 52 from its data bytes) at (x, y) on the sheet, each
// pixel `scale_x` x `scale_y`, with paper in a frame of 4 pixels around it.
void ExpectGraphicAt(const Bitmap& sheet, const std::string& data, int index, int x, int y,
                     int scale_x, int scale_y) {
  const std::string record =
      data.substr(static_cast<std::size_t>(index) * kDataRecordBytes, kDataRecordBytes);
  ASSERT_LE(x + 88 * scale_x + 4, sheet.width);
  ASSERT_LE(y + 52 * scale_y + 2, sheet.height);
  for (int sy = y - 4; sy < y + 52 * scale_y + 2; ++sy) {
    for (int sx = x - 4; sx < x + 88 * scale_x + 4; ++sx) {
      bool ink = false;
      if (sx >= x && sx < x + 88 * scale_x && sy >= y && sy < y + 52 * scale_y) {
        const int gx = (sx - x) / scale_x;
        const int gy = (sy - y) / scale_y;
        const auto byte =
            static_cast<unsigned char>(record[static_cast<std::size_t>(gy * 11 + gx / 8)]);
        ink = ((byte >> (7 - gx % 8)) & 1) != 0;
      }
      ASSERT_EQ(sheet.Black(sx, sy), ink) << "graphic " << index + 1 << " at " << sx << ", " << sy;
    }
  }
}

class Sheet : public ::testing::Test {
 protected:
  void SetUp() override { data_ = WritePrintShopLibrary(directory_); }
  Outcome Meldix(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {MELDIX_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramProcess process(argv, directory_.str());
    Outcome outcome;
    outcome.status = process.Wait(std::chrono::seconds(60));
    outcome.output = process.output();
    return outcome;
  }
  std::string Path(const std::string& name) const { return (directory_.path() / name).string(); }

  TempDirectory directory_;
  std::string data_;
};

// With --columns 2 at scale 2: margins and gaps of 16, a 32-pixel title, cells 176 wide and
// 104 + 4 + 16 high (6 more rows of 52 with --aspect... twice 104 then).
TEST_F(Sheet, PngHoldsEveryGraphicAtItsPlace) {
  const Outcome outcome = Meldix({"sheet", "grtest", "-o", "test.png", "--columns", "2"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const Bitmap sheet = ReadWithGraphicsMagick(Path("test.png"));
  ASSERT_EQ(sheet.width, 16 + 176 + 16 + 176 + 16);
  ASSERT_EQ(sheet.height, 64 + 124 + 16 + 124 + 16);
  ExpectGraphicAt(sheet, data_, 0, 16, 64, 2, 2);
  ExpectGraphicAt(sheet, data_, 1, 208, 64, 2, 2);
  ExpectGraphicAt(sheet, data_, 2, 16, 204, 2, 2);
  EXPECT_NE(
      Capture("gm identify -verbose '" + Path("test.png") + "'").find("Title: GRTEST (3 graphics)"),
      std::string::npos);
}

TEST_F(Sheet, SvgRasterisedHoldsEveryGraphicAtItsPlaceAndNamesAsText) {
  const Outcome outcome =
      Meldix({"sheet", "grtest", "-o", "test.svg", "--columns", "2", "--scale", "1", "--aspect"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  bool ok = false;
  Capture("rsvg-convert '" + Path("test.svg") + "' -o '" + Path("rendered.png") + "'", &ok);
  ASSERT_TRUE(ok);
  // Scale 1: margins and gaps of 8, each cell as wide as its graphic or label ("1 C" is 24: the
  // first cell is 88 wide; "2 BIRTHDAYCAKE" is 112) and rows 104 + 2 + 16 high.
  const Bitmap sheet = ReadWithGraphicsMagick(Path("rendered.png"));
  ExpectGraphicAt(sheet, data_, 0, 8, 48, 1, 2);
  ExpectGraphicAt(sheet, data_, 1, 8 + 88 + 8, 48, 1, 2);
  ExpectGraphicAt(sheet, data_, 2, 8, 48 + 122 + 8, 1, 2);

  const std::string texts = Capture(
      "python3 -c 'import sys, xml.etree.ElementTree as E\n"
      "for t in E.parse(sys.argv[1]).iter(\"{http://www.w3.org/2000/svg}text\"): print(t.text)' '" +
          Path("test.svg") + "'",
      &ok);
  ASSERT_TRUE(ok) << "not well-formed XML";
  std::string expected = "GRTEST (3 graphics)\n";
  for (std::size_t i = 0; i < kListedPrintShopNames.size(); ++i) {
    expected += std::to_string(i + 1) + " " + kListedPrintShopNames[i] + "\n";
  }
  EXPECT_EQ(texts, expected);
}

TEST_F(Sheet, NamesAreListedAsTheMenuProgramListsThem) {
  WritePatternLibrary(directory_);
  // A name with the PC's glyphs: a Print Shop record whose 16th byte is a card suit.
  directory_.Write("GRSUIT.NAM", std::string("ACE") + std::string(13, '\x06'));
  directory_.Write("GRSUIT.DAT", data_.substr(0, kDataRecordBytes));
  const Outcome outcome = Meldix({"sheet", "pattern", "grsuit", "-o", "names.svg"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const std::string svg = directory_.Read("names.svg");
  for (const char* text : {">PATTERN (2 graphics)<", ">1 CROSS<", ">2 XY<", ">GRSUIT (1 graphic)<",
                           ">1 ACE♠♠♠♠♠♠♠♠♠♠♠♠♠<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

TEST_F(Sheet, NeverOverwritesWithoutForceAndTellsUsageErrors) {
  directory_.Write("taken.png", "mine");
  Outcome outcome = Meldix({"sheet", "grtest", "-o", "taken.png"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("taken.png"), std::string::npos) << outcome.output;
  EXPECT_EQ(directory_.Read("taken.png"), "mine");
  outcome = Meldix({"sheet", "grtest", "-o", "taken.png", "--force"});
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_TRUE(directory_.Read("taken.png").starts_with("\x89PNG"));

  EXPECT_EQ(Meldix({"sheet", "grtest", "-o", "sheet.gif"}).status, 2);
  EXPECT_EQ(Meldix({"sheet", "grtest"}).status, 2);
  EXPECT_EQ(Meldix({"sheet", "grtest", "-o", "x.png", "--scale", "0"}).status, 2);
  outcome = Meldix({"sheet", "grtest", "nothing", "-o", "some.png"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(directory_.Exists("some.png"));
}

TEST_F(Sheet, APngPageTooLargeToDrawIsRefused) {
  // Ten PrintMaster graphics of 255 bytes by 255 rows at scale 16: 32,640 pixels across each.
  std::string names;
  std::string shapes;
  for (int i = 0; i < 10; ++i) {
    names += ZeroFilledName("BIG");
    shapes += ShapeRecordBytes(255, 255, 2040, Pattern(255 * 255, i));
  }
  directory_.Write("HUGE.SDR", names);
  directory_.Write("HUGE.SHP", shapes);
  const Outcome outcome = Meldix({"sheet", "huge", "-o", "huge.png", "--scale", "16"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.output.find("huge.png: not written: the sheet would be"), std::string::npos)
      << outcome.output;
  EXPECT_FALSE(directory_.Exists("huge.png"));
}

TEST(ShowRedirected, AsciiOutputIsThePixels) {
  TempDirectory directory;
  WritePatternLibrary(directory);
  ProgramProcess process({MELDIX_BINARY, "show", "pattern", "--graphic", "xy"}, directory.str());
  ASSERT_EQ(process.Wait(std::chrono::seconds(20)), 0);
  std::string expected;
  for (const std::string& row : kCross) expected += row + "\n";
  EXPECT_EQ(process.output(), expected + "2 XY\n");
}

}  // namespace
}  // namespace meldix::testing
