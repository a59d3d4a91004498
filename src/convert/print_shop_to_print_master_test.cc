/*
 * Runs the whole conversion on a small library in a temporary directory, with the user's typed
 * lines given to the fixture up front. Each test writes the source pair, calls the conversion
 * once, then compares the target files byte for byte, and many also check screen rows or count
 * bells. The first typed line picks the library, and later ones answer the question about a taken
 * target name. Failures partway are covered too, since what stays on disk then depends on the
 * moment of the failure.
 */
#include "convert/print_shop_to_print_master.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "support/library_bytes.h"
#include "support/program_fixture.h"

namespace meldix::convert {
namespace {

using base::ErrorNumber;
using testing::Bytes;
using testing::FailureOf;
using testing::Pattern;
using testing::ProgramFixture;

// Entries are padded with blanks to 16 bytes, so joining them gives a complete name file. Changing
// the padding would shift the entries after it.
const std::string kCatName = "CAT             ";
const std::string kDogName = "Dog 2           ";  // cleans to D2 and 14 blanks
const std::string kDogCleaned = "D2              ";

// The two records of grbirth.dat, and the shape records they become.
const std::string kFirstBitmap = Pattern(572, 1);
const std::string kSecondBitmap = Pattern(572, 2);
// Each shape record is 4 bytes in front, the 572 bitmap bytes unchanged, and one zero byte behind:
// 577 bytes.
const std::string kShapeFile = Bytes({11, 52, 88, 0}) + kFirstBitmap + Bytes({0}) +
                               Bytes({11, 52, 88, 0}) + kSecondBitmap + Bytes({0});

void WriteBirthLibrary(const ProgramFixture& s, const std::string& base = "grbirth") {
  s.temp.Write(base + ".nam", kCatName + kDogName);
  s.temp.Write(base + ".dat", kFirstBitmap + kSecondBitmap);
}

std::vector<std::string> FileNames(const ProgramFixture& s) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(s.temp.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so two listings can be compared only once sorted.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PrintShopToPrintMasterTest, WritesTheNamesAndOneStandardShapeRecordPerGraphic) {
  ProgramFixture s("grbirth\n");
  WriteBirthLibrary(s);
  ConvertPrintShopToPrintMaster(s.session);

  EXPECT_EQ(s.temp.Read("birth.sdr"), kCatName + kDogCleaned);
  // Two records of 577 bytes make 1154. A wrong size ends the test here, before the contents are
  // compared.
  ASSERT_EQ(s.temp.Read("birth.shp").size(), 2u * 577);
  EXPECT_EQ(s.temp.Read("birth.shp"), kShapeFile);
  EXPECT_EQ(s.Row(1), "Print Shop Library to PrintMaster/NewsMaster Library");
  EXPECT_EQ(s.Row(3), "There are 2 graphics in this Print Shop Library");
  EXPECT_EQ(s.Row(6), "");
  // The entry's padding does not show up here: expected rows are written without trailing blanks.
  EXPECT_EQ(s.Row(7), "Converting Graphic #  1 CAT");
  EXPECT_EQ(s.Row(8), "Converting Graphic #  2 D2");
  EXPECT_EQ(s.Row(9), "");
  EXPECT_EQ(s.display.beeps(), 0);
}

// With a count of zero the graphic loop never runs, yet both targets are created and put in place.
// Existence is checked separately from the empty content.
TEST(PrintShopToPrintMasterTest, EmptyLibraryGivesEmptyFilesAndNoProgressLine) {
  ProgramFixture s("grnone\n");
  s.temp.Write("grnone.nam", "");
  s.temp.Write("grnone.dat", "");
  ConvertPrintShopToPrintMaster(s.session);
  EXPECT_TRUE(s.temp.Exists("none.sdr"));
  EXPECT_EQ(s.temp.Read("none.sdr"), "");
  EXPECT_TRUE(s.temp.Exists("none.shp"));
  EXPECT_EQ(s.temp.Read("none.shp"), "");
  EXPECT_EQ(s.Row(7), "");
}

TEST(PrintShopToPrintMasterTest, ExistingNameFileAsksForAnotherName) {
  ProgramFixture s("grbirth\nparty\n");
  WriteBirthLibrary(s);
  s.temp.Write("birth.sdr", "old");
  ConvertPrintShopToPrintMaster(s.session);

  // The question, the prompt, the answer and an empty line take rows 7 to 10, which moves the
  // first progress line from row 7 to row 11.
  EXPECT_EQ(s.Row(7), "PrintMaster/NewsMaster filename birth already exists.");
  EXPECT_EQ(s.Row(8), "Enter new filename");
  EXPECT_EQ(s.Row(9), "? party");
  EXPECT_EQ(s.Row(10), "");
  EXPECT_EQ(s.Row(11), "Converting Graphic #  1 CAT");
  EXPECT_EQ(s.display.beeps(), 1);
  EXPECT_EQ(s.temp.Read("birth.sdr"), "old");
  EXPECT_EQ(s.temp.Read("party.sdr"), kCatName + kDogCleaned);
  EXPECT_EQ(s.temp.Read("party.shp"), kShapeFile);
}

TEST(PrintShopToPrintMasterTest, TypedNamesAndEitherExistingFileOfThePair) {
  struct Case {
    std::vector<std::string> existing;
    std::string answers;
    // The bell rings once per question, so this is also the expected number of beeps.
    int questions;
    std::string sdr;
    std::string shp;
  };
  // Either file of a pair blocks the name. In the case with party.shp, birth.sdr brings the first
  // question, "party" is refused for its shape file alone, and "fresh" is accepted after the
  // second.
  const Case cases[] = {
      {{"birth.sdr"}, "party.sdr\n", 1, "party.sdr", "party.shp"},
      // A typed extension of the pair, in any case, names that pair.
      {{"birth.sdr"}, "BIG.SDR\n", 1, "BIG.sdr", "BIG.shp"},
      {{"birth.sdr"}, "mine.shp\n", 1, "mine.sdr", "mine.shp"},
      {{"birth.sdr", "SAMPLE.SDR", "SAMPLE.SHP"}, "SAMPLE.SDR\nmine\n", 2, "mine.sdr", "mine.shp"},
      {{"birth.sdr"}, "abcdefghijk.Sdr\n", 1, "abcdefgh.sdr", "abcdefgh.shp"},
      {{"birth.sdr"}, "abcdefghijk\n", 1, "abcdefgh.sdr", "abcdefgh.shp"},
      {{"birth.shp"}, "party\n", 1, "party.sdr", "party.shp"},
      {{"BIRTH.SHP"}, "party\n", 1, "party.sdr", "party.shp"},
      {{"birth.sdr", "party.shp"}, "party\nfresh\n", 2, "fresh.sdr", "fresh.shp"},
      // A typed é is byte 130 in the program and UTF-8 on the host; the host's CAFÉ is taken.
      {{"birth.sdr"}, "caf\x82\n", 1, "café.sdr", "café.shp"},
      {{"birth.sdr", "CAFÉ.SHP"}, "caf\x82\nth\x82\n", 2, "thé.sdr", "thé.shp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    ProgramFixture s("grbirth\n" + c.answers);
    WriteBirthLibrary(s);
    for (const std::string& name : c.existing) s.temp.Write(name, "old");
    ConvertPrintShopToPrintMaster(s.session);
    EXPECT_EQ(s.display.beeps(), c.questions);
    for (const std::string& name : c.existing) EXPECT_EQ(s.temp.Read(name), "old") << name;
    EXPECT_EQ(s.temp.Read(c.sdr), kCatName + kDogCleaned);
    EXPECT_EQ(s.temp.Read(c.shp), kShapeFile);
  }
}

// A directory cannot be replaced by the name file, so it has to count as a taken name just as a
// file does.
TEST(PrintShopToPrintMasterTest, DirectoryOfTheTargetNameIsAskedAbout) {
  ProgramFixture s("grbirth\nparty\n");
  WriteBirthLibrary(s);
  std::filesystem::create_directory(s.temp.path() / "birth.sdr");
  ConvertPrintShopToPrintMaster(s.session);
  EXPECT_EQ(s.display.beeps(), 1);
  EXPECT_EQ(s.temp.Read("party.shp"), kShapeFile);
}

// The second typed line is empty, which cancels before the source is opened or a target created.
// Comparing whole listings would also reveal a leftover under an unexpected name.
TEST(PrintShopToPrintMasterTest, EmptyAnswerCreatesNothing) {
  ProgramFixture s("grbirth\n\n");
  WriteBirthLibrary(s);
  s.temp.Write("birth.sdr", "old");
  const std::vector<std::string> before = FileNames(s);
  ConvertPrintShopToPrintMaster(s.session);
  EXPECT_EQ(FileNames(s), before);
  EXPECT_EQ(s.temp.Read("birth.sdr"), "old");
  EXPECT_EQ(s.Row(9), "?");
  EXPECT_EQ(s.Row(10), "");
}

TEST(PrintShopToPrintMasterTest, TargetIsNamedAfterTheFileNamePartInTheWorkingDirectory) {
  struct Case {
    std::string typed;
    std::string library;
    std::string target;
  };
  // The directory part is dropped first, then two characters: "clips/grbirth" gives "grbirth",
  // then "birth". Names of one or two characters stay whole, as nothing would be left of them.
  const Case cases[] = {
      {"clips/grbirth", "clips/grbirth", "birth"},
      {"gr", "gr", "gr"},
      {"x", "x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ProgramFixture s(c.typed + "\n");
    std::filesystem::create_directory(s.temp.path() / "clips");
    s.temp.Write("grlisted.dat", "");  // the prompt comes only after a listing
    WriteBirthLibrary(s, c.library);
    ConvertPrintShopToPrintMaster(s.session);
    EXPECT_EQ(s.temp.Read(c.target + ".sdr"), kCatName + kDogCleaned);
    EXPECT_EQ(s.temp.Read(c.target + ".shp"), kShapeFile);
  }
}

// The data file has 572 + 572 + 100 = 1244 bytes, so two whole records against three names. Two
// names are written, and the third graphic puts the finished pair in place before the failure is
// thrown. Its progress line still appears because it is printed before the read.
TEST(PrintShopToPrintMasterTest, ShortDataFileKeepsExactlyTheWholeRecords) {
  ProgramFixture s("grbirth\n");
  s.temp.Write("grbirth.nam", kCatName + kDogName + "EEL             ");
  s.temp.Write("grbirth.dat", kFirstBitmap + kSecondBitmap + Pattern(100, 3));
  EXPECT_EQ(FailureOf([&] { ConvertPrintShopToPrintMaster(s.session); }),
            ErrorNumber::kInputPastEndOfFile);
  EXPECT_EQ(s.temp.Read("birth.sdr"), kCatName + kDogCleaned);
  EXPECT_EQ(s.temp.Read("birth.shp"), kShapeFile);
  EXPECT_EQ(s.Row(9), "Converting Graphic #  3 EEL");
}

TEST(PrintShopToPrintMasterTest, DataFileThatVanishedAfterTheSelectionWritesNothing) {
  ProgramFixture s("grbirth\n");
  WriteBirthLibrary(s);
  // The row with the graphic count ends after the library was chosen but before its data file is
  // opened for the conversion, so removing the file here hits exactly that gap.
  s.display.OnRowEnded("There are",
                       [&] { std::filesystem::remove(s.temp.path() / "grbirth.dat"); });
  EXPECT_EQ(FailureOf([&] { ConvertPrintShopToPrintMaster(s.session); }),
            ErrorNumber::kFileNotFound);
  EXPECT_FALSE(s.temp.Exists("birth.sdr"));
  EXPECT_FALSE(s.temp.Exists("birth.shp"));
}

}  // namespace
}  // namespace meldix::convert
