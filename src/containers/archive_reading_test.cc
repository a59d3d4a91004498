// Archives whose members are found by walking their headers (a tar compressed by GNU tar and
// gzip), read as the command line reads them: a library's name file asked for before the data
// file stored ahead of it, member after member, by several threads at once. One reading moves
// forward through them; the counts of openings and headers read show it.

#include "containers/archive_reading.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "containers/archive_library.h"
#include "containers/container_table.h"
#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::containers {
namespace {

constexpr int kLibraries = 40;

// The bytes of library `number`'s data file and name file.
std::string DataOf(int number) {
  return std::string(static_cast<std::size_t>(572 * (number + 1)),
                     static_cast<char>('A' + number % 26));
}
std::string NameOf(int number) { return "NAME" + std::to_string(number); }

struct WalkedArchive : ::testing::Test {
  void SetUp() override {
    if (testing::Shell("command -v tar > /dev/null && command -v gzip > /dev/null") != 0) {
      GTEST_SKIP() << "tar or gzip missing";
    }
    for (int i = 0; i < kLibraries; ++i) {
      const std::string base = "GR" + std::to_string(100 + i);
      temp.Write(base + ".DAT", DataOf(i));
      temp.Write(base + ".NAM", NameOf(i));
    }
    ASSERT_EQ(
        testing::Shell(("cd '" + temp.str() + "' && tar --sort=name -czf clips.tgz GR*").c_str()),
        0);
    bytes = temp.Read("clips.tgz");
    archive = OpenContainer(bytes, "clips.tgz");
    ASSERT_TRUE(archive && archive->read);
    ASSERT_EQ(archive->entries.size(), 2U * kLibraries);
  }

  // The entry of `name`, which the archive holds.
  std::size_t IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < archive->entries.size(); ++i) {
      if (archive->entries[i].path == name) return i;
    }
    ADD_FAILURE() << name << " not in the archive";
    return 0;
  }

  testing::TempDirectory temp;
  std::string bytes;
  std::optional<Container> archive;
};

TEST_F(WalkedArchive, ReadsMembersInTheirTurnWithOneReading) {
  const ArchiveReadingCounts before = ArchiveReadingCountsForTesting();
  for (int i = 0; i < kLibraries; ++i) {
    SCOPED_TRACE(i);
    const std::string base = "GR" + std::to_string(100 + i);
    // The name file first, as a library is loaded; its data file is stored ahead of it.
    const EntryBytes name = archive->ReadEntryChecked(IndexOf(base + ".NAM"), bytes);
    const EntryBytes data = archive->ReadEntryChecked(IndexOf(base + ".DAT"), bytes);
    EXPECT_EQ(name.problem, "");
    EXPECT_EQ(data.problem, "");
    EXPECT_EQ(name.bytes, NameOf(i));
    EXPECT_EQ(data.bytes, DataOf(i));
  }
  const ArchiveReadingCounts after = ArchiveReadingCountsForTesting();
  EXPECT_EQ(after.openings - before.openings, 1U);
  EXPECT_LE(after.headers - before.headers, 2U * kLibraries);
  // An earlier member asked for again: the archive is read again from its start, as far as it.
  EXPECT_EQ(archive->ReadEntry(IndexOf("GR101.NAM"), bytes), "NAME1");
  EXPECT_EQ(ArchiveReadingCountsForTesting().openings - after.openings, 1U);
  EXPECT_LE(ArchiveReadingCountsForTesting().headers - after.headers, 4U);
}

TEST_F(WalkedArchive, SeveralThreadsReadEveryMemberWhole) {
  std::vector<std::string> wrong(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      // Each thread a copy of the bytes, as each source maps the archive anew.
      const std::string own = bytes;
      for (std::size_t i = t; i < archive->entries.size(); i += wrong.size()) {
        const std::string& path = archive->entries[i].path;
        const std::string read = archive->ReadEntry(i, own);
        const int number = std::stoi(path.substr(2, 3)) - 100;
        const std::string expected = path.ends_with(".NAM") ? NameOf(number) : DataOf(number);
        if (read != expected) wrong[t] += path + " ";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& paths : wrong) EXPECT_EQ(paths, "");
}

TEST_F(WalkedArchive, AnArchiveReadLongAgoLetsGoOfItsReading) {
  // Four archives, each read as far as its first member, in turn.
  std::vector<Container> archives;
  for (int i = 0; i < 4; ++i) archives.push_back(*OpenContainer(bytes, "clips.tgz"));
  for (const Container& other : archives) EXPECT_EQ(other.ReadEntry(0, bytes).size(), 572U);
  const ArchiveReadingCounts before = ArchiveReadingCountsForTesting();
  // The last one read goes on where it was; the first was let go, and opens again.
  EXPECT_EQ(archives[3].ReadEntry(2, bytes).size(), 2U * 572);
  EXPECT_EQ(ArchiveReadingCountsForTesting().openings, before.openings);
  EXPECT_EQ(archives[0].ReadEntry(2, bytes).size(), 2U * 572);
  EXPECT_EQ(ArchiveReadingCountsForTesting().openings, before.openings + 1);
}

TEST_F(WalkedArchive, ACutArchiveReadsAsFarAsItGoes) {
  // Cut in the middle of the compressed stream: the members before the cut still read.
  const std::string cut = bytes.substr(0, bytes.size() / 2);
  const std::optional<Container> opened = OpenContainer(cut, "clips.tgz");
  ASSERT_TRUE(opened);
  ASSERT_FALSE(opened->entries.empty());
  EXPECT_EQ(opened->ReadEntryChecked(0, cut).problem, "");
  // Each member at or past the cut says so, however often it is asked for.
  for (int round = 0; round < 2; ++round) {
    const EntryBytes last = opened->ReadEntryChecked(opened->entries.size() - 1, cut);
    EXPECT_NE(last.problem, "");
  }
}

TEST(ArchiveLibrary, SaysWhyItCannotBeLoaded) {
  std::string problem;
  LoadArchiveLibraryFrom("libarchive-missing.so.13", &problem);
  EXPECT_EQ(problem.rfind("libarchive (libarchive-missing.so.13) cannot be loaded: ", 0), 0U)
      << problem;
  // A library without its functions.
  LoadArchiveLibraryFrom("libc.so.6", &problem);
  EXPECT_EQ(problem,
            "libarchive (libc.so.6) has no archive_entry_filetype (libarchive 3.3 or later is "
            "needed)");
  LoadArchiveLibraryFrom("libarchive.so.13", &problem);
  EXPECT_EQ(problem, "");
}

}  // namespace
}  // namespace meldix::containers
