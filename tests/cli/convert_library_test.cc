// `meldix convert` from a library into a library: the streamed conversion (the records carried
// from the mapped source) gives the files and the messages of the conversion through graphics,
// for sound and damaged libraries and every -j; libraries over the 32,767 graphics the menu
// program and DOS programs count, written with a warning or split with --split.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/text_lines.h"

namespace meldix::testing {
namespace {

using ConvertLibraryTest = CliTest;

// --fit makes convert decode every graphic; graphics that fit as they are come out the same,
// so the two runs must write the same bytes and say the same things. (PMMIXED to Print Shop
// needs its pixels changed, so it is never streamed.)
TEST_F(ConvertLibraryTest, StreamedGivesTheFilesAndMessagesOfTheConversionThroughGraphics) {
  WritePrintShop("GRSOUND", {"cat", "DOG 2", "TOP HAT!", "OWL"});
  WritePrintShop("GRSHORT", {"ONE", "TWO", "THREE"});
  temp.Write("GRSHORT.DAT", temp.Read("GRSHORT.DAT").substr(0, 2 * 572 + 100));
  WritePrintShop("GRNAMES", {"ONE", "TWO", "THREE"});
  temp.Write("GRNAMES.NAM", temp.Read("GRNAMES.NAM").substr(0, 16 + 7));
  const std::vector<Bitmap> standard = {PatternBitmap(88, 11, 52, 3), PatternBitmap(88, 11, 52, 4)};
  WritePrintMaster("PMSOUND", {"hat", "Fish"}, standard);
  WritePrintMaster("PMLONG", {"hat"}, standard);  // a shape beyond the names
  WritePrintMaster("PMMIXED", {"A", "B", "C"},
                   {standard[0], PatternBitmap(20, 3, 7, 5), PatternBitmap(0, 2, 2, 6)});
  temp.Write("PMMIXED.SHP", temp.Read("PMMIXED.SHP") + "x");
  const struct {
    const char* source;
    const char* to;
  } cases[] = {
      {"GRSOUND", "pm"}, {"GRSOUND", "ps"}, {"GRSHORT", "pm"}, {"GRNAMES", "ps"},
      {"PMSOUND", "ps"}, {"PMSOUND", "pm"}, {"PMLONG", "ps"},  {"PMMIXED", "pm"},
  };
  for (const auto& c : cases) {
    for (const std::string jobs : {"1", "3", "8"}) {
      SCOPED_TRACE(std::string(c.source) + " to " + c.to + ", -j " + jobs);
      MakeFolder("streamed");
      MakeFolder("decoded");
      const CliRun streamed =
          Run({"convert", c.source, "--to", c.to, "-o", "streamed/OUT", "-v", "-j", jobs});
      const CliRun decoded = Run({"convert", c.source, "--to", c.to, "-o", "decoded/OUT", "-v",
                                  "-j", jobs, "--fit", "crop"});
      EXPECT_EQ(streamed.status, decoded.status);
      std::string expected_err = decoded.err;
      for (std::size_t at; (at = expected_err.find("decoded/")) != std::string::npos;) {
        expected_err.replace(at, 8, "streamed/");
      }
      EXPECT_EQ(streamed.err, expected_err);
      const std::vector<std::string> files = FilesIn("decoded");
      ASSERT_EQ(FilesIn("streamed"), files);
      ASSERT_EQ(files.size(), 2u) << decoded.err;
      for (const std::string& name : files) {
        EXPECT_TRUE(SameBytes(temp.Read("streamed/" + name), temp.Read("decoded/" + name))) << name;
      }
      std::filesystem::remove_all(temp.path() / "streamed");
      std::filesystem::remove_all(temp.path() / "decoded");
    }
  }
}

// The streamed path keeps the guarantees of every target: a pair that exists is not replaced
// without --force, and is with it.
TEST_F(ConvertLibraryTest, StreamedTargetsAreKeptUnlessForced) {
  WritePrintShop("GRPETS", {"CAT", "DOG"});
  temp.Write("PETS.SHP", "mine");
  CliRun run = Run({"convert", "GRPETS", "--to", "pm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("PETS.SHP: exists already")) << run.err;
  EXPECT_FALSE(temp.Exists("PETS.SDR"));
  run = Run({"convert", "GRPETS", "--to", "pm", "--force"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(temp.Read("PETS.SHP").size(), 2u * 577);
  // A library to itself, as --force allows it over its own files.
  run = Run({"convert", "GRPETS", "--to", "ps", "-o", "GRPETS", "--force"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(temp.Read("GRPETS.DAT").size(), 2u * 572);
  EXPECT_EQ(temp.Read("GRPETS.NAM"), PaddedName("CAT", ' ') + PaddedName("DOG", ' '));
}

// More graphics than a library's programs count: written whole with a warning that names the
// limit, or in parts of at most N with --split N.
TEST_F(ConvertLibraryTest, ALibraryOverTheCountedGraphicsIsWrittenWithAWarningOrSplit) {
  constexpr std::size_t kMany = 32768;
  std::string names;
  for (std::size_t i = 0; i < kMany; ++i) names += PaddedName("G" + std::to_string(i % 9), ' ');
  temp.Write("GRMANY.nam", names);
  temp.Write("GRMANY.dat", Pattern(kMany * 572, 1));
  CliRun run = Run({"convert", "GRMANY", "--to", "pm", "-o", "MANY"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "MANY.sdr: 32,768 graphics, more than the 32,767 that the menu program and DOS "
            "programs can count (they end with \"Overflow\" on it); --split 32767 writes it in "
            "parts\nWritten: 1 library (32,768 graphics).\n");
  EXPECT_EQ(temp.Read("MANY.shp").size(), kMany * 577);

  run = Run({"convert", "MANY", "--to", "ps", "--split", "20000", "-v", "-o", "GRPART"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "wrote GRPART.nam and GRPART.dat (20,000 graphics)\n"
            "wrote GRPART2.nam and GRPART2.dat (12,768 graphics)\n"
            "Written: 2 libraries (32,768 graphics).\n");
  EXPECT_TRUE(
      SameBytes(temp.Read("GRPART.dat") + temp.Read("GRPART2.dat"), Pattern(kMany * 572, 1)));
  EXPECT_EQ(temp.Read("GRPART2.nam").size(), 12768u * 16);
}

TEST_F(ConvertLibraryTest, SplitPartsAreNamedWithinEightCharacters) {
  WritePrintShop("GRBIGLIB", {"A", "B", "C", "D", "E"});
  const CliRun run = Run({"convert", "GRBIGLIB", "--to", "pm", "--split", "2", "-o", "LONGNAME"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn(), (std::vector<std::string>{"GRBIGLIB.DAT", "GRBIGLIB.NAM", "LONGNAM2.sdr",
                                                 "LONGNAM2.shp", "LONGNAM3.sdr", "LONGNAM3.shp",
                                                 "LONGNAME.sdr", "LONGNAME.shp"}));
  EXPECT_EQ(temp.Read("LONGNAM3.sdr"), PaddedName("E", ' '));
}

}  // namespace
}  // namespace meldix::testing
