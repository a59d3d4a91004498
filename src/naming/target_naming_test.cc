/*
 * Checks the naming rules against literal expected names, so a changed rule shows up as a changed
 * string. Formats come from the format table by key, short names are padded out to 16-byte
 * records, and tables of cases run in loops whose SCOPED_TRACE tells which case failed. Tests that
 * claim names from a FolderNames depend on the order of their lines, because a claimed name is one
 * that later claims must avoid.
 */
#include "naming/target_naming.h"

#include <gtest/gtest.h>

#include <string>

#include "files/dos_name.h"
#include "table/format_table.h"

namespace meldix::naming {
namespace {

// The pointer is dereferenced unchecked, so `key` must be one the table holds. Some case tables
// keep the row's address, so the row must outlive this call.
const formats::Format& Named(std::string_view key) { return *table::FormatNamed(key); }

// A 16-byte name record: `visible`, then `filler` up to 16.
std::string Entry(const std::string& visible, char filler) {
  std::string entry = visible;
  // Padding here allows zero bytes, which a string built from a plain literal would stop at. A
  // longer `visible` would be cut to 16.
  entry.resize(16, filler);
  return entry;
}

TEST(FolderNames, NumbersNamesMetAgainWithoutCaseAndWithinTheStemLimit) {
  FolderNames names(&files::FoldCase);
  EXPECT_EQ(names.Claim("CAT", ".png", 0), "CAT.png");
  // Taken although the case differs, yet the new name keeps the case it was asked in.
  EXPECT_EQ(names.Claim("cat", ".png", 0), "cat-2.png");
  EXPECT_EQ(names.Claim("CAT", ".png", 0), "CAT-3.png");
  // The extension counts in the comparison, so CAT is free again as a .pbm.
  EXPECT_EQ(names.Claim("CAT", ".pbm", 0), "CAT.pbm");
  EXPECT_EQ(names.Claim("BIRTHDAY", ".ART", 8), "BIRTHDAY.ART");
  // "-2" needs two of the 8 bytes, so the stem is cut to "BIRTHD" first.
  EXPECT_EQ(names.Claim("BIRTHDAY", ".ART", 8), "BIRTHD-2.ART");
  // The name itself is taken, and cutting it to 6 bytes and adding "-2" gives the same name again,
  // so the count moves on to 3.
  EXPECT_EQ(names.Claim("BIRTHD-2", ".ART", 8), "BIRTHD-3.ART");
}

TEST(FolderNames, ArtNamesMetAgainTakeTheNumberedNameFirst) {
  FolderNames names(&files::FoldCase);
  EXPECT_EQ(names.ClaimArt(Entry("CAT", ' '), 1), "CAT.ART");
  // The number in the name is the graphic's own, 2, not a count of the names met again.
  EXPECT_EQ(names.ClaimArt(Entry("cat", ' '), 2), "ART00002.ART");
  // This graphic's own name is the one just handed out as a number, so it falls back to number 3.
  EXPECT_EQ(names.ClaimArt(Entry("ART00002", ' '), 3), "ART00003.ART");
  // Taken as well: the first numbered name still free, in the menu program's form.
  EXPECT_EQ(names.ClaimArt(Entry("ART00003", ' '), 3), "ART00001.ART");
  // ART00001 to ART00003 are all taken by now, so the search from 1 stops at 4.
  EXPECT_EQ(names.ClaimArt(Entry("ART00001", ' '), 1), "ART00004.ART");
}

TEST(FolderNames, OwnNamesMetAgainAreNumberedWithinTheTargetSystemsCharacters) {
  struct Case {
    std::string_view to;
    std::string first;
    std::string second;
  };
  const Case cases[] = {
      {"apple2", "CAT#065800", "CAT.2#065800"},
      {"gs", "CAT#f8c323", "CAT.2#f8c323"},
      {"newsroom", "PH.CAT", "PH.CAT-2"},
      {"png", "CAT.png", "CAT-2.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // A new set for each target, so that the first claim finds its name free and only the second
    // meets it again.
    FolderNames names(&files::FoldCase);
    const formats::Format& ps = Named("ps");
    EXPECT_EQ(ClaimPictureName(names, ps, Named(c.to), Entry("CAT", ' '), 1), c.first);
    EXPECT_EQ(ClaimPictureName(names, ps, Named(c.to), Entry("CAT", ' '), 2), c.second);
  }
}

TEST(LibraryNameFromFileName, CapitalsCutTo16AndCleaned) {
  EXPECT_EQ(LibraryNameFromFileName("my cat"), "MYCAT");
  // The cut comes before the cleaning: the first 16 bytes are "a-very-long-pict", and losing three
  // hyphens leaves 13 characters.
  EXPECT_EQ(LibraryNameFromFileName("a-very-long-picture-name"), "AVERYLONGPICT");
  EXPECT_EQ(LibraryNameFromFileName("caf\x82"), "CAF");
}

TEST(LibraryTargetBase, FollowsTheMenuProgramsNames) {
  const formats::Format& ps = Named("ps");
  const formats::Format& pm = Named("pm");
  struct Case {
    std::string base;
    // Null stands for a source of pictures, which has no prefix to drop.
    const formats::Format* from;
    const formats::Format* to;
    std::string target;
  };
  const Case cases[] = {
      {"GRBIRTH", &ps, &pm, "BIRTH"},
      {"gr", &ps, &pm, "gr"},
      {"clipart", &pm, &ps, "grclipar"},
      {"grzpo", &pm, &ps, "grzpo"},
      // The prefix compared byte for byte and written in small letters, whatever the case.
      {"BIRTH", &pm, &ps, "grBIRTH"},
      {"GRAPHICS", &pm, &ps, "grGRAPHI"},
      {"grandmothers", &pm, &ps, "grandmothers"},
      {"grbirds.NAM", &pm, &ps, "grbirds"},
      {"../clips/clipart", &pm, &ps, "grclipar"},
      {"GRBIRTH", &ps, &ps, "GRBIRTH"},
      {"longlibraryname", &pm, &pm, "longlibraryname"},
      {"grlongername", &ps, &pm, "longername"},
      {"animals", nullptr, &ps, "granimal"},
      {"animals", nullptr, &pm, "animals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(LibraryTargetBase(c.from, *c.to, c.base), c.target);
  }
}

TEST(TypedPairBase, AnExtensionOfThePairInAnyCaseNamesThePair) {
  const formats::Format& ps = Named("ps");
  EXPECT_EQ(TypedPairBase("GRNEW.NAM", ps), "GRNEW");
  EXPECT_EQ(TypedPairBase("grnew.dat", ps), "grnew");
  // ".sdr" is no extension of the Print Shop pair, so it stays as part of the name.
  EXPECT_EQ(TypedPairBase("grnew.sdr", ps), "grnew.sdr");
  EXPECT_EQ(PairFileName(ps, "GRNEW", true), "GRNEW.nam");
  EXPECT_EQ(PairFileName(ps, "grNew", true), "grNew.nam");
  EXPECT_EQ(PairFileName(Named("pm"), "new", false), "new.shp");
}

TEST(StoredName, KeepsTheSameFormatsBytesCleansAnotherLibrarysAndPadsAPictures) {
  const formats::Format& ps = Named("ps");
  const formats::Format& pm = Named("pm");
  const formats::Format& png = Named("png");
  const std::string print_shop = "CAT" + std::string(13, ' ');
  EXPECT_EQ(StoredName(print_shop, &ps, ps), print_shop);
  // As the menu program's conversions write them: the names as the source's format lists them.
  EXPECT_EQ(StoredName(Entry("Dog 2", ' '), &ps, pm), Entry("D2", ' '));
  // The other way round the small letters become capitals, so the result depends on the source's
  // listing.
  EXPECT_EQ(StoredName(Entry("Dog 2", '\0'), &pm, ps), Entry("DOG2", '\0'));
  EXPECT_EQ(StoredName("CAT", &png, pm), Entry("CAT", '\0'));
  EXPECT_EQ(StoredName("A NAME LONGER THAN SIXTEEN", &png, ps), "A NAME LONGER TH");
}

TEST(PictureNames, FromTheGraphicsName) {
  EXPECT_EQ(PictureStem("TOP HAT         ", 1), "TOP_HAT");
  EXPECT_EQ(PictureStem(std::string(16, '\0'), 7), "7");
  EXPECT_EQ(PictureStem("A/B\\C\x82", 1), "A_B_C_");
  // One set serves all the claims below, so names taken early affect the later ones.
  FolderNames names(&files::FoldCase);
  // First Publisher pictures from a library: the name as the library lists it, DOS's rules.
  EXPECT_EQ(ClaimPictureName(names, Named("ps"), Named("art"), Entry("Q?W*E", ' '), 1), "QWE.ART");
  // The listing drops the small letters and DOS's rules the period, so nothing is left and number
  // 2 is used. The PNG claim below starts from the stored name and keeps both letters.
  EXPECT_EQ(ClaimPictureName(names, Named("ps"), Named("art"), Entry("x.y", ' '), 2),
            "ART00002.ART");
  EXPECT_EQ(ClaimPictureName(names, Named("ps"), Named("png"), Entry("x.y", ' '), 3), "x_y.png");
  // From every other kind, the same DOS rules: the same graphic gets the same name.
  EXPECT_EQ(ClaimPictureName(names, Named("ps"), Named("art"), Entry("PS.MR.SUN", ' '), 4),
            "PSMRSUN.ART");
  // This also comes to PSMRSUN.ART, which the claim above took, so graphic 1 gets its numbered
  // name.
  EXPECT_EQ(ClaimPictureName(names, Named("apple2"), Named("art"), "PS.MR.SUN", 1), "ART00001.ART");
  EXPECT_EQ(ClaimPictureName(names, Named("newsroom"), Named("art"), "MR. SUN 2", 1), "MRSUN2.ART");
}

TEST(DefaultArtName, KeepsTheVisibleBytesOfTheFirstEight) {
  struct Case {
    std::string entry;
    std::string expected;
  };
  // The literal with \x1F is split because the "c" after it would otherwise be read as another hex
  // digit. With '.' as filler, the first 8 bytes hold "CAT" and five periods, and ".ART" adds the
  // sixth.
  const Case cases[] = {
      {Entry("CAT", '\0'), "CAT.ART"},
      {Entry("CAT", ' '), "CAT.ART"},
      {"SAILBOATXYZ12345", "SAILBOAT.ART"},
      {Entry("PARROT", '\0'), "PARROT.ART"},
      {Entry("BIRTHDAYCAKE", '\0'), "BIRTHDAY.ART"},
      {Entry("TOP HAT", '\0'), "TOPHAT.ART"},
      {Entry("ab\x01\x1F"
             "c\x7F",
             '\0'),
       "abc.ART"},
      {Entry("\xE9t\xE9", '\0'), "\xE9t\xE9.ART"},
      // Copies of a Print Shop name's 16th byte: separators go, a period in the middle stays.
      {Entry("CAT", '/'), "CAT.ART"},
      {Entry("A\\B", '\\'), "AB.ART"},
      {Entry("CAT", '.'), "CAT......ART"},
      // What DOS refuses in a name goes too.
      {Entry("A:CLIP", ' '), "ACLIP.ART"},
      {Entry("Q?WE", ' '), "QWE.ART"},
      {Entry("<;=>", '?'), "ART00003.ART"},
  };
  for (const Case& c : cases) {
    // Number 3 is passed for every case but shows only where no usable byte is left.
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(DefaultArtName(c.entry, 3), c.expected);
  }
}

// The command line's names are ones DOS opens: what DOS refuses before an extension goes too.
TEST(DosArtName, LeavesOutWhatDosRefusesBeforeAnExtension) {
  struct Case {
    std::string entry;
    std::string expected;
  };
  // ".HIDDEN" loses its period here and needs no number, unlike in DefaultArtName, which keeps
  // periods and so has to number it.
  const Case cases[] = {
      {Entry("TOP HAT", '\0'), "TOPHAT.ART"},      {Entry("CAT", '.'), "CAT.ART"},
      {Entry("PS.MR.SUN", '\0'), "PSMRSU.ART"},    {Entry("A:CLIP", ' '), "ACLIP.ART"},
      {Entry("A+B,C[D]", ' '), "ABCD.ART"},        {Entry("\"*|E", ' '), "E.ART"},
      {Entry(".HIDDEN", '\0'), "HIDDEN.ART"},      {Entry("<;=>", '?'), "ART00003.ART"},
      {Entry("\xE9t\xE9", '\0'), "\xE9t\xE9.ART"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(DosArtName(c.entry, 3), c.expected);
  }
}

TEST(DefaultArtName, NumbersANameThatWouldBeEmptyOrHidden) {
  struct Case {
    std::string entry;
    int number;
    std::string expected;
  };
  // The leading period is looked for after the other bytes are dropped: " .X" becomes ".X" and
  // "/.." becomes "..", and both are numbered.
  const Case cases[] = {
      {std::string(16, '\0'), 7, "ART00007.ART"},  {std::string(16, ' '), 12345, "ART12345.ART"},
      {std::string(16, '/'), 1, "ART00001.ART"},   {Entry("\\/\\/", ' '), 32767, "ART32767.ART"},
      {Entry(".HIDDEN", '\0'), 2, "ART00002.ART"}, {Entry("/..", '/'), 150, "ART00150.ART"},
      {Entry(" .X", '\0'), 9, "ART00009.ART"},     {Entry("A:CAT", ' '), 3, "ACAT.ART"},
      {Entry("CAT:A", ' '), 4, "CATA.ART"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(DefaultArtName(c.entry, c.number), c.expected);
  }
}

}  // namespace
}  // namespace meldix::naming
