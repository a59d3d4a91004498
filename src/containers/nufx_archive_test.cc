// ShrinkIt archives made by nulib2 and built byte by byte, LZW/1 streams written code by code,
// and Binary II files: entries with their ProDOS types, names split into folders, a disk image
// thread read as its disk, every kind of damage a problem with the rest still read.

#include "containers/nufx_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "containers/binary2_archive.h"
#include "containers/container_table.h"
#include "containers/nufx_lzw.h"
#include "support/disk_images.h"
#include "support/shell.h"
#include "support/shrinkit_bytes.h"
#include "support/temp_directory.h"

namespace meldix::containers {
namespace {

using testing::BinaryTwoHeader;
using testing::FileName;
using testing::Le;
using testing::NufxArchive;
using testing::Padded;
using testing::Record;
using testing::RecordBytes;
using testing::Stored;

using namespace std::string_literals;

// Codes of `width` bits, least significant bit first, the last byte padded with zeros.
std::string PackCodes(const std::vector<unsigned>& codes, int width = 9) {
  std::string bytes;
  std::size_t bit = 0;
  for (unsigned code : codes) {
    for (int i = 0; i < width; ++i, ++bit) {
      if (bit % 8 == 0) bytes.push_back('\0');
      if (((code >> i) & 1) != 0) bytes.back() = static_cast<char>(bytes.back() | (1 << (bit % 8)));
    }
  }
  return bytes;
}

std::vector<unsigned> Literals(const std::string& bytes) {
  std::vector<unsigned> codes;
  for (char byte : bytes) codes.push_back(static_cast<std::uint8_t>(byte));
  return codes;
}

// A run of `count` zeros as the run-length pass writes it (escape $DB, byte, count - 1).
std::string ZeroRun(unsigned count) { return "\xDB\x00"s + Le(count - 1, 1); }

std::vector<std::string> Paths(const Container& archive) {
  std::vector<std::string> paths;
  for (const Entry& entry : archive.entries) paths.push_back(entry.path);
  return paths;
}

std::string Problems(const Container& archive) {
  std::string text;
  for (const ContainerProblem& problem : archive.problems) {
    text += problem.path + ": " + problem.text + "\n";
  }
  return text;
}

const Entry* Find(const Container& archive, const std::string& path) {
  for (const Entry& entry : archive.entries) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

TEST(ShrinkItLzwTest, ChecksumsAreCrc16Xmodem) {
  EXPECT_EQ(Crc16("123456789", 0), 0x31C3);       // CRC-16/XMODEM's check value
  EXPECT_EQ(Crc16("123456789", 0xFFFF), 0x29B1);  // the same from $FFFF
}

// Two chunks of LZW/1: the second's code $101 is its own first pair, as every chunk starts a
// fresh table; the escape byte itself and runs of zeros come through the run-length pass.
TEST(ShrinkItLzwTest, ExpandsLzw1WithAFreshTableEachChunk) {
  const std::string first = "ABABABABAB\xDB" + std::string(4085, '\0');
  const std::string second = "CDCD" + std::string(4092, '\0');
  std::vector<unsigned> codes1 = {'A', 'B', 0x101, 0x101, 0x101, 'A', 'B', 0xDB, 0xDB, 0};
  std::string runs1;
  for (int i = 0; i < 15; ++i) runs1 += ZeroRun(256);
  runs1 += ZeroRun(245);
  for (unsigned code : Literals(runs1)) codes1.push_back(code);
  std::vector<unsigned> codes2 = {'C', 'D', 0x101};
  std::string runs2;
  for (int i = 0; i < 15; ++i) runs2 += ZeroRun(256);
  runs2 += ZeroRun(252);
  for (unsigned code : Literals(runs2)) codes2.push_back(code);
  const std::string stream = Le(Crc16(first + second, 0), 2) + "\x00\xDB"s + Le(10 + 3 + 48, 2) +
                             "\x01" + PackCodes(codes1) + Le(4 + 48, 2) + "\x01" +
                             PackCodes(codes2);
  const Expanded expanded = ExpandShrinkIt(stream, 4100, ShrinkItMethod::kLzw1);
  EXPECT_EQ(expanded.problem, "");
  EXPECT_TRUE(expanded.bytes == first + "CDCD") << expanded.bytes.size() << " bytes";

  struct Case {
    std::string label;
    std::string stream;
    std::string problem;
  };
  const std::string header = Le(Crc16(first + second, 0), 2) + "\x00\xDB"s;
  for (const Case& test : {
           Case{"a code the table does not hold yet",
                header + Le(61, 2) + "\x01" + PackCodes({'A', 0x102}),
                "the code 258, which its table does not hold"},
           Case{"cut inside a chunk", stream.substr(0, 40), "ends inside a chunk"},
           Case{"a second chunk missing", stream.substr(0, 7 + PackCodes(codes1).size()),
                "ends after 1 of its 2 chunks"},
           Case{"runs that do not make 4,096 bytes", header + Le(3, 2) + "\x00"s + "ABC",
                "does not expand to 4,096 bytes"},
           Case{"a wrong CRC", "\x00\x00"s + stream.substr(2), "its CRC does not match"},
       }) {
    SCOPED_TRACE(test.label);
    const Expanded damaged = ExpandShrinkIt(test.stream, 4100, ShrinkItMethod::kLzw1);
    EXPECT_NE(damaged.problem.find(test.problem), std::string::npos) << damaged.problem;
  }
}

bool HasNulib2() { return testing::Shell("command -v nulib2 > /dev/null 2>&1") == 0; }

// nulib2 keeps the ProDOS type of a name ending in "#TTAAAA" (-e), compresses with LZW/2 and
// stores a disk image as one (-k).
TEST(ShrinkItArchiveTest, ReadsWhatNulib2Writes) {
  if (!HasNulib2()) GTEST_SKIP() << "nulib2 missing";
  testing::TempDirectory temp;
  std::string text;
  // Long and varied enough to fill LZW/2's table, which is then cleared and begun again.
  for (int line = 0; text.size() < 300'000; ++line) {
    text += "LINE " + std::to_string(line * 7919 % 100'003) + "\r";
  }
  const std::string art(572, '\x55');
  temp.Write("TEXT#040000", text);
  std::filesystem::create_directory(temp.path() / "ART");
  temp.Write("ART/SUN#065800", art);
  testing::ProdosImage disk("CLIPS", 280);
  disk.AddFile(disk.Volume(), "BORIS", 0xF8, 0xC323, std::string(1716, '\x0F'));
  temp.Write("CLIPS.PO", disk.Bytes());
  ASSERT_EQ(testing::Shell(("cd " + temp.str() +
                            " && nulib2 -aer files.shk TEXT#040000 ART > /dev/null && "
                            "nulib2 -ak disk.sdk CLIPS.PO > /dev/null && "
                            "nulib2 -ak both.shk CLIPS.PO > /dev/null && "
                            "nulib2 -ae both.shk TEXT#040000 > /dev/null")
                               .c_str()),
            0);
  const std::string files = temp.Read("files.shk");
  const Container archive = *OpenContainer(files, "files.shk");
  EXPECT_EQ(archive.format, &kShrinkItArchive);
  EXPECT_EQ(Problems(archive), "");
  EXPECT_EQ(Paths(archive), (std::vector<std::string>{"TEXT", "ART", "ART/SUN"}));
  const Entry* sun = Find(archive, "ART/SUN");
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(TypedName(*sun), "SUN#065800");
  const EntryBytes read_text = archive.ReadEntryChecked(0, files);
  EXPECT_EQ(read_text.problem, "");
  EXPECT_EQ(read_text.bytes, text);
  EXPECT_EQ(archive.ReadEntry(2, files), art);

  const std::string sdk = temp.Read("disk.sdk");
  const Container image = *OpenContainer(sdk, "disk.sdk");
  EXPECT_EQ(Problems(image), "");
  // The archive's one record is a disk: its files are the archive's.
  EXPECT_EQ(Paths(image), (std::vector<std::string>{"BORIS"}));
  EXPECT_EQ(image.volume_name, "CLIPS");
  EXPECT_EQ(TypedName(image.entries[0]), "BORIS#f8c323");
  EXPECT_EQ(image.ReadEntry(0, sdk), std::string(1716, '\x0F'));
  // Among other records, a disk is a folder of the record's name.
  const std::string both = temp.Read("both.shk");
  const Container mixed = *OpenContainer(both, "both.shk");
  EXPECT_EQ(Problems(mixed), "");
  EXPECT_EQ(Paths(mixed), (std::vector<std::string>{"CLIPS.PO", "CLIPS.PO/BORIS", "TEXT"}));
  EXPECT_EQ(mixed.ReadEntry(1, both), std::string(1716, '\x0F'));
}

TEST(ShrinkItArchiveTest, NamesAreSplitAtTheirSeparatorAndCleaned) {
  Record folders{{FileName("ART:CATS:TOM"), Stored("tom")}};
  Record slashes{{FileName("A/B"), Stored("ab")}, 0x04, 0, 1, ':'};
  Record escapes{{FileName("..:\xC2\xCF\xD2\xC9\xD3\x01"), Stored("boris")}, 0xF8, 0xC323, 1, ':'};
  Record own_name{{Stored("own")}};
  const std::string bytes = NufxArchive({folders, slashes, escapes, own_name});
  const Container archive = OpenShrinkIt(bytes, "x.shk");
  EXPECT_EQ(Paths(archive), (std::vector<std::string>{"ART", "ART/CATS", "ART/CATS/TOM", "A_B",
                                                      "_..", "_../BORIS?", "_"}));
  EXPECT_EQ(TypedName(*Find(archive, "_../BORIS?")), "BORIS?#f8c323");
  EXPECT_EQ(archive.ReadEntry(2, bytes), "tom");
}

// Each archive: a sound record, then the damage; the sound record is always read.
TEST(ShrinkItArchiveTest, DamageIsAProblemAndTheRestIsRead) {
  const Record good{{FileName("GOOD"), Stored("good data")}};
  Record bad_crc{{FileName("BAD"), Stored("bad data")}};
  bad_crc.threads[1].crc = 0x1234;
  Record bad_code{
      {FileName("CODE"), {2, 3, 0, "\x00\xDB\x05\x80\x0A\x00\xFF\xFF\xFF"s, 10, -1, ""}}};
  Record squeezed{{FileName("SQ"), {2, 1, 0, "xx", 10, -1, ""}}};
  Record unknown_disk{
      {FileName("DISK"), {2, 0, 1, std::string(512, '\0'), 512, -1, ""}}, 0, 1, 512};
  const std::string sound = NufxArchive({good, good});
  std::string lying = NufxArchive({good, good});
  // The second record's data thread claims far more than the archive holds: the high byte of
  // its stored length, just before the threads' data (the name's 12 bytes, the data's 9).
  lying[lying.size() - 21 - 1] = '\x7F';
  std::string changed_header = sound;
  changed_header[sound.size() - RecordBytes(good).size() + 22] = '\x07';  // its file type
  struct Case {
    std::string label;
    std::string bytes;
    std::string problem;         // at opening ("" none)
    std::string read_problem{};  // of the second entry, when read
  };
  for (const Case& test : {
           Case{"cut short", sound.substr(0, sound.size() - 4), "the archive is cut short"},
           Case{"more records counted than held", NufxArchive({good}, 3),
                "the archive is cut short"},
           Case{"a record header's CRC", changed_header, "record 2's header CRC does not match it"},
           Case{"a lying thread length", lying, "record 2's threads end past its end"},
           Case{"a thread's CRC", NufxArchive({good, bad_crc}), "",
                "its CRC does not match its data"},
           Case{"an LZW code out of range", NufxArchive({good, bad_code}), "",
                "which its table does not hold"},
           Case{"a method not read", NufxArchive({good, squeezed}),
                "SQ: is compressed with Squeeze"},
           Case{"a disk of no file system", NufxArchive({good, unknown_disk}),
                "DISK: it holds no ProDOS"},
           Case{"garbage after a record", NufxArchive({good}, 2) + "garbage after it",
                "record 2 is not where"},
       }) {
    SCOPED_TRACE(test.label);
    const Container archive = OpenShrinkIt(test.bytes, "x.shk");
    ASSERT_TRUE(archive.read);
    ASSERT_FALSE(archive.entries.empty());
    EXPECT_EQ(archive.entries[0].path, "GOOD");
    EXPECT_EQ(archive.ReadEntryChecked(0, test.bytes).bytes, "good data");
    if (test.problem.empty()) {
      EXPECT_EQ(Problems(archive), "");
    } else {
      EXPECT_NE(Problems(archive).find(test.problem), std::string::npos) << Problems(archive);
    }
    if (!test.read_problem.empty()) {
      ASSERT_EQ(archive.entries.size(), 2u);
      const EntryBytes read = archive.ReadEntryChecked(1, test.bytes);
      EXPECT_NE(read.problem.find(test.read_problem), std::string::npos) << read.problem;
    }
  }
  EXPECT_FALSE(OpenShrinkIt("NuFile", "x.shk").read);
}

TEST(ShrinkItArchiveTest, ToldBySignatureWhereverAWrapperPutsIt) {
  const std::string nufx = NufxArchive({{{FileName("SUN"), Stored(std::string(572, '\x11'))}}});
  const std::string gs_program(0x2EE5, 'P');
  EXPECT_EQ(TellContainer(nufx, "clips"), &kShrinkItArchive);
  EXPECT_EQ(TellContainer(gs_program + nufx, "clips.sea"), &kShrinkItArchive);
  EXPECT_EQ(OpenContainer(gs_program + nufx, "clips.sea")->entries.size(), 1u);
  // A Mac self-extractor shares the extension: not told.
  EXPECT_EQ(TellContainer("SIT!" + std::string(200, '\0'), "game.sea"), nullptr);
  EXPECT_EQ(TellContainer("anything", "clips.shk"), &kShrinkItArchive);
}

TEST(BinaryTwoArchiveTest, ListsFilesWithTheirTypesAndSaysWhatIsNotRead) {
  const std::string art(572, '\x33');
  const std::string bytes = BinaryTwoHeader("ART", 0x0F, 0, 0x0D, 512) +
                            BinaryTwoHeader("ART/SUN", 0x06, 0x5800, 1, 572) + Padded(art) +
                            BinaryTwoHeader("SQUEEZED", 0x04, 0, 1, 4, 0x80) + Padded("xxxx") +
                            BinaryTwoHeader("NOTE.QQ", 0x04, 0, 1, 4) + Padded("xxxx") +
                            BinaryTwoHeader("CUT", 0x04, 0, 1, 300) + "only this";
  EXPECT_EQ(TellContainer(bytes, "clips"), &kBinaryTwoArchive);
  const Container archive = *OpenContainer(bytes, "clips.bny");
  EXPECT_EQ(Paths(archive), (std::vector<std::string>{"ART", "ART/SUN", "CUT"}));
  EXPECT_EQ(TypedName(archive.entries[1]), "SUN#065800");
  EXPECT_EQ(archive.ReadEntry(1, bytes), art);
  EXPECT_EQ(Problems(archive),
            "SQUEEZED: is squeezed, which MELDIX does not read: not read\n"
            "NOTE.QQ: is squeezed, which MELDIX does not read: not read\n");
  const EntryBytes cut = archive.ReadEntryChecked(2, bytes);
  EXPECT_EQ(cut.bytes, "only this");
  EXPECT_EQ(cut.problem, "ends after 9 of the 300 bytes its header gives");
  // Bytes after the last file that are not padding.
  const Container noisy =
      OpenBinaryTwo(BinaryTwoHeader("A", 4, 0, 1, 1) + Padded("a") + "noise", "x.bny");
  EXPECT_EQ(Paths(noisy), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Problems(noisy), ": byte 256 holds no Binary II header: the rest is not read\n");
}

// A .bxy: a Binary II header around a ShrinkIt archive, read as the archive.
TEST(BinaryTwoArchiveTest, AShrinkItArchiveInsideIsReadAsTheArchive) {
  const std::string nufx = NufxArchive({{{FileName("SUN"), Stored(std::string(572, '\x11'))}}});
  const std::string bxy = BinaryTwoHeader("CLIPS.SHK", 0xE0, 0x8002, 1, nufx.size()) + Padded(nufx);
  const Container archive = *OpenContainer(bxy, "clips.bxy");
  EXPECT_EQ(archive.format, &kShrinkItArchive);
  EXPECT_EQ(Paths(archive), (std::vector<std::string>{"SUN"}));
  EXPECT_EQ(archive.ReadEntry(0, bxy), std::string(572, '\x11'));
}

}  // namespace
}  // namespace meldix::containers
