// `meldix convert` in-process: every pair of kinds by round trips that give the same bytes back,
// the pictures read by GraphicsMagick, damaged sources, targets that exist, --fit, naming, -j
// and the exit statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/parallel.h"
#include "cli_fixture.h"
#include "support/shell.h"
#include "support/text_lines.h"

namespace meldix::testing {
namespace {

using ConvertTest = CliTest;

const std::vector<std::string> kNames = {"CAT", "DOG", "TOP HAT"};

// Print Shop -> PNG -> Print Shop, and the same through PBM and First Publisher: the library
// comes back byte for byte, and GraphicsMagick reads each picture with the library's pixels.
TEST_F(ConvertTest, PrintShopRoundTripsThroughEveryPictureKind) {
  const std::vector<Bitmap> bitmaps = WritePrintShop("GRPETS", kNames);
  struct Case {
    std::string kind;
    std::vector<std::string> pictures;
  };
  const Case cases[] = {
      {"png", {"CAT.png", "DOG.png", "TOP_HAT.png"}},
      {"pbm", {"CAT.pbm", "DOG.pbm", "TOP_HAT.pbm"}},
      {"art", {"CAT.ART", "DOG.ART", "TOPHAT.ART"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string folder = "out-" + c.kind;
    CliRun run = Run({"convert", "--flat", "GRPETS", "--to", c.kind, "-o", folder});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "Written: 3 pictures.\n");
    EXPECT_EQ(FilesIn(folder), c.pictures);
    std::vector<std::string> back = {"convert"};
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
      ExpectPixels(folder + "/" + c.pictures[i], bitmaps[i]);
      back.push_back(folder + "/" + c.pictures[i]);
    }
    back.insert(back.end(), {"--to", "ps", "-o", "back-" + c.kind});
    run = Run(back);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SameBytes(temp.Read("back-" + c.kind + ".dat"), temp.Read("GRPETS.DAT")));
    if (c.kind == "png") {
      EXPECT_TRUE(
          SameBytes(temp.Read("back-png.nam"), temp.Read("GRPETS.NAM")));  // the names in Title
    }
  }
}

// PrintMaster graphics of several sizes, one of them not a whole number of bytes wide, through
// PNG and PBM and back: the same two files.
TEST_F(ConvertTest, PrintMasterOfMixedSizesRoundTrips) {
  const std::vector<Bitmap> bitmaps = {PatternBitmap(88, 11, 52, 1), PatternBitmap(160, 20, 40, 2),
                                       PatternBitmap(83, 11, 7, 3),
                                       PatternBitmap(2040, 255, 255, 4)};
  WritePrintMaster("MIXED", {"SMALL", "BANNER", "ODD", "HUGE"}, bitmaps);
  for (const std::string kind : {"png", "pbm"}) {
    SCOPED_TRACE(kind);
    CliRun run = Run({"convert", "--flat", "mixed.sdr", "--to", kind, "-o", kind});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> pictures = {"SMALL", "BANNER", "ODD", "HUGE"};
    std::vector<std::string> back = {"convert"};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      ExpectPixels(kind + "/" + pictures[i] + "." + kind, bitmaps[i]);
      back.push_back(kind + "/" + pictures[i] + "." + kind);
    }
    back.insert(back.end(), {"--to", "pm", "-o", "BACK" + kind});
    run = Run(back);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SameBytes(temp.Read("BACK" + kind + ".shp"), temp.Read("MIXED.SHP")));
    if (kind == "png") {
      EXPECT_TRUE(SameBytes(temp.Read("BACKpng.sdr"), temp.Read("MIXED.SDR")));
    }
  }
}

TEST_F(ConvertTest, PrintShopToPrintMasterAndBackGivesTheSameLibrary) {
  WritePrintShop("GRPETS", kNames);
  CliRun run = Run({"convert", "grpets.dat", "--to", "printmaster", "-v"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "wrote PETS.sdr and PETS.shp (3 graphics)\n"
            "Written: 1 library (3 graphics).\n");
  // The names as the menu program's choice 1 writes them: cleaned, blank-filled.
  EXPECT_EQ(temp.Read("PETS.sdr"),
            PaddedName("CAT", ' ') + PaddedName("DOG", ' ') + PaddedName("TOPHAT", ' '));
  EXPECT_EQ(temp.Read("PETS.shp").size(), 3u * 577);
  run = Run({"convert", "PETS", "--to", "printshop", "-o", "again"});
  ASSERT_EQ(run.status, 0) << run.err;
  // And back as choice 3 writes them: cleaned as PrintMaster names are, zero-filled.
  EXPECT_EQ(temp.Read("again.nam"),
            ZeroFilledName("CAT") + ZeroFilledName("DOG") + ZeroFilledName("TOPHAT"));
  EXPECT_TRUE(SameBytes(temp.Read("again.dat"), temp.Read("GRPETS.DAT")));
  // Without -o the menu program's rule names it: "gr" in front (grPETS), and the pair that
  // exists in another case is that pair, as the menu program finds it.
  run = Run({"convert", "PETS.shp", "--to", "ps"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "GRPETS.NAM and GRPETS.DAT: exist already; not replaced (--force replaces it)\n"
            "Written: nothing. Failed: 1 target.\n");
}

// --to art writes each row once unless --aspect, which gives the menu program's pictures: the
// header (width, and height in lines), then every row twice, inverted, padded to even length.
TEST_F(ConvertTest, ArtAspectDoublesRowsAsTheMenuProgramDoes) {
  const Bitmap bitmap = PatternBitmap(16, 2, 3, 5);
  WritePrintMaster("TINY", {"T"}, {bitmap});
  ASSERT_EQ(Run({"convert", "--flat", "TINY", "--to", "art", "--aspect"}).status, 0);
  std::string expected = Bytes({0, 0, 16, 0, 0, 0, 6, 0});
  for (int y = 0; y < 3; ++y) {
    std::string line;
    for (std::size_t x = 0; x < 2; ++x) {
      line += static_cast<char>(~bitmap.bits[static_cast<std::size_t>(y) * 2 + x]);
    }
    expected += line + line;
  }
  EXPECT_EQ(temp.Read("T.ART"), expected);
  ExpectPixels("T.ART", bitmap, 2);
  ASSERT_EQ(Run({"convert", "--flat", "TINY", "--to", "png", "--aspect", "-o", "tall"}).status, 0);
  ExpectPixels("tall/T.png", bitmap, 2);
}

TEST_F(ConvertTest, PictureNamesAreMadeFromGraphicNamesAndKeptUnique) {
  WritePrintShop("GRMANY", {"CAT", "CAT", "", "A/B.C", "BIRTHDAYCAKE", "BIRTHDAYCARD"});
  ASSERT_EQ(Run({"convert", "--flat", "GRMANY", "--to", "png", "-o", "png"}).status, 0);
  EXPECT_EQ(FilesIn("png"), (std::vector<std::string>{"3.png", "A_B_C.png", "BIRTHDAYCAKE.png",
                                                      "BIRTHDAYCARD.png", "CAT-2.png", "CAT.png"}));
  ASSERT_EQ(Run({"convert", "--flat", "GRMANY", "--to", "art", "-o", "art"}).status, 0);
  // First Publisher names as the menu program makes them, from the names as it lists them; a
  // name met again gets the numbered name.
  EXPECT_EQ(FilesIn("art"), (std::vector<std::string>{"ABC.ART", "ART00002.ART", "ART00003.ART",
                                                      "ART00006.ART", "BIRTHDAY.ART", "CAT.ART"}));
}

// -o naming the pair by either file, in any case, names that pair (as the menu takes an answer).
TEST_F(ConvertTest, AnOutputNameEndingInAnExtensionOfThePairNamesThePair) {
  WritePrintMaster("PETS", {"CAT"}, {PatternBitmap(88, 11, 52, 1)});
  ASSERT_EQ(Run({"convert", "PETS", "--to", "ps", "-o", "GRNEW.NAM"}).status, 0);
  ASSERT_EQ(Run({"convert", "PETS", "--to", "ps", "-o", "grold.Dat"}).status, 0);
  EXPECT_EQ(FilesIn(), (std::vector<std::string>{"GRNEW.dat", "GRNEW.nam", "PETS.SDR", "PETS.SHP",
                                                 "grold.dat", "grold.nam"}));
}

// A graphic that is skipped takes no name: the one written after it is CAT, not CAT-2.
TEST_F(ConvertTest, ASkippedGraphicReservesNoName) {
  WritePrintMaster("SKIP", {"CAT", "CAT"},
                   {Bitmap{0, 1, 1, std::string(1, '\0')}, PatternBitmap(16, 2, 3, 1)});
  const CliRun run = Run({"convert", "--flat", "SKIP", "--to", "png", "-o", "png"});
  EXPECT_EQ(run.status, 0) << run.err;  // a shape of no pixels is a warning
  EXPECT_EQ(FilesIn("png"), (std::vector<std::string>{"CAT.png"}));
}

TEST_F(ConvertTest, SeveralLibrariesGetAFolderEachAndAFolderOfPicturesMakesOneLibrary) {
  MakeFolder("clips");
  WritePrintShop("clips/GRONE", {"A", "B"});
  WritePrintShop("clips/GRTWO", {"C"});
  CliRun run = Run({"convert", "clips", "--to", "pbm", "-o", "pictures"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("pictures"), (std::vector<std::string>{"GRONE", "GRTWO"}));
  EXPECT_EQ(FilesIn("pictures/GRONE"), (std::vector<std::string>{"A.pbm", "B.pbm"}));
  // The folder's pictures in name order make one library named after the folder.
  run = Run({"convert", "pictures/GRONE", "--to", "ps", "-v"});
  ASSERT_EQ(run.status, 0) << run.err;
  // "gr" is compared byte for byte, as the menu program compares it: "GRONE" gets it too.
  EXPECT_EQ(run.err,
            "wrote grGRONE.nam and grGRONE.dat (2 graphics)\nWritten: 1 library (2 graphics).\n");
  EXPECT_TRUE(SameBytes(temp.Read("grGRONE.dat"), temp.Read("clips/GRONE.DAT")));
  EXPECT_EQ(temp.Read("grGRONE.nam"), PaddedName("A", ' ') + PaddedName("B", ' '));
  // A picture named alone gives its name to the library, "gr" in front.
  run = Run({"convert", "pictures/GRTWO/C.pbm", "--to", "ps", "-v"});
  EXPECT_EQ(run.err, "wrote grC.nam and grC.dat (1 graphic)\nWritten: 1 library (1 graphic).\n");
}

// A whole collection with -r: the subfolders kept under -o, for pictures and for libraries.
TEST_F(ConvertTest, ACollectionKeepsItsSubfolders) {
  MakeFolder("clips/birds/sea");
  WritePrintShop("clips/GRTOP", {"A"});
  WritePrintShop("clips/birds/sea/GRGULL", {"B", "C"});
  CliRun run = Run({"convert", "clips", "-r", "--to", "png", "-o", "png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("png/GRTOP"), std::vector<std::string>{"A.png"});
  EXPECT_EQ(FilesIn("png/birds/sea/GRGULL"), (std::vector<std::string>{"B.png", "C.png"}));
  run = Run({"convert", "clips", "-r", "--to", "pm", "-o", "libraries/"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("libraries"), (std::vector<std::string>{"TOP.sdr", "TOP.shp", "birds"}));
  EXPECT_EQ(FilesIn("libraries/birds/sea"), (std::vector<std::string>{"GULL.sdr", "GULL.shp"}));
  // Without -r a folder's subfolders are left alone.
  run = Run({"convert", "clips", "--to", "pbm", "-o", "flat"});
  EXPECT_EQ(FilesIn("flat"), std::vector<std::string>{"GRTOP"})
      << run.err;  // one library: a folder of its own, as for several
}

// A grey picture becomes ink below the threshold (half luminance unless --threshold), or is
// dithered; GraphicsMagick makes the grey (luminance 100 of 255).
TEST_F(ConvertTest, GreyPicturesBecomeInkByThresholdOrDither) {
  ASSERT_TRUE(GraphicsMagickInstalled());
  const std::string make = "gm convert -size 16x4 'xc:#646464' '" + Path("grey.png") + "'";
  ASSERT_EQ(Shell(make.c_str()), 0);
  struct Case {
    std::vector<std::string> options;
    std::string name;
  };
  const Case cases[] = {{{}, "half"}, {{"--threshold", "90"}, "low"}, {{"--dither"}, "dither"}};
  std::vector<int> inked;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"convert", "grey.png", "--to", "pbm", "-o", c.name};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Run(arguments).status, 0);
    const Pbm pbm = ParsePbm(temp.Read(c.name + "/grey.pbm"));
    ASSERT_EQ(pbm.width, 16);
    inked.push_back(static_cast<int>(std::count(pbm.black.begin(), pbm.black.end(), true)));
  }
  EXPECT_EQ(inked[0], 64);  // 100 < 128: all ink
  EXPECT_EQ(inked[1], 0);   // 100 >= 90: all paper
  EXPECT_GT(inked[2], 30);  // about 61 % ink, spread
  EXPECT_LT(inked[2], 50);
}

TEST_F(ConvertTest, ALongBaseNameIsWrittenWithAWarning) {
  WritePrintShop("GRPETS", kNames);
  const CliRun run = Run({"convert", "GRPETS", "--to", "pm", "-o", "ANIMALS123"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "ANIMALS123.sdr: the base name is longer than 8 characters, so DOS programs cannot "
            "open the library\nWritten: 1 library (3 graphics).\n");
  EXPECT_TRUE(temp.Exists("ANIMALS123.shp"));
}

// Each damaged source is reported with its file, what is wrong and where; the rest converts.
TEST_F(ConvertTest, DamagedSourcesAreReportedAndTheRestConverts) {
  WritePrintShop("GRGOOD", {"FINE"});
  WritePrintShop("GRSHORT", {"ONE", "TWO"});
  temp.Write("GRSHORT.DAT", temp.Read("GRSHORT.DAT").substr(0, 572 + 100));
  WritePrintMaster("WALK", {"X"}, {PatternBitmap(16, 2, 2, 1)});
  temp.Write("WALK.SHP", temp.Read("WALK.SHP") + "xy");
  temp.Write("bad.ART", Bytes({0, 0, 88, 0, 0, 0, 52, 0, 1, 2, 3}));
  temp.Write("bad.png", "not a PNG at all");
  const CliRun run = Run(
      {"convert", "GRGOOD", "GRSHORT", "WALK", "bad.ART", "bad.png", "--to", "pbm", "-o", "out"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 5u) << run.err;
  EXPECT_TRUE(lines[0].starts_with("GRSHORT.DAT: record 2 is cut short: the file ends at byte 672"))
      << lines[0];
  EXPECT_TRUE(lines[1].starts_with("WALK.SHP: ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("bad.ART: ")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("bad.png: ")) << lines[3];
  EXPECT_EQ(lines[4], "Written: 3 pictures. Failed: 4 sources.");
  // The whole records of the short and the over-long library are converted.
  EXPECT_EQ(FilesIn("out"), (std::vector<std::string>{"GRGOOD", "GRSHORT", "WALK"}));
  EXPECT_EQ(FilesIn("out/GRSHORT"), (std::vector<std::string>{"ONE.pbm"}));
}

TEST_F(ConvertTest, ANameFileThatDisagreesWithItsDataIsReported) {
  WritePrintShop("GRPAIR", {"ONE", "TWO"});
  temp.Write("GRPAIR.NAM", PaddedName("ONE", ' '));
  const CliRun run = Run({"convert", "--flat", "GRPAIR", "--to", "png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("GRPAIR.NAM: ")) << run.err;
}

TEST_F(ConvertTest, ExistingTargetsAreKeptUnlessForced) {
  WritePrintShop("GRPETS", kNames);
  temp.Write("DOG.png", "mine");
  CliRun run = Run({"convert", "--flat", "GRPETS", "--to", "png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "DOG.png: exists already; not replaced (--force replaces it)\n"
            "Written: 2 pictures. Failed: 1 target.\n");
  EXPECT_EQ(temp.Read("DOG.png"), "mine");
  run = Run({"convert", "--flat", "GRPETS", "--to", "png", "--force", "-q"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(temp.Read("DOG.png").starts_with("\x89PNG"));
  // One file of a library pair taken: neither is written.
  temp.Write("PETS.SHP", "mine");
  run = Run({"convert", "GRPETS", "--to", "pm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("PETS.SHP: exists already")) << run.err;
  EXPECT_FALSE(temp.Exists("PETS.sdr"));
  EXPECT_EQ(temp.Read("PETS.SHP"), "mine");
  for (const std::string& name : FilesIn()) EXPECT_FALSE(name.starts_with(".meldix-")) << name;
}

// A graphic too large for Print Shop is skipped with a warning that names it, unless --fit.
TEST_F(ConvertTest, FitScalesOrCropsWhatIsTooLarge) {
  Bitmap banner{176, 22, 52, std::string(22 * 52, '\0')};
  for (int y = 0; y < 52; ++y) banner.bits[static_cast<std::size_t>(y * 22)] = '\xff';  // 8 columns
  WritePrintMaster("WIDE", {"SMALL", "BANNER"}, {PatternBitmap(88, 11, 52, 1), banner});
  CliRun run = Run({"convert", "WIDE", "--to", "ps", "-o", "skipped"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "WIDE.SHP: graphic 2 (BANNER) is 176 x 52, which does not fit a Print Shop graphic "
            "(88 x 52): skipped (--fit scale or --fit crop converts it)\n"
            "Written: 1 library (1 graphic). Skipped: 1 graphic.\n");
  EXPECT_EQ(temp.Read("skipped.nam").size(), 16u);

  run = Run({"convert", "WIDE", "--to", "ps", "-o", "cropped", "--fit", "crop"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(temp.Read("cropped.dat").size(), 2u * 572);
  // Centred: the 8 inked columns at the left edge fall 44 columns out of the 88 kept.
  EXPECT_EQ(temp.Read("cropped.dat").substr(572), std::string(572, '\0'));

  run = Run({"convert", "WIDE", "--to", "ps", "-o", "scaled", "--fit", "scale"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Half the size, centred: rows 13 to 38 hold 4 inked columns at the left.
  const std::string scaled = temp.Read("scaled.dat").substr(572);
  ASSERT_EQ(scaled.size(), 572u);
  for (int y = 0; y < 52; ++y) {
    SCOPED_TRACE(y);
    const bool inked = y >= 13 && y < 39;
    EXPECT_EQ(scaled[static_cast<std::size_t>(y * 11)], inked ? '\xf0' : '\0');
  }
}

// Pictures into a library: each picture given is one graphic, also one given twice; a name
// that goes out as a Latin-1 PNG Title comes back byte for byte, though its Latin-1 bytes
// (C7 A0) would also read as UTF-8.
TEST_F(ConvertTest, EveryPictureGivenIsOneGraphicAndItsTitleComesBack) {
  WritePrintMaster("LATIN", {"\x80\xff*JO"}, {PatternBitmap(88, 11, 52, 1)});
  ASSERT_EQ(Run({"convert", "LATIN", "--to", "png", "-o", "pngs", "--flat"}).status, 0);
  const std::vector<std::string> written = FilesIn("pngs");
  ASSERT_EQ(written.size(), 1u);
  const std::string png = "pngs/" + written[0];
  const CliRun run = Run({"convert", png, png, "--to", "pm", "-o", "TWICE"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(temp.Read("TWICE.sdr"), ZeroFilledName("\x80\xff*JO") + ZeroFilledName("\x80\xff*JO"));
}

// A picture that stores no name is shown by its file name as stored, and a library takes that
// name as its program lists names: capitals, what it lists kept.
TEST_F(ConvertTest, APictureNamedByItsFileGoesIntoALibraryAsItsProgramListsNames) {
  temp.Write("my cat.pbm", "P1\n8 1\n10101010\n");
  ASSERT_EQ(Run({"convert", "my cat.pbm", "--to", "pm", "-o", "CATS"}).status, 0);
  EXPECT_EQ(temp.Read("CATS.sdr"), ZeroFilledName("MYCAT"));
  EXPECT_NE(Run({"list", "--json", "my cat.pbm"}).out.find("\"names\": [\"my cat\"]"),
            std::string::npos);
}

// Names made on the host are UTF-8 once: the rules work on the name's code page 437 bytes,
// from the name the user gave, as the menu program makes them.
TEST_F(ConvertTest, TargetNamesComeFromTheNameGivenEncodedOnce) {
  WritePrintShop("GR\xc3\x89T\xc3\x89", {"CAT"});  // GRÉTÉ
  WritePrintMaster("GRZWO97", {"A"}, {PatternBitmap(88, 11, 52, 1)});
  WritePrintShop("GRONE", {"CAT"});
  ASSERT_EQ(Run({"convert", "GRONE", "--to", "art", "-o", "art", "--flat"}).status, 0);
  temp.Write("caf\xc3\xa9.ART", temp.Read("art/CAT.ART"));
  struct Case {
    std::vector<std::string> arguments;
    std::string written;
  };
  const Case cases[] = {
      {{"gr\xc3\x89t\xc3\x89", "--to", "pm"}, "\xc3\x89t\xc3\x89.sdr"},  // ÉtÉ.sdr
      {{"grzwo97", "--to", "ps"}, "grzwo97.nam"},
      {{"caf\xc3\xa9.ART", "--to", "pm"}, "caf\xc3\xa9.sdr"},
      {{"caf\xc3\xa9.ART", "--to", "pbm"}, "caf\xc3\xa9.pbm"},
      {{"GRONE", "--to", "pm", "-o", "\xc3\xa9t\xc3\xa9"}, "\xc3\xa9t\xc3\xa9.sdr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::vector<std::string> arguments = {"convert"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(temp.Exists(c.written)) << run.err;
  }
  // A graphic named by its file keeps the file's characters.
  temp.Write("CAF\xc3\x89#065800", std::string(572, '\0'));
  EXPECT_NE(Run({"list", "--json", "CAF\xc3\x89#065800"}).out.find("\"names\": [\"CAF\xc3\x89\"]"),
            std::string::npos);
}

// For one picture, an -o that ends in the target's extension (in any case) names the file;
// for more, or another ending, -o is the folder.
TEST_F(ConvertTest, AnOutputEndingInTheExtensionNamesTheOnePicture) {
  WritePrintShop("GRPETS", {"CAT", "DOG"});
  struct Case {
    std::vector<std::string> arguments;
    std::string file;
  };
  const Case cases[] = {
      {{"GRPETS", "-g", "dog", "--to", "png", "-o", "dog.png"}, "dog.png"},
      {{"GRPETS", "-g", "2", "--to", "pbm", "-o", "sub/Dog.PBM"}, "sub/Dog.PBM"},
      {{"GRPETS", "--to", "png", "-o", "both.png"}, "both.png/GRPETS/CAT.png"},
      {{"GRPETS", "-g", "cat", "--to", "png", "-o", "cat.pbm"}, "cat.pbm/GRPETS/CAT.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> arguments = {"convert"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() / c.file)) << run.err;
  }
}

// --fit crop cuts only the sides that do not fit: a side within the target's largest stays whole.
TEST_F(ConvertTest, FitCropCutsOnlyWhatDoesNotFit) {
  struct Case {
    int width;
    int height;
    std::string to;
    std::string target;
    std::string size;
  };
  const Case cases[] = {
      {20, 300, "pm", "TALL", "{\"width\": 20, \"height\": 255, \"count\": 1}"},
      {3000, 10, "pm", "LONG", "{\"width\": 2040, \"height\": 10, \"count\": 1}"},
      {20, 300, "newsroom", "PH.TALL", "{\"width\": 20, \"height\": 168, \"count\": 1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::size_t row_bytes = static_cast<std::size_t>(c.width + 7) / 8;
    temp.Write("in.pbm", "P4\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n" +
                             std::string(row_bytes * static_cast<std::size_t>(c.height), '\x55'));
    const std::string stem = c.to == "pm" ? c.target : "out";
    const CliRun run = Run({"convert", "in.pbm", "--to", c.to, "--fit", "crop", "-o", stem});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string listed = c.to == "pm" ? c.target : "out";
    const CliRun list = Run({"list", "--json", listed});
    EXPECT_NE(list.out.find(c.size), std::string::npos) << list.out;
  }
}

TEST_F(ConvertTest, EveryNumberOfJobsWritesTheSameBytesAndReportsInSourceOrder) {
  MakeFolder("clips");
  for (int i = 0; i < 6; ++i) {
    std::vector<std::string> names;
    for (int g = 0; g < 40; ++g) names.push_back("G" + std::to_string(g % 25));
    WritePrintShop("clips/GRLIB" + std::to_string(i), names, i * 50);
  }
  temp.Write("clips/broken.png", "no");
  const CliRun one = Run({"convert", "clips", "--to", "png", "-o", "one", "-j", "1", "-v"});
  const CliRun many = Run({"convert", "clips", "--to", "png", "-o", "many", "-j", "8", "-v"});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(many.status, 1);
  auto without_folder = [](std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find(folder + "/")) != std::string::npos;) {
      text.erase(at, folder.size() + 1);
    }
    return text;
  };
  EXPECT_EQ(without_folder(one.err, "one"), without_folder(many.err, "many"));
  for (int i = 0; i < 6; ++i) {
    const std::string library = "GRLIB" + std::to_string(i);
    const std::vector<std::string> names = FilesIn("one/" + library);
    ASSERT_EQ(names.size(), 40u);
    ASSERT_EQ(FilesIn("many/" + library), names);
    for (const std::string& name : names) {
      EXPECT_EQ(temp.Read("one/" + library + "/" + name),
                temp.Read("many/" + library + "/" + name));
    }
  }
}

// A large library is encoded in parts on several threads: the same bytes as on one.
TEST_F(ConvertTest, ALargeLibraryIsTheSameOnOneThreadAndOnMany) {
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("G" + std::to_string(i));
  WritePrintShop("GRLARGE", names);
  ASSERT_EQ(Run({"convert", "GRLARGE", "--to", "pm", "-o", "ONE", "-j", "1"}).status, 0);
  ASSERT_EQ(Run({"convert", "GRLARGE", "--to", "pm", "-o", "MANY", "-j", "8"}).status, 0);
  EXPECT_TRUE(SameBytes(temp.Read("MANY.sdr"), temp.Read("ONE.sdr")));
  EXPECT_TRUE(SameBytes(temp.Read("MANY.shp"), temp.Read("ONE.shp")));
  EXPECT_EQ(temp.Read("ONE.shp").size(), 5000u * 577);
  ASSERT_EQ(Run({"convert", "MANY", "--to", "ps", "-o", "BACK", "-j", "8"}).status, 0);
  EXPECT_TRUE(SameBytes(temp.Read("BACK.dat"), temp.Read("GRLARGE.DAT")));
  // The names as the menu program's conversions write them: cleaned, then zero-filled as the
  // PrintMaster cleaning leaves them.
  std::string cleaned;
  for (const std::string& name : names) cleaned += ZeroFilledName(name);
  EXPECT_TRUE(SameBytes(temp.Read("BACK.nam"), cleaned));
}

// At the system's limit of processes no thread, or only some, can be made: the work is done on
// those that could (here the caller's alone), the same bytes written, and -v says so.
TEST_F(ConvertTest, ThreadsThatCannotBeMadeLeaveTheWorkToThoseThatCould) {
  for (int i = 0; i < 4; ++i) WritePrintShop("GRLIB" + std::to_string(i), kNames, i * 50);
  const CliRun one = Run(
      {"convert", "GRLIB0", "GRLIB1", "GRLIB2", "GRLIB3", "--to", "pbm", "-o", "one", "-j", "1"});
  ASSERT_EQ(one.status, 0) << one.err;
  for (const int threads_made : {0, 1}) {
    SCOPED_TRACE(threads_made);
    const std::string folder = "made" + std::to_string(threads_made);
    cli::FailThreadsAfterForTesting(threads_made);
    const CliRun quiet = Run({"convert", "GRLIB0", "GRLIB1", "GRLIB2", "GRLIB3", "--to", "pbm",
                              "-o", folder + "q", "-j", "8"});
    const CliRun told = Run({"convert", "GRLIB0", "GRLIB1", "GRLIB2", "GRLIB3", "--to", "pbm", "-o",
                             folder, "-j", "8", "-v"});
    cli::FailThreadsAfterForTesting(-1);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, one.err);
    EXPECT_EQ(told.status, 0) << told.err;
    EXPECT_NE(told.err.find("threads asked for could be made (Resource temporarily unavailable); "
                            "the work goes on on those\n"),
              std::string::npos)
        << told.err;
    for (int i = 0; i < 4; ++i) {
      const std::string library = "GRLIB" + std::to_string(i);
      const std::vector<std::string> names = FilesIn("one/" + library);
      ASSERT_EQ(names.size(), kNames.size());
      ASSERT_EQ(FilesIn(folder + "/" + library), names);
      for (const std::string& name : names) {
        EXPECT_EQ(temp.Read(folder + "/" + library + "/" + name),
                  temp.Read("one/" + library + "/" + name));
      }
    }
  }
}

TEST_F(ConvertTest, UsageErrorsAreOneLineWithAHintAndStatus2) {
  WritePrintShop("GRPETS", kNames);
  const std::vector<std::vector<std::string>> cases = {
      {"convert", "GRPETS"},
      {"convert", "GRPETS", "--to", "gif"},
      {"convert", "GRPETS", "--to", "png", "--threshold", "300"},
      {"convert", "GRPETS", "--to", "png", "--fit", "stretch"},
      {"convert", "GRPETS", "--to", "png", "--frobnicate"},
      {"convert", "--to", "png"},
      {"frobnicate"},
      {"--frobnicate"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.back());
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// The line quotes what was typed with its control bytes shown as glyphs (no escape sequence
// reaches the terminal), and a number of jobs out of range is told with its range in words.
TEST_F(ConvertTest, UsageErrorsShowTheArgumentSafelyAndRangesInWords) {
  WritePrintShop("GRPETS", kNames);
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"convert", "GRPETS", "--to", "png", "--fit", "\x1b[2J\a"},
       "meldix convert: --fit: \xe2\x86\x90[2J\xe2\x80\xa2 not in {scale,crop} (see 'meldix "
       "convert --help')\n"},
      {{"list", "-j", "0"},
       "meldix list: --jobs: a whole number from 1 to 1,024 is needed, not 0 (see 'meldix list "
       "--help')\n"},
      {{"convert", "GRPETS", "--to", "png", "--jobs", "1025"},
       "meldix convert: --jobs: a whole number from 1 to 1,024 is needed, not 1025 (see 'meldix "
       "convert --help')\n"},
      {{"convert", "GRPETS", "--to", "png", "-j", "-3"},
       "meldix convert: --jobs: a whole number from 1 to 1,024 is needed, not -3 (see 'meldix "
       "convert --help')\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.error);
  }
  EXPECT_EQ(Run({"list", "-j", "1024"}).status, 0);
}

TEST_F(ConvertTest, ArgumentsThatNameNothingOrBothKindsAreProblems) {
  WritePrintShop("BOTH", {"A"});
  WritePrintMaster("both", {"B"}, {PatternBitmap(8, 1, 1, 1)});
  WritePrintShop("GRPETS", kNames);
  const CliRun run = Run({"convert", "--flat", "both", "nothing", "GRPETS", "--to", "pbm", "-q"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "both: names both the Print Shop library BOTH.NAM and the PrintMaster/NewsMaster "
            "library both.SDR; give the extension (.nam or .sdr)\n"
            "nothing: no such file, folder or library\n");
  EXPECT_TRUE(temp.Exists("CAT.pbm"));
}

// A file name with control bytes never reaches the terminal raw.
TEST_F(ConvertTest, ControlBytesOfFileNamesAreShownAsGlyphs) {
  temp.Write("evil\x1b[2J.png", "not a picture");
  const CliRun run = Run({"convert", ".", "--to", "pbm"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.starts_with("evil\xe2\x86\x90[2J.png: ")) << run.err;
}

}  // namespace
}  // namespace meldix::testing
