// ShrinkIt and Binary II archives as sources of every command: archives made by nulib2 (Apple II
// Print Shop files with their ProDOS types, compressed with LZW/2; a .sdk of a ProDOS disk that
// MELDIX wrote itself), Binary II files and a .bxy built byte by byte, listed and converted with
// the pixels compared with the files put in; damaged archives a problem, the rest converted.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/shell.h"
#include "support/shrinkit_bytes.h"

namespace meldix::testing {
namespace {

// An Apple II Print Shop graphic with long runs, so that nulib2 compresses it.
Bitmap StripedBitmap(int seed) {
  Bitmap bitmap{88, 11, 52, std::string(572, '\0')};
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 11; ++x) {
      const bool ink = (y / (seed + 2) + x) % 3 == 0;
      bitmap.bits[static_cast<std::size_t>(y * 11 + x)] = static_cast<char>(ink ? 0xF0 : 0x00);
    }
  }
  return bitmap;
}

std::string PbmBytes(const Bitmap& bitmap) { return "P4\n88 52\n" + bitmap.bits; }

struct ShrinkItTest : CliTest {
  void SetUp() override {
    if (Shell("command -v nulib2 > /dev/null 2>&1") != 0) GTEST_SKIP() << "nulib2 missing";
  }
  void InFolder(const std::string& command) const {
    ASSERT_EQ(Shell(("cd '" + temp.str() + "' && (" + command + ") > /dev/null 2>&1").c_str()), 0)
        << command;
  }
};

TEST_F(ShrinkItTest, FindsEveryGraphicInShrinkItAndBinaryTwoArchives) {
  const Bitmap sun = StripedBitmap(1);
  const Bitmap moon = StripedBitmap(2);
  const Bitmap star = StripedBitmap(3);
  MakeFolder("in");
  MakeFolder("ART");
  temp.Write("SUN#065800", sun.bits);
  temp.Write("ART/MOON#065800", moon.bits);
  InFolder("nulib2 -aer in/clips.shk SUN#065800 ART");
  // A ProDOS disk written by MELDIX from a picture, then stored whole as a disk image.
  MakeFolder("pictures");
  temp.Write("pictures/STAR.pbm", PbmBytes(star));
  ASSERT_EQ(Run({"convert", "pictures", "--to", "apple2", "--image", "STARS.po"}).status, 0);
  InFolder("nulib2 -ak in/stars.sdk STARS.po");
  // Binary II of its own, and around the ShrinkIt archive (.bxy).
  temp.Write("in/moon.bny", BinaryTwoHeader("ART", 0x0F, 0, 0x0D, 0) +
                                BinaryTwoHeader("ART/MOON", 0x06, 0x5800, 1, 572) +
                                Padded(moon.bits));
  const std::string shk = temp.Read("in/clips.shk");
  temp.Write("in/wrapped.bxy", BinaryTwoHeader("CLIPS.SHK", 0xE0, 0x8002, 1, shk.size()) + shk);

  const CliRun listed = Run({"list", "-r", "--json", "in"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  for (const char* expected :
       {"\"path\": \"in/clips.shk/ART/MOON\"", "\"path\": \"in/stars.sdk/STAR\"",
        "\"path\": \"in/moon.bny/ART/MOON\"", "\"path\": \"in/wrapped.bxy/SUN\"",
        "\"kind\": \"shrinkit\"", "\"kind\": \"binary2\""}) {
    EXPECT_NE(listed.out.find(expected), std::string::npos) << expected << "\n" << listed.out;
  }
  const CliRun converted = Run({"convert", "-r", "in", "--to", "pbm", "-o", "out"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  struct Case {
    std::string picture;
    const Bitmap& pixels;
  };
  for (const Case& c : {Case{"out/clips/SUN.pbm", sun}, Case{"out/clips/ART/MOON.pbm", moon},
                        Case{"out/stars/STAR.pbm", star}, Case{"out/moon/ART/MOON.pbm", moon},
                        Case{"out/wrapped/SUN.pbm", sun}}) {
    ExpectPixels(c.picture, c.pixels);
  }
}

// Each archive: GOOD, then a member or record damaged; GOOD is converted, the damage is a
// problem line naming the archive and the member, and the status is 1.
TEST_F(ShrinkItTest, DamageIsAProblemLineAndTheRestIsConverted) {
  const Bitmap good = StripedBitmap(1);
  const Record sound{{FileName("GOOD"), Stored(good.bits)}};
  Record bad_crc{{FileName("BAD"), Stored(std::string(572, '\x0F'))}};
  bad_crc.threads[1].crc = 0x1234;
  Record bad_code{
      {FileName("CODE"), {2, 3, 0, "\x00\xDB\x05\x80\x0A\x00\xFF\xFF\xFF"s, 572, -1, ""}}};
  const Record next{{FileName("NEXT"), Stored(good.bits)}};
  const std::string two = NufxArchive({sound, next});
  std::string lying = two;
  // The high byte of the last thread's stored length (before the name's 12 bytes and the data's
  // 572): far too long.
  lying[lying.size() - 12 - 572 - 1] = '\x7F';
  struct Case {
    std::string label;
    std::string archive;
    std::string problem;
  };
  for (const Case& test : {
           Case{"cut short", two.substr(0, two.size() - 100),
                "cut.shk: the archive is cut short: record 2's threads end past its end"},
           Case{"a bad CRC", NufxArchive({sound, bad_crc}),
                "cut.shk/BAD: its CRC does not match its data"},
           Case{"a lying size", lying, "cut.shk: the archive is cut short"},
           Case{"an LZW code out of range", NufxArchive({sound, bad_code}),
                "cut.shk/CODE: its compressed data holds the code 511"},
       }) {
    SCOPED_TRACE(test.label);
    temp.Write("cut.shk", test.archive);
    std::filesystem::remove_all(temp.path() / "out");
    const CliRun run = Run({"convert", "cut.shk", "--to", "pbm", "-o", "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(test.problem), std::string::npos) << run.err;
    ExpectPixels("out/cut/GOOD.pbm", good);
  }
}

}  // namespace
}  // namespace meldix::testing
