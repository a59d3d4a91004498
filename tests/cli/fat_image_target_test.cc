// convert --image into PC floppy images: the DOS programs' files in a fresh floppy of every
// size, checked by fsck.fat and read back by mtools; an image mkfs.fat made, added to, its
// long-named files found by their long names; a full one left byte for byte; an image inside
// the folder converted with -r never read back in; a GEM picture still written under ".img"
// by -o.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "cli_fixture.h"
#include "containers/fat_writer.h"
#include "support/command_output.h"
#include "support/shell.h"

namespace meldix::testing {
namespace {

struct FatImageTargetTest : CliTest {
  void SetUp() override {
    for (const char* tool : {"mkfs.fat", "fsck.fat", "mcopy", "mdir"}) {
      if (Shell(("command -v " + std::string(tool) + " > /dev/null 2>&1").c_str()) != 0) {
        GTEST_SKIP() << tool << " missing";
      }
    }
  }
  // `command`'s output, run in the temporary folder without mtools' own settings.
  std::string InFolder(const std::string& command, bool* ok = nullptr) const {
    return Capture("cd '" + temp.str() + "' && export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null && " +
                       command + " 2> /dev/null",
                   ok);
  }
  void WritePictures(const std::string& folder) const {
    MakeFolder(folder);
    temp.Write(folder + "/pic1.pbm", "P4\n88 52\n" + PatternBitmap(88, 11, 52, 1).bits);
    temp.Write(folder + "/a long picture name.pbm",
               "P4\n88 52\n" + PatternBitmap(88, 11, 52, 2).bits);
  }
  // The files in the image's root, by mdir: "NAME.EXT" each.
  std::vector<std::string> Listed(const std::string& image) const {
    std::vector<std::string> names;
    const std::string listing = InFolder("mdir -b -i '" + image + "' ::");
    for (std::size_t at = 0; at < listing.size();) {
      const std::size_t end = listing.find('\n', at);
      names.push_back(listing.substr(at + 3, end - at - 3));  // after "::/"
      at = end + 1;
    }
    return names;
  }
};

// Every file the conversion writes to a host folder is in the image under its DOS name, byte
// for byte as mcopy reads it, in a floppy of the size asked for that fsck.fat passes.
TEST_F(FatImageTargetTest, TheDosProgramsFilesInFreshFloppiesOfEverySize) {
  WritePictures("pictures");
  struct Case {
    std::vector<std::string> options;
    std::string image, title;
    std::size_t kilobytes;
  };
  const std::vector<Case> cases = {
      {{"--to", "printmaster", "--image-size", "360k"}, "PM.img", "360K", 360},
      {{"--to", "printshop", "--image-size", "720k"}, "PS.ima", "720K", 720},
      {{"--to", "art", "--image-size", "1.2m"}, "FP.vfd", "1.2M", 1'200},
      {{"--to", "pcx", "--image-kind", "fat"}, "PC.dsk", "1.44M", 1'440},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& test = cases[c];
    SCOPED_TRACE(test.image);
    const std::string host = "host" + std::to_string(c);
    std::vector<std::string> to_host{"convert",  "pictures",      "-o",
                                     host + "/", test.options[0], test.options[1]};
    ASSERT_EQ(Run(to_host).status, 0);
    std::vector<std::string> to_image{"convert", "pictures", "--image", test.image};
    to_image.insert(to_image.end(), test.options.begin(), test.options.end());
    const CliRun run = Run(to_image);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(test.image + " (PC disk, " + test.title + "): "), std::string::npos)
        << run.err;
    EXPECT_EQ(temp.Read(test.image).size(), test.kilobytes * 1'024);
    bool ok = false;
    InFolder("fsck.fat -n " + test.image, &ok);
    EXPECT_TRUE(ok);
    std::vector<std::string> names;
    for (const std::string& file : FilesIn(host)) {
      names.push_back(containers::FatStoredName(file));
      EXPECT_TRUE(SameBytes(InFolder("mcopy -n -i " + test.image + " ::" + names.back() + " -"),
                            temp.Read(host + "/" + file)))
          << file;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Listed(test.image), names);
  }
}

// Files mcopy put in stay byte for byte; a name there is a problem that leaves the image as
// it was, unless --force.
TEST_F(FatImageTargetTest, AddsToAnImageMkfsMade) {
  WritePictures("pictures");
  temp.Write("GRPETS.NAM", Pattern(64, 1));
  temp.Write("Sea gull.pbm", Pattern(5'000, 2));
  bool ok = false;
  InFolder("mkfs.fat -C clips.img 360 && mcopy -i clips.img GRPETS.NAM 'Sea gull.pbm' ::", &ok);
  ASSERT_TRUE(ok);
  const CliRun run = Run({"convert", "pictures", "--to", "pcx", "--image", "clips.img"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("a long picture name.pcx is stored as ALONGPIC.PCX"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("clips.img (PC disk): 2 files written, 1 name shortened."),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(SameBytes(InFolder("mcopy -n -i clips.img ::GRPETS.NAM -"), Pattern(64, 1)));
  EXPECT_TRUE(SameBytes(InFolder("mcopy -n -i clips.img '::Sea gull.pbm' -"), Pattern(5'000, 2)));
  InFolder("fsck.fat -n clips.img", &ok);
  EXPECT_TRUE(ok);

  const std::string before = temp.Read("clips.img");
  const CliRun again = Run({"convert", "pictures", "--to", "pcx", "--image", "clips.img"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("PIC1.PCX exists in the image (--force replaces it)"), std::string::npos)
      << again.err;
  EXPECT_TRUE(SameBytes(temp.Read("clips.img"), before));
  EXPECT_EQ(
      Run({"convert", "pictures", "--to", "pcx", "--image", "clips.img", "--force", "--invert"})
          .status,
      0);
  EXPECT_FALSE(temp.Read("clips.img") == before);
  EXPECT_EQ(Listed("clips.img").size(), 4u);
}

// A file mcopy stored under a long name (SEAGUL~1.PBM, "Sea gull.pbm") is the file of that name
// in any case: there already without --force, replaced in its entry with it, never a second
// file beside it; a folder of a long name ("My pics", MYPICS~1) is gone into, not made again.
TEST_F(FatImageTargetTest, FindsFilesAndFoldersByTheirLongNames) {
  MakeFolder("pictures");
  MakeFolder("pictures/my PICS");
  temp.Write("pictures/SEA GULL.pbm", "P4\n88 52\n" + PatternBitmap(88, 11, 52, 1).bits);
  temp.Write("pictures/my PICS/pic1.pbm", "P4\n88 52\n" + PatternBitmap(88, 11, 52, 2).bits);
  temp.Write("Sea gull.pbm", Pattern(5'000, 2));
  bool ok = false;
  InFolder(
      "mkfs.fat -C clips.img 360 && mcopy -i clips.img 'Sea gull.pbm' :: && "
      "mmd -i clips.img '::My pics'",
      &ok);
  ASSERT_TRUE(ok);
  const std::string before = temp.Read("clips.img");

  const CliRun run = Run({"convert", "pictures", "-r", "--to", "pbm", "--image", "clips.img"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Sea gull.pbm exists in the image (--force replaces it)"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(SameBytes(temp.Read("clips.img"), before)) << "the folder's file was not added";
  EXPECT_EQ(InFolder("mdir -b -i clips.img '::My pics'"), "::/My pics/PIC1.PBM\n");

  const CliRun forced =
      Run({"convert", "pictures", "-r", "--to", "pbm", "--image", "clips.img", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(Listed("clips.img"), (std::vector<std::string>{"Sea gull.pbm", "My pics/"}));
  const std::string replaced = InFolder("mcopy -n -i clips.img '::Sea gull.pbm' -");
  EXPECT_TRUE(replaced.starts_with("P4\n88 52\n")) << replaced.substr(0, 16);
  InFolder("fsck.fat -n clips.img", &ok);
  EXPECT_TRUE(ok);
}

// A floppy with no room left: nothing written, and the image byte for byte as it was.
TEST_F(FatImageTargetTest, AFullFloppyIsLeftAsItWas) {
  WritePictures("pictures");
  temp.Write("FILLER", Pattern(354 * 1'024, 3));  // every cluster of a 360K floppy
  bool ok = false;
  InFolder("mkfs.fat -C full.img 360 && mcopy -i full.img FILLER ::", &ok);
  ASSERT_TRUE(ok);
  const std::string before = temp.Read("full.img");
  const CliRun run = Run({"convert", "pictures", "--to", "pcx", "--image", "full.img"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("full.img: the image is full (not enough free space is left): nothing "
                         "written; not written: a long picture name.pcx and pic1.pcx"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(SameBytes(temp.Read("full.img"), before));
}

// With -r, the image inside the folder converted is not read back as a source: a second run
// replaces what the first wrote and adds nothing.
TEST_F(FatImageTargetTest, AnImageInsideTheFolderIsNoSource) {
  WritePictures("pictures");
  ASSERT_EQ(
      Run({"convert", "pictures", "-r", "--to", "pbm", "--image", "pictures/disk.img"}).status, 0);
  const std::vector<std::string> first = Listed("pictures/disk.img");
  EXPECT_EQ(first.size(), 2u);
  const CliRun again =
      Run({"convert", "pictures", "-r", "--to", "pbm", "--image", "pictures/disk.img", "--force"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(Listed("pictures/disk.img"), first);
}

// ".img" is a GEM picture's too: -o names one, --image a PC floppy of them.
TEST_F(FatImageTargetTest, AGemPictureStillTakesImg) {
  WritePictures("pictures");
  ASSERT_EQ(Run({"convert", "pictures/pic1.pbm", "--to", "gem", "-o", "pic1.img"}).status, 0);
  EXPECT_NE(Run({"list", "pic1.img"}).out.find("GEM IMG"), std::string::npos);
  const CliRun run = Run({"convert", "pictures", "--to", "gem", "--image", "gem.img"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(InFolder("mcopy -n -i gem.img ::PIC1.IMG -"), temp.Read("pic1.img")));
}

}  // namespace
}  // namespace meldix::testing
