#include "cli/sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/disk_images.h"
#include "support/temp_directory.h"

namespace meldix::cli {
namespace {

// The shown form of each source, in order.
std::vector<std::string> Shown(const Resolution& resolution) {
  std::vector<std::string> shown;
  for (const Source& source : resolution.sources) shown.push_back(source.Shown());
  return shown;
}

TEST(ResolveSources, NamesLibrariesByEitherFileOrBaseNameWithoutCase) {
  testing::TempDirectory temp;
  temp.Write("GRBIRTH.NAM", "");
  temp.Write("GRBIRTH.DAT", "");
  temp.Write("party.sdr", "");
  temp.Write("party.shp", "");
  for (const std::string argument : {"grbirth", "GRBIRTH.NAM", "grbirth.dat", "GrBiRtH"}) {
    SCOPED_TRACE(argument);
    const Resolution resolution = ResolveSources({argument}, temp.str(), false);
    EXPECT_EQ(Shown(resolution), std::vector<std::string>{"GRBIRTH.NAM + .DAT"});
    EXPECT_TRUE(resolution.problems.empty());
    ASSERT_EQ(resolution.sources.size(), 1u);
    EXPECT_EQ(resolution.sources[0].format, table::FormatNamed("printshop"));
    EXPECT_EQ(resolution.sources[0].base_name, "GRBIRTH");
  }
  const Resolution party = ResolveSources({"PARTY", "party.SHP"}, temp.str(), false);
  // Named twice, converted once.
  EXPECT_EQ(Shown(party), std::vector<std::string>{"party.sdr + .shp"});
}

TEST(ResolveSources, AFolderGivesItsLibrariesAndPicturesInNameOrder) {
  testing::TempDirectory temp;
  std::filesystem::create_directories(temp.path() / "clips" / "sub");
  temp.Write("clips/b.png", "");
  temp.Write("clips/A.NAM", "");
  temp.Write("clips/a.dat", "");
  temp.Write("clips/lone.nam", "");
  temp.Write("clips/notes.txt", "");
  temp.Write("clips/.meldix-abc.tmp", "");
  temp.Write("clips/sub/c.pbm", "");
  Resolution flat = ResolveSources({"clips"}, temp.str(), false);
  EXPECT_EQ(Shown(flat), (std::vector<std::string>{"clips/A.NAM + .dat", "clips/b.png"}));
  EXPECT_EQ(flat.problems,
            std::vector<std::string>{"clips/lone.nam: its data file (.DAT) is missing, so it is no "
                                     "library"});
  Resolution deep = ResolveSources({"clips/"}, temp.str(), true);
  EXPECT_EQ(Shown(deep),
            (std::vector<std::string>{"clips/A.NAM + .dat", "clips/b.png", "clips/sub/c.pbm"}));
  EXPECT_EQ(deep.sources[2].subfolder, "sub");
  EXPECT_EQ(deep.sources[2].folder_name, "clips");
}

TEST(ResolveSources, ABaseNameOfBothKindsOrOfNothingIsAProblem) {
  testing::TempDirectory temp;
  temp.Write("X.NAM", "");
  temp.Write("X.DAT", "");
  temp.Write("x.sdr", "");
  temp.Write("x.shp", "");
  const Resolution resolution = ResolveSources({"x", "y"}, temp.str(), false);
  EXPECT_TRUE(resolution.sources.empty());
  EXPECT_EQ(resolution.problems,
            (std::vector<std::string>{
                "x: names both the Print Shop library X.NAM and the PrintMaster/NewsMaster "
                "library x.sdr; give the extension (.nam or .sdr)",
                "y: no such file, folder or library"}));
}

// A FIFO (or another special file) named as a source exists: it is said what it is, and never
// opened (which would wait for a writer).
TEST(ResolveSources, AFifoNamedIsToldForWhatItIs) {
  testing::TempDirectory temp;
  ASSERT_EQ(::mkfifo((temp.str() + "/clip.dsk").c_str(), 0600), 0);
  const Resolution resolution = ResolveSources({"clip.dsk"}, temp.str(), false);
  EXPECT_TRUE(resolution.sources.empty());
  EXPECT_EQ(resolution.problems,
            std::vector<std::string>{"clip.dsk: a named pipe (FIFO), not a file: not read"});
}

TEST(ResolveSources, FilesInsideAnImageAreToldWithTheTypeTheirFileSystemRecords) {
  testing::TempDirectory temp;
  const std::string pbm = "P1\n1 1\n1\n";
  testing::ProdosImage prodos("VOL", 280);
  prodos.AddFile(prodos.Volume(), "BORIS", 0xF8, 0xC323, pbm);
  prodos.AddFile(prodos.Volume(), "NOTES", 0x04, 0, "text, no clip-art");
  temp.Write("clip1.po", prodos.Bytes());
  testing::Dos33Image dos;
  dos.AddBinary("PS.MR.SUN", 0x4000, pbm);
  temp.Write("game.dsk", dos.Bytes());
  const Resolution resolution = ResolveSources({"clip1.po", "game.dsk"}, temp.str(), false);
  EXPECT_TRUE(resolution.problems.empty());
  ASSERT_EQ(Shown(resolution), (std::vector<std::string>{"clip1.po/BORIS", "game.dsk/PS.MR.SUN"}));
  EXPECT_EQ(resolution.sources[0].told_name, "BORIS#f8c323");
  EXPECT_EQ(resolution.sources[1].told_name, "PS.MR.SUN#064000");
  // The dot of a name inside an image is no extension; the pictures go below the image's stem.
  EXPECT_EQ(resolution.sources[1].base_name, "PS.MR.SUN");
  EXPECT_EQ(resolution.sources[1].subfolder, "game");
  ASSERT_EQ(resolution.images.size(), 2u);
  EXPECT_EQ(resolution.images[1].kind, "dos33");
  EXPECT_EQ(resolution.images[1].first_source, 1u);
  EXPECT_EQ(resolution.images[1].sources, 1u);
}

// A file inside an image is kept when its content is what a reader claims, held as its place
// in the image and read from it when loaded: an image changed since it was listed is not read.
TEST(ResolveSources, FilesInsideAnImageAreToldByContentAndReadWhenLoaded) {
  testing::TempDirectory temp;
  testing::ProdosImage prodos("VOL", 280);
  prodos.AddFile(prodos.Volume(), "CAT", 0x06, 0, "P1\n2 1\n1 0\n");
  prodos.AddFile(prodos.Volume(), "X.PNG", 0x06, 0, std::string(600, '\0'));
  temp.Write("clip.po", prodos.Bytes());
  const Resolution resolution = ResolveSources({"clip.po"}, temp.str(), false);
  ASSERT_EQ(Shown(resolution), std::vector<std::string>{"clip.po/CAT"});
  EXPECT_EQ(resolution.problems,
            std::vector<std::string>{
                "clip.po/X.PNG: its name says PNG, but its content is not one: left out"});
  const LoadedSource loaded = LoadSource(resolution.sources[0], LoadOptions{});
  EXPECT_TRUE(loaded.problems.empty());
  ASSERT_EQ(loaded.graphics.size(), 1u);
  EXPECT_EQ(loaded.graphics[0].width_pixels, 2);
  temp.Write("clip.po", prodos.Bytes().substr(0, 100'000));
  const LoadedSource changed = LoadSource(resolution.sources[0], LoadOptions{});
  EXPECT_TRUE(changed.graphics.empty());
  EXPECT_EQ(changed.problems,
            std::vector<std::string>{
                "clip.po/CAT: cannot be read: its disk image changed since it was listed"});
}

TEST(ResolveSources, TwoFilesOfOneNameInAnImageAreBothSources) {
  testing::TempDirectory temp;
  testing::ProdosImage prodos("VOL", 280);
  prodos.AddFile(prodos.Volume(), "CAT", 0x06, 0, "P1\n1 1\n1\n");
  prodos.AddFile(prodos.Volume(), "CAT", 0x06, 0, "P1\n3 1\n1 1 1\n");
  temp.Write("twice.po", prodos.Bytes());
  const Resolution resolution = ResolveSources({"twice.po"}, temp.str(), false);
  EXPECT_EQ(Shown(resolution), (std::vector<std::string>{"twice.po/CAT", "twice.po/CAT-2"}));
  EXPECT_EQ(resolution.problems,
            std::vector<std::string>{
                "twice.po: CAT: its directory holds a second entry of this name: listed as CAT-2"});
  const std::vector<LoadedSource> loaded = LoadSources(resolution.sources, LoadOptions{}, 2);
  ASSERT_EQ(loaded.size(), 2u);
  ASSERT_EQ(loaded[1].graphics.size(), 1u);
  EXPECT_EQ(loaded[1].graphics[0].width_pixels, 3);
}

// The pictures of each image go into a folder of their own, named after it: another image of
// that name, a folder of the host or a library that gives it makes the image's numbered.
TEST(ResolveSources, EachImageHasAnOutputFolderOfItsOwn) {
  testing::TempDirectory temp;
  testing::ProdosImage prodos("VOL", 280);
  prodos.AddFile(prodos.Volume(), "SUN", 0x06, 0, "P1\n1 1\n1\n");
  testing::Dos33Image dos;
  dos.AddBinary("SUN", 0x4000, "P1\n1 1\n1\n");
  std::filesystem::create_directories(temp.path() / "x");
  temp.Write("clip.po", prodos.Bytes());
  temp.Write("clip.dsk", dos.Bytes());
  temp.Write("x.po", prodos.Bytes());
  temp.Write("x/SUN.pbm", "P1\n1 1\n1\n");
  temp.Write("GRLIB.NAM", "");
  temp.Write("GRLIB.DAT", "");
  temp.Write("grlib.po", prodos.Bytes());
  const Resolution named = ResolveSources({"clip.po", "clip.dsk"}, temp.str(), false);
  ASSERT_EQ(Shown(named), (std::vector<std::string>{"clip.po/SUN", "clip.dsk/SUN"}));
  EXPECT_EQ(named.sources[0].subfolder, "clip");
  EXPECT_EQ(named.sources[1].subfolder, "clip-2");
  const Resolution walked = ResolveSources({"."}, temp.str(), true);
  std::vector<std::string> subfolders;
  for (const Source& source : walked.sources) {
    subfolders.push_back(source.Shown() + " in " + source.subfolder);
  }
  EXPECT_EQ(subfolders, (std::vector<std::string>{"clip.dsk/SUN in clip", "clip.po/SUN in clip-2",
                                                  "GRLIB.NAM + .DAT in ", "grlib.po/SUN in grlib-2",
                                                  "x.po/SUN in x-2", "x/SUN.pbm in x"}));
  // The image named first keeps its name; the folder met after it yields.
  const Resolution image_first = ResolveSources({"x.po", "."}, temp.str(), true);
  ASSERT_GE(image_first.sources.size(), 2u);
  EXPECT_EQ(image_first.sources.front().subfolder, "x");
  EXPECT_EQ(image_first.sources.back().Shown(), "x/SUN.pbm");
  EXPECT_EQ(image_first.sources.back().subfolder, "x-2");
}

// Without -r a folder's disk images are left for -r, also under a name pictures have too
// (".img", GEM's), where the bytes tell which it is; a picture of that name is one.
TEST(ResolveSources, AnImageOfAPictureNameIsNoPictureWithoutRecursion) {
  testing::TempDirectory temp;
  testing::Dos33Image dos;
  dos.AddBinary("CAT", 0x4000, "P1\n1 1\n1\n");
  std::filesystem::create_directories(temp.path() / "walk");
  temp.Write("walk/apple.img", dos.Bytes());
  temp.Write("walk/pic.img", "P1\n1 1\n1\n");
  const Resolution flat = ResolveSources({"walk"}, temp.str(), false);
  EXPECT_EQ(Shown(flat), std::vector<std::string>{"walk/pic.img"});
  EXPECT_EQ(flat.notes,
            std::vector<std::string>{"walk/apple.img: disk images in a folder are opened with -r"});
  const Resolution deep = ResolveSources({"walk"}, temp.str(), true);
  EXPECT_EQ(Shown(deep), (std::vector<std::string>{"walk/apple.img/CAT", "walk/pic.img"}));
}

// A file named as an image but larger than any is said to be so, not read nor guessed at.
TEST(ResolveSources, AnImageLargerThanAnyIsSaidToBe) {
  testing::TempDirectory temp;
  std::filesystem::create_directories(temp.path() / "disks");
  temp.Write("disks/big.hdv", "");  // made a sparse file of 40 MB
  std::filesystem::resize_file(temp.path() / "disks" / "big.hdv", 40 * 1024 * 1024);
  const Resolution named = ResolveSources({"disks/big.hdv"}, temp.str(), false);
  EXPECT_TRUE(named.sources.empty());
  EXPECT_EQ(named.problems, std::vector<std::string>{
                                "disks/big.hdv: holds 41,943,040 bytes, more than a disk image "
                                "MELDIX reads (33,553,984): not read"});
  const Resolution walked = ResolveSources({"disks"}, temp.str(), true);
  EXPECT_TRUE(walked.sources.empty());
  EXPECT_TRUE(walked.problems.empty());
  EXPECT_EQ(walked.notes.size(), 1u);
}

// As stored, as the Apple II kinds' names are: a target cleans it for its own names.
TEST(NameFromFileName, IsTheFileNameAsStoredInCodePage437) {
  EXPECT_EQ(NameFromFileName("my cat"), "my cat");
  EXPECT_EQ(NameFromFileName("a-very-long-picture-name"), "a-very-long-picture-name");
  EXPECT_EQ(NameFromFileName("caf\xc3\xa9"), "caf\x82");  // é is byte 130
}

TEST(TitleToCp437, ReadsUtf8AndElseLatin1) {
  EXPECT_EQ(TitleToCp437("CAF\xc3\x89"), "CAF\x90");  // É is byte 144
  EXPECT_EQ(TitleToCp437("CAF\xc9"), "CAF\x90");      // the same in Latin-1
  EXPECT_EQ(TitleToCp437("\xe2\x99\xa5 LOVE"), "\x03 LOVE");
}

}  // namespace
}  // namespace meldix::cli
