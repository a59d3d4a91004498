// SIGTERM while convert --image adds to a disk image: held at the moment its new image is
// staged whole but not yet in place, and at the moment just after, the image afterwards is
// byte for byte the old one or whole and new (every file in it read without a problem), and
// no staged file is left beside it, nor the folder the files were converted into. Held while
// the converted files are still being written into that folder, the old image is untouched and
// the folder is gone with them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "containers/container_table.h"
#include "support/directory_entries.h"
#include "support/library_bytes.h"
#include "support/program_process.h"
#include "support/syscall_hold.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

const std::string kBinary = MELDIX_BINARY;

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The names of the files in the image, or nothing when it is not read whole.
std::optional<std::vector<std::string>> FilesOf(const std::string& bytes) {
  const std::optional<containers::Container> image = containers::OpenContainer(bytes, "disk.img");
  if (!image || !image->read || !image->problems.empty()) return std::nullopt;
  std::vector<std::string> names;
  for (const containers::Entry& entry : image->entries) names.push_back(entry.path);
  return names;
}

TEST(ImageSignalTest, SigtermLeavesTheOldImageOrTheNewOneWhole) {
  struct Case {
    const char* moment;
    bool placed;  // held after the new image took the old one's name
  };
  for (const Case test : {Case{"staged", false}, Case{"placed", true}}) {
    SCOPED_TRACE(test.moment);
    TempDirectory temp;
    const std::string image = (temp.path() / "disk.img").string();
    temp.Write("first.pbm", "P4\n88 52\n" + Pattern(572, 1));
    std::filesystem::create_directory(temp.path() / "more");
    for (int i = 0; i < 20; ++i) {
      temp.Write("more/pic" + std::to_string(i) + ".pbm", "P4\n88 52\n" + Pattern(572, 2 + i));
    }
    {
      ProgramProcess first({kBinary, "convert", "first.pbm", "--to", "pcx", "--image", "disk.img",
                            "--image-size", "360k"},
                           temp.str());
      ASSERT_EQ(first.Wait(), 0) << first.output();
    }
    const std::string old_bytes = temp.Read("disk.img");
    const ino_t old_inode = InodeOf(image);

    // Its folder for the converted files is made here, to be seen gone.
    std::filesystem::create_directory(temp.path() / "tmp");
    ProgramProcess program({"/usr/bin/env", "TMPDIR=" + (temp.path() / "tmp").string(), kBinary,
                            "convert", "more", "--to", "pcx", "--image", "disk.img"},
                           temp.str());
    {
      SyscallHold hold(program.pid());
      const auto reached = [&] {
        return test.placed ? InodeOf(image) != old_inode
                           : LargestStagedFile(temp.path()) >= old_bytes.size();
      };
      ASSERT_TRUE(hold.RunUntil(
          reached, [&] { program.ReadAvailable(std::chrono::milliseconds(0)); },
          std::chrono::seconds(20)))
          << "the image was never " << test.moment;
      program.Signal(SIGTERM);
    }
    const int status = program.Wait();
    EXPECT_TRUE(status == 128 + SIGTERM || (test.placed && status == 0)) << status;

    EXPECT_TRUE(StagedFiles(temp.path()).empty());
    EXPECT_TRUE(std::filesystem::is_empty(temp.path() / "tmp"));
    const std::string bytes = temp.Read("disk.img");
    if (!test.placed) {
      EXPECT_TRUE(bytes == old_bytes) << "the old image was changed";
      continue;
    }
    const std::optional<std::vector<std::string>> files = FilesOf(bytes);
    ASSERT_TRUE(files) << "the new image is not whole";
    EXPECT_EQ(files->size(), 21u);
  }
}

// The regular files below `folder` (0 when it is gone).
std::size_t FilesBelow(const std::filesystem::path& folder) {
  std::error_code error;
  std::size_t count = 0;
  for (std::filesystem::recursive_directory_iterator walk(folder, error), end;
       !error && walk != end; walk.increment(error)) {
    if (walk->is_regular_file(error)) ++count;
  }
  return count;
}

TEST(ImageSignalTest, SigtermWhileConvertingRemovesTheScratchFolder) {
  TempDirectory temp;
  std::filesystem::create_directories(temp.path() / "more" / "deeper");
  for (int i = 0; i < 20; ++i) {
    const std::string folder = i % 2 == 0 ? "more/" : "more/deeper/";
    temp.Write(folder + "pic" + std::to_string(i) + ".pbm", "P4\n88 52\n" + Pattern(572, 2 + i));
  }
  temp.Write("first.pbm", "P4\n88 52\n" + Pattern(572, 1));
  {
    ProgramProcess first({kBinary, "convert", "first.pbm", "--to", "pcx", "--image", "disk.img",
                          "--image-size", "360k"},
                         temp.str());
    ASSERT_EQ(first.Wait(), 0) << first.output();
  }
  const std::string old_bytes = temp.Read("disk.img");
  const std::filesystem::path scratch_parent = temp.path() / "tmp";
  std::filesystem::create_directory(scratch_parent);
  ProgramProcess program({"/usr/bin/env", "TMPDIR=" + scratch_parent.string(), kBinary, "convert",
                          "more", "--to", "pcx", "--image", "disk.img"},
                         temp.str());
  {
    SyscallHold hold(program.pid());
    // Some converted files written, some (in both folders) still to come.
    ASSERT_TRUE(hold.RunUntil([&] { return FilesBelow(scratch_parent) >= 5; },
                              [&] { program.ReadAvailable(std::chrono::milliseconds(0)); },
                              std::chrono::seconds(20)))
        << "no converted files were seen";
    program.Signal(SIGTERM);
  }
  EXPECT_EQ(program.Wait(), 128 + SIGTERM);
  EXPECT_TRUE(std::filesystem::is_empty(scratch_parent));
  EXPECT_TRUE(temp.Read("disk.img") == old_bytes) << "the old image was changed";
  EXPECT_TRUE(StagedFiles(temp.path()).empty());
}

}  // namespace
}  // namespace meldix::testing
