// `meldix convert` as a run that repeats and reports: graphics picked and inverted, targets that
// exist (left alone, or summed up after the first ten), a full or read-only disk, the summary's
// counts, warnings that are no failure, and the first argument that is no command.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/full_disk.h"
#include "support/text_lines.h"

namespace meldix::testing {
namespace {

using RunReportTest = CliTest;

const std::vector<std::string> kNames = {"CAT", "DOG", "TOP HAT"};

TEST_F(RunReportTest, GraphicPicksByNumberOrNameAndSaysWhatPickedNothing) {
  WritePrintShop("GRPETS", kNames);
  const CliRun run = Run({"convert", "--flat", "GRPETS", "--to", "pbm", "-o", "some", "-g", "3",
                          "-g", "dog", "-g", "EMU"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "no graphic EMU in the sources given\nWritten: 2 pictures.\n");
  EXPECT_EQ(FilesIn("some"), (std::vector<std::string>{"DOG.pbm", "TOP_HAT.pbm"}));
  // Into a library, the numbers are the graphics' own in their library.
  ASSERT_EQ(Run({"convert", "GRPETS", "--to", "pm", "-g", "2", "-o", "ONE"}).status, 0);
  EXPECT_EQ(temp.Read("ONE.sdr").size(), 16u);
}

TEST_F(RunReportTest, InvertSwapsInkAndPaper) {
  const std::vector<Bitmap> bitmaps = WritePrintShop("GRPETS", {"CAT"});
  ASSERT_EQ(Run({"convert", "GRPETS", "--to", "ps", "--invert", "-o", "GRNEG"}).status, 0);
  const std::string inverted = temp.Read("GRNEG.dat");
  ASSERT_EQ(inverted.size(), bitmaps[0].bits.size());
  for (std::size_t i = 0; i < inverted.size(); ++i) {
    ASSERT_EQ(static_cast<char>(~inverted[i]), bitmaps[0].bits[i]) << "byte " << i;
  }
}

// A second run over the same sources: --skip-existing leaves every target alone and counts it;
// without it, ten lines name targets that exist and one line sums up the rest.
TEST_F(RunReportTest, TargetsThatExistAreLeftAloneOrSummedUpAfterTen) {
  std::vector<std::string> names;
  for (int i = 0; i < 14; ++i) names.push_back("G" + std::to_string(i + 10));
  WritePrintShop("GRMANY", names);
  ASSERT_EQ(Run({"convert", "--flat", "GRMANY", "--to", "pbm", "-o", "out"}).status, 0);
  CliRun run = Run({"convert", "--flat", "GRMANY", "--to", "pbm", "-o", "out", "--skip-existing"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "Written: nothing. Already there: 14 targets.\n");
  run = Run({"convert", "--flat", "GRMANY", "--to", "pbm", "-o", "out"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 12u) << run.err;
  EXPECT_EQ(lines[0], "out/G10.pbm: exists already; not replaced (--force replaces it)");
  EXPECT_EQ(lines[10], "... and 4 more targets that exist already");
  EXPECT_EQ(lines[11], "Written: nothing. Failed: 14 targets.");
  // A link to nothing is named as what it is.
  std::filesystem::create_symlink("nowhere", temp.path() / "out/G99.pbm");
  WritePrintShop("GRLINK", {"G99"});
  run = Run({"convert", "--flat", "GRLINK", "--to", "pbm", "-o", "out"});
  EXPECT_EQ(Lines(run.err).front(),
            "out/G99.pbm: exists already, as a symbolic link to nothing; not replaced (--force "
            "replaces it)");
  EXPECT_EQ(
      Run({"convert", "--flat", "GRMANY", "--to", "pbm", "--force", "--skip-existing"}).status, 2);
}

// Warnings are no failure: a shape of no pixels is skipped and counted, a picture whose rows
// are not pairs converts as it is; status 0. A menu-made picture too tall for Print Shop says
// that --aspect takes its rows once.
TEST_F(RunReportTest, WarningsAreCountedButAreNoFailure) {
  WritePrintMaster("EMPTY", {"NONE", "SOME"},
                   {Bitmap{0, 1, 1, std::string(1, '\0')}, PatternBitmap(16, 2, 3, 1)});
  CliRun run = Run({"convert", "--flat", "EMPTY", "--to", "pbm", "-o", "out"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "EMPTY.SHP: graphic 1 (NONE) has no pixels: skipped\n"
            "Written: 1 picture. Skipped: 1 graphic.\n");

  WritePrintShop("GRPETS", {"CAT", "DOG"});
  ASSERT_EQ(Run({"convert", "--flat", "GRPETS", "--to", "art", "--aspect", "-o", "menu"}).status,
            0);
  run = Run({"convert", "menu/CAT.ART", "--to", "ps", "-o", "GRTALL"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Lines(run.err).front(),
            "menu/CAT.ART: is 88 x 104, which does not fit a Print Shop graphic (88 x 52): skipped "
            "(its rows are doubled, as First Publisher pictures made from libraries are: --aspect "
            "takes each pair once)");

  ASSERT_EQ(Run({"convert", "--flat", "GRPETS", "--to", "art", "-o", "once"}).status, 0);
  run = Run({"convert", "once/CAT.ART", "once/DOG.ART", "--to", "pm", "--aspect", "-o", "TWO"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.err).back(), "Written: 1 library (2 graphics).");
}

// Two sources that would make one library: the one dropped is named, and counted as failed.
TEST_F(RunReportTest, ASourceDroppedForANameTakenIsNamedAndCounted) {
  WritePrintShop("GRBIRD", {"CAT"});
  WritePrintMaster("BIRD", {"DOG"}, {PatternBitmap(16, 2, 3, 1)});
  const CliRun run = Run({"convert", "GRBIRD.NAM", "BIRD.SDR", "--to", "pm", "-o", "out/"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "out/BIRD.sdr: GRBIRD.NAM + .DAT makes a library of that name in this run, so "
            "BIRD.SDR + .SHP is not converted\n"
            "Written: 1 library (1 graphic). Failed: 1 source.\n");
}

// Libraries of one name from two folders: each keeps a folder of its own, named after its
// folder, pictures and libraries alike.
TEST_F(RunReportTest, SameNamedLibrariesFromTwoFoldersNeverMix) {
  MakeFolder("d1");
  MakeFolder("d2");
  WritePrintShop("d1/GRSAMPLE", {"HOUSE"}, 1);
  WritePrintShop("d2/GRSAMPLE", {"HOUSE"}, 2);
  CliRun run = Run({"convert", "d1/GRSAMPLE", "d2/GRSAMPLE", "--to", "png", "-o", "same"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("same"), (std::vector<std::string>{"d1", "d2"}));
  EXPECT_EQ(FilesIn("same/d1/GRSAMPLE"), std::vector<std::string>{"HOUSE.png"});
  EXPECT_EQ(FilesIn("same/d2/GRSAMPLE"), std::vector<std::string>{"HOUSE.png"});
  run = Run({"convert", "d1/GRSAMPLE", "d2/GRSAMPLE", "--to", "pm", "-o", "libs/"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("libs/d2"), (std::vector<std::string>{"SAMPLE.sdr", "SAMPLE.shp"}));
}

// What a run writes is no source of the next: not the folder -o names, not a sheet.
TEST_F(RunReportTest, ARunDoesNotReadWhatAnEarlierOneWrote) {
  WritePrintShop("GRPETS", kNames);
  EXPECT_EQ(Run({"convert", "--flat", ".", "-r", "--to", "png", "-o", "pics"}).status, 0);
  // Again: the targets exist (status 1), and nothing of pics/ is read.
  EXPECT_EQ(Run({"convert", "--flat", ".", "-r", "--to", "png", "-o", "pics"}).status, 1);
  EXPECT_EQ(FilesIn("pics"), (std::vector<std::string>{"CAT.png", "DOG.png", "TOP_HAT.png"}));
  ASSERT_EQ(Run({"sheet", ".", "-o", "sheet.png"}).status, 0);
  const CliRun again = Run({"sheet", ".", "-o", "again.png", "-v"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("sheet.png: a contact sheet MELDIX wrote; left out"), std::string::npos)
      << again.err;
  EXPECT_NE(again.err.find("sheet of 3 graphics"), std::string::npos) << again.err;
  const CliRun listed = Run({"list", ".", "-v"});
  EXPECT_EQ(listed.out.find("sheet.png"), std::string::npos) << listed.out;
  EXPECT_NE(listed.err.find("sheet.png: a contact sheet MELDIX wrote; left out"),
            std::string::npos);
}

TEST_F(RunReportTest, AFirstArgumentThatIsNoCommandIsNamed) {
  WritePrintShop("GRSAMPLE", {"CAT"});
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const Case cases[] = {
      {{"conver", "x"},
       "meldix: unknown command 'conver'; did you mean 'convert'? (see 'meldix --help')"},
      {{"lst"}, "meldix: unknown command 'lst'; did you mean 'list'? (see 'meldix --help')"},
      {{"grsample"},
       "meldix: unknown command 'grsample'; to see or convert what it names: 'meldix list "
       "grsample' or 'meldix convert grsample --to KIND'"},
      {{"zebra"}, "meldix: unknown command 'zebra' (see 'meldix --help')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.line + "\n");
  }
}

// On a full disk the run stops trying after the first target that does not fit, and says once
// how many were not written.
class FullDiskRunTest : public SmallDiskTest {};

TEST_F(FullDiskRunTest, StopsAtTheFirstFullWriteAndCountsTheRest) {
  std::string names;
  std::string data;
  for (int i = 0; i < 60; ++i) {
    names += PaddedName("G" + std::to_string(i + 10), ' ');
    data += Pattern(572, i);
  }
  temp_.Write("GRBIG.NAM", names);
  temp_.Write("GRBIG.DAT", data);
  const CliRun run =
      RunCommandLineIn(temp_.str(), {"convert", "--flat", "GRBIG", "--to", "png", "-o", "disk"}, 1);
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 2u) << run.err;
  EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
  const std::size_t written = DiskFiles().size();
  EXPECT_EQ(lines[1], "Written: " + std::to_string(written) +
                          " pictures. Failed: 1 target. Not written, the disk being full: " +
                          std::to_string(60 - written - 1) + " targets.");
}

// One rule of exit statuses for the four commands: a folder of sound clip-art is 0; one that
// also holds a damaged file is 1 (listed or not); one that holds no graphic is 1 with one line
// that says so.
TEST_F(RunReportTest, EveryCommandEndsWithTheSameStatusForTheSameSources) {
  MakeFolder("sound");
  MakeFolder("damaged");
  MakeFolder("empty");
  WritePrintShop("sound/GRPETS", kNames);
  WritePrintShop("damaged/GRPETS", kNames);
  temp.Write("damaged/GRCUT.NAM", std::string(16, 'A'));
  temp.Write("damaged/GRCUT.DAT", std::string(100, '\0'));
  temp.Write("empty/readme.txt", "no clip art");
  struct Case {
    std::string folder;
    int status;
  };
  const Case cases[] = {{"sound", 0}, {"damaged", 1}, {"empty", 1}};
  for (const Case& c : cases) {
    const std::vector<std::vector<std::string>> commands = {
        {"list", c.folder},
        {"convert", c.folder, "--to", "png", "-o", "out-" + c.folder},
        {"show", c.folder, "--mode", "ascii"},
        {"sheet", c.folder, "-o", c.folder + ".png"},
    };
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0] + " " + c.folder);
      const CliRun run = Run(command);
      EXPECT_EQ(run.status, c.status) << run.err;
      if (c.folder == "empty") {
        EXPECT_NE(run.err.find("the sources given hold no graphic"), std::string::npos) << run.err;
      }
    }
  }
}

// A read-only output stops the run at its first failure, with one line: a folder that cannot
// be made (each library's pictures have one of their own), a picture, a library; the sources
// and targets after it are counted, not tried.
TEST_F(FullDiskRunTest, AReadOnlyOutputStopsTheRunAtItsFirstFailure) {
  for (const std::string base : {"GRA", "GRB", "GRC"}) {
    temp_.Write(base + ".NAM", PaddedName("ONE", ' ') + PaddedName("TWO", ' '));
    temp_.Write(base + ".DAT", Pattern(572, 1) + Pattern(572, 2));
  }
  MakeReadOnly();
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"convert", "GRA", "GRB", "GRC", "--to", "png", "-o", "disk/out"},
       "disk/out/GRA: the folder cannot be made: Read-only file system; nothing more is "
       "written\n"
       "Written: nothing. Failed: 1 source. Not written, the file system being read-only: 2 "
       "sources.\n"},
      {{"convert", "GRA", "--flat", "--to", "png", "-o", "disk"},
       "disk/ONE.png: cannot be written: Read-only file system; nothing more is written\n"
       "Written: nothing. Failed: 1 target. Not written, the file system being read-only: 1 "
       "target.\n"},
      {{"convert", "GRA", "GRB", "GRC", "--to", "pm", "-o", "disk/"},
       "disk/A.sdr: cannot be written: Read-only file system; nothing more is written\n"
       "Written: nothing. Failed: 1 target. Not written, the file system being read-only: 2 "
       "targets.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const CliRun run = RunCommandLineIn(temp_.str(), c.arguments, 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_TRUE(DiskFiles().empty());
}

}  // namespace
}  // namespace meldix::testing
