#include "files/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace meldix::files {
namespace {

// A source read whole: a regular file gives its bytes; a folder, a FIFO (as one swapped in for
// a source after the listing) or a missing file gives an error at once and never blocks.
TEST(FileBytes, ReadsRegularFilesOnlyAndNeverWaitsOnAFifo) {
  testing::TempDirectory temp;
  temp.Write("cat.png", "bytes");
  FileBytes file;
  ASSERT_EQ(file.Read((temp.str() + "/" + "cat.png")), 0);
  EXPECT_EQ(file.view(), "bytes");
  ASSERT_EQ(::mkfifo((temp.str() + "/" + "fifo.dat").c_str(), 0600), 0);
  EXPECT_EQ(file.Read((temp.str() + "/" + "fifo.dat")), EINVAL);
  ASSERT_EQ(MakeFolders((temp.str() + "/" + "a/b")), 0);
  EXPECT_EQ(file.Read((temp.str() + "/" + "a")), EISDIR);
  EXPECT_EQ(file.Read((temp.str() + "/" + "missing")), ENOENT);
  EXPECT_EQ(TypeOf((temp.str() + "/" + "fifo.dat")), PathType::kOther);
  EXPECT_EQ(TypeOf((temp.str() + "/" + "a/b")), PathType::kFolder);
  std::vector<FolderEntry> entries;
  ASSERT_EQ(ListFolder(temp.str(), &entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a");
  EXPECT_EQ(ErrorText(ENOENT), "No such file or directory");
}

TEST(PathSides, SplitAtTheLastSlashOnly) {
  struct Case {
    const char* path;
    const char* parent;
    const char* last;
  };
  for (const Case& c : {Case{"a/b/c.po", "a/b", "c.po"}, Case{"c.po", "", "c.po"},
                        Case{"/c", "", "c"}, Case{"a/", "a", ""}, Case{"a\\b", "", "a\\b"}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ParentOf(c.path), c.parent);
    EXPECT_EQ(LastComponent(c.path), c.last);
    if (*c.parent != '\0') {
      EXPECT_EQ(JoinPath(ParentOf(c.path), LastComponent(c.path)), c.path);
    }
  }
}

}  // namespace
}  // namespace meldix::files
