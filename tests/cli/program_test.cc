// The built program with arguments: the command line in a real process (its streams, exit
// statuses, a signal in the middle of a run; standard output and error come as one stream); without
// arguments it is still the menu program.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "cli_fixture.h"
#include "support/program_process.h"
#include "support/text_lines.h"

namespace meldix::testing {
namespace {

using ProgramTest = CliTest;

CliRun RunBinary(const std::string& directory, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {MELDIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProgramProcess process(argv, directory);
  CliRun run;
  run.status = process.Wait();
  run.out = process.output();
  return run;
}

TEST_F(ProgramTest, HelpVersionAndUsageErrors) {
  CliRun run = RunBinary(temp.str(), {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "meldix 1.0\n");
  run = RunBinary(temp.str(), {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("convert"), std::string::npos);
  EXPECT_NE(run.out.find("list"), std::string::npos);
  // The formats as the table's rows say what MELDIX does with each; files that hold no clip
  // art are no format of it.
  EXPECT_TRUE(run.out.starts_with(
      "Converts clip-art. Reads and writes Print Shop, PrintMaster/NewsMaster, First Publisher, "
      "PNG, PBM, XBM, Apple II Print Shop, Print Shop GS, Newsroom photo, Newsroom banner, "
      "Newsroom clip-art disk, GEM IMG, PCX, MacPaint, Microsoft Paint and Degas; "
      "reads New Print Shop, BMP, GIF and JPEG; writes SVG and PDF.\n"))
      << run.out;
  run = RunBinary(temp.str(), {"convert", "x"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "meldix convert: --to is required (see 'meldix convert --help')\n");
  const std::string kinds =
      "give printshop (ps), printmaster (pm), art, png, pbm, xbm, apple2, printshop-gs (gs), "
      "newsroom, newsroom-banner, newsroom-clip-art, gem, pcx, macpaint, msp, degas, svg or pdf "
      "(see 'meldix convert --help')\n";
  run = RunBinary(temp.str(), {"convert", "x", "--to", "bmp"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "meldix convert: --to bmp: BMP is read, not written; " + kinds);
  run = RunBinary(temp.str(), {"convert", "x", "--to", "tiff"});
  EXPECT_EQ(run.out, "meldix convert: --to tiff is no kind; " + kinds);
  run = RunBinary(temp.str(), {"convert", "x", "--to", "newsroom", "--platform", "amiga"});
  EXPECT_EQ(run.out,
            "meldix convert: --platform amiga is no platform; give apple2 or c64 (see 'meldix "
            "convert --help')\n");
}

// A command's help is the same whether the help flag comes before its name or after; the
// program's own help lists every command, each on a line of its own.
TEST_F(ProgramTest, HelpOfACommandWhereverTheFlagStands) {
  const std::string help = RunBinary(temp.str(), {"--help"}).out;
  for (const std::string command : {"list", "convert", "show", "sheet"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(help.find("\n  " + command + " "), std::string::npos) << help;
    const CliRun after = RunBinary(temp.str(), {command, "--help"});
    EXPECT_EQ(after.status, 0);
    EXPECT_NE(after.out.find("\nUsage: meldix " + command + " [OPTIONS]"), std::string::npos)
        << after.out;
    for (const std::vector<std::string>& before :
         {std::vector<std::string>{"--help", command}, {"-h", command}}) {
      const CliRun run = RunBinary(temp.str(), before);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, after.out);
    }
  }
}

// Every option of every command has one line of help.
TEST_F(ProgramTest, EachOptionHasOneLineOfHelp) {
  for (const std::string command : {"list", "convert"}) {
    SCOPED_TRACE(command);
    const CliRun run = RunBinary(temp.str(), {command, "--help"});
    EXPECT_EQ(run.status, 0);
    int options = 0;
    for (const std::string& line : Lines(run.out)) {
      if (!line.starts_with("  -")) continue;
      ++options;
      // The option's names and value, then its description on the same line, in column 35.
      EXPECT_GT(line.size(), 34u) << line;
      EXPECT_EQ(line.substr(32, 2), "  ") << line;
      EXPECT_NE(line[34], ' ') << line;
      EXPECT_LE(line.size(), 100u) << line;
    }
    EXPECT_GE(options, 3);
  }
}

TEST_F(ProgramTest, ConvertsAndListsInAProcess) {
  WritePrintShop("GRPETS", {"CAT", "DOG"});
  CliRun run = RunBinary(temp.str(), {"convert", "--flat", "grpets", "--to", "png", "-o", "out"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Written: 2 pictures.\n");
  run = RunBinary(temp.str(), {"list", "out"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("out/CAT.png"), std::string::npos) << run.out;
}

// --to art --aspect writes the pictures the menu program's choice 2 writes, byte for byte.
TEST_F(ProgramTest, ArtWithAspectIsWhatTheMenuProgramWrites) {
  WritePrintShop("GRPETS", {"CAT", "TOP HAT", "BIRTHDAYCAKE"});
  ProgramProcess menu(MELDIX_BINARY, temp.str());
  menu.Send("2grpets\n6");
  ASSERT_EQ(menu.Wait(), 0);
  const CliRun run = RunBinary(
      temp.str(), {"convert", "--flat", "grpets", "--to", "art", "--aspect", "-o", "cli"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> pictures = FilesIn("cli");
  EXPECT_EQ(pictures, (std::vector<std::string>{"BIRTHDAY.ART", "CAT.ART", "TOPHAT.ART"}));
  for (const std::string& name : pictures) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SameBytes(temp.Read("cli/" + name), temp.Read(name)));
  }
  // And back: --aspect takes each doubled row once, so the menu's pictures make the library.
  const CliRun back = RunBinary(temp.str(), {"convert", "CAT.ART", "TOPHAT.ART", "BIRTHDAY.ART",
                                             "--to", "ps", "--aspect", "-o", "BACK"});
  ASSERT_EQ(back.status, 0) << back.out;
  EXPECT_TRUE(SameBytes(temp.Read("BACK.dat"), temp.Read("GRPETS.DAT")));
  // A picture whose rows are not pairs is converted as it is, and said so: a warning, status 0.
  const CliRun single =
      RunBinary(temp.str(), {"convert", "--flat", "grpets", "--to", "art", "-o", "once"});
  ASSERT_EQ(single.status, 0) << single.out;
  const CliRun odd = RunBinary(temp.str(), {"convert", "once/CAT.ART", "--to", "pm", "--aspect"});
  EXPECT_EQ(odd.status, 0);
  EXPECT_TRUE(odd.out.starts_with("once/CAT.ART: its rows are not each there twice")) << odd.out;
}

// A write that fails (here past the file-size limit, as on a full disk) is reported for its
// target; nothing of the pair is left, not even a temporary, and the pictures go on.
TEST_F(ProgramTest, AFailedWriteLeavesNothingOfItsTarget) {
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("P" + std::to_string(i));
  WritePrintShop("GRPETS", names);
  ProcessOptions options;
  options.file_size_limit_bytes = 4096;
  ProgramProcess library({MELDIX_BINARY, "convert", "grpets", "--to", "pm"}, temp.str(), options);
  EXPECT_EQ(library.Wait(), 1);
  EXPECT_TRUE(library.output().starts_with("pets.shp: cannot be written: File too large"))
      << library.output();
  ProgramProcess pictures(
      {MELDIX_BINARY, "convert", "--flat", "grpets", "--to", "png", "-o", "png"}, temp.str(),
      options);
  EXPECT_EQ(pictures.Wait(), 0) << pictures.output();  // every picture is far below the limit
  for (const std::string& name : FilesIn()) {
    EXPECT_FALSE(name.starts_with(".meldix-")) << name;
    EXPECT_FALSE(name.starts_with("PETS.")) << name;
  }
  EXPECT_EQ(FilesIn("png").size(), 20u);
}

// Data that does not reach standard output fails the run with one line, as the standard tools
// do; a reader that goes away ends it quietly.
TEST_F(ProgramTest, AFailedWriteOfStandardOutputFailsTheRun) {
  WritePrintShop("GRPETS", {"CAT", "DOG"});
  const std::vector<std::vector<std::string>> cases = {
      {"list"},   {"list", "--json"}, {"show", "GRPETS", "--mode", "ascii"},
      {"--help"}, {"--version"},      {"list", "--help"}};
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.front() + " " + arguments.back());
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full",
                                     MELDIX_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramProcess process(argv, temp.str());
    EXPECT_EQ(process.Wait(), 1);
    EXPECT_EQ(process.output(), "meldix: write error: No space left on device\n");
  }
  std::vector<std::string> many;
  for (int i = 0; i < 2000; ++i) many.push_back("P" + std::to_string(i));
  WritePrintShop("GRMANY", many);
  ProgramProcess piped({"/bin/bash", "-c", "set -o pipefail; \"$0\" \"$@\" | head -c 1 >/dev/null",
                        MELDIX_BINARY, "show", "GRMANY", "--mode", "ascii"},
                       temp.str());
  EXPECT_EQ(piped.Wait(), 128 + SIGPIPE);
  EXPECT_EQ(piped.output(), "");
}

TEST_F(ProgramTest, WithoutArgumentsItIsTheMenuProgram) {
  ProgramProcess process(MELDIX_BINARY, temp.str());
  process.Send("6");
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_NE(process.output().find("MELDIX     Version 1.0"), std::string::npos);
}

// A run ended by SIGTERM leaves whole files only: no temporary behind.
TEST_F(ProgramTest, ASignalLeavesNoTemporaries) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("P" + std::to_string(i));
  WritePrintShop("GRBIG", names);
  ProgramProcess process(
      {MELDIX_BINARY, "convert", "--flat", "GRBIG", "--to", "png", "-o", "out", "-j", "2"},
      temp.str());
  process.WaitUntil([&] {
    std::error_code ignored;
    return std::filesystem::exists(temp.path() / "out", ignored);
  });
  process.Signal(SIGTERM);
  const int status = process.Wait();
  EXPECT_TRUE(status == 128 + SIGTERM || status == 0) << status;
  if (std::filesystem::exists(temp.path() / "out")) {
    for (const std::string& name : FilesIn("out")) {
      EXPECT_FALSE(name.starts_with(".meldix-")) << name;
      EXPECT_TRUE(temp.Read("out/" + name).starts_with("\x89PNG")) << name;
    }
  }
}

}  // namespace
}  // namespace meldix::testing
