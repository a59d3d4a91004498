// What a file is, told by its content: the kinds MELDIX writes listed as themselves whatever
// their names and sizes, files of no kind listed as unknown, size-only kinds said to be a guess,
// and --kind for the files a user knows better.

#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.h"

namespace meldix::testing {
namespace {

using IdentificationTest = CliTest;

// Graphics named as Newsroom files are named, at the sizes whose First Publisher pictures hold
// 576 and 1,716 bytes (an Apple II graphic's and a Print Shop GS graphic's sizes), written as
// pictures and listed back as what was written.
TEST_F(IdentificationTest, PicturesNamedLikeOtherKindsAndSizedLikeThemComeBackAsWritten) {
  WritePrintMaster("NAMES", {"PN", "PG", "PH", "BN"},
                   {PatternBitmap(64, 8, 71, 1), PatternBitmap(222, 28, 61, 2),
                    PatternBitmap(64, 8, 71, 3), PatternBitmap(222, 28, 61, 4)});
  for (const std::string kind : {"art", "pbm"}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(Run({"convert", "--to", kind, "NAMES.SDR", "-o", kind, "--flat"}).status, 0);
  }
  EXPECT_EQ(std::filesystem::file_size(temp.path() / "art" / "PN.ART"), 576u);
  EXPECT_EQ(std::filesystem::file_size(temp.path() / "art" / "PG.ART"), 1716u);
  const CliRun run = Run({"list", "art", "pbm"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "FILE        KIND             GRAPHICS  SIZES       PROBLEMS\n"
            "art/BN.ART  First Publisher         1  1 x 222x61\n"
            "art/PG.ART  First Publisher         1  1 x 222x61\n"
            "art/PH.ART  First Publisher         1  1 x 64x71\n"
            "art/PN.ART  First Publisher         1  1 x 64x71\n"
            "pbm/BN.pbm  PBM                     1  1 x 222x61\n"
            "pbm/PG.pbm  PBM                     1  1 x 222x61\n"
            "pbm/PH.pbm  PBM                     1  1 x 64x71\n"
            "pbm/PN.pbm  PBM                     1  1 x 64x71\n");
}

// A banner called "DO" is written as BN.DO: a Newsroom banner, named or met in a folder, not a
// DOS 3.3 disk image cut short.
TEST_F(IdentificationTest, ANewsroomFileNamedLikeADiskImageIsTheNewsroomFile) {
  WritePrintMaster("BANNERS", {"DO"}, {PatternBitmap(240, 30, 80, 5)});
  ASSERT_EQ(
      Run({"convert", "--to", "newsroom-banner", "BANNERS.SDR", "-o", "out", "--flat"}).status, 0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"list", "out/BN.DO"}, std::vector<std::string>{"list", "out"},
        std::vector<std::string>{"list", "-r", "out"}}) {
    SCOPED_TRACE(arguments.back());
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "FILE       KIND                        GRAPHICS  SIZES       PROBLEMS\n"
              "out/BN.DO  Newsroom banner (Apple II)         1  1 x 240x80\n");
  }
}

// Apple II graphics copied off a disk without their type: taken by their size in a folder too,
// and said to be a guess; --kind reads them without a word.
TEST_F(IdentificationTest, AppleIIGraphicsWithoutATypeAreTakenAndSaidToBeAGuess) {
  const std::string graphic = PatternBitmap(88, 11, 52, 6).bits;
  MakeFolder("disk");
  for (const std::string name : {"SCORPIO", "WIZARD.BIN", "scorpio.minipix"}) {
    temp.Write("disk/" + name, graphic);
  }
  const CliRun run = Run({"list", "disk"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "FILE                  KIND                 GRAPHICS  SIZES      PROBLEMS\n"
            "disk/SCORPIO          Apple II Print Shop         1  1 x 88x52\n"
            "disk/scorpio.minipix  Apple II Print Shop         1  1 x 88x52\n"
            "disk/WIZARD.BIN       Apple II Print Shop         1  1 x 88x52\n");
  const std::string guess =
      ": may be Apple II Print Shop: told by its size or name alone, not by its content (--kind "
      "KIND reads it as another)\n";
  EXPECT_EQ(run.err,
            "disk/SCORPIO" + guess + "disk/scorpio.minipix" + guess + "disk/WIZARD.BIN" + guess);
  const CliRun told = Run({"list", "--kind", "apple2", "disk/SCORPIO"});
  EXPECT_EQ(told.err, "");
  EXPECT_NE(told.out.find("Apple II Print Shop"), std::string::npos);
  // The same bytes under a name of another kind are that kind's damaged file.
  temp.Write("X.PBM", graphic);
  EXPECT_NE(Run({"list", "X.PBM"}).out.find("X.PBM  PBM"), std::string::npos);
}

// A file no kind claims is unknown, listed with what it was tried as under -v; never a First
// Publisher picture by default.
TEST_F(IdentificationTest, AFileNoKindClaimsIsUnknown) {
  temp.Write("empty.jpg", "");
  temp.Write("text.gif", "hello\n");
  temp.Write("notes", "some notes, nothing more\n");
  const CliRun run = Run({"list", "-v", "--json", "empty.jpg", "text.gif", "notes"});
  for (const std::string name : {"empty.jpg", "text.gif", "notes"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(
        run.out.find("{\"path\": \"" + name + "\", \"files\": [\"" + name + "\"], \"kind\": null"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find(name + ": tried as no kind; none claims it\n"), std::string::npos)
        << run.err;
  }
  EXPECT_EQ(run.out.find("\"kind\": \"art\""), std::string::npos);
}

// --kind reads a file as the kind given, whatever its name and bytes suggest; a word that is
// no picture kind read is a usage error that lists them.
TEST_F(IdentificationTest, KindReadsTheFilesNamedAsThatKind) {
  // An Apple II graphic called .ART: by its name a damaged First Publisher picture.
  temp.Write("CAT.ART", PatternBitmap(88, 11, 52, 7).bits);
  EXPECT_NE(Run({"list", "CAT.ART"}).out.find("First Publisher"), std::string::npos);
  const CliRun listed = Run({"list", "--kind", "apple2", "CAT.ART"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "FILE     KIND                 GRAPHICS  SIZES      PROBLEMS\n"
            "CAT.ART  Apple II Print Shop         1  1 x 88x52\n");
  const CliRun converted = Run({"convert", "--kind", "apple2", "--to", "pbm", "CAT.ART"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  // An Apple II name keeps its dots ("PS.MR.SUN").
  ExpectPixels("CAT.ART.pbm", PatternBitmap(88, 11, 52, 7));
  for (const std::string command : {"list", "convert", "show", "sheet"}) {
    SCOPED_TRACE(command);
    const CliRun refused = Run({command, "--kind", "printshop", "CAT.ART"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("printshop is no picture kind MELDIX reads; one of art"),
              std::string::npos)
        << refused.err;
  }
}

}  // namespace
}  // namespace meldix::testing
