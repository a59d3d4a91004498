// Library conversions on a real full or read-only disk: a small tmpfs, which only root can mount
// (the tests are skipped otherwise).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/print_master_to_print_shop.h"
#include "convert/print_shop_to_print_master.h"
#include "base/error.h"
#include "support/library_bytes.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"

namespace meldix::convert {
namespace {

using base::ErrorNumber;
using testing::FailureOf;
using testing::Pattern;
using testing::ProgramFixture;
using testing::ShapeRecordBytes;
using testing::ZeroFilledName;

// 48 KiB: less than the 57 KiB a library of 100 graphics takes.
constexpr const char* kDiskOptions = "size=48k";
// Each graphic takes a 16-byte name and a 572-byte bitmap: 100 x 588 = 58,800 bytes, against
// 49,152 on the disk.
constexpr int kGraphics = 100;
// What SetUp leaves on the disk, in the sorted order DiskFiles gives.
const std::vector<std::string> kListed = {"grlisted.dat", "listed.sdr"};

// Mounts a tiny tmpfs on `disk` and keeps the source libraries beside it in `src`, on the ordinary
// file system. A full or read-only disk therefore strikes the targets and not the input.
class SmallDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::filesystem::create_directory(disk_);
    std::filesystem::create_directory(outer_.path() / "src");
    if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, kDiskOptions) != 0) {
      GTEST_SKIP() << "tmpfs cannot be mounted here";
    }
    // Set only after the mount succeeds: TearDown also runs after a skip in SetUp and must not
    // unmount then.
    mounted_ = true;
    // The listings must show something for the library prompt to come.
    outer_.Write("disk/grlisted.dat", "");
    outer_.Write("disk/listed.sdr", "");
  }
  void TearDown() override {
    if (mounted_) umount(disk_.c_str());
  }
  // Call it after SetUp has written the listings, since nothing can be added to the disk
  // afterwards.
  void MakeReadOnly() {
    ASSERT_EQ(mount(nullptr, disk_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, kDiskOptions), 0);
  }
  std::vector<std::string> DiskFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk_)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no fixed order, so the names are sorted to compare with kListed.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Names() const {
    std::string names;
    for (int i = 0; i < kGraphics; ++i) names += ZeroFilledName("G" + std::to_string(i));
    return names;
  }

  // Must be declared before `disk_`, whose initialiser uses it.
  testing::TempDirectory outer_;
  std::filesystem::path disk_ = outer_.path() / "disk";
  bool mounted_ = false;
};

// The source is reached as ../src from the small disk, which is the working directory. The inner
// braces end the fixture before the disk is listed.
TEST_F(SmallDiskTest, FullDiskWhileWritingPrintMasterLibraryRemovesBothFiles) {
  std::string data;
  for (int i = 0; i < kGraphics; ++i) data += Pattern(572, i);
  outer_.Write("src/grbig.nam", Names());
  outer_.Write("src/grbig.dat", data);
  {
    ProgramFixture s("../src/grbig\n", disk_.string());
    EXPECT_EQ(FailureOf([&] { ConvertPrintShopToPrintMaster(s.session); }), ErrorNumber::kDiskFull);
  }
  // Only the listings remain: neither half of the unfinished pair is left behind.
  EXPECT_EQ(DiskFiles(), kListed);
}

TEST_F(SmallDiskTest, FullDiskWhileWritingPrintShopLibraryRemovesBothFiles) {
  std::string shapes;
  for (int i = 0; i < kGraphics; ++i) {
    // 11 bytes a row, 52 rows and 88 pixels across: 572 bytes of bitmap, all of them standard so
    // that each one is written.
    shapes += ShapeRecordBytes(11, 52, 88, Pattern(572, i));
  }
  outer_.Write("src/big.sdr", Names());
  outer_.Write("src/big.shp", shapes);
  {
    ProgramFixture s("../src/big\n", disk_.string());
    EXPECT_EQ(FailureOf([&] { ConvertPrintMasterToPrintShop(s.session); }), ErrorNumber::kDiskFull);
  }
  EXPECT_EQ(DiskFiles(), kListed);
}

// Root passes over permission bits, so the read-only mount is what makes creating a file fail. One
// graphic is enough, as space plays no part.
TEST_F(SmallDiskTest, ReadOnlyDiskRefusesTheTarget) {
  outer_.Write("src/grbig.nam", ZeroFilledName("CAT"));
  outer_.Write("src/grbig.dat", Pattern(572, 1));
  MakeReadOnly();
  ProgramFixture s("../src/grbig\n", disk_.string());
  EXPECT_EQ(FailureOf([&] { ConvertPrintShopToPrintMaster(s.session); }),
            ErrorNumber::kPermissionDenied);
  EXPECT_EQ(DiskFiles(), kListed);
}

}  // namespace
}  // namespace meldix::convert
