// ZIP archives built byte by byte, sound and damaged, read through the container table: names
// made paths of one entry, members refused for their size, damage said for the member it
// concerns with the other members still read.

#include "containers/archive_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "containers/container_table.h"

namespace meldix::containers {
namespace {

// Little-endian, as ZIP headers store numbers: the low byte goes first and bits beyond `width`
// bytes are dropped. Le(300, 2) gives 0x2C 0x01.
std::string Le(std::uint64_t value, int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

// The CRC-32 that ZIP uses, computed bit by bit. `0U - (crc & 1U)` is all ones when the low bit is
// set and zero otherwise, so the polynomial is mixed in without a branch. An empty string gives 0.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (char byte : bytes) {
    crc ^= static_cast<std::uint8_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

// A stored member as it is to be written: what its headers say may differ from its data.
struct ZipPart {
  std::string name;
  std::string data;
  // Bit 0 marks the member encrypted; its data is written unchanged all the same.
  std::uint16_t flags = 0;
  std::int64_t size_bytes = -1;  // -1: the data's size
  std::int64_t crc = -1;         // -1: the data's CRC
};

std::string StoredZip(const std::vector<ZipPart>& parts) {
  std::string local;
  std::string central;
  for (const ZipPart& part : parts) {
    const std::uint64_t size =
        part.size_bytes < 0 ? part.data.size() : static_cast<std::uint64_t>(part.size_bytes);
    const std::uint64_t crc =
        part.crc < 0 ? Crc32(part.data) : static_cast<std::uint64_t>(part.crc);
    // The 24 bytes both headers share: flags, method 0 (stored), time and date, CRC, compressed
    // and full size, name length and extra length. One value fills both size fields, so a false
    // `size_bytes` shows in the two alike.
    const std::string common = Le(part.flags, 2) + Le(0, 2) + Le(0, 4) + Le(crc, 4) + Le(size, 4) +
                               Le(size, 4) + Le(part.name.size(), 2) + Le(0, 2);
    // The central record has to be built before `local` grows, because `local.size()` is the
    // offset of this member's own header. After a first member ONE of 4 bytes, the second offset
    // is 30 + 3 + 4 = 37.
    central += "PK\x01\x02" + Le(20, 2) + Le(20, 2) + common + Le(0, 2) + Le(0, 2) + Le(0, 2) +
               Le(0, 4) + Le(local.size(), 4) + part.name;
    local += "PK\x03\x04" + Le(20, 2) + common + part.name + part.data;
  }
  // With a comment length of 0 the end record is exactly 22 bytes, which the cut-archive test
  // relies on to find it. The member count is written twice, at its offsets 8 and 10.
  return local + central + "PK\x05\x06" + Le(0, 4) + Le(parts.size(), 2) + Le(parts.size(), 2) +
         Le(central.size(), 4) + Le(local.size(), 4) + Le(0, 2);
}

std::vector<std::string> Paths(const Container& archive) {
  std::vector<std::string> paths;
  for (const Entry& entry : archive.entries) paths.push_back(entry.path);
  return paths;
}

std::string ProblemsText(const Container& archive) {
  std::string text;
  for (const ContainerProblem& problem : archive.problems) {
    text += problem.path + ": " + problem.text + "\n";
  }
  return text;
}

TEST(ZipArchive, ReadsMembersAsFoldersOfEntries) {
  const std::string zip = StoredZip({{"ART/CAT.PBM", "cat"}, {"ART/DOG.PBM", "dog"}, {"TOP", "t"}});
  const std::optional<Container> archive = OpenContainer(zip, "clips.zip");
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->format, &kZipArchive);
  EXPECT_TRUE(archive->read);
  // ART has no member of its own: it is made once from the two paths and comes before its
  // contents, which puts DOG.PBM at index 2 and TOP at 3.
  EXPECT_EQ(Paths(*archive),
            (std::vector<std::string>{"ART", "ART/CAT.PBM", "ART/DOG.PBM", "TOP"}));
  EXPECT_TRUE(archive->entries[0].folder);
  EXPECT_EQ(archive->ReadEntry(2, zip), "dog");
  EXPECT_EQ(archive->ReadEntry(3, zip), "t");
  // A self-extractor: a program in front, its offsets not adjusted.
  const std::string exe = "MZ" + std::string(500, '\x90') + zip;
  const std::optional<Container> extractor = OpenContainer(exe, "CLIPS.EXE");
  ASSERT_TRUE(extractor);
  EXPECT_EQ(extractor->format, &kZipArchive);
  // Each recorded offset is 502 bytes short here ("MZ" and 500 filler bytes), so the right bytes
  // come back only if the reader allows for the program in front.
  EXPECT_EQ(extractor->ReadEntry(1, exe), "cat");
  // A program without one is none.
  EXPECT_EQ(TellContainer("MZ" + std::string(500, '\x90'), "EDIT.COM"), nullptr);
}

TEST(ZipArchive, MakesEveryNameAPathOfOneEntry) {
  struct Case {
    std::string stored;
    std::string path;
  };
  // The name with a NUL is built with its length, since a plain literal would end at the NUL and
  // store just "A".
  const std::vector<Case> cases = {
      {"../../etc/passwd", "_../_../etc/passwd"},
      {"/etc/motd", "etc/motd"},
      {"C:\\DOS\\CLIP.PCX", "DOS/CLIP.PCX"},
      {std::string("A\0B", 3), "A?B"},
      {"caf\x82.art", "caf\xC3\xA9.art"},  // code page 437
      {"./x//y", "x/y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const Container archive = OpenZip(StoredZip({{c.stored, "x"}}), "a.zip");
    ASSERT_FALSE(archive.entries.empty());
    // Folders made for a path precede the file in them, so the member itself is the last entry
    // however deep its name goes.
    EXPECT_EQ(archive.entries.back().path, c.path);
  }
  // The same name twice, in any case: both kept.
  const Container twice = OpenZip(StoredZip({{"CAT", "1"}, {"cat", "2"}}), "a.zip");
  EXPECT_EQ(Paths(twice), (std::vector<std::string>{"CAT", "cat-2"}));
}

TEST(ZipArchive, SaysWhatIsWrongWithEachDamagedMemberAndReadsTheRest) {
  struct Case {
    const char* what;
    ZipPart damaged;
    std::string problem;  // at opening (empty: at reading)
    std::string read_problem;
  };
  // A size of 9 over 4 bytes of data makes the reader run into the header that follows, so the CRC
  // of "data" no longer fits. 40 << 20 is 41,943,040 bytes, above the default member limit of
  // 33,554,432.
  const std::vector<Case> cases = {
      {"bad CRC", {"BAD", "data", 0, -1, 1234}, "", "is damaged"},
      {"size too large", {"BAD", "data", 0, 9, -1}, "", "is damaged"},
      {"encrypted", {"BAD", "data", 1, -1, -1}, "BAD: is encrypted: not read", ""},
      {"larger than a member", {"BAD", "data", 0, 40 << 20, -1}, "BAD: holds 41,943,040", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string zip = StoredZip({{"GOOD", "good"}, c.damaged, {"LAST", "last"}});
    const Container archive = OpenZip(zip, "a.zip");
    const std::string problems = ProblemsText(archive);
    // A member refused at opening gets no entry, while one whose bytes are bad keeps its entry and
    // gives its problem only when read.
    if (!c.problem.empty()) {
      EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
      EXPECT_EQ(Paths(archive), (std::vector<std::string>{"GOOD", "LAST"}));
    } else {
      ASSERT_EQ(Paths(archive), (std::vector<std::string>{"GOOD", "BAD", "LAST"}));
      const EntryBytes bad = archive.ReadEntryChecked(1, zip);
      EXPECT_NE(bad.problem.find(c.read_problem), std::string::npos) << bad.problem;
    }
    EXPECT_EQ(archive.ReadEntryChecked(0, zip).bytes, "good");
    // LAST is at index 1 when the damaged member was refused and at 2 when it was listed, hence
    // the index taken from the end.
    EXPECT_EQ(archive.ReadEntryChecked(archive.entries.size() - 1, zip).bytes, "last");
  }
}

TEST(ZipArchive, CutArchivesSayWhereTheyEnd) {
  const std::string zip = StoredZip({{"ONE", "1111"}, {"TWO", "2222"}});
  // Cut inside the central directory: its end record gone, no archive is left.
  const Container cut = OpenZip(zip.substr(0, zip.size() - 30), "a.zip");
  // The 30 bytes removed are the whole 22-byte end record and the last 8 bytes of the central
  // directory.
  EXPECT_FALSE(cut.read);
  EXPECT_NE(ProblemsText(cut).find("end record"), std::string::npos);
  // A member whose data the file no longer holds: the directory still names it.
  std::string lying = zip;
  const std::size_t end = lying.size() - 22;
  // Offset 10 holds the total count. The count at offset 8 stays 2, as do the directory and the
  // data, so both members can still be listed.
  lying.replace(end + 10, 2, Le(3, 2));  // three members claimed, two recorded
  const Container short_directory = OpenZip(lying, "a.zip");
  EXPECT_NE(ProblemsText(short_directory).find("cut short after 2 of its 3"), std::string::npos)
      << ProblemsText(short_directory);
  EXPECT_EQ(Paths(short_directory), (std::vector<std::string>{"ONE", "TWO"}));
}

TEST(ZipArchive, BoundsWhatMembersMayExpandTo) {
  ArchiveLimits limits;
  limits.member_bytes = 10;
  limits.total_bytes = 12;
  const std::string zip = StoredZip({{"A", "12345678"}, {"B", "12345678"}, {"C", "12345678901"}});
  const Container archive = OpenArchiveWithLimits(zip, kZipArchive, limits);
  // A takes 8 of the 12 bytes and leaves 4. B fits the member limit of 10 but not those 4. C, at
  // 11, fails the member limit first, so its problem names that limit and not the total.
  EXPECT_EQ(Paths(archive), (std::vector<std::string>{"A"}));
  const std::string problems = ProblemsText(archive);
  EXPECT_NE(problems.find("B: the archive's members together hold more than 12"), std::string::npos)
      << problems;
  EXPECT_NE(problems.find("C: holds 11 bytes, more than a member MELDIX reads (10)"),
            std::string::npos)
      << problems;
}

}  // namespace
}  // namespace meldix::containers
