#include "files/staged_file.h"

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
#include <string>
#include <vector>

#include "base/ending_signals.h"
#include "support/directory_entries.h"
#include "support/temp_directory.h"

namespace meldix::files {
namespace {

namespace fs = std::filesystem;

using meldix::testing::EntryNames;

class StagedGroupTest : public ::testing::Test {
 protected:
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

TEST_F(StagedGroupTest, FilesAppearOnlyWhenTheWholeGroupIsPlaced) {
  const mode_t umask_before = ::umask(022);
  StagedGroup group;
  AddWith(group, "BIRTH.SDR", "names");
  AddWith(group, "BIRTH.SHP", std::string(70000, 'x'));
  const std::vector<std::string> staged = EntryNames(temp_.path());
  ASSERT_EQ(staged.size(), 2u);
  for (const std::string& name : staged) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsStagedName(name));
    struct stat status {};
    ASSERT_EQ(::stat(PathOf(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);  // 0666 less the umask, as any new file
  }
  EXPECT_EQ(group.Place(Placement::kNew, nullptr), 0);
  ::umask(umask_before);
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"BIRTH.SDR", "BIRTH.SHP"}));
  EXPECT_EQ(temp_.Read("BIRTH.SDR"), "names");
  EXPECT_EQ(temp_.Read("BIRTH.SHP"), std::string(70000, 'x'));
}

TEST_F(StagedGroupTest, ANameTakenMeanwhileKeepsTheWholeGroupOut) {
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

TEST_F(StagedGroupTest, TheNameFileTakenMeanwhileTakesTheOtherBack) {
  StagedGroup group;
  AddWith(group, "BIRTH.SDR", "names");
  AddWith(group, "BIRTH.SHP", "shapes");
  temp_.Write("BIRTH.SDR", "theirs");
  std::string failed;
  ASSERT_EQ(group.TryPlace(Placement::kNew, &failed), EEXIST);
  EXPECT_EQ(failed, PathOf("BIRTH.SDR"));
  // The shape file went in first and was taken back under its temporary name.
  std::vector<std::string> left = EntryNames(temp_.path());
  ASSERT_EQ(left.size(), 3u);
  EXPECT_TRUE(IsStagedName(left[0]) && IsStagedName(left[1]));  // '.' sorts first
  EXPECT_EQ(left[2], "BIRTH.SDR");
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

TEST_F(StagedGroupTest, ReplacingPlacementReplacesWhatIsThere) {
  temp_.Write("STAR.ART", "old picture");
  StagedGroup group;
  AddWith(group, "STAR.ART", "new picture");
  EXPECT_EQ(group.Place(Placement::kReplace, nullptr), 0);
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"STAR.ART"}));
  EXPECT_EQ(temp_.Read("STAR.ART"), "new picture");
}

TEST_F(StagedGroupTest, TemporariesGoWhenTheGroupIsNotPlaced) {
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

TEST_F(StagedGroupTest, ASignalRemovesTheTemporariesOnly) {
  StagedGroup done;
  AddWith(done, "DONE.ART", "picture");
  ASSERT_EQ(done.Place(Placement::kNew, nullptr), 0);
  StagedGroup pending;
  AddWith(pending, "HALF.NAM", "names");
  AddWith(pending, "HALF.DAT", "data");
  base::RemovePendingTargetsOnSignal();
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"DONE.ART"}));
}

TEST_F(StagedGroupTest, AFolderThatIsNotThereIsReported) {
  StagedGroup group;
  int fd = 0;
  EXPECT_EQ(group.Add(PathOf("none/BIRTH.SDR"), &fd), ENOENT);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(group.size(), 0u);
}

TEST_F(StagedGroupTest, ClosingOneFileEarlyLeavesTheOthersToPlace) {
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
TEST_F(StagedGroupTest, AWriteBeyondTheFileSizeLimitFailsAndLeavesNothing) {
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

}  // namespace
}  // namespace meldix::files
