#include "files/staged_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/ending_signals.h"
#include "support/directory_entries.h"
#include "support/temp_directory.h"

namespace meldix::files {
namespace {

namespace fs = std::filesystem;

using meldix::testing::EntryNames;

// Every test of a group runs in each way of staging that a file system may leave: files without
// a name where the kernel allows them, and named temporaries placed by renameat2, by a hard
// link, or over an exclusive claim where the file system refuses the one before.
class StagedGroupTest : public ::testing::TestWithParam<StagingForTests> {
 protected:
  void SetUp() override { ForceStagingForTests(GetParam()); }
  void TearDown() override { ForceStagingForTests(StagingForTests::kAsTheSystemAllows); }
  // Whether the group's temporaries have names in the folder while they are written.
  bool NamedTemporaries() const {
    if (GetParam() != StagingForTests::kAsTheSystemAllows) return true;
    const int fd = ::open(temp_.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return true;
    ::close(fd);
    return false;
  }
  std::string PathOf(const std::string& name) const { return (temp_.path() / name).string(); }
  // Adds `name` to `group` and writes `bytes` into it.
  void AddWith(StagedGroup& group, const std::string& name, std::string_view bytes) {
    int fd = -1;
    ASSERT_EQ(group.Add(PathOf(name), &fd), 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(StagedGroup::WriteAll(fd, bytes), 0);
  }

  meldix::testing::TempDirectory temp_;
};

TEST(IsStagedNameTest, KnowsItsOwnTemporaryNames) {
  const struct {
    const char* name;
    bool staged;
  } cases[] = {
      {".meldix-abcdefgh0123.tmp", true},
      {".meldix-abcdefgh012.tmp", false},
      {".meldix-ABCDEFGH0123.tmp", false},
      {"meldix-abcdefgh0123.tmp", false},
      {".meldix-abcdefgh0123.TMP", false},
      {".meldix-abcdefgh-123.tmp", false},
      {"GRBIRTH.NAM", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsStagedName(c.name), c.staged);
  }
}

TEST_P(StagedGroupTest, FilesAppearOnlyWhenTheWholeGroupIsPlaced) {
  const mode_t umask_before = ::umask(022);
  StagedGroup group;
  AddWith(group, "BIRTH.SDR", "names");
  AddWith(group, "BIRTH.SHP", std::string(70000, 'x'));
  const std::vector<std::string> staged = EntryNames(temp_.path());
  ASSERT_EQ(staged.size(), NamedTemporaries() ? 2u : 0u);
  for (const std::string& name : staged) EXPECT_TRUE(IsStagedName(name)) << name;
  EXPECT_EQ(group.Place(Placement::kNew, nullptr), 0);
  ::umask(umask_before);
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"BIRTH.SDR", "BIRTH.SHP"}));
  EXPECT_EQ(temp_.Read("BIRTH.SDR"), "names");
  EXPECT_EQ(temp_.Read("BIRTH.SHP"), std::string(70000, 'x'));
  for (const std::string name : {"BIRTH.SDR", "BIRTH.SHP"}) {
    struct stat status {};
    ASSERT_EQ(::stat(PathOf(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << name;  // 0666 less the umask, as any new file
  }
}

TEST_P(StagedGroupTest, ANameTakenMeanwhileKeepsTheWholeGroupOut) {
  fs::create_directory(temp_.path() / "outside");
  temp_.Write("outside/victim", "keep me");
  const struct {
    const char* what;
    std::function<void()> take;
  } cases[] = {
      {"a file", [&] { temp_.Write("BIRTH.SHP", "theirs"); }},
      {"a symbolic link",
       [&] { fs::create_symlink(temp_.path() / "outside/victim", temp_.path() / "BIRTH.SHP"); }},
      {"a dangling symbolic link",
       [&] { fs::create_symlink(temp_.path() / "outside/none", temp_.path() / "BIRTH.SHP"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StagedGroup group;
    AddWith(group, "BIRTH.SDR", "names");
    AddWith(group, "BIRTH.SHP", "shapes");
    c.take();
    std::string failed;
    EXPECT_EQ(group.Place(Placement::kNew, &failed), EEXIST);
    EXPECT_EQ(failed, PathOf("BIRTH.SHP"));
    EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"BIRTH.SHP", "outside"}));
    EXPECT_EQ(temp_.Read("outside/victim"), "keep me");
    fs::remove(temp_.path() / "BIRTH.SHP");
  }
  EXPECT_EQ(EntryNames(temp_.path() / "outside"), (std::vector<std::string>{"victim"}));
}

TEST_P(StagedGroupTest, TheNameFileTakenMeanwhileTakesTheOtherBack) {
  StagedGroup group;
  AddWith(group, "BIRTH.SDR", "names");
  AddWith(group, "BIRTH.SHP", "shapes");
  temp_.Write("BIRTH.SDR", "theirs");
  std::string failed;
  ASSERT_EQ(group.TryPlace(Placement::kNew, &failed), EEXIST);
  EXPECT_EQ(failed, PathOf("BIRTH.SDR"));
  // The shape file went in first and was taken back under a temporary name; the name file
  // still has none where files may have none.
  std::vector<std::string> left = EntryNames(temp_.path());
  ASSERT_EQ(left.size(), NamedTemporaries() ? 3u : 2u);
  for (std::size_t i = 0; i + 1 < left.size(); ++i) EXPECT_TRUE(IsStagedName(left[i]));
  EXPECT_EQ(left.back(), "BIRTH.SDR");  // '.' sorts first
  EXPECT_EQ(temp_.Read("BIRTH.SDR"), "theirs");

  // Another name for the pair, and the completed files go there.
  group.SetFinalPath(0, PathOf("PARTY.SDR"));
  group.SetFinalPath(1, PathOf("PARTY.SHP"));
  EXPECT_EQ(group.TryPlace(Placement::kNew, &failed), 0);
  EXPECT_EQ(EntryNames(temp_.path()),
            (std::vector<std::string>{"BIRTH.SDR", "PARTY.SDR", "PARTY.SHP"}));
  EXPECT_EQ(temp_.Read("PARTY.SDR"), "names");
  EXPECT_EQ(temp_.Read("PARTY.SHP"), "shapes");
}

TEST_P(StagedGroupTest, ReplacingPlacementReplacesWhatIsThere) {
  temp_.Write("STAR.ART", "old picture");
  StagedGroup group;
  AddWith(group, "STAR.ART", "new picture");
  EXPECT_EQ(group.Place(Placement::kReplace, nullptr), 0);
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"STAR.ART"}));
  EXPECT_EQ(temp_.Read("STAR.ART"), "new picture");
}

TEST_P(StagedGroupTest, TemporariesGoWhenTheGroupIsNotPlaced) {
  {
    StagedGroup group;
    AddWith(group, "HALF.NAM", "names");
  }
  EXPECT_TRUE(EntryNames(temp_.path()).empty());
  StagedGroup group;
  AddWith(group, "HALF.NAM", "names");
  group.Discard();
  EXPECT_TRUE(EntryNames(temp_.path()).empty());
  EXPECT_EQ(group.Place(Placement::kNew, nullptr), 0);  // an empty group places nothing
  EXPECT_TRUE(EntryNames(temp_.path()).empty());
}

TEST_P(StagedGroupTest, ASignalRemovesTheTemporariesOnly) {
  StagedGroup done;
  AddWith(done, "DONE.ART", "picture");
  ASSERT_EQ(done.Place(Placement::kNew, nullptr), 0);
  StagedGroup pending;
  AddWith(pending, "HALF.NAM", "names");
  AddWith(pending, "HALF.DAT", "data");
  base::RemovePendingTargetsOnSignal();
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"DONE.ART"}));
}

TEST_P(StagedGroupTest, AFolderThatIsNotThereIsReported) {
  StagedGroup group;
  int fd = 0;
  EXPECT_EQ(group.Add(PathOf("none/BIRTH.SDR"), &fd), ENOENT);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(group.size(), 0u);
}

TEST_P(StagedGroupTest, ClosingOneFileEarlyLeavesTheOthersToPlace) {
  StagedGroup group;
  int names = -1;
  ASSERT_EQ(group.Add(PathOf("BIRTH.NAM"), &names), 0);
  ASSERT_EQ(StagedGroup::WriteAll(names, "names"), 0);
  EXPECT_EQ(group.Close(names), 0);
  EXPECT_EQ(group.Close(names), EBADF);
  AddWith(group, "BIRTH.DAT", "data");
  EXPECT_EQ(group.Place(Placement::kNew, nullptr), 0);
  EXPECT_EQ(temp_.Read("BIRTH.NAM"), "names");
  EXPECT_EQ(temp_.Read("BIRTH.DAT"), "data");
}

// A file too big for the process's file-size limit fails as a full disk does; the child that
// meets it leaves nothing behind.
TEST_P(StagedGroupTest, AWriteBeyondTheFileSizeLimitFailsAndLeavesNothing) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int status = 0;
    {
      StagedGroup group;
      int fd = -1;
      if (group.Add(PathOf("BIG.SHP"), &fd) != 0) ::_exit(10);
      status = StagedGroup::WriteAll(fd, std::string(10000, 'x')) == EFBIG ? 0 : 11;
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(EntryNames(temp_.path()).empty());
}

// Many pieces, empty and large ones among them, more than one write takes, come out whole and
// in order;
// a write cut short by the file-size limit goes on from where it was cut, then fails as a full
// disk does.
TEST_P(StagedGroupTest, GatheredPiecesAreWrittenInOrder) {
  std::vector<std::string> storage;
  for (int i = 0; i < 3000; ++i) {
    std::string piece;
    if (i % 7 != 0) piece = std::to_string(i) + ",";
    if (i % 3 == 0) piece.resize(i % 1000 == 3 ? 40000 : 300, static_cast<char>('a' + i % 26));
    storage.push_back(std::move(piece));
  }
  const std::vector<std::string_view> pieces(storage.begin(), storage.end());
  std::string whole;
  for (const std::string& piece : storage) whole += piece;
  StagedGroup group;
  int fd = -1;
  ASSERT_EQ(group.Add(PathOf("LIST.SHP"), &fd), 0);
  ASSERT_EQ(StagedGroup::WriteGathered(fd, pieces), 0);
  ASSERT_EQ(group.Place(Placement::kNew, nullptr), 0);
  EXPECT_TRUE(temp_.Read("LIST.SHP") == whole);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 5001;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const int out = ::open(PathOf("CUT.SHP").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ::_exit(out >= 0 && StagedGroup::WriteGathered(out, pieces) == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(temp_.Read("CUT.SHP") == whole.substr(0, 5001));
}

// A run that holds its folder's lock around the test for a target and the placement places
// under it without waiting for itself; a lock taken again in the same thread is not held twice.
TEST(FolderLockTest, AGroupPlacedUnderTheCallersLockDoesNotWaitForIt) {
  meldix::testing::TempDirectory temp;
  const std::string names = (temp.path() / "BIRTH.SDR").string();
  const FolderLock lock(names);
  EXPECT_TRUE(lock.held());
  EXPECT_FALSE(FolderLock(names).held());
  StagedGroup group;
  for (const std::string name : {"BIRTH.SDR", "BIRTH.SHP"}) {
    int fd = -1;
    ASSERT_EQ(group.Add((temp.path() / name).string(), &fd), 0);
  }
  EXPECT_EQ(group.Place(Placement::kReplace, nullptr), 0);
  EXPECT_EQ(EntryNames(temp.path()), (std::vector<std::string>{"BIRTH.SDR", "BIRTH.SHP"}));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, StagedGroupTest,
                         ::testing::Values(StagingForTests::kAsTheSystemAllows,
                                           StagingForTests::kNamedTemporary,
                                           StagingForTests::kHardLink,
                                           StagingForTests::kClaimedName));

// Two runs replacing the same pair at once leave one whole pair, never a file of each: each
// pair goes into place under its folder's lock.
TEST(FolderLockTest, PairsReplacedAtOnceStayWhole) {
  meldix::testing::TempDirectory temp;
  const auto add = [&](StagedGroup& group, const std::string& name, char mark) {
    int fd = -1;
    ASSERT_EQ(group.Add((temp.path() / name).string(), &fd), 0);
    ASSERT_EQ(StagedGroup::WriteAll(fd, std::string(1, mark)), 0);
  };
  for (int round = 0; round < 60; ++round) {
    std::latch ready(2);
    const auto replace = [&](char mark) {
      StagedGroup group;
      add(group, "BIRTH.SDR", mark);
      add(group, "BIRTH.SHP", mark);
      ready.arrive_and_wait();
      EXPECT_EQ(group.Place(Placement::kReplace, nullptr), 0);
    };
    std::thread first(replace, 'a');
    std::thread second(replace, 'b');
    first.join();
    second.join();
    ASSERT_EQ(temp.Read("BIRTH.SDR"), temp.Read("BIRTH.SHP")) << "round " << round;
  }
  EXPECT_EQ(EntryNames(temp.path()), (std::vector<std::string>{"BIRTH.SDR", "BIRTH.SHP"}));
}

}  // namespace
}  // namespace meldix::files
