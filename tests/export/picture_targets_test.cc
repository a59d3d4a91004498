// How both picture conversions treat their source and their targets: the source is opened
// before any picture is created, a cancel reads nothing of the graphic it stops at, and a picture
// whose writing fails is removed while the ones before it stay.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/picture_test_support.h"
#include "export/print_master_to_art.h"
#include "export/print_shop_to_art.h"
#include "support/full_disk.h"

namespace meldix::testing {
namespace {

struct Choice {
  std::string label;
  std::function<void(catalogue::Session&)> convert;
  std::function<void(ExportRun&, const std::vector<std::string>&)> make_one_graphic_library;
  std::string source_file;
};

std::vector<Choice> BothChoices() {
  return {
      {"choice 2", picture_export::ConvertPrintShopToArt,
       [](ExportRun& run, const std::vector<std::string>& names) {
         run.MakePrintShopLibrary(names, Pattern(572, 1));
       },
       "grlib.dat"},
      {"choice 4", picture_export::ConvertPrintMasterToArt,
       [](ExportRun& run, const std::vector<std::string>& names) {
         run.MakePrintMasterLibrary(names, ShapeRecordBytes(6, 4, 48, Pattern(24, 1)));
       },
       "clips.shp"},
  };
}

TEST(PictureTargets, ASourceGoneAfterTheSelectionFailsBeforeAnyPicture) {
  for (const Choice& choice : BothChoices()) {
    SCOPED_TRACE(choice.label);
    ExportRun run;
    choice.make_one_graphic_library(run, {"ONE"});
    // The count line is shown by the name phase, after the selection tested both files.
    run.display.OnRowEnded("There are",
                           [&] { std::filesystem::remove(run.temp.path() / choice.source_file); });

    EXPECT_EQ(FailureOf([&] { choice.convert(run.session); }), base::ErrorNumber::kFileNotFound);

    EXPECT_TRUE(run.ProgressRows().empty());
    EXPECT_FALSE(run.temp.Exists("ONE.ART"));
  }
}

TEST(PictureTargets, ACancelAtAGraphicTheSourceLacksEndsNormally) {
  // The source holds graphic 1 only; graphic 2's name is taken and the user cancels: nothing of
  // graphic 2 is read, so the missing record does not matter.
  for (const Choice& choice : BothChoices()) {
    SCOPED_TRACE(choice.label);
    ExportRun run;
    choice.make_one_graphic_library(run, {"ONE", "TWO"});
    run.temp.Write("TWO.ART", "keep me");
    run.keyboard.Type("\n");

    choice.convert(run.session);

    EXPECT_TRUE(run.temp.Exists("ONE.ART"));
    EXPECT_EQ(run.temp.Read("TWO.ART"), "keep me");
  }
}

TEST(PictureTargets, APictureThatCannotBeWrittenWholeIsRemovedAndTheEarlierOnesStay) {
  ExportRun run;
  const std::string small = Pattern(6 * 30, 2);
  run.MakePrintMasterLibrary({"SMALL", "BIG", "LAST"},
                             ShapeRecordBytes(6, 30, 48, small) +
                                 ShapeRecordBytes(40, 200, 320, Pattern(40 * 200, 3)) +
                                 ShapeRecordBytes(6, 30, 48, small));
  {
    // SMALL.ART (368 bytes) fits, BIG.ART (16,008 bytes) does not: as on a disk that fills.
    FileSizeLimit limit(4096);
    EXPECT_EQ(FailureOf([&] { picture_export::ConvertPrintMasterToArt(run.session); }),
              base::ErrorNumber::kDiskFull);
  }

  EXPECT_EQ(run.temp.Read("SMALL.ART").size(), 368u);
  EXPECT_FALSE(run.temp.Exists("BIG.ART"));
  EXPECT_FALSE(run.temp.Exists("LAST.ART"));
  ExpectGraphicsMagickReads(run.Path("SMALL.ART"), {48, 6, 30, small});
}

}  // namespace
}  // namespace meldix::testing
