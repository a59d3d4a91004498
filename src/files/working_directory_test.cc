/*
 * Runs WorkingDirectory and DirectorySearch against real files in a temporary directory, so the
 * results come from the host's own lstat, open and directory listings. The tests put files there
 * directly, behind the object's back, then ask for them under other spellings and compare
 * contents, listings or the DOS error number. Several expectations need a host file system that
 * tells upper from lower case and accepts names that are not UTF-8.
 */
#include "files/working_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/pending_targets.h"
#include "support/directory_entries.h"
#include "support/failure.h"
#include "support/library_bytes.h"
#include "support/temp_directory.h"

namespace meldix::files {
namespace {

namespace fs = std::filesystem;

using meldix::testing::AperiodicBytes;
using meldix::testing::EntryNames;
using meldix::testing::FailureOf;

// GoogleTest builds this fixture anew for each test, so no test sees another's files or directory
// index.
class WorkingDirectoryTest : public ::testing::Test {
 protected:
  std::string ReadAll(std::string_view name) {
    InputFile file = directory_.OpenForReading(name);
    // Asking for one byte more than Length() makes a file that delivers more than its reported
    // size fail the comparison; at the end of the file Read simply returns less.
    return file.Read(static_cast<std::size_t>(file.Length()) + 1);
  }

  // Must stay declared before directory_, whose initializer takes its path: members are built in
  // order of declaration.
  meldix::testing::TempDirectory temp_;
  WorkingDirectory directory_{temp_.str()};
};

TEST_F(WorkingDirectoryTest, FindsNamesInAnyCaseThroughEitherSeparator) {
  temp_.Write("GRABC.NAM", "names");
  fs::create_directory(temp_.path() / "CLIPS");
  temp_.Write("CLIPS/GRX.DAT", "data");
  // An absolute name is walked from "/" rather than from the root, and its last two components
  // still need the search without regard to case.
  const std::string absolute = temp_.str() + "/clips/grx.dat";
  for (const std::string name : {"grabc.nam", "GrAbC.nAm", "GRABC.NAM"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(directory_.CanOpenForReading(name));
    EXPECT_TRUE(directory_.NameTaken(name));
    EXPECT_EQ(ReadAll(name), "names");
  }
  for (const std::string& name : {std::string("clips/grx.dat"), std::string("Clips\\GRX.dat"),
                                  std::string("clips\\\\grx.DAT"), absolute}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FileExists(directory_, name));
    EXPECT_EQ(ReadAll(name), "data");
  }
}

TEST_F(WorkingDirectoryTest, AnExactNameWinsOverOneThatDiffersInCase) {
  temp_.Write("ABC.NAM", "upper");
  temp_.Write("abc.nam", "lower");
  EXPECT_EQ(ReadAll("ABC.NAM"), "upper");
  // Both names share one entry in the index, where "ABC.NAM" comes first in byte order. Getting
  // "lower" here therefore shows that the exact name is tried before the index.
  EXPECT_EQ(ReadAll("abc.nam"), "lower");
}

TEST_F(WorkingDirectoryTest, SearchListsMatchingOrdinaryFilesSortedInUpperCase) {
  for (const char* name : {"grsample.dat", "GRANDMOTHERS.DAT", "Gr.dat", "GRABC.NAM", "sample.dat",
                           ".grhidden.dat", "grnoext", "clipart.sdr", "GRB.SDR"}) {
    temp_.Write(name, "x");
  }
  // Both names fit the first pattern below but must not be listed: one is a directory, and stat
  // follows the other, a link, to a target that does not exist.
  fs::create_directory(temp_.path() / "GRDIR.DAT");
  fs::create_symlink("missing.dat", temp_.path() / "GRLINK.DAT");

  // GRANDMOTHERS has twelve characters and matches by its first eight. GR.DAT sorts first because
  // '.' comes before 'A' in byte order.
  EXPECT_EQ(directory_.Search("gr******.dat"),
            (std::vector<std::string>{"GR.DAT", "GRANDMOTHERS.DAT", "GRSAMPLE.DAT"}));
  // The length is given because a string built from the literal alone would stop at the zero byte:
  // twelve characters and the zero make 13. Search cuts the pattern at that zero.
  EXPECT_EQ(directory_.Search(std::string("********.sdr\0", 13)),
            (std::vector<std::string>{"CLIPART.SDR", "GRB.SDR"}));
  EXPECT_TRUE(directory_.Search("*.art").empty());

  DirectorySearch search(directory_);
  std::vector<std::string> found;
  // FindFirst takes the whole list of matches at once and FindNext only steps through it, so files
  // created during the walk would not appear.
  for (bool more = search.FindFirst("********.sdr"); more; more = search.FindNext()) {
    found.push_back(search.FoundName());
  }
  EXPECT_EQ(found, (std::vector<std::string>{"CLIPART.SDR", "GRB.SDR"}));
  EXPECT_FALSE(search.FindFirst("*.art"));
}

TEST_F(WorkingDirectoryTest, EveryExistingNameIsTakenButOnlyReadableFilesCanBeOpened) {
  temp_.Write("LOCKED.NAM", "x");
  fs::permissions(temp_.path() / "LOCKED.NAM", fs::perms::none);
  fs::create_directory(temp_.path() / "FOLDER.NAM");
  fs::create_symlink("nowhere.nam", temp_.path() / "DANGLING.NAM");
  // Permission bits do not stop root.
  const bool unreadable_is_readable = geteuid() == 0;
  // The two answers differ by design: NameTaken uses lstat, which needs no permission on the file
  // and sees a dangling link itself, while CanOpenForReading has to open the target and find a
  // regular file.
  struct Case {
    const char* name;
    bool taken;
    bool readable;
  };
  const Case cases[] = {
      {"locked.nam", true, unreadable_is_readable},
      {"folder.nam", true, false},
      {"dangling.nam", true, false},
      {"absent.nam", false, false},
      {"A:LOCKED.NAM", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(directory_.NameTaken(c.name), c.taken);
    EXPECT_EQ(directory_.CanOpenForReading(c.name), c.readable);
  }
}

TEST_F(WorkingDirectoryTest, FailuresCarryTheDosErrorNumbers) {
  fs::create_directory(temp_.path() / "SUB");
  temp_.Write("PLAIN.TXT", "x");
  // Longer than the 255 bytes Linux allows for one name, so the host refuses it with ENAMETOOLONG.
  const std::string too_long(300, 'a');
  struct Case {
    const char* what;
    std::function<void()> call;
    base::ErrorNumber number;
  };
  // The host reports ENOENT for both of the first two cases; the path passed along with errno lets
  // them be told apart. The directory does open, and is turned away by the check for a regular
  // file.
  const Case cases[] = {
      {"read missing file", [&] { directory_.OpenForReading("missing.nam"); },
       base::ErrorNumber::kFileNotFound},
      {"read in missing directory", [&] { directory_.OpenForReading("nodir/x.nam"); },
       base::ErrorNumber::kPathNotFound},
      {"read a directory", [&] { directory_.OpenForReading("sub"); },
       base::ErrorNumber::kPathFileAccessError},
      {"read from a drive", [&] { directory_.OpenForReading("A:CLIP.NAM"); },
       base::ErrorNumber::kDeviceUnavailable},
      {"read a name too long", [&] { directory_.OpenForReading(too_long); },
       base::ErrorNumber::kBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FailureOf(c.call), c.number);
  }
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"PLAIN.TXT", "SUB"}));
  EXPECT_EQ(temp_.Read("PLAIN.TXT"), "x");
}

TEST_F(WorkingDirectoryTest, ReadingAMissingFileCreatesNothing) {
  EXPECT_EQ(FailureOf([&] { directory_.OpenForReading("grabc.dat"); }),
            base::ErrorNumber::kFileNotFound);
  EXPECT_FALSE(directory_.CanOpenForReading("grabc.dat"));
  EXPECT_TRUE(EntryNames(temp_.path()).empty());
}

TEST_F(WorkingDirectoryTest, ReadsAndSkipsAcrossTheBufferInSmallAndLargeSteps) {
  const std::string bytes = AperiodicBytes(300000);
  temp_.Write("BIG.SHP", bytes);
  InputFile file = directory_.OpenForReading("big.shp");
  EXPECT_EQ(file.Length(), 300000u);
  std::size_t position = 0;
  // ASSERT stops at the first mismatch instead of reporting thousands. The loop ends at position
  // 66000.
  for (int i = 0; i < 6000; ++i, position += 11)
    ASSERT_EQ(file.Read(11), bytes.substr(position, 11));
  EXPECT_EQ(file.Read(70000), bytes.substr(position, 70000));
  position += 70000;
  EXPECT_EQ(file.Skip(65025), 65025u);
  position += 65025;
  EXPECT_EQ(file.Read(572), bytes.substr(position, 572));
  position += 572;
  // The position is 66000 + 70000 + 65025 + 572 = 201597, so only 98403 bytes remain and Skip
  // returns that count instead of failing.
  EXPECT_EQ(file.Skip(100000), bytes.size() - position);
  EXPECT_EQ(file.Read(1), "");
  EXPECT_EQ(file.Skip(5), 0u);
}

// Names are code page 437 bytes in the program and UTF-8 on the host: a name MELDIX made and
// one another program made are both listed and found as DOS names; a host name that is not
// UTF-8, or holds a character code page 437 lacks, is listed and found byte for byte.
TEST_F(WorkingDirectoryTest, HostNamesInUtf8AreDosNamesAndOthersStayByteForByte) {
  {
    PendingTargets made(directory_);
    made.Create("caf\x82.sdr").Write("made here");
    ASSERT_TRUE(made.Keep());
  }
  EXPECT_EQ(temp_.Read("café.sdr"), "made here");
  temp_.Write("GRÉTÉ.NAM", "made elsewhere");
  // A lone 0x82 cannot start a UTF-8 character, so this name stays as bytes; the listing still
  // upper-cases 0x82 to 0x90 as code page 437 does.
  temp_.Write("raw\x82\xFF.nam", "not UTF-8");
  temp_.Write("日本.nam", "beyond code page 437");

  EXPECT_EQ(directory_.Search("********.sdr"), (std::vector<std::string>{"CAF\x90.SDR"}));
  EXPECT_EQ(directory_.Search("*.nam"),
            (std::vector<std::string>{"GR\x90T\x90.NAM", "RAW\x90\xFF.NAM",
                                      "\xE6\x97\xA5\xE6\x9C\xAC.NAM"}));
  const struct {
    std::string typed;
    std::string contents;
  } cases[] = {
      {"caf\x82.sdr", "made here"},          {"CAF\x90.SDR", "made here"},
      {"gr\x90t\x90.nam", "made elsewhere"}, {"GR\x90T\x90.NAM", "made elsewhere"},
      {"raw\x82\xFF.nam", "not UTF-8"},      {"RAW\x90\xFF.NAM", "not UTF-8"},
      {"日本.nam", "beyond code page 437"},
  };
  // The cases take every route of ResolveComponent: the UTF-8 form exists, the typed bytes exist
  // as they are, or only the index matches, as for "RAW\x90\xFF.NAM".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_TRUE(directory_.CanOpenForReading(c.typed));
    EXPECT_TRUE(directory_.NameTaken(c.typed));
    EXPECT_EQ(ReadAll(c.typed), c.contents);
  }
}

TEST_F(WorkingDirectoryTest, TheIndexNoticesFilesCreatedBehindItsBack) {
  // Missing the exact name loads the index while the directory is still empty. Its stamp is too
  // fresh to be settled, so the next lookup reads the listing again even if the write below falls
  // in the same clock tick.
  EXPECT_FALSE(directory_.NameTaken("behind.nam"));
  EXPECT_TRUE(directory_.Search("*.nam").empty());
  temp_.Write("BEHIND.NAM", "x");
  EXPECT_TRUE(directory_.CanOpenForReading("behind.nam"));
  EXPECT_EQ(directory_.Search("*.nam"), (std::vector<std::string>{"BEHIND.NAM"}));
  fs::remove(temp_.path() / "BEHIND.NAM");
  EXPECT_FALSE(directory_.NameTaken("Behind.Nam"));
}

}  // namespace
}  // namespace meldix::files
