/*
 * Runs ConvertPrintMasterToPrintShop from the typed names to the files it leaves. The tests write
 * a source library, script the answers, run the conversion and compare the bytes of the pair, some
 * of them the screen rows too. A hook on the row that begins "There are" changes the directory
 * after the selection and before the conversion tests its target again, which makes the races
 * repeatable. Differing Pattern seeds show which record ended up where.
 */
#include "convert/print_master_to_print_shop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "convert/print_shop_to_print_master.h"
#include "support/library_bytes.h"
#include "support/program_fixture.h"

namespace meldix::convert {
namespace {

using base::ErrorNumber;
using testing::Bytes;
using testing::FailureOf;
using testing::Pattern;
using testing::ProgramFixture;
using testing::ShapeRecordBytes;
using testing::ZeroFilledName;

// Ends in one space, and the expected rows add another before the number, so a row reads "#  1 G1"
// with two.
const std::string kProgress = "Converting Graphic # ";
const std::string kCannot = "cannot be converted.";

// The bitmap must be 11 x 52 = 572 bytes to agree with the dimensions given here.
std::string StandardRecord(const std::string& bitmap, int trailing = 0) {
  return ShapeRecordBytes(11, 52, 88, bitmap, trailing);
}

// Counts from 1, as the conversion's progress rows do, so G3 is the name of graphic 3.
std::string Names(int count) {
  std::string names;
  for (int i = 1; i <= count; ++i) names += ZeroFilledName("G" + std::to_string(i));
  return names;
}

// A library "birth" of two standard graphics G1 and G2, whose Print Shop target is grbirth.
void WriteTwoGraphics(const ProgramFixture& s) {
  s.temp.Write("birth.sdr", Names(2));
  s.temp.Write("birth.shp", StandardRecord(Pattern(572, 1)) + StandardRecord(Pattern(572, 2)));
}

// The conversion prints one such row each time it finds a name taken, so the matching rows count
// the questions asked.
int Questions(const ProgramFixture& s) {
  int questions = 0;
  for (const std::string& row : s.display.TrimmedRows()) {
    if (row.find("already exists.") != std::string::npos) ++questions;
  }
  return questions;
}

TEST(PrintMasterToPrintShopTest, ConvertsTheStandardRecordsAndPassesOverTheRest) {
  ProgramFixture s("birth\n");
  s.temp.Write("birth.sdr", Names(7));
  // Record 1 has the standard first three bytes and is refused for its fourth. Record 2 holds 40 x
  // 100 = 4,000 bytes. Records 3 and 4 have a zero dimension, hence no bitmap, just one closing
  // byte. Record 6 is the largest that byte-sized dimensions allow, 255 x 255 = 65,025. If any of
  // them were skipped by the wrong length, graphics 5 and 7 would come out shifted.
  s.temp.Write("birth.shp", Bytes({11, 52, 88, 1}) + Pattern(572, 1) + Bytes({0}) +
                                Bytes({40, 100, 64, 1}) + Pattern(4000, 2) + Bytes({0}) +
                                Bytes({0, 9, 0, 0, 0x33}) + Bytes({9, 0, 72, 0, 0}) +
                                StandardRecord(Pattern(572, 5), 0x5A) + Bytes({255, 255, 248, 7}) +
                                Pattern(65025, 6) + Bytes({0}) + StandardRecord(Pattern(572, 7)));
  ConvertPrintMasterToPrintShop(s.session);

  EXPECT_EQ(s.temp.Read("grbirth.nam"), ZeroFilledName("G5") + ZeroFilledName("G7"));
  // Only the bitmaps are copied: the headers and the closing byte 0x5A of record 5 do not reach
  // the data file.
  EXPECT_EQ(s.temp.Read("grbirth.dat"), Pattern(572, 5) + Pattern(572, 7));
  EXPECT_EQ(s.Row(1), "PrintMaster/NewsMaster Library to Print Shop Library");
  EXPECT_EQ(s.Row(3), "There are 7 graphics in this PrintMaster/NewsMaster Library");
  EXPECT_EQ(s.Row(7), "");
  const bool standard[] = {false, false, false, false, true, false, true};
  // Progress starts at row 8 for this library of seven, but at row 7 for those of two and four
  // below.
  for (int i = 1; i <= 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.Row(7 + i), kProgress + " " + std::to_string(i) + " " +
                                ZeroFilledName("G" + std::to_string(i)) +
                                (standard[i - 1] ? "" : kCannot));
  }
  EXPECT_EQ(s.Row(15), "");
  EXPECT_EQ(s.display.beeps(), 0);
}

TEST(PrintMasterToPrintShopTest, NoStandardRecordGivesEmptyFiles) {
  ProgramFixture s("birth\n");
  s.temp.Write("birth.sdr", Names(2));
  // Record 1 is a small graphic of 10 x 2 = 20 bytes; record 2 differs from a standard one only in
  // its fourth byte.
  s.temp.Write("birth.shp", Bytes({10, 2, 80, 0}) + Pattern(20, 1) + Bytes({0}) +
                                Bytes({11, 52, 88, 1}) + Pattern(572, 2) + Bytes({0}));
  ConvertPrintMasterToPrintShop(s.session);
  // Both targets are created before the first record is read and kept at the end even if nothing
  // was written. Exists is tested as well, so that an empty read stands for an empty file.
  EXPECT_TRUE(s.temp.Exists("grbirth.nam"));
  EXPECT_EQ(s.temp.Read("grbirth.nam"), "");
  EXPECT_TRUE(s.temp.Exists("grbirth.dat"));
  EXPECT_EQ(s.temp.Read("grbirth.dat"), "");
  EXPECT_EQ(s.Row(7), kProgress + " 1 " + ZeroFilledName("G1") + kCannot);
  EXPECT_EQ(s.Row(8), kProgress + " 2 " + ZeroFilledName("G2") + kCannot);
}

TEST(PrintMasterToPrintShopTest, RoundTripGivesTheSameLibrary) {
  // Names that both kinds of cleaning leave as they are.
  const std::string names =
      ZeroFilledName("CAT") + "ABCDEFGHIJKLMNOP" + ZeroFilledName("TREE2") + ZeroFilledName("");
  // One bitmap for each name. The second name fills all 16 bytes and the last is all zeros, the
  // two extremes of padding.
  const std::string data = Pattern(572, 1) + Pattern(572, 2) + Pattern(572, 3) + Pattern(572, 4);
  // Choice 1 makes birth; choice 3 finds grbirth taken and is given the name copy.
  ProgramFixture s("grbirth\nbirth\ncopy\n");
  s.temp.Write("grbirth.nam", names);
  s.temp.Write("grbirth.dat", data);
  ConvertPrintShopToPrintMaster(s.session);
  // Needs the birth library made by the call above, and goes on reading the same scripted answers.
  ConvertPrintMasterToPrintShop(s.session);
  EXPECT_EQ(s.temp.Read("grcopy.nam"), names);
  EXPECT_EQ(s.temp.Read("grcopy.dat"), data);
}

TEST(PrintMasterToPrintShopTest, TargetTakenSinceTheSelectionAsksForAnotherName) {
  ProgramFixture s("birth\nparty\n");
  WriteTwoGraphics(s);
  // grbirth was free at the selection; creating it here makes the later test find it taken.
  s.display.OnRowEnded("There are", [&] { s.temp.Write("grbirth.nam", "old"); });
  ConvertPrintMasterToPrintShop(s.session);

  EXPECT_EQ(s.Row(7), "Print Shop Library grbirth.nam already exists.");
  EXPECT_EQ(s.Row(8), "Enter new filename");
  EXPECT_EQ(s.Row(9), "? party");
  EXPECT_EQ(s.Row(10), kProgress + " 1 " + ZeroFilledName("G1"));
  EXPECT_EQ(s.display.beeps(), 0);
  EXPECT_EQ(s.temp.Read("grbirth.nam"), "old");
  EXPECT_EQ(s.temp.Read("grparty.nam"), Names(2));
  EXPECT_EQ(s.temp.Read("grparty.dat"), Pattern(572, 1) + Pattern(572, 2));
}

TEST(PrintMasterToPrintShopTest, TypedNamesAndEitherExistingFileOfThePair) {
  struct Case {
    std::string appears;  // comes into being after the selection
    std::vector<std::string> existing;
    std::string answers;
    int questions;
    std::string nam;
    std::string dat;
  };
  // A typed .nam or .dat is dropped in any case, "gr" is not doubled, and a directory stays in
  // front of the prefix. "abcdefghij" is cut to six letters, which with "gr" make eight. The
  // eighth case has only the data file taken, which is enough to ask. In the last, the empty
  // answer means gr, whose gr.dat exists, so a second question follows.
  const Case cases[] = {
      {"grbirth.nam", {}, "party.nam\n", 1, "grparty.nam", "grparty.dat"},
      {"grbirth.nam", {}, "grparty\n", 1, "grparty.nam", "grparty.dat"},
      {"grbirth.nam", {}, "grparty.NAM\n", 1, "grparty.nam", "grparty.dat"},
      {"grbirth.nam", {}, "party.Dat\n", 1, "grparty.nam", "grparty.dat"},
      {"grbirth.nam", {}, "\n", 1, "gr.nam", "gr.dat"},
      {"grbirth.nam", {}, "abcdefghij\n", 1, "grabcdef.nam", "grabcdef.dat"},
      {"grbirth.nam", {}, "sub/party\n", 1, "sub/grparty.nam", "sub/grparty.dat"},
      {"grbirth.dat", {}, "party\n", 1, "grparty.nam", "grparty.dat"},
      {"grbirth.nam", {"gr.dat"}, "\nparty\n", 2, "grparty.nam", "grparty.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appears + " " + c.answers);
    // The first line answers the selection; the rest answer the questions about the target.
    ProgramFixture s("birth\n" + c.answers);
    WriteTwoGraphics(s);
    // Needed by the "sub/party" answer, and made for every case alike.
    std::filesystem::create_directory(s.temp.path() / "sub");
    for (const std::string& name : c.existing) s.temp.Write(name, "old");
    s.display.OnRowEnded("There are", [&] { s.temp.Write(c.appears, "old"); });
    ConvertPrintMasterToPrintShop(s.session);
    EXPECT_EQ(Questions(s), c.questions);
    // The files that were in the way must come through unchanged.
    EXPECT_EQ(s.temp.Read(c.appears), "old");
    for (const std::string& name : c.existing) EXPECT_EQ(s.temp.Read(name), "old") << name;
    EXPECT_EQ(s.temp.Read(c.nam), Names(2));
    EXPECT_EQ(s.temp.Read(c.dat), Pattern(572, 1) + Pattern(572, 2));
  }
}

TEST(PrintMasterToPrintShopTest, ANewNameTypedWithItsExtensionAtTheSelectionNamesThePair) {
  ProgramFixture s("birth\ngrbirds.nam\n");
  WriteTwoGraphics(s);
  // Taken before the run, so the selection itself asks for the new name. The upper-case file
  // counts as grbirth.nam: otherwise the second typed line would go unused and the pair would be
  // named grbirth.
  s.temp.Write("GRBIRTH.NAM", "old");
  ConvertPrintMasterToPrintShop(s.session);
  EXPECT_EQ(s.temp.Read("grbirds.nam"), Names(2));
  EXPECT_EQ(s.temp.Read("grbirds.dat"), Pattern(572, 1) + Pattern(572, 2));
  EXPECT_FALSE(s.temp.Exists("grbirds.nam.nam"));
}

TEST(PrintMasterToPrintShopTest, ShortShapeFileKeepsExactlyTheWholeRecords) {
  ProgramFixture s("birth\n");
  s.temp.Write("birth.sdr", Names(4));
  // Record 2 is whole but not standard, and record 4 stops after 100 of its 572 bytes.
  s.temp.Write("birth.shp", StandardRecord(Pattern(572, 1)) + Bytes({11, 52, 88, 1}) +
                                Pattern(572, 2) + Bytes({0}) + StandardRecord(Pattern(572, 3)) +
                                Bytes({11, 52, 88, 0}) + Pattern(100, 4));
  // The pair is put in place before the failure is thrown, so both files can be read afterwards.
  EXPECT_EQ(FailureOf([&] { ConvertPrintMasterToPrintShop(s.session); }),
            ErrorNumber::kInputPastEndOfFile);
  EXPECT_EQ(s.temp.Read("grbirth.nam"), ZeroFilledName("G1") + ZeroFilledName("G3"));
  EXPECT_EQ(s.temp.Read("grbirth.dat"), Pattern(572, 1) + Pattern(572, 3));
  // The number and name are printed before the record is read, so the cut graphic still has its
  // row.
  EXPECT_EQ(s.Row(10), kProgress + " 4 " + ZeroFilledName("G4"));
}

TEST(PrintMasterToPrintShopTest, ShapeFileThatVanishedAfterTheSelectionWritesNothing) {
  ProgramFixture s("birth\n");
  WriteTwoGraphics(s);
  // Removes the shape file between the selection and its opening, which comes before either target
  // is created.
  s.display.OnRowEnded("There are", [&] { std::filesystem::remove(s.temp.path() / "birth.shp"); });
  EXPECT_EQ(FailureOf([&] { ConvertPrintMasterToPrintShop(s.session); }),
            ErrorNumber::kFileNotFound);
  EXPECT_FALSE(s.temp.Exists("grbirth.nam"));
  EXPECT_FALSE(s.temp.Exists("grbirth.dat"));
}

}  // namespace
}  // namespace meldix::convert
