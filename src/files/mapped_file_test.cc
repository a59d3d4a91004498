#include "files/mapped_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/temp_directory.h"

namespace meldix::files {
namespace {

constexpr std::size_t kAny = std::size_t{1} << 30;

// Mapped and read, a file gives the same bytes; what is no regular file is refused at once.
TEST(MappedFileTest, GivesTheBytesMappedOrReadAndRefusesWhatIsNoFile) {
  meldix::testing::TempDirectory temp;
  const std::string bytes(200000, 'x');
  temp.Write("GRBIG.DAT", bytes + "end");
  temp.Write("EMPTY.DAT", "");
  ASSERT_EQ(::mkfifo((temp.str() + "/fifo").c_str(), 0600), 0);
  for (const MappedFile::Way way : {MappedFile::Way::kMapWhereAllowed, MappedFile::Way::kRead}) {
    SCOPED_TRACE(way == MappedFile::Way::kRead ? "read" : "mapped");
    MappedFile file;
    ASSERT_EQ(file.Open(temp.str() + "/GRBIG.DAT", kAny, way), 0);
    EXPECT_EQ(file.mapped(), way == MappedFile::Way::kMapWhereAllowed);
    EXPECT_TRUE(file.bytes() == bytes + "end");
    // Pages let go are read again when they are needed.
    file.DoneBefore(150000);
    EXPECT_TRUE(file.bytes() == bytes + "end");
    ASSERT_EQ(file.Open(temp.str() + "/EMPTY.DAT", kAny, way), 0);
    EXPECT_EQ(file.bytes(), "");
    EXPECT_FALSE(file.mapped());

    const struct {
      std::string name;
      std::size_t most_bytes;
      int error;
    } refused[] = {
        {"GRBIG.DAT", 1000, EFBIG},
        {"NONE.DAT", kAny, ENOENT},
        {"", kAny, EISDIR},
        {"fifo", kAny, EINVAL},
    };
    for (const auto& r : refused) {
      SCOPED_TRACE(r.name);
      EXPECT_EQ(file.Open(temp.str() + "/" + r.name, r.most_bytes, way), r.error);
      EXPECT_EQ(file.bytes(), "");
    }
  }
  // A file the system shows with no size is read to its end.
  MappedFile status;
  ASSERT_EQ(status.Open("/proc/self/status", kAny), 0);
  EXPECT_FALSE(status.mapped());
  EXPECT_TRUE(status.bytes().starts_with("Name:"));
}

}  // namespace
}  // namespace meldix::files
