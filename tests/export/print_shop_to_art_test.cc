// Menu choice 2 end to end: a Print Shop library in a temporary directory, the user's answers
// scripted, every picture checked byte by byte and read back by GraphicsMagick.

#include "export/print_shop_to_art.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/picture_test_support.h"

namespace meldix::testing {
namespace {

using picture_export::ConvertPrintShopToArt;

// Width and height are 16-bit values with the low byte first: 88 pixels across and 104 lines,
// twice the 52 rows of a graphic.
const std::string kPrintShopHeader = Bytes({0, 0, 88, 0, 0, 0, 104, 0});

// Takes its argument by value, so the caller's bytes stay as they were. The tests need it because
// a set bit is black in the library, while a picture stores black as a clear bit.
std::string Inverted(std::string bytes) {
  for (char& byte : bytes) byte = static_cast<char>(~byte);
  return bytes;
}

// `number` counts from 1, as the progress lines do: graphic 2 starts at byte 572, since 52 rows of
// 11 bytes make one record. `data` must reach at least to the start of that record, or substr
// throws.
SourceBitmap Graphic(const std::string& data, int number) {
  return {88, 11, 52, data.substr(572 * static_cast<std::size_t>(number - 1), 572)};
}

TEST(PrintShopToArt, WritesEachGraphicFromItsOwnRecord) {
  ExportRun run;
  const std::string data = Pattern(2 * 572, 1);
  run.MakePrintShopLibrary({"ONE", "TWO"}, data);

  ConvertPrintShopToArt(run.session);

  EXPECT_EQ(run.ProgressRows(), (std::vector<std::string>{
                                    ProgressRow(1, ZeroFilledName("ONE"), "ONE.ART"),
                                    ProgressRow(2, ZeroFilledName("TWO"), "TWO.ART"),
                                }));
  const std::string one = run.temp.Read("ONE.ART");
  const std::string two = run.temp.Read("TWO.ART");
  // 8 header bytes and 104 lines of 12 bytes make 1256. These are ASSERTs because the fixed
  // offsets used below are only valid in a picture of this size.
  ASSERT_EQ(one.size(), 1256u);
  ASSERT_EQ(two.size(), 1256u);
  EXPECT_EQ(one.substr(0, 8), kPrintShopHeader);
  EXPECT_EQ(two.substr(0, 8), kPrintShopHeader);
  // The first row, inverted, one byte 255, and the same line again.
  EXPECT_EQ(one.substr(8, 11), Inverted(data.substr(0, 11)));
  // A row has 11 bytes and a line needs an even number, so byte 19 (8 + 11) is filling. Being 255,
  // it is white like any other inverted zero.
  EXPECT_EQ(one[19], '\xFF');
  EXPECT_EQ(one.substr(20, 12), one.substr(8, 12));
  // Graphic 2 is data bytes 572 to 1143: its first line from 572, its last line up to 1143.
  EXPECT_EQ(two.substr(8, 11), Inverted(data.substr(572, 11)));
  // Row 52 of graphic 2 starts at 572 + 51 * 11 = 1133. The picture's last 12 bytes are the second
  // copy of that row.
  EXPECT_EQ(two.substr(1256 - 12, 12), Inverted(data.substr(1133, 11)) + "\xFF");
  ExpectGraphicsMagickReads(run.Path("ONE.ART"), Graphic(data, 1));
  ExpectGraphicsMagickReads(run.Path("TWO.ART"), Graphic(data, 2));
}

TEST(PrintShopToArt, AllZeroDataGivesOnlyBytes255AfterTheHeader) {
  ExportRun run;
  const std::string data(572, '\0');
  run.MakePrintShopLibrary({"BLANK"}, data);

  ConvertPrintShopToArt(run.session);

  // 104 lines of 12 bytes are 1248. Inverted zeros equal the filling byte, so the whole body is
  // one value.
  EXPECT_EQ(run.temp.Read("BLANK.ART"), kPrintShopHeader + std::string(1248, '\xFF'));
  ExpectGraphicsMagickReads(run.Path("BLANK.ART"), Graphic(data, 1));
}

TEST(PrintShopToArt, AnEmptyLibraryWritesNoPicture) {
  ExportRun run;
  run.MakePrintShopLibrary({}, "");

  ConvertPrintShopToArt(run.session);

  EXPECT_TRUE(run.ProgressRows().empty());
  // Just grlib.nam and grlib.dat remain; a picture or a leftover temporary file would raise the
  // count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.temp.path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(PrintShopToArt, AsksForAnotherNameWhenThePictureExistsAndLeavesABlankLine) {
  ExportRun run;
  const std::string data = Pattern(3 * 572, 2);
  // The third name collides with the picture that record 1 produces in this same run, not with a
  // file put there beforehand.
  run.MakePrintShopLibrary({"CAT", "DOG", "CAT"}, data);
  // Typed after the library is made, because MakePrintShopLibrary queues the library's name first
  // and the answers are read in order.
  run.keyboard.Type("cat3\n");

  ConvertPrintShopToArt(run.session);

  const std::string cat = ZeroFilledName("CAT");
  EXPECT_EQ(run.ProgressRows(), (std::vector<std::string>{
                                    ProgressRow(1, cat, "CAT.ART"),
                                    ProgressRow(2, ZeroFilledName("DOG"), "DOG.ART"),
                                    ProgressRow(3, cat, "CAT.ART"),
                                    "",
                                    "PFS: First Publisher .ART file CAT.ART already exists.",
                                    "Enter new filename",
                                    "? cat3",
                                    "",
                                    ProgressRow(3, cat, "CAT3.ART"),
                                }));
  EXPECT_EQ(run.display.beeps(), 1);
  EXPECT_EQ(run.temp.Read("CAT.ART").substr(8, 11), Inverted(data.substr(0, 11)));
  // Record 3 starts at 2 * 572 = 1144: a new name changes the target, never the record it is
  // filled from.
  EXPECT_EQ(run.temp.Read("CAT3.ART").substr(8, 11), Inverted(data.substr(1144, 11)));
  ExpectGraphicsMagickReads(run.Path("CAT.ART"), Graphic(data, 1));
  ExpectGraphicsMagickReads(run.Path("DOG.ART"), Graphic(data, 2));
  ExpectGraphicsMagickReads(run.Path("CAT3.ART"), Graphic(data, 3));
}

TEST(PrintShopToArt, AnAnswerWithTheExtensionInAnyCaseGetsNoSecondOne) {
  ExportRun run;
  run.MakePrintShopLibrary({"CAT", "CAT"}, Pattern(2 * 572, 3));
  run.keyboard.Type("star.art\n");

  ConvertPrintShopToArt(run.session);

  EXPECT_EQ(run.ProgressRows().back(), ProgressRow(2, ZeroFilledName("CAT"), "STAR.ART"));
  EXPECT_EQ(run.temp.Read("STAR.ART").size(), 1256u);
  EXPECT_FALSE(run.temp.Exists("STAR.ART.ART"));
}

TEST(PrintShopToArt, AnEmptyAnswerCancelsAndLeavesWhatHasTheNameAlone) {
  // Anything of that name counts, in any case: a file, or a directory (which could not be
  // written anyway).
  struct Case {
    std::string existing;
    bool directory;
  };
  // The second case differs from the candidate TWO.ART in case alone, so an exact name lookup on a
  // case-sensitive file system would miss it.
  const Case cases[] = {{"TWO.ART", false}, {"two.art", false}, {"TWO.ART", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.existing + (c.directory ? " (a directory)" : ""));
    // A fresh directory for each case; otherwise the ONE.ART of the case before would already be
    // taken and use up the empty answer.
    ExportRun run;
    const std::string data = Pattern(5 * 572, 3);
    run.MakePrintShopLibrary({"ONE", "TWO", "THREE", "FOUR", "FIVE"}, data);
    if (c.directory) {
      std::filesystem::create_directory(run.temp.path() / c.existing);
    } else {
      run.temp.Write(c.existing, "keep me");
    }
    run.keyboard.Type("\n");

    ConvertPrintShopToArt(run.session);

    // The last row is a bare "?" because the answer was empty and the transcript drops trailing
    // blanks. No row for THREE follows: the cancel ends the whole conversion, not just this
    // graphic.
    EXPECT_EQ(run.ProgressRows(), (std::vector<std::string>{
                                      ProgressRow(1, ZeroFilledName("ONE"), "ONE.ART"),
                                      ProgressRow(2, ZeroFilledName("TWO"), "TWO.ART"),
                                      "",
                                      "PFS: First Publisher .ART file TWO.ART already exists.",
                                      "Enter new filename",
                                      "?",
                                  }));
    EXPECT_EQ(run.keyboard.remaining(), 0u);
    EXPECT_EQ(run.temp.Read("ONE.ART").size(), 1256u);
    if (!c.directory) {
      EXPECT_EQ(run.temp.Read(c.existing), "keep me");
    }
    for (const char* later : {"THREE.ART", "FOUR.ART", "FIVE.ART"}) {
      EXPECT_FALSE(run.temp.Exists(later)) << later;
    }
    ExpectGraphicsMagickReads(run.Path("ONE.ART"), Graphic(data, 1));
  }
}

TEST(PrintShopToArt, AShortDataFileEndsAtTheFirstCutRecord) {
  // The whole records before the cut become pictures; the cut one gets none.
  struct Case {
    std::size_t data_bytes;
    bool first_written;
  };
  // No data, one byte short of record 1, record 1 exactly, and one byte short of record 2 (1143 of
  // 1144). Two names are listed each time, so every case runs out of data.
  const Case cases[] = {{0, false}, {571, false}, {572, true}, {572 + 571, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data_bytes);
    ExportRun run;
    const std::string data = Pattern(c.data_bytes, 4);
    run.MakePrintShopLibrary({"ONE", "TWO"}, data);

    EXPECT_EQ(FailureOf([&] { ConvertPrintShopToArt(run.session); }),
              base::ErrorNumber::kInputPastEndOfFile);

    EXPECT_EQ(run.temp.Exists("ONE.ART"), c.first_written);
    EXPECT_FALSE(run.temp.Exists("TWO.ART"));
    // Without a whole first record there is no picture to read, and Graphic would return fewer
    // bits than the pixel check indexes.
    if (c.first_written) {
      EXPECT_EQ(run.temp.Read("ONE.ART").size(), 1256u);
      ExpectGraphicsMagickReads(run.Path("ONE.ART"), Graphic(data, 1));
    }
  }
}

}  // namespace
}  // namespace meldix::testing
