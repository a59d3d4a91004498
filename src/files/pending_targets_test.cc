/*
 * Checks the life of pending targets against real folders: written under temporary names, then
 * either put in place together by Keep or removed. The tests look at the folder in two ways,
 * through EntryNames, which shows what is really on the host, temporaries included, and through
 * WorkingDirectory, whose index has to agree with it without reading the folder anew each time.
 * Later tests cover names taken in the meantime, the error numbers of refused names, and disks
 * that are full or read-only.
 */
#include "files/pending_targets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/ending_signals.h"
#include "base/error.h"
#include "files/staged_file.h"
#include "files/working_directory.h"
#include "support/directory_entries.h"
#include "support/failure.h"
#include "support/full_disk.h"
#include "support/library_bytes.h"
#include "support/temp_directory.h"

namespace meldix::files {
namespace {

namespace fs = std::filesystem;

using meldix::testing::AperiodicBytes;
using meldix::testing::EntryNames;
using meldix::testing::FailureOf;

// directory_ is built from the path of temp_, so temp_ has to be declared first; it is also
// destroyed last.
class PendingTargetsTest : public ::testing::Test {
 protected:
  meldix::testing::TempDirectory temp_;
  WorkingDirectory directory_{temp_.str()};
};

// Without Keep the destructor drops the buffers and discards the temporaries; with Keep both files
// appear under their own names.
TEST_F(PendingTargetsTest, TargetsStayOnlyWhenKept) {
  {
    PendingTargets targets(directory_);
    targets.Create("ABANDON.NAM").Write("names");
    // 100000 bytes exceed the 64 KB buffer and go to the temporary at once, while the five bytes
    // of the other target are still buffered. Both states have to be cleaned up.
    targets.Create("ABANDON.DAT").Write(AperiodicBytes(100000));
  }
  EXPECT_TRUE(EntryNames(temp_.path()).empty());
  // The index must have forgotten the name as well, asked here in another case.
  EXPECT_FALSE(directory_.NameTaken("abandon.nam"));
  {
    PendingTargets targets(directory_);
    // This reference is used again after the second Create. It stays valid because the group of
    // targets holds each OutputFile through its own pointer, so a growing vector moves only the
    // pointers.
    OutputFile& names = targets.Create("KEPT.NAM");
    names.Write("names");
    targets.Create("KEPT.DAT").Write("data");
    // Nothing of the pair is there before both are complete.
    EXPECT_FALSE(directory_.NameTaken("KEPT.NAM"));
    EXPECT_FALSE(directory_.NameTaken("KEPT.DAT"));
    EXPECT_TRUE(directory_.Search("*.*").empty());
    EXPECT_TRUE(targets.Keep());
    // Nothing here closed the file by hand; Keep does so before it puts anything in place.
    EXPECT_FALSE(names.is_open());
  }
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"KEPT.DAT", "KEPT.NAM"}));
  EXPECT_EQ(temp_.Read("KEPT.NAM"), "names");
  EXPECT_EQ(temp_.Read("KEPT.DAT"), "data");
}

// Drives each path of OutputFile::Write, with aperiodic bytes so that a lost, doubled or swapped
// block would show in the comparison.
TEST_F(PendingTargetsTest, WritesEveryByteInOrderWhateverTheSizeOfTheWrites) {
  const std::string bytes = AperiodicBytes(300000);
  {
    PendingTargets targets(directory_);
    OutputFile& file = targets.Create("OUT.SHP");
    std::size_t position = 0;
    // 208 writes of 577 bytes reach position 120016. The 114th would bring the buffer to 65778
    // bytes, so the 65201 held are flushed first; 54815 bytes are still buffered when the loop
    // ends.
    for (; position < 120000; position += 577) file.Write(bytes.substr(position, 577));
    // This write and the next, of 100000 and 79984 bytes, are larger than the buffer and bypass
    // it. The first has to flush the 54815 waiting bytes before its own.
    file.Write(bytes.substr(position, 100000));
    file.Write(bytes.substr(position + 100000));
    file.Close();
    // The second Close finds no descriptor and does nothing, and so does the one inside Keep.
    file.Close();
    EXPECT_TRUE(targets.Keep());
  }
  EXPECT_EQ(temp_.Read("OUT.SHP"), bytes);
}

TEST_F(PendingTargetsTest, ASignalRemovesTheTargetsStillPending) {
  PendingTargets kept(directory_);
  kept.Create("DONE.ART").Write("picture");
  ASSERT_TRUE(kept.Keep());
  // Two objects are alive at once: the kept one must no longer count as pending, or its finished
  // file would go too.
  PendingTargets pending(directory_);
  pending.Create("HALF.NAM").Write("names");
  pending.Create("HALF.DAT");
  // Called directly, without raising a signal, so that the test lives on to look at the folder.
  base::RemovePendingTargetsOnSignal();
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"DONE.ART"}));
}

// Whatever came into being under a target's name since the name was tested stays as it was,
// in whatever case it is written; the targets wait, complete, for another name.
TEST_F(PendingTargetsTest, ANameTakenMeanwhileIsNeverWrittenThrough) {
  // The victim lies behind the symbolic link and SOURCE.DAT behind the hard link used below, so
  // writing through either name would change their contents.
  fs::create_directory(temp_.path() / "outside");
  temp_.Write("outside/victim", "keep me");
  temp_.Write("SOURCE.DAT", "source bytes");
  const struct {
    const char* what;
    const char* taken;  // the target's name
    std::function<void()> take;
  } cases[] = {
      {"a file in another case", "grabc.nam", [&] { temp_.Write("GRABC.NAM", "theirs"); }},
      {"a symbolic link out of the folder", "grabc.nam",
       [&] { fs::create_symlink(temp_.path() / "outside/victim", temp_.path() / "grabc.nam"); }},
      {"a directory", "grabc.dat", [&] { fs::create_directory(temp_.path() / "GRABC.DAT"); }},
      {"a link to the open source", "grabc.dat",
       [&] { fs::create_hard_link(temp_.path() / "SOURCE.DAT", temp_.path() / "grabc.dat"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Held open through the whole round, as a conversion holds its source while it writes.
    const InputFile source = directory_.OpenForReading("source.dat");
    // Listed before the targets are created, so it holds neither temporaries nor what the case
    // adds; the cleanup at the end of the round relies on that.
    const std::vector<std::string> before = EntryNames(temp_.path());
    PendingTargets targets(directory_);
    targets.Create("grabc.nam").Write("names");
    targets.Create("grabc.dat").Write("data");
    c.take();
    std::vector<std::string> taken = EntryNames(temp_.path());
    // The two temporaries are still in the folder at this point. They are left out so that the
    // list can be compared with the folder after a successful Keep.
    std::erase_if(taken, [](const std::string& name) { return IsStagedName(name); });
    EXPECT_FALSE(targets.Keep());
    EXPECT_EQ(targets.taken_name(), c.taken);
    EXPECT_EQ(temp_.Read("outside/victim"), "keep me");
    EXPECT_EQ(temp_.Read("SOURCE.DAT"), "source bytes");
    // Another name, and the completed files go in under it.
    targets.Rename(0, "grnew.nam");
    // Each case takes only one of the two names, but both targets are renamed so that the pair
    // keeps a common name. The index follows the order of the Create calls.
    targets.Rename(1, "grnew.dat");
    EXPECT_TRUE(targets.Keep());
    EXPECT_EQ(temp_.Read("grnew.nam"), "names");
    EXPECT_EQ(temp_.Read("grnew.dat"), "data");
    fs::remove(temp_.path() / "grnew.nam");
    fs::remove(temp_.path() / "grnew.dat");
    std::vector<std::string> after = EntryNames(temp_.path());
    // Whatever took the name is still there, and no temporary remains.
    EXPECT_EQ(after, taken);
    // Removes what this case added, so that the next one starts with the names free. remove_all
    // also handles the directory, and it removes a symbolic link without touching its target.
    for (const std::string& name : after) {
      if (std::find(before.begin(), before.end(), name) == before.end())
        fs::remove_all(temp_.path() / name);
    }
  }
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"SOURCE.DAT", "outside"}));
}

TEST_F(PendingTargetsTest, FailuresCarryTheDosErrorNumbers) {
  fs::create_directory(temp_.path() / "SUB");
  temp_.Write("PLAIN.TXT", "x");
  const std::string too_long(300, 'a');
  // The 304 bytes of the long name exceed the 255 that Linux file systems commonly allow. The name
  // with a zero byte is given its length, 11, because a string built from the bare literal would
  // stop at the zero and become plain.txt.
  const struct {
    const char* what;
    std::string name;
    base::ErrorNumber number;
  } cases[] = {
      {"create in missing directory", "nodir\\x.nam", base::ErrorNumber::kPathNotFound},
      {"create through a file", "plain.txt/x.nam", base::ErrorNumber::kPathNotFound},
      {"create a directory's name", "SUB/", base::ErrorNumber::kPathFileAccessError},
      {"create on a drive", "b:clip.nam", base::ErrorNumber::kDeviceUnavailable},
      {"create a name too long", too_long + ".nam", base::ErrorNumber::kBadFileName},
      {"create a name holding a zero byte", std::string("plain.txt\0x", 11),
       base::ErrorNumber::kBadFileName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PendingTargets targets(directory_);
    // Create throws before it records the target, so a refused name leaves nothing pending.
    EXPECT_EQ(FailureOf([&] { targets.Create(c.name); }), c.number);
  }
  EXPECT_EQ(EntryNames(temp_.path()), (std::vector<std::string>{"PLAIN.TXT", "SUB"}));
  EXPECT_TRUE(EntryNames(temp_.path() / "SUB").empty());
  EXPECT_EQ(temp_.Read("PLAIN.TXT"), "x");
}

TEST_F(PendingTargetsTest, ATargetGoesIntoTheFolderItsNameGives) {
  fs::create_directory(temp_.path() / "OUT");
  PendingTargets targets(directory_);
  // The folder is found in another case and behind a backslash, while the new file keeps the case
  // it was typed in.
  targets.Create("out\\grabc.dat").Write("data");
  EXPECT_TRUE(targets.Keep());
  EXPECT_EQ(EntryNames(temp_.path() / "OUT"), (std::vector<std::string>{"grabc.dat"}));
  EXPECT_EQ(temp_.Read("OUT/grabc.dat"), "data");
}

// A temporary that a killed run left behind is neither listed nor removed: it belongs to no
// library, and only the user knows whether another run is still writing it.
TEST_F(PendingTargetsTest, ATemporaryLeftBehindIsLeftAlone) {
  temp_.Write(".meldix-abcdefgh0123.tmp", "half a library");
  // Makes sure the sample name has the form of a staged file; otherwise the checks below would
  // prove nothing about temporaries.
  ASSERT_TRUE(IsStagedName(".meldix-abcdefgh0123.tmp"));
  EXPECT_TRUE(directory_.Search("*.*").empty());
  // Even a pattern that asks for the .tmp extension must not bring it up.
  EXPECT_TRUE(directory_.Search("********.tmp").empty());
  PendingTargets targets(directory_);
  targets.Create("NEW.ART").Write("picture");
  EXPECT_TRUE(targets.Keep());
  EXPECT_EQ(directory_.Search("*.*"), (std::vector<std::string>{"NEW.ART"}));
  EXPECT_EQ(temp_.Read(".meldix-abcdefgh0123.tmp"), "half a library");
}

// Each round tests a name, creates a target and keeps it, and all three rely on the index being
// updated by NoteChange.
TEST_F(PendingTargetsTest, WritingManyTargetsDoesNotReadTheDirectoryEachTime) {
  for (int i = 0; i < 500; ++i) {
    const std::string name = "pic" + std::to_string(i) + ".art";
    ASSERT_FALSE(directory_.NameTaken(name));
    PendingTargets picture(directory_);
    picture.Create(name).Write("x");
    ASSERT_TRUE(picture.Keep());
  }
  EXPECT_TRUE(directory_.NameTaken("PIC499.ART"));
  EXPECT_EQ(directory_.Search("*.art").size(), 500u);
  // Reading the folder once per target would already make 500.
  EXPECT_LE(directory_.directory_reads(), 3u);
}

// A real full disk and a write-protected one.
using meldix::testing::SmallDiskTest;

TEST_F(SmallDiskTest, AFullDiskIsReportedAndTheUnfinishedTargetRemoved) {
  WorkingDirectory directory(disk_.string());
  const std::string chunk = AperiodicBytes(4096);
  // The 64 chunks make 262144 bytes. The failure may come from a flush inside Write or from the
  // last one in Keep, so both are in the lambda, and so is targets, whose destructor has run
  // before the disk is listed.
  EXPECT_EQ(FailureOf([&] {
              PendingTargets targets(directory);
              OutputFile& file = targets.Create("FULL.SHP");
              for (int i = 0; i < 64; ++i) file.Write(chunk);
              (void)targets.Keep();
            }),
            base::ErrorNumber::kDiskFull);
  EXPECT_TRUE(DiskFiles().empty());
}

TEST_F(SmallDiskTest, AReadOnlyDiskRefusesTargets) {
  WorkingDirectory directory(disk_.string());
  MakeReadOnly();
  PendingTargets targets(directory);
  // The refusal comes from Create itself, since that is where the temporary file is made, before
  // any byte is written.
  EXPECT_EQ(FailureOf([&] { targets.Create("NEW.ART"); }), base::ErrorNumber::kPermissionDenied);
}

}  // namespace
}  // namespace meldix::files
