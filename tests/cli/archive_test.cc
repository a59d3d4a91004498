// Archives as sources of every command, each built by an independent tool (zip, jlha, tar,
// xorriso): listed and converted with -r, the pixels compared with the files put in; an
// archive inside a CD image inside a folder; a damaged member a problem, the rest converted.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/shell.h"

namespace meldix::testing {
namespace {

bool HasTool(const std::string& tool) {
  return Shell(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

struct ArchiveTest : CliTest {
  // Runs `command` in the temporary folder, quietly.
  void InFolder(const std::string& command) const {
    ASSERT_EQ(Shell(("cd '" + temp.str() + "' && (" + command + ") > /dev/null 2>&1").c_str()), 0)
        << command;
  }
};

TEST_F(ArchiveTest, FindsEveryGraphicInArchivesOfEveryTool) {
  for (const char* tool : {"zip", "jlha", "tar", "xorriso"}) {
    if (!HasTool(tool)) GTEST_SKIP() << tool << " missing";
  }
  MakeFolder("in");
  const std::vector<Bitmap> pets = WritePrintShop("GRPETS", {"CAT", "DOG"}, 3);
  const std::vector<Bitmap> birds = WritePrintShop("GRBIRDS", {"GULL"}, 7);
  InFolder("zip -q in/pets.zip GRPETS.NAM GRPETS.DAT");
  InFolder("jlha a in/birds.lzh GRBIRDS.NAM GRBIRDS.DAT");
  InFolder("tar czf in/pets.tar.gz GRPETS.NAM GRPETS.DAT");
  // A self-extractor: a program stub in front, the offsets adjusted by zip -A.
  InFolder(
      "printf 'MZ%0500d' 0 > in/birds.exe && zip -q birds.zip GRBIRDS.NAM GRBIRDS.DAT && "
      "cat birds.zip >> in/birds.exe && zip -q -A in/birds.exe");
  // A CD image holding a ZIP in a folder.
  InFolder(
      "mkdir -p cd/CLIPART && zip -q cd/CLIPART/DISK3.ZIP GRPETS.NAM GRPETS.DAT && "
      "xorriso -as mkisofs -o in/cd.iso cd");
  const CliRun listed = Run({"list", "-r", "--json", "in"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  for (const char* kind : {"\"zip\"", "\"lha\"", "\"tar\"", "\"iso\""}) {
    EXPECT_NE(listed.out.find(std::string("\"kind\": ") + kind), std::string::npos) << kind;
  }
  EXPECT_NE(listed.out.find("\"path\": \"in/cd.iso/CLIPART/DISK3.ZIP/GRPETS.NAM\""),
            std::string::npos)
      << listed.out;
  const CliRun converted = Run({"convert", "-r", "in", "--to", "pbm", "-o", "out"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  struct Case {
    std::string picture;
    const Bitmap& pixels;
  };
  const std::vector<Case> cases = {
      {"out/pets/GRPETS/CAT.pbm", pets[0]},
      {"out/pets/GRPETS/DOG.pbm", pets[1]},
      {"out/birds/GRBIRDS/GULL.pbm", birds[0]},  // birds.exe, met first
      {"out/birds-2/GRBIRDS/GULL.pbm", birds[0]},
      {"out/pets.tar/GRPETS/DOG.pbm", pets[1]},
      {"out/cd/CLIPART/DISK3/GRPETS/CAT.pbm", pets[0]},
  };
  for (const Case& c : cases) ExpectPixels(c.picture, c.pixels);
  // A place as list shows it, through both containers, is a source itself.
  const CliRun inner = Run(
      {"convert", "in/cd.iso/CLIPART/DISK3.ZIP/grpets", "-g", "DOG", "--to", "pbm", "-o", "dog"});
  ASSERT_EQ(inner.status, 0) << inner.err;
  ExpectPixels("dog/GRPETS/DOG.pbm", pets[1]);
  const CliRun zip = Run({"list", "in/cd.iso/CLIPART/DISK3.ZIP"});
  EXPECT_EQ(zip.status, 0) << zip.err;
  EXPECT_NE(zip.out.find("in/cd.iso/CLIPART/DISK3.ZIP/GRPETS.NAM + .DAT  Print Shop"),
            std::string::npos)
      << zip.out;
}

TEST_F(ArchiveTest, ADamagedMemberIsAProblemAndTheRestIsConverted) {
  if (!HasTool("zip")) GTEST_SKIP() << "zip missing";
  const std::vector<Bitmap> pets = WritePrintShop("GRPETS", {"CAT"}, 3);
  temp.Write("BROKEN.PBM", "P4\n8 1\n\x55");
  InFolder("zip -q -0 clips.zip GRPETS.NAM GRPETS.DAT BROKEN.PBM");
  // The stored PBM's last byte changed: its CRC no longer matches.
  std::string zip = temp.Read("clips.zip");
  const std::size_t at = zip.find("P4\n8 1\n\x55");
  ASSERT_NE(at, std::string::npos);
  zip[at + 7] = '\x56';
  temp.Write("clips.zip", zip);
  const CliRun run = Run({"convert", "clips.zip", "--to", "pbm", "-o", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("clips.zip/BROKEN.PBM: is damaged"), std::string::npos) << run.err;
  ExpectPixels("out/clips/GRPETS/CAT.pbm", pets[0]);
}

TEST_F(ArchiveTest, LibarchiveIsLoadedOnlyWhenAnArchiveIsOpened) {
  if (!HasTool("zip")) GTEST_SKIP() << "zip missing";
  WritePrintShop("GRPETS", {"CAT"}, 3);
  InFolder("zip -q clips.zip GRPETS.NAM GRPETS.DAT");
  // The dynamic loader's own account of the libraries it opens.
  const auto loads = [&](const std::string& arguments, const std::string& library) {
    return Shell(("cd '" + temp.str() + "' && LD_DEBUG=libs '" MELDIX_BINARY "' " + arguments +
                  " 2>&1 | grep -q 'calling init: .*/" + library + "'")
                     .c_str()) == 0;
  };
  EXPECT_FALSE(loads("--version", "libarchive"));
  EXPECT_FALSE(loads("list GRPETS", "libarchive"));
  EXPECT_FALSE(loads("--version", "libcairo"));
  EXPECT_TRUE(loads("list clips.zip", "libarchive"));
}

}  // namespace
}  // namespace meldix::testing
