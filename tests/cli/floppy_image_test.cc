// PC floppy images as sources of every command, each formatted by mkfs.fat and filled by mcopy:
// a 360K and a 1.44M listed and converted with -r, the pixels compared with the files put in,
// long names and folders kept; a GEM picture beside them under ".img" still a picture; a cut
// image a problem, the rest converted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/shell.h"

namespace meldix::testing {
namespace {

bool HasTool(const std::string& tool) {
  return Shell(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

struct FloppyImageTest : CliTest {
  void SetUp() override {
    for (const char* tool : {"mkfs.fat", "mcopy", "mmd", "pbmtogem"}) {
      if (!HasTool(tool)) GTEST_SKIP() << tool << " missing";
    }
  }
  // Runs `command` in the temporary folder, quietly, without mtools' own settings.
  void InFolder(const std::string& command) const {
    ASSERT_EQ(
        Shell(("cd '" + temp.str() + "' && export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null && (" +
               command + ") > /dev/null 2>&1")
                  .c_str()),
        0)
        << command;
  }
};

TEST_F(FloppyImageTest, FindsEveryGraphicInA360KAndA144MFloppy) {
  MakeFolder("in");
  const std::vector<Bitmap> pets = WritePrintShop("GRPETS", {"CAT", "DOG"}, 3);
  const std::vector<Bitmap> birds = WritePrintShop("GRBIRDS", {"GULL"}, 7);
  const Bitmap gull = PatternBitmap(16, 2, 5, 9);
  temp.Write("gull.pbm", "P4\n16 5\n" + gull.bits);
  InFolder("mkfs.fat -C in/pets.img 360 && mcopy -i in/pets.img GRPETS.NAM GRPETS.DAT ::");
  InFolder(
      "cp gull.pbm 'Sea gull picture.pbm' && mkfs.fat -C in/clips.ima 1440 && "
      "mmd -i in/clips.ima ::/ART && mcopy -i in/clips.ima GRBIRDS.NAM GRBIRDS.DAT ::/ART && "
      "mcopy -i in/clips.ima 'Sea gull picture.pbm' ::");
  // A GEM picture shares the extension: still a picture.
  InFolder("pbmtogem gull.pbm > in/gull.img");

  const CliRun listed = Run({"list", "-r", "--json", "in"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("\"kind\": \"fat\""), std::string::npos) << listed.out;
  for (const char* path : {"in/pets.img/GRPETS.NAM", "in/clips.ima/ART/GRBIRDS.NAM",
                           "in/clips.ima/Sea gull picture.pbm", "in/gull.img"}) {
    EXPECT_NE(listed.out.find(std::string("\"path\": \"") + path + "\""), std::string::npos)
        << path << "\n"
        << listed.out;
  }
  const CliRun converted = Run({"convert", "-r", "in", "--to", "pbm", "-o", "out"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  ExpectPixels("out/pets/GRPETS/CAT.pbm", pets[0]);
  ExpectPixels("out/pets/GRPETS/DOG.pbm", pets[1]);
  ExpectPixels("out/clips/ART/GRBIRDS/GULL.pbm", birds[0]);
  ExpectPixels("out/clips/Sea gull picture.pbm", gull);
  ExpectPixels("out/gull.pbm", gull);
}

TEST_F(FloppyImageTest, ACutImageIsAProblemAndTheRestIsConverted) {
  const std::vector<Bitmap> pets = WritePrintShop("GRPETS", {"CAT"}, 3);
  const Bitmap wide = PatternBitmap(800, 100, 800, 4);
  temp.Write("WIDE.PBM", "P4\n800 800\n" + wide.bits);
  InFolder("mkfs.fat -C clips.img 360 && mcopy -i clips.img GRPETS.NAM GRPETS.DAT WIDE.PBM ::");
  std::string image = temp.Read("clips.img");
  image.resize(40'000);  // inside WIDE.PBM's 80,011 bytes
  temp.Write("clips.img", image);
  const CliRun run = Run({"convert", "-r", "clips.img", "--to", "pbm", "-o", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("clips.img: the image is cut short"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("clips.img: WIDE.PBM: its cluster"), std::string::npos) << run.err;
  ExpectPixels("out/clips/GRPETS/CAT.pbm", pets[0]);
}

}  // namespace
}  // namespace meldix::testing
