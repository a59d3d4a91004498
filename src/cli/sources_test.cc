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

TEST(NameFromFileName, CapitalsCutTo16AndCleaned) {
  EXPECT_EQ(NameFromFileName("my cat"), "MYCAT");
  EXPECT_EQ(NameFromFileName("a-very-long-picture-name"), "AVERYLONGPICT");  // "a-very-long-pict"
  EXPECT_EQ(NameFromFileName("caf\xc3\xa9"), "CAF");
}

TEST(TitleToCp437, ReadsUtf8AndElseLatin1) {
  EXPECT_EQ(TitleToCp437("CAF\xc3\x89"), "CAF\x90");  // É is byte 144
  EXPECT_EQ(TitleToCp437("CAF\xc9"), "CAF\x90");      // the same in Latin-1
  EXPECT_EQ(TitleToCp437("\xe2\x99\xa5 LOVE"), "\x03 LOVE");
}

}  // namespace
}  // namespace meldix::cli
