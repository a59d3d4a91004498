#pragma once
// Two ways for a test to meet a full disk. A small tmpfs is a real one, and can also be made
// read-only, but mounting it needs root (the tests that use it are skipped otherwise). A limit
// on the size of the files written makes a write fail with EFBIG, which the program meets as a
// full disk, without root: the route for a fault that one file growing too big shows. Test code
// only; depends on POSIX, GoogleTest and temp_directory.h.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace meldix::testing {

// A tmpfs of 48 KiB at <temp_>/disk; <temp_> itself is an ordinary directory beside it, for
// sources too big for the disk.
class SmallDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::filesystem::create_directory(disk_);
    if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, kOptions) != 0) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount2(disk_.c_str(), MNT_DETACH);
  }

  void MakeReadOnly() {
    ASSERT_EQ(mount(nullptr, disk_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, kOptions), 0);
  }
  // The names on the disk, sorted.
  std::vector<std::string> DiskFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDirectory temp_;
  std::filesystem::path disk_ = temp_.path() / "disk";

 private:
  static constexpr const char* kOptions = "size=48k";
  bool mounted_ = false;
};

// Lowers the largest file this process may write while it lives, so that a write past it fails
// as on a full disk; the limit and SIGXFSZ are put back afterwards. (For the built program the
// launcher's ProcessOptions::file_size_limit_bytes does the same in the child.)
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, saved_handler_);
  }

 private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
};

}  // namespace meldix::testing
