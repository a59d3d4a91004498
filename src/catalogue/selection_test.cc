/*
 * Exercises the library selection as a user meets it: answers are typed in advance into a program
 * fixture, small files stand for libraries in its temporary directory, and a selection runs on the
 * fixture's session. The tests then compare the screen rows, the returned SelectionEnd, and the
 * base name and paths left in session.selection. FormatListEntry and PrintShopTargetBase are
 * tested on plain strings. StartConversion has to come before a selection, because the expected
 * row numbers count its title on row 1.
 */
#include "catalogue/selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_fixture.h"

namespace meldix::catalogue {
namespace {

using testing::ProgramFixture;

constexpr std::string_view kPrintShopHeader =
    "The following Print Shop Libraries are on this directory:";
constexpr std::string_view kPrintShopPrompt = "Enter name of Print Shop library to convert";
constexpr std::string_view kPrintMasterHeader =
    "The following PrintMaster/NewsMaster Libraries are on this directory:";
constexpr std::string_view kPrintMasterPrompt =
    "Enter name of PrintMaster/NewsMaster library to convert";

// Blanks must go before the extension is cut: "GR.DAT" filled to 12 bytes would otherwise lose
// four blanks and keep its extension. A stem of 16 characters gets no blank after it, and a longer
// one stays whole, so an entry can be wider than its column.
TEST(FormatListEntryTest, CutsTheExtensionAndPadsTo16Columns) {
  struct Case {
    std::string found;
    std::string entry;
  };
  for (const Case& c : std::vector<Case>{
           {"GRSAMPLE.DAT", "GRSAMPLE        "},
           {"GR.DAT      ", "GR              "},
           {"CLIPART.SDR ", "CLIPART         "},
           {"GRANDMOTHERS.DAT", "GRANDMOTHERS    "},
           {"GRANDMOTHERSDAY.DAT", "GRANDMOTHERSDAY "},
           {"GRANDMOTHERSDAYS.DAT", "GRANDMOTHERSDAYS"},
           {"GRANDMOTHERSDAYCLIPS.DAT", "GRANDMOTHERSDAYCLIPS"},
       }) {
    SCOPED_TRACE(c.found);
    EXPECT_EQ(FormatListEntry(c.found), c.entry);
  }
}

// The check for "gr" minds the case, so "GRAPHICS" gets the prefix and is cut to six letters,
// "grGRAPHI", while "grandmothers" stays whole. A slash or backslash ends a directory part, a
// colon does not. ".sdr" is no extension of the Print Shop pair, so "birds.sdr" is simply cut
// after six characters, dot included.
TEST(PrintShopTargetBaseTest, PutsGrInFrontOfTheFileNamePart) {
  struct Case {
    std::string base;
    std::string target;
  };
  for (const Case& c : std::vector<Case>{
           {"grclip", "grclip"},
           {"clipart", "grclipar"},
           {"CLIPART", "grCLIPAR"},
           {"GRAPHICS", "grGRAPHI"},
           {"grandmothers", "grandmothers"},
           {"cat", "grcat"},
           {"g", "grg"},
           {"", "gr"},
           {"../clips/clip", "grclip"},
           {"..\\clips\\clipart", "grclipar"},
           {"clips/grbirth", "grbirth"},
           {"clips/", "gr"},
           {"A:CLIP", "grA:CLIP"},
           // An extension of the pair, in any case, is dropped before the rule.
           {"grbirds.nam", "grbirds"},
           {"birds.NAM", "grbirds"},
           {"grbirds.Dat", "grbirds"},
           {"birds.sdr", "grbirds."},
       }) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(PrintShopTargetBase(c.base), c.target);
  }
}

// The conversion's part before the selection: the title on row 1.
void StartConversion(ProgramFixture& test) { test.console.PrintLine("Title"); }

// One byte is content enough: a selection tests whether the files can be opened and does not read
// their records.
void WriteFiles(ProgramFixture& test, const std::vector<std::string>& names) {
  for (const std::string& name : names) test.temp.Write(name, "x");
}

TEST(SelectPrintShopLibraryTest, ListsDataFilesFiveToARowAndTakesTheAnswer) {
  ProgramFixture test("grb\n");
  // Written out of order but expected sorted. SAMPLE.DAT is left out for its missing prefix,
  // GRX.SDR and the .NAM files for their extension. Of the libraries listed only GRB has a name
  // file, which the listing does not check.
  WriteFiles(test, {"GRF.DAT", "GRB.DAT", "GRA.DAT", "GRE.DAT", "GRC.DAT", "GRD.DAT", "GRB.NAM",
                    "SAMPLE.DAT", "SAMPLE.NAM", "GRX.SDR"});
  StartConversion(test);
  SelectPrintShopLibrary(test.session);

  const std::vector<std::string> rows = test.Rows();
  const std::vector<std::string> expected{
      "Title",
      "",
      std::string(kPrintShopHeader),
      "",
      "GRA             GRB             GRC             GRD             GRE",
      "GRF",
      "",
      std::string(kPrintShopPrompt),
      "? grb",
      ""};
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 10), expected);
  const Selection& selection = test.session.selection;
  EXPECT_EQ(selection.PrintShopBase, "grb");
  EXPECT_EQ(selection.PsNamPath, "grb.nam");
  EXPECT_EQ(selection.PsDatPath, "grb.dat");
}

// The files have capital names in all three cases; the lookup ignores case, but the paths are
// built from the answer as typed, not from the name found.
TEST(SelectPrintShopLibraryTest, AnswerInAnyCaseFindsTheFilesAndKeepsItsCase) {
  for (const std::string answer : {"grabc", "GRABC", "GrAbC"}) {
    SCOPED_TRACE(answer);
    ProgramFixture test(answer + "\n");
    WriteFiles(test, {"GRABC.DAT", "GRABC.NAM"});
    StartConversion(test);
    SelectPrintShopLibrary(test.session);
    EXPECT_EQ(test.Rows()[8], "");  // no "File does not exist" under the answer
    EXPECT_EQ(test.session.selection.PrintShopBase, answer);
    EXPECT_EQ(test.session.selection.PsNamPath, answer + ".nam");
    EXPECT_EQ(test.session.selection.PsDatPath, answer + ".dat");
  }
}

TEST(SelectPrintMasterLibraryTest, ListsAndTestsTheNameAndShapeFiles) {
  ProgramFixture test("clip\n");
  // GRA.DAT must not be listed: this selection searches for .sdr files, with no prefix.
  WriteFiles(test, {"CLIP.SDR", "CLIP.SHP", "GRA.DAT"});
  StartConversion(test);
  SelectPrintMasterLibrary(test.session);
  const std::vector<std::string> rows = test.Rows();
  EXPECT_EQ(rows[2], kPrintMasterHeader);
  EXPECT_EQ(rows[4], "CLIP");
  EXPECT_EQ(rows[6], kPrintMasterPrompt);
  EXPECT_EQ(rows[7], "? clip");
  EXPECT_EQ(rows[8], "");
  const Selection& selection = test.session.selection;
  EXPECT_EQ(selection.PrintMasterBase, "clip");
  EXPECT_EQ(selection.PmSdrPath, "clip.sdr");
  EXPECT_EQ(selection.PmShpPath, "clip.shp");
}

// A selection can end without a library in three ways: nothing matches the search and no question
// is asked, the typed pair lacks a readable half, or the answer is empty. GRXYZ.DAT is there so
// that the listing finds something and the prompt is reached.
TEST(SelectionTest, NoLibraryMissingFileAndEmptyAnswerLeaveTheBaseEmpty) {
  struct Case {
    const char* what;
    SelectionEnd (*select)(Session&);
    std::vector<std::string> files;
    std::vector<std::string> directories;
    std::string typed;
    // Counted from 1. A no-library message takes the place of the listing on row 5; after a
    // one-row listing the answer stands on row 8 and the message on row 9.
    int message_row;
    std::string message;
    std::string name_path;  // the tested path afterwards
  };
  // clang-format off
  const std::vector<Case> cases{
      {"no Print Shop library", SelectPrintShopLibrary, {"SAMPLE.NAM", "SAMPLE.DAT"}, {},
       "sample\n", 5, "No Print Shop Libraries on this directory", "old"},
      {"no PrintMaster library", SelectPrintMasterLibrary, {"GRA.DAT"}, {}, "gra\n", 5,
       "No PrintMaster/NewsMaster Libraries on this directory", "old"},
      {"name file missing", SelectPrintShopLibrary, {"GRABC.DAT"}, {}, "grabc\n", 9,
       "File does not exist", "grabc.nam"},
      {"data file missing", SelectPrintShopLibrary, {"GRABC.NAM", "GRXYZ.DAT"}, {}, "grabc\n", 9,
       "File does not exist", "grabc.nam"},
      {"name file a directory", SelectPrintShopLibrary, {"GRABC.DAT"}, {"GRABC.NAM"},
       "grabc\n", 9, "File does not exist", "grabc.nam"},
      {"shape file missing", SelectPrintMasterForPrintShop, {"CLIP.SDR"}, {}, "clip\n", 9,
       "File does not exist", "clip.sdr"},
      {"empty answer", SelectPrintShopLibrary, {"GRABC.DAT", "GRABC.NAM"}, {}, "\n", 9, "",
       "old"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFixture test(c.typed);
    WriteFiles(test, c.files);
    for (const std::string& name : c.directories) {
      std::filesystem::create_directory(test.temp.path() / name);
    }
    Selection& selection = test.session.selection;
    // Values left from an earlier selection show both rules: the base must be emptied in each
    // case, while the paths stay "old" unless a name was typed.
    selection.PrintShopBase = selection.PrintMasterBase = "old";
    selection.PsNamPath = selection.PmSdrPath = "old";
    StartConversion(test);
    // Only an empty answer is the user's own cancel; every message means no library found.
    EXPECT_EQ(c.select(test.session),
              c.message.empty() ? SelectionEnd::kCancelled : SelectionEnd::kNoLibrary);
    const std::vector<std::string> rows = test.Rows();
    EXPECT_EQ(rows[static_cast<std::size_t>(c.message_row - 1)], c.message);
    // message_row counts from 1 and rows from 0, so this index is the row under the message, where
    // nothing more may be printed.
    EXPECT_EQ(rows[static_cast<std::size_t>(c.message_row)], "");
    const bool print_shop = c.select == SelectPrintShopLibrary;
    EXPECT_EQ(print_shop ? selection.PrintShopBase : selection.PrintMasterBase, "");
    EXPECT_EQ(print_shop ? selection.PsNamPath : selection.PmSdrPath, c.name_path);
  }
}

// The source clipart gives the target grclipar, and while either of its files exists the program
// asks for a new name. An empty answer makes the target gr: if that pair is free the selection is
// cancelled, if it is taken the question comes again and "fresh" still ends in a choice.
TEST(SelectPrintMasterForPrintShopTest, AsksAgainWhileEitherTargetFileExists) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    // Each answer after the first, typed under the report of the target before it.
    std::vector<std::string> new_answers;
    // Parallel to new_answers: entry i is the target whose report drew answer i, so both lists
    // need the same length.
    std::vector<std::string> reported_targets;
    std::string base;
    std::string new_nam_path;
    std::string new_dat_path;
  };
  const std::vector<Case> cases{
      {"new target", {}, {}, {}, "clipart", "grclipar.nam", "grclipar.dat"},
      {"target name file exists",
       {"GRCLIPAR.NAM"},
       {"other"},
       {"grclipar"},
       "other",
       "grother.nam",
       "grother.dat"},
      {"target data file exists",
       {"GRCLIPAR.DAT"},
       {"other"},
       {"grclipar"},
       "other",
       "grother.nam",
       "grother.dat"},
      {"new name typed with the extension",
       {"GRCLIPAR.NAM"},
       {"grbirds.nam"},
       {"grclipar"},
       "grbirds.nam",
       "grbirds.nam",
       "grbirds.dat"},
      {"empty answer, gr.nam free", {"GRCLIPAR.NAM"}, {""}, {"grclipar"}, "", "gr.nam", "gr.dat"},
      {"empty answer, gr.nam exists",
       {"GRCLIPAR.NAM", "GR.NAM"},
       {"", "fresh"},
       {"grclipar", "gr"},
       "fresh",
       "grfresh.nam",
       "grfresh.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string typed = "clipart\n";
    for (const std::string& answer : c.new_answers) typed += answer + "\n";
    ProgramFixture test(typed);
    WriteFiles(test, {"CLIPART.SDR", "CLIPART.SHP"});
    WriteFiles(test, c.files);
    StartConversion(test);
    // An empty answer that leaves the base empty is a cancel.
    EXPECT_EQ(SelectPrintMasterForPrintShop(test.session),
              c.base.empty() ? SelectionEnd::kCancelled : SelectionEnd::kChosen);

    // From row 8 on: the answer, then per existing target the bell's empty line, the report,
    // the request and the new answer.
    std::vector<std::string> expected{"? clipart"};
    for (std::size_t i = 0; i < c.reported_targets.size(); ++i) {
      expected.push_back("");
      expected.push_back("Print Shop Library file " + c.reported_targets[i] + " exists.");
      expected.push_back("Enter new name");
      // Rows() trims trailing blanks, so the prompt of an empty answer compares as a bare question
      // mark.
      expected.push_back(c.new_answers[i].empty() ? "?" : "? " + c.new_answers[i]);
    }
    expected.push_back("");
    const std::vector<std::string> rows = test.Rows();
    const auto first = rows.begin() + 7;
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(expected.size())),
              expected);
    // The bell and the empty row above each report come from one print of "\a", so beeps and
    // reports match one to one.
    EXPECT_EQ(test.display.beeps(), static_cast<int>(c.reported_targets.size()));
    const Selection& selection = test.session.selection;
    EXPECT_EQ(selection.PrintMasterBase, c.base);
    // A new name changes the base and the target, not the source: these paths still name clipart
    // after the base has become "other".
    EXPECT_EQ(selection.PmSdrPath, "clipart.sdr");
    EXPECT_EQ(selection.PmShpPath, "clipart.shp");
    EXPECT_EQ(selection.NewNamPath, c.new_nam_path);
    EXPECT_EQ(selection.NewDatPath, c.new_dat_path);
  }
}

TEST(SelectPrintMasterForPrintShopTest, SourceWithADirectoryPartGivesATargetHere) {
  for (const std::string answer : {"CLIPS/clip", "CLIPS\\clip"}) {
    SCOPED_TRACE(answer);
    ProgramFixture test(answer + "\n");
    // The listing searches the working directory, and without a match there the selection would
    // end before the prompt. The library typed lies in CLIPS and is not listed.
    WriteFiles(test, {"OTHER.SDR"});
    std::filesystem::create_directory(test.temp.path() / "CLIPS");
    WriteFiles(test, {"CLIPS/CLIP.SDR", "CLIPS/CLIP.SHP"});
    StartConversion(test);
    SelectPrintMasterForPrintShop(test.session);
    const Selection& selection = test.session.selection;
    EXPECT_EQ(selection.PrintMasterBase, answer);
    EXPECT_EQ(selection.PmSdrPath, answer + ".sdr");
    EXPECT_EQ(selection.PmShpPath, answer + ".shp");
    // The source paths keep the directory as typed, but the target drops it at either separator,
    // which places the new library in the working directory.
    EXPECT_EQ(selection.NewNamPath, "grclip.nam");
    EXPECT_EQ(selection.NewDatPath, "grclip.dat");
  }
}

}  // namespace
}  // namespace meldix::catalogue
