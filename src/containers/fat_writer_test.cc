// The FAT12 writer: every floppy size written, read back by our reader and checked by dosfstools
// and mtools (the parameter block as mkfs.fat makes it for that size); DOS names; names met
// again, files there already, replaced, a full disk and a full root directory; adding to an
// image mkfs.fat made and mcopy filled.

#include "containers/fat_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "containers/container_table.h"
#include "support/command_output.h"
#include "support/library_bytes.h"
#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::containers {
namespace {

using meldix::testing::Capture;
using meldix::testing::Pattern;
using meldix::testing::Shell;
using meldix::testing::TempDirectory;

constexpr ImageDate kDate{2026, 12, 21, 9, 30};
constexpr std::string_view kMtools = "export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null; ";

bool HasTools() {
  return Shell("{ command -v fsck.fat && command -v mkfs.fat && command -v mcopy; } > /dev/null") ==
         0;
}

// path -> bytes of every file our reader finds, its problems failures.
std::map<std::string, std::string> ReadBack(const std::string& bytes) {
  std::map<std::string, std::string> files;
  const std::optional<Container> image = OpenContainer(bytes, "disk.img");
  EXPECT_TRUE(image && image->format == &kFatImage);
  if (!image) return files;
  for (const ContainerProblem& problem : image->problems) {
    ADD_FAILURE() << problem.path << ": " << problem.text;
  }
  for (std::size_t i = 0; i < image->entries.size(); ++i) {
    if (!image->entries[i].folder) files[image->entries[i].path] = image->ReadEntry(i, bytes);
  }
  return files;
}

// The files of a folder of clip art: a library's pair (its data file many clusters long), an
// empty file, and a subfolder holding more entries than one cluster of it does.
std::vector<NewImageFile> SomeFiles() {
  std::vector<NewImageFile> files{{"", "grpets.nam", Pattern(80, 1)},
                                  {"", "grpets.dat", Pattern(9'000, 2)},
                                  {"", "EMPTY.TXT", ""},
                                  {"art/deep", "SUN.ART", Pattern(700, 3)}};
  for (int i = 0; i < 40; ++i) {
    files.push_back({"art", "PIC" + std::to_string(i) + ".SDR",
                     Pattern(static_cast<std::size_t>(300 + i), 4 + i)});
  }
  return files;
}

TEST(FatWriterTest, EverySizeReadsBackAndPassesFsckAndMtools) {
  if (!HasTools()) GTEST_SKIP() << "dosfstools or mtools missing";
  struct Case {
    FatFloppy size;
    int kilobytes;
  };
  for (const Case test : {Case{FatFloppy::k360K, 360}, Case{FatFloppy::k720K, 720},
                          Case{FatFloppy::k1200K, 1200}, Case{FatFloppy::k1440K, 1440}}) {
    SCOPED_TRACE(test.kilobytes);
    FatWriter writer(test.size, "clip art", kDate);
    std::map<std::string, std::string> wanted;
    for (const NewImageFile& file : SomeFiles()) {
      ASSERT_EQ(writer.Add(file, false).outcome, AddOutcome::kAdded) << file.name;
      std::string folder = file.folder.empty() ? "" : file.folder + "/";
      for (char& c : folder) c = base::AsciiUpper(c);
      wanted[folder + FatStoredName(file.name)] = file.data;
    }
    const std::string bytes = writer.Bytes();
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(test.kilobytes) * 1024);
    EXPECT_TRUE(ReadBack(bytes) == wanted);

    TempDirectory temp;
    const std::string ours = temp.str() + "/ours.img";
    const std::string theirs = temp.str() + "/theirs.img";
    temp.Write("ours.img", bytes);
    EXPECT_EQ(Shell(("fsck.fat -n '" + ours + "' > /dev/null").c_str()), 0);
    ASSERT_EQ(
        Shell(("mkfs.fat -C '" + theirs + "' " + std::to_string(test.kilobytes) + " > /dev/null")
                  .c_str()),
        0);
    // The parameter block from the bytes a sector to the hidden sectors, as mkfs.fat makes it.
    EXPECT_EQ(bytes.substr(11, 17), temp.Read("theirs.img").substr(11, 17));
    for (const auto& [path, data] : wanted) {
      bool ok = false;
      EXPECT_TRUE(Capture(std::string(kMtools) + "mcopy -n -i '" + ours + "' '::" + path + "' -",
                          &ok) == data)
          << path;
      EXPECT_TRUE(ok) << path;
    }
    const std::string listing = Capture(std::string(kMtools) + "mdir -/ -b -i '" + ours + "' ::");
    for (const auto& [path, data] : wanted) {
      EXPECT_NE(listing.find("::/" + path + "\n"), std::string::npos) << path << "\n" << listing;
    }
    EXPECT_NE(Capture(std::string(kMtools) + "mlabel -s -i '" + ours + "' ::").find("CLIPART"),
              std::string::npos);
  }
}

TEST(FatWriterTest, NamesAsDosKeepsThem) {
  struct Case {
    std::string_view wanted, stored;
  };
  const Case cases[] = {
      {"pic1.pbm", "PIC1.PBM"},
      {"a very long picture name.pbm", "AVERYLON.PBM"},
      {"PS.MR.SUN", "PSMR.SUN"},
      {"photo.jpeg", "PHOTO.JPE"},
      {"a[1]+b.s,r", "A_1__B.S_R"},
      {"na\xC3\xAFve.art", "NA_VE.ART"},
      {"..hidden.", "HIDDEN"},
      {"con.art", "_CON.ART"},
      {"LPT1", "_LPT1"},
      {"COM10", "COM10"},
      {"...", "FILE"},
  };
  for (const Case& test : cases) EXPECT_EQ(FatStoredName(test.wanted), test.stored) << test.wanted;
}

// Two names that shorten alike are numbered; a name there already is that file: left, or
// replaced with its clusters freed.
TEST(FatWriterTest, NamesMetAgainExistingAndReplacedFiles) {
  FatWriter writer(FatFloppy::k360K, "", kDate);
  const std::size_t free = writer.FreeClusters();
  EXPECT_EQ(writer.Add({"", "a long name one.pbm", Pattern(3'000, 1)}, false).stored_name,
            "ALONGNAM.PBM");
  EXPECT_EQ(writer.Add({"", "a long name two.pbm", Pattern(10, 2)}, false).stored_name,
            "ALONGN~1.PBM");
  EXPECT_EQ(writer.StoredName("a long name two.pbm"), "ALONGN~1.PBM");
  const std::string before = writer.Bytes();
  const AddResult again = writer.Add({"", "A LONG NAME ONE.PBM", Pattern(5, 3)}, false);
  EXPECT_EQ(again.outcome, AddOutcome::kExists);
  EXPECT_EQ(again.stored_name, "ALONGNAM.PBM");
  EXPECT_EQ(writer.Bytes(), before);
  // A name DOS keeps as it is, met after another shortened to it, is numbered too.
  EXPECT_EQ(writer.Add({"", "alongnam.pbm", Pattern(5, 3)}, true).stored_name, "ALONGN~2.PBM");

  // The next run: the same names come out the same, and replace what the first run wrote.
  std::string why;
  std::optional<FatWriter> next = FatWriter::FromImage(writer.Bytes(), "disk.img", kDate, why);
  ASSERT_TRUE(next) << why;
  EXPECT_EQ(next->Add({"", "a long name one.pbm", Pattern(7, 4)}, true).stored_name,
            "ALONGNAM.PBM");
  EXPECT_EQ(next->Add({"", "a long name two.pbm", Pattern(8, 5)}, true).stored_name,
            "ALONGN~1.PBM");
  EXPECT_EQ(next->FreeClusters(), free - 3);
  const std::map<std::string, std::string> files = ReadBack(next->Bytes());
  EXPECT_EQ(files.size(), 3u);
  EXPECT_TRUE(files.at("ALONGNAM.PBM") == Pattern(7, 4));
  EXPECT_TRUE(files.at("ALONGN~1.PBM") == Pattern(8, 5));
  EXPECT_EQ(next->Add({"alongnam.pbm", "X.ART", "x"}, false).outcome, AddOutcome::kRefused);
}

// A file that does not fit, in space or in the root directory, changes nothing.
TEST(FatWriterTest, AFullDiskOrRootDirectoryChangesNothing) {
  FatWriter writer(FatFloppy::k360K, "full", kDate);
  const std::size_t cluster_bytes = 1'024;
  ASSERT_EQ(
      writer.Add({"", "BIG", Pattern(writer.FreeClusters() * cluster_bytes - 1, 1)}, false).outcome,
      AddOutcome::kAdded);
  std::string before = writer.Bytes();
  EXPECT_EQ(writer.Add({"", "ONE.BYT", "x"}, false).outcome, AddOutcome::kFull);
  EXPECT_EQ(writer.Add({"sub", "EMPTY", ""}, false).outcome, AddOutcome::kFull);
  EXPECT_EQ(writer.Bytes(), before);

  FatWriter roomy(FatFloppy::k360K, "roomy", kDate);
  for (int i = 1; i < 112; ++i) {  // the label takes the first of 112 entries
    ASSERT_EQ(roomy.Add({"", "F" + std::to_string(i), ""}, false).outcome, AddOutcome::kAdded);
  }
  before = roomy.Bytes();
  const AddResult full = roomy.Add({"", "ONE.MOR", ""}, false);
  EXPECT_EQ(full.outcome, AddOutcome::kFull);
  EXPECT_NE(full.why.find("root directory"), std::string::npos);
  EXPECT_EQ(roomy.Bytes(), before);
}

// An image mkfs.fat made and mcopy filled (a long name, a folder): its files stay byte for
// byte, ours go beside them, a long-named file replaced loses its long name's entries, and
// fsck.fat finds nothing wrong.
TEST(FatWriterTest, AddsToAnImageMkfsMadeAndKeepsItsFiles) {
  if (!HasTools()) GTEST_SKIP() << "dosfstools or mtools missing";
  TempDirectory temp;
  temp.Write("Sea gull picture.pbm", Pattern(2'000, 1));
  temp.Write("GRPETS.NAM", Pattern(90, 2));
  const std::string image = temp.str() + "/theirs.img";
  const std::string in = "cd '" + temp.str() + "' && " + std::string(kMtools);
  ASSERT_EQ(Shell((in + "mkfs.fat -C theirs.img 720 > /dev/null && mmd -i theirs.img ::/ART && "
                        "mcopy -i theirs.img 'Sea gull picture.pbm' ::/ART && "
                        "mcopy -i theirs.img GRPETS.NAM ::")
                      .c_str()),
            0);
  std::string why;
  std::optional<FatWriter> writer =
      FatWriter::FromImage(temp.Read("theirs.img"), "theirs.img", kDate, why);
  ASSERT_TRUE(writer) << why;
  EXPECT_EQ(writer->Add({"", "grpets.nam", "new"}, false).outcome, AddOutcome::kExists);
  EXPECT_EQ(writer->Add({"ART", "SUN.ART", Pattern(800, 3)}, false).outcome, AddOutcome::kAdded);
  EXPECT_EQ(writer->Add({"", "grpets.dat", Pattern(5'000, 4)}, false).outcome, AddOutcome::kAdded);
  temp.Write("theirs.img", writer->Bytes());
  EXPECT_EQ(Shell(("fsck.fat -n '" + image + "' > /dev/null").c_str()), 0);
  EXPECT_TRUE(Capture(in + "mcopy -n -i theirs.img '::/ART/Sea gull picture.pbm' -") ==
              Pattern(2'000, 1));
  EXPECT_TRUE(Capture(in + "mcopy -n -i theirs.img ::/GRPETS.NAM -") == Pattern(90, 2));
  EXPECT_TRUE(Capture(in + "mcopy -n -i theirs.img ::/ART/SUN.ART -") == Pattern(800, 3));

  writer = FatWriter::FromImage(temp.Read("theirs.img"), "theirs.img", kDate, why);
  ASSERT_TRUE(writer) << why;
  const std::string listing = Capture(in + "mdir -i theirs.img ::/ART");
  ASSERT_NE(listing.find("SEAGUL~1 PBM"), std::string::npos) << listing;
  EXPECT_EQ(writer->Add({"art", "seagul~1.pbm", "replaced"}, true).outcome, AddOutcome::kAdded);
  temp.Write("theirs.img", writer->Bytes());
  EXPECT_EQ(Shell(("fsck.fat -n '" + image + "' > /dev/null").c_str()), 0);
  EXPECT_EQ(Capture(in + "mcopy -n -i theirs.img ::/ART/SEAGUL~1.PBM -"), "replaced");
  EXPECT_EQ(ReadBack(writer->Bytes()).size(), 4u);

  ASSERT_EQ(Shell((in + "mkfs.fat -C -F 16 big.img 20000 > /dev/null").c_str()), 0);
  EXPECT_FALSE(FatWriter::FromImage(temp.Read("big.img"), "big.img", kDate, why));
  EXPECT_NE(why.find("FAT16"), std::string::npos) << why;
}

}  // namespace
}  // namespace meldix::containers
