// `meldix list`: the table and the JSON document of a folder's libraries and pictures.

#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.h"
#include "formats/art_format.h"
#include "support/shell.h"

namespace meldix::testing {
namespace {

using ListTest = CliTest;

TEST_F(ListTest, TablesEveryLibraryAndPictureWithSizesAndProblems) {
  WritePrintShop("GRPETS", {"CAT", "DOG"});
  WritePrintMaster(
      "MIXED", {"A", "B", "C"},
      {PatternBitmap(88, 11, 52, 1), PatternBitmap(160, 20, 40, 2), PatternBitmap(88, 11, 52, 3)});
  temp.Write("bad.png", "no");
  temp.Write("notes.txt", "not clip-art");
  const CliRun run = Run({"list"});
  EXPECT_EQ(run.status, 1) << run.err;  // bad.png is damaged
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "FILE               KIND         GRAPHICS  SIZES                     PROBLEMS\n"
            "bad.png            PNG                 0  none                      bad.png: this is "
            "not a PNG file: it does not begin with the PNG signature\n"
            "GRPETS.NAM + .DAT  Print Shop          2  2 x 88x52\n"
            "MIXED.SDR + .SHP   PrintMaster         3  3: 2 x 88x52, 1 x 160x40\n");
}

TEST_F(ListTest, JsonHasPathKindGraphicsSizesAndProblems) {
  WritePrintShop("GRPETS", {"CAT", "DOG"});
  temp.Write("GRPETS.DAT", temp.Read("GRPETS.DAT").substr(0, 600));
  const CliRun run = Run({"list", "--json", "grpets"});
  EXPECT_EQ(run.status, 1) << run.err;  // a record cut short
  EXPECT_TRUE(run.out.starts_with(
      "[\n  {\"path\": \"GRPETS.NAM\", \"files\": [\"GRPETS.NAM\", \"GRPETS.DAT\"], \"kind\": "
      "\"printshop\", \"graphics\": 1, \"sizes\": [{\"width\": 88, \"height\": 52, \"count\": 1}], "
      "\"names\": [\"CAT\"], \"problems\": [\"GRPETS.DAT: record 2 is cut short"))
      << run.out;
  EXPECT_TRUE(run.out.ends_with("\"]}\n]\n")) << run.out;
  // GraphicsMagick is no JSON reader; python3 is among the test packages.
  temp.Write("list.json", run.out);
  const std::string command =
      "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
      "assert d[0][\"graphics\"] == 1' " +
      Path("list.json");
  EXPECT_EQ(Shell(command.c_str()), 0);
}

// A shape that stores more pixels a row than its bytes hold is listed as wide as a reader sees
// it; -v and --json give the stored width too.
// A file named as a source that no reader claims is of no kind MELDIX knows: never the
// format of the last guess, and no "no clip art" among the kinds it reads.
TEST_F(ListTest, AFileNoReaderClaimsIsOfUnknownKind) {
  temp.Write("junk.xyz", "hello\n");
  CliRun run = Run({"list", "junk.xyz"});
  const std::size_t problem = run.out.find("junk.xyz: is no library");
  ASSERT_NE(problem, std::string::npos) << run.out;
  const std::string reads = run.out.substr(problem, run.out.find('\n', problem) - problem);
  EXPECT_TRUE(
      reads.starts_with("junk.xyz: is no library or picture that MELDIX reads (First "
                        "Publisher, PNG, PBM, XBM, Apple II Print Shop"))
      << reads;
  EXPECT_EQ(reads.find("no clip art"), std::string::npos) << reads;
  EXPECT_EQ(run.out,
            "FILE      KIND     GRAPHICS  SIZES  PROBLEMS\n"
            "junk.xyz  unknown         0  none   " +
                reads + "\n");
  run = Run({"list", "--json", "junk.xyz"});
  EXPECT_EQ(run.out,
            "[\n  {\"path\": \"junk.xyz\", \"files\": [\"junk.xyz\"], \"kind\": null, "
            "\"graphics\": 0, \"sizes\": [], \"names\": [], \"problems\": [\"" +
                reads + "\"]}\n]\n");
}

TEST_F(ListTest, SizesAreTheVisibleWidthWithTheStoredOneUnderVerbose) {
  WritePrintMaster("WIDE", {"BANNER"}, {PatternBitmap(65535, 255, 2, 1)});
  EXPECT_NE(Run({"list", "WIDE"}).out.find("  1 x 2040x2\n"), std::string::npos);
  EXPECT_NE(Run({"list", "WIDE", "-v"}).out.find("1 x 2040x2 (stored 65535x2)"), std::string::npos);
  EXPECT_NE(
      Run({"list", "WIDE", "--json"})
          .out.find("{\"width\": 2040, \"height\": 2, \"count\": 1, \"stored_width\": 65535}"),
      std::string::npos);
}

TEST_F(ListTest, AnArgumentThatNamesNothingIsReportedOnStandardError) {
  const CliRun run = Run({"list", "nothing", "--json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "nothing: no such file, folder or library\n");
  EXPECT_EQ(run.out, "[]\n");
}

// First Publisher pictures are listed from their headers: a large standard one with its size
// and name, a header cut short and a declared size beyond what is read with the reader's words.
TEST_F(ListTest, FirstPublisherPicturesAreListedFromTheirHeaders) {
  temp.Write("big.art", formats::ArtHeader(4000, 3000) +
                            std::string(formats::ArtLineBytes(4000) * 3000, '\xFF'));
  temp.Write("cut.art", "\x01\x02");
  // 65,535 x 65,535 high-resolution (0xFFFF, 300, 300, width, height, 1), runs left out.
  temp.Write("huge.art", std::string("\xFF\xFF\x2C\x01\x2C\x01\xFF\xFF\xFF\xFF\x01\x00", 12));
  const CliRun run = Run({"list"});
  EXPECT_EQ(run.status, 1) << run.err;  // cut.art and huge.art are not read
  EXPECT_EQ(run.out,
            "FILE      KIND             GRAPHICS  SIZES          PROBLEMS\n"
            "big.art   First Publisher         1  1 x 4000x3000\n"
            "cut.art   First Publisher         0  none           cut.art: the header is cut short: "
            "the file ends at byte 2\n"
            "huge.art  First Publisher         0  none           huge.art: the picture is 65,535 x "
            "65,535 pixels, more than MELDIX reads (16,777,216)\n");
  EXPECT_EQ(Run({"list", "--json", "big.art"}).out,
            "[\n  {\"path\": \"big.art\", \"files\": [\"big.art\"], \"kind\": \"art\", "
            "\"graphics\": 1, \"sizes\": [{\"width\": 4000, \"height\": 3000, \"count\": 1}], "
            "\"names\": [\"big\"], \"problems\": []}\n]\n");
}

}  // namespace
}  // namespace meldix::testing
