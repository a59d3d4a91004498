// convert --image: a folder of pictures carried into fresh disk images of every kind and into
// images already there, read back by our readers and compared with the files the same
// conversion writes to a host folder; full, damaged and unknown images; the options' errors.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "containers/container_table.h"
#include "support/disk_images.h"

namespace meldix::testing {
namespace {

std::string PbmBytes(const Bitmap& bitmap) {
  return "P4\n" + std::to_string(bitmap.width_pixels) + " " + std::to_string(bitmap.rows) + "\n" +
         bitmap.bits;
}

struct ImageTargetTest : CliTest {
  // `count` 88 x 52 pictures in pictures/, named pic1.pbm on.
  void WritePictures(int count, const std::string& folder = "pictures") const {
    MakeFolder(folder);
    for (int i = 1; i <= count; ++i) {
      temp.Write(folder + "/pic" + std::to_string(i) + ".pbm",
                 PbmBytes(PatternBitmap(88, 11, 52, i)));
    }
  }

  // The image's files: path -> bytes, with the reader's problems as failures.
  struct ImageFile {
    std::string bytes;
    containers::Entry entry;
  };
  std::map<std::string, ImageFile> ReadImage(const std::string& name) const {
    const std::string bytes = temp.Read(name);
    const std::optional<containers::Container> image = containers::OpenContainer(bytes, name);
    std::map<std::string, ImageFile> files;
    EXPECT_TRUE(image.has_value()) << name;
    if (!image) return files;
    for (const containers::ContainerProblem& problem : image->problems) {
      ADD_FAILURE() << name << ": " << problem.path << ": " << problem.text;
    }
    for (std::size_t i = 0; i < image->entries.size(); ++i) {
      if (!image->entries[i].folder) {
        files[image->entries[i].path] = {image->ReadEntry(i, bytes), image->entries[i]};
      }
    }
    return files;
  }
};

// Each kind into the images it belongs on: the image holds exactly the files the conversion
// writes to a host folder, byte for byte, under the names and with the types the old programs
// look for.
TEST_F(ImageTargetTest, FreshImagesHoldWhatTheConversionWrites) {
  WritePictures(3);
  struct Case {
    std::vector<std::string> to;
    std::string image;
    std::string first_name;  // the first picture's name in the image
    std::uint16_t load;      // its load address or auxiliary type
    std::string size = {};   // --image-size, when given
  };
  const std::vector<Case> cases = {
      {{"--to", "apple2"}, "PRINTSHOP.dsk", "PIC1", 0x5800},
      {{"--to", "apple2"}, "CLIPART.po", "PIC1", 0x5800},
      {{"--to", "apple2"}, "BIG.2mg", "PIC1", 0x5800, "800k"},
      {{"--to", "gs"}, "COLOUR.po", "PIC1", 0xC323},
      {{"--to", "newsroom"}, "PHOTOS.do", "PH.PIC1", 0x4000},
      {{"--to", "newsroom-banner", "--fit", "scale"}, "BANNERS.po", "BN.PIC1", 0x4000},
      {{"--to", "newsroom", "--platform", "c64"}, "NEWS.d64", "PH.PIC1", 0xA000},
      {{"--to", "newsroom", "--platform", "c64"}, "NEWS40.d64", "PH.PIC1", 0xA000, "40"},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& test = cases[c];
    SCOPED_TRACE(test.image);
    const std::string host = "host" + std::to_string(c);
    std::vector<std::string> to_host{"convert", "pictures", "-o", host + "/"};
    to_host.insert(to_host.end(), test.to.begin(), test.to.end());
    ASSERT_EQ(Run(to_host).status, 0);
    std::vector<std::string> to_image{"convert", "pictures", "--image", test.image};
    to_image.insert(to_image.end(), test.to.begin(), test.to.end());
    if (!test.size.empty()) to_image.insert(to_image.end(), {"--image-size", test.size});
    const CliRun run = Run(to_image);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(test.image + " ("), std::string::npos) << run.err;
    if (!test.size.empty()) {
      EXPECT_EQ(temp.Read(test.image).size(), test.size == "40" ? 196'608u : 64u + 819'200u);
    }
    EXPECT_NE(run.err.find("3 files written."), std::string::npos) << run.err;
    const std::map<std::string, ImageFile> files = ReadImage(test.image);
    const std::vector<std::string> host_files = FilesIn(host);
    ASSERT_EQ(files.size(), host_files.size());
    std::size_t i = 0;
    for (const auto& [path, file] : files) {
      EXPECT_TRUE(SameBytes(file.bytes, temp.Read(host + "/" + host_files[i++]))) << path;
    }
    const ImageFile& first = files.begin()->second;
    EXPECT_EQ(files.begin()->first, test.first_name);
    if (first.entry.prodos) {
      EXPECT_EQ(first.entry.prodos->aux_type, test.load);
    } else if (first.entry.dos33) {
      EXPECT_EQ(first.entry.dos33->load_address, test.load);
    } else {
      EXPECT_EQ(first.entry.c64->load_address, test.load);
    }
  }
}

// A name longer than the file system keeps is shortened by its rules, and said so.
TEST_F(ImageTargetTest, NamesTooLongAreShortenedAndSaid) {
  MakeFolder("pictures");
  temp.Write("pictures/a-very-long-picture-name.pbm", PbmBytes(PatternBitmap(88, 11, 52, 1)));
  const CliRun run = Run({"convert", "pictures", "--to", "pbm", "--image", "PICS.po"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("a-very-long-picture-name.pbm is stored as AVERYLONGPICTUR"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("1 file written, 1 name shortened."), std::string::npos) << run.err;
  EXPECT_EQ(ReadImage("PICS.po").count("AVERYLONGPICTUR"), 1u);
}

// What the run says of the files it converts names them inside the image, never the scratch
// folder they are converted in first.
TEST_F(ImageTargetTest, MessagesNameTheFilesInsideTheImage) {
  WritePrintShop("GRSAMPLE", {"CAT"});
  WritePrintMaster("SAMPLE", {"DOG"}, {PatternBitmap(88, 11, 52, 1)});
  const CliRun run =
      Run({"convert", "GRSAMPLE.NAM", "SAMPLE.SDR", "--to", "pm", "--image", "CLIPS.po", "-v"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("wrote CLIPS.po/SAMPLE.sdr and CLIPS.po/SAMPLE.shp"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("CLIPS.po/SAMPLE.sdr: GRSAMPLE.NAM + .DAT makes a library"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("meldix-"), std::string::npos) << run.err;
}

// Adding to an image: its files stay byte for byte; a name there is a problem unless --force
// (which replaces it) or --skip-existing (which leaves it).
TEST_F(ImageTargetTest, AddsToAnImageAndKeepsWhatItHolds) {
  ProdosImage other("OTHERS", 280);
  other.AddFile(other.Volume(), "BORIS", 0xF8, 0xC323, Pattern(1716, 9));
  other.WriteBitmap();
  temp.Write("OTHERS.po", other.Bytes());
  WritePictures(2);
  ASSERT_EQ(Run({"convert", "pictures", "--to", "apple2", "--image", "OTHERS.po"}).status, 0);
  std::map<std::string, ImageFile> files = ReadImage("OTHERS.po");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_TRUE(SameBytes(files["BORIS"].bytes, Pattern(1716, 9)));
  const std::string pic1 = files["PIC1"].bytes;

  const std::string before = temp.Read("OTHERS.po");
  const CliRun again = Run({"convert", "pictures", "--to", "apple2", "--image", "OTHERS.po"});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("PIC1 exists in the image (--force replaces it)"), std::string::npos)
      << again.err;
  EXPECT_TRUE(SameBytes(temp.Read("OTHERS.po"), before));
  EXPECT_EQ(
      Run({"convert", "pictures", "--to", "apple2", "--image", "OTHERS.po", "--skip-existing"})
          .status,
      0);
  EXPECT_TRUE(SameBytes(temp.Read("OTHERS.po"), before));

  ASSERT_EQ(
      Run({"convert", "pictures", "--to", "apple2", "--image", "OTHERS.po", "--force", "--invert"})
          .status,
      0);
  files = ReadImage("OTHERS.po");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_TRUE(SameBytes(files["BORIS"].bytes, Pattern(1716, 9)));
  EXPECT_FALSE(files["PIC1"].bytes == pic1);
}

// An image full before every file fits keeps the whole files that went in and names what did
// not: the ProDOS volume directory holds 51 entries.
TEST_F(ImageTargetTest, AFullImageNamesWhatWasAndWasNotWritten) {
  WritePictures(53);
  const CliRun run = Run({"convert", "pictures", "--to", "apple2", "--image", "FULL.po"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("FULL.po: the image is full (its directory has no free entry left): "
                         "written PIC1, PIC10,"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("not written: PIC8 and PIC9\n"), std::string::npos) << run.err;
  EXPECT_EQ(ReadImage("FULL.po").size(), 51u);
}

// Images that cannot be added to are refused before anything is converted, and left as they
// were.
TEST_F(ImageTargetTest, RefusesImagesItCannotAddTo) {
  WritePictures(1);
  ProdosImage looped("LOOP", 280);
  looped.Block(5)[2] = 2;  // the volume directory's last block leads back to its first
  looped.WriteBitmap();
  struct Case {
    std::string name, bytes, said;
  };
  const Case cases[] = {
      {"LOOP.po", looped.Bytes(), "loops back"},
      {"CUT.po", std::string(1000, '\0'), "cut short"},
      {"NIBBLES.2mg", TwoImg(std::string(232'960, '\xFF'), 2), "nibble"},
      {"GAME.d64", std::string(175'531, '\0'), "error bytes"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    temp.Write(test.name, test.bytes);
    const CliRun run = Run({"convert", "pictures", "--to", "apple2", "--image", test.name});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(test.name + ": not written to: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(test.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the image is left as it was"), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(temp.Read(test.name), test.bytes));
  }
}

TEST_F(ImageTargetTest, OptionsThatDisagreeAreUsageErrors) {
  WritePictures(1);
  const std::vector<std::vector<std::string>> cases = {
      {"--image", "A.po", "-o", "out/"},
      {"--image", "A.xyz"},
      {"--image", "A.img", "--image-kind", "prodos"},
      {"--image", "A.po", "--image-kind", "fat"},
      {"--image", "A.img", "--image-size", "140k"},
      {"--image", "A.dsk", "--image-kind", "fat", "--image-size", "800k"},
      {"--image", "A.dsk", "--image-size", "800k"},
      {"--image", "A.d64", "--image-size", "800k"},
      {"--image", "A.po", "--image-kind", "d64"},
      {"--image-size", "40"},
  };
  for (const std::vector<std::string>& options : cases) {
    std::vector<std::string> arguments{"convert", "pictures", "--to", "apple2"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CliRun run = Run(arguments);
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(FilesIn(), (std::vector<std::string>{"pictures"}));
  }
}

}  // namespace
}  // namespace meldix::testing
