// The built program in redirected use (keys from a pipe, a transcript out) meeting faults from
// outside: a disk that fills (a file-size limit, and a real small disk), a read-only disk, a
// source that vanishes while a question waits, input that ends at a question, a signal the moment
// a target is created, and a library of 20,000 graphics converted there and back.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "faults/first_naming.h"
#include "faults/pictures_written.h"
#include "support/directory_entries.h"
#include "support/full_disk.h"
#include "support/library_bytes.h"
#include "support/program_process.h"
#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = MELDIX_BINARY;

// Every file of `directory` by name, with its bytes.
std::map<std::string, std::string> Snapshot(const TempDirectory& directory,
                                            const std::string& sub = "") {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory.path() / sub)) {
    const std::string name = entry.path().filename().string();
    files[name] = directory.Read(sub.empty() ? name : sub + "/" + name);
  }
  return files;
}

// A Print Shop library GRBIRTH and a PrintMaster library BIRTH of three graphics each, so that
// choice 1 (target birth) and choice 3 (target grbirth) both find their target taken.
void WriteBothBirthLibraries(const TempDirectory& temp) {
  temp.Write("grbirth.nam", GraphicNames(3));
  temp.Write("grbirth.dat", Bitmaps(3));
  temp.Write("birth.sdr", GraphicNames(3));
  temp.Write("birth.shp", StandardShapes(3));
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return names;
}

// A file-size limit in place of a full disk (needs no root): the library being written when a
// write fails is removed, both of its files, and nothing else is touched.
TEST(FullDiskTest, RemovesTheLibraryBeingWritten) {
  struct Case {
    const char* what;
    const char* keys;
    const char* name_file;
    const char* data_file;
    int graphics;
    bool print_shop_source;
    rlim_t limit_bytes = 48 * 1024;
  };
  const Case cases[] = {
      // 1,600 bytes of names fit; 57,700 bytes of shapes do not.
      {"shape file fills", "1grbig\n", "grbig.nam", "grbig.dat", 100, true},
      // 64,000 bytes of names do not fit: the shape file is never begun.
      {"name file fills", "1grbig\n", "grbig.nam", "grbig.dat", 4000, true},
      // 57,200 bytes of Print Shop data do not fit.
      {"data file fills", "3big\n", "big.sdr", "big.shp", 100, false},
      // No room left at all: the name file, written out first, is the first to fail.
      {"name file on a full disk", "3small\n", "small.sdr", "small.shp", 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory temp;
    temp.Write(c.name_file, GraphicNames(c.graphics));
    temp.Write(c.data_file, c.print_shop_source ? Bitmaps(c.graphics) : StandardShapes(c.graphics));
    const Outcome outcome =
        RunRedirected(kBinary, temp.str(), c.keys, {.file_size_limit_bytes = c.limit_bytes});
    EXPECT_EQ(outcome.status, 61);
    EXPECT_NE(outcome.output.find("Disk full in module TRESKOL"), std::string::npos)
        << outcome.output.substr(outcome.output.size() > 400 ? outcome.output.size() - 400 : 0);
    std::vector<std::string> sources{c.data_file, c.name_file};
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(Names(Snapshot(temp)), sources);
  }
}

// A real disk of 48 KiB, which root can fill and make read-only: libraries too big for it lie
// beside it in <temp_>/src and are typed with their directory.
class SmallDiskProgramTest : public SmallDiskTest {
 protected:
  void SetUp() override {
    SmallDiskTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directory(temp_.path() / "src");
    // The listings must show something for the library prompt to come.
    temp_.Write("disk/grlisted.dat", "");
    temp_.Write("disk/listed.sdr", "");
  }
};

TEST_F(SmallDiskProgramTest, FullDiskKeepsThePicturesWrittenBefore) {
  // Each picture takes a page of 4 KiB: about a dozen fit.
  temp_.Write("src/grbig.nam", GraphicNames(100));
  temp_.Write("src/grbig.dat", Bitmaps(100));
  const Outcome outcome = RunRedirected(kBinary, disk_.string(), "2../src/grbig\n");
  EXPECT_EQ(outcome.status, 61);
  EXPECT_NE(outcome.output.find("Disk full"), std::string::npos);
  int pictures = 0;
  for (const auto& [name, bytes] : Snapshot(temp_, "disk")) {
    if (name == "grlisted.dat" || name == "listed.sdr") continue;
    SCOPED_TRACE(name);
    ++pictures;
    EXPECT_EQ(bytes.size(), 1256u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\x58\0\0\0\x68\0", 8));
  }
  EXPECT_GT(pictures, 0);
  EXPECT_LT(pictures, 100);
  // The last progress line names the picture that did not fit; it is gone.
  const std::size_t last = outcome.output.rfind("Converting Graphic #");
  ASSERT_NE(last, std::string::npos);
  const std::size_t to = outcome.output.find(" to ", last);
  const std::size_t end = outcome.output.find('\n', to);
  ASSERT_NE(end, std::string::npos);
  EXPECT_FALSE(fs::exists(disk_ / outcome.output.substr(to + 4, end - to - 4)));
}

TEST_F(SmallDiskProgramTest, ReadOnlyDiskRefusesTargetsAndKeepsTheSource) {
  temp_.Write("disk/grbirth.nam", GraphicNames(3));
  temp_.Write("disk/grbirth.dat", Bitmaps(3));
  temp_.Write("disk/birth.sdr", GraphicNames(3));
  temp_.Write("disk/birth.shp", StandardShapes(3));
  const auto before = Snapshot(temp_, "disk");
  MakeReadOnly();
  // Choice 1 after a new name (birth is taken), a picture, a Print Shop library.
  for (const char* keys : {"1grbirth\nparty\n", "2grbirth\n", "3birth\nbirth2\n"}) {
    SCOPED_TRACE(keys);
    const Outcome outcome = RunRedirected(kBinary, disk_.string(), keys);
    EXPECT_EQ(outcome.status, 70);
    EXPECT_NE(outcome.output.find("Permission denied in module TRESKOL"), std::string::npos);
    EXPECT_EQ(Snapshot(temp_, "disk"), before);
  }
}

TEST(ReadOnlyDirectoryTest, RefusesTargetsAndKeepsTheSource) {
  // Root writes through the permission bits; a read-only disk stands in for it above.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDirectory temp;
  temp.Write("grbirth.nam", GraphicNames(3));
  temp.Write("grbirth.dat", Bitmaps(3));
  const auto before = Snapshot(temp);
  fs::permissions(temp.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const Outcome outcome = RunRedirected(kBinary, temp.str(), "1grbirth\n");
  fs::permissions(temp.path(), fs::perms::owner_all);
  EXPECT_EQ(outcome.status, 75);
  EXPECT_NE(outcome.output.find("Path/File access error"), std::string::npos);
  EXPECT_EQ(Snapshot(temp), before);
}

TEST(VanishedSourceTest, FailsBeforeAnyTargetIsWritten) {
  struct Case {
    const char* keys;
    const char* question;
    const char* removed;
    const char* answer;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      // birth.sdr is taken, so choice 1 asks; the data file goes meanwhile.
      {"1grbirth\n",
       "Enter new filename",
       "grbirth.dat",
       "party\n",
       {"birth.sdr", "birth.shp", "grbirth.nam"}},
      // grbirth.nam is taken, so choice 3 asks; the shape file goes meanwhile.
      {"3birth\n",
       "Enter new name",
       "birth.shp",
       "other\n",
       {"birth.sdr", "grbirth.dat", "grbirth.nam"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDirectory temp;
    WriteBothBirthLibraries(temp);
    ProgramProcess program(kBinary, temp.str());
    program.Send(c.keys);
    ASSERT_TRUE(program.WaitForOutput(c.question)) << program.output();
    fs::remove(temp.path() / c.removed);
    program.Send(c.answer);
    EXPECT_EQ(program.Wait(), 53);
    EXPECT_NE(program.output().find("File not found in module TRESKOL"), std::string::npos)
        << program.output();
    EXPECT_EQ(Names(Snapshot(temp)), c.left);
  }
}

TEST(EndOfInputTest, EveryQuestionIsABreakThatWritesNothing) {
  struct Case {
    const char* where;
    const char* keys;
  };
  const Case cases[] = {
      {"library prompt", "1"},
      {"choice 1 target name (birth is taken)", "1grbirth\n"},
      {"choice 3 target name (grbirth is taken)", "3birth\n"},
      {"choice 2 picture question (G0000001.ART is taken)", "2grbirth\n"},
      {"choice 4 picture question (G0000001.ART is taken)", "4birth\n"},
      {"Newsroom notice", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TempDirectory temp;
    WriteBothBirthLibraries(temp);
    temp.Write("G0000001.ART", "taken");
    const auto before = Snapshot(temp);
    const Outcome outcome = RunRedirected(kBinary, temp.str(), c.keys);
    EXPECT_EQ(outcome.status, 130) << outcome.output;
    EXPECT_EQ(Snapshot(temp), before);
  }
}

TEST(LargeLibraryTest, TwentyThousandGraphicsThereAndBack) {
  constexpr int kGraphics = 20000;
  TempDirectory temp;
  temp.Write("grbig.nam", GraphicNames(kGraphics));
  temp.Write("grbig.dat", Bitmaps(kGraphics));
  // Choice 3 finds grbig taken (the source of choice 1) and is given another name.
  const Outcome outcome = RunRedirected(kBinary, temp.str(), "1grbig\n3big\nround\n");
  ASSERT_EQ(outcome.status, 0) << outcome.output.substr(0, 2000);
  EXPECT_NE(outcome.output.find("There are 20000 graphics in this Print Shop Library"),
            std::string::npos);
  EXPECT_NE(outcome.output.find("Converting Graphic #  20000 G0020000PICTURES"), std::string::npos);
  EXPECT_EQ(fs::file_size(temp.path() / "big.shp"), kGraphics * kStandardShapeBytes);
  EXPECT_TRUE(temp.Read("grround.dat") == temp.Read("grbig.dat"));
  EXPECT_TRUE(temp.Read("grround.nam") == temp.Read("grbig.nam"));
}

// The signal comes the moment a target's file is being created, before a byte of it is
// written: strace delivers it as the program draws the random part of the temporary name, and
// the program holds it back until the new file is among those it removes. Or it comes as the
// first file of a library is put in place, and is held back until the second is there too. A
// crash signal removes the same files before it takes its default action.
TEST(SignalTest, SignalAsATargetIsCreatedOrPutInPlaceLeavesNothingHalf) {
  if (Shell("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed or may not trace here";
  }
  struct Case {
    const char* keys;
    std::string call;  // where the signal comes
    const char* signal_name;
    int status;
    std::vector<std::string> targets_left;
  };
  const std::string naming = FirstNamingCall(kBinary);
  const Case cases[] = {
      {"1grbig\n", "getrandom:signal=TERM:when=" + naming, "TERM", 143, {}},
      {"2grbig\n", "getrandom:signal=HUP:when=" + naming, "HUP", 129, {}},
      {"1grbig\n", "renameat2:signal=TERM:when=1", "TERM", 143, {"big.sdr", "big.shp"}},
      // Every signal that ends the program is held, a reader that went away and a crash too.
      {"1grbig\n", "getrandom:signal=PIPE:when=" + naming, "PIPE", 141, {}},
      {"2grbig\n", "getrandom:signal=USR1:when=" + naming, "USR1", 138, {}},
      {"1grbig\n", "getrandom:signal=SEGV:when=" + naming, "SEGV", KilledBy(SIGSEGV), {}},
      {"2grbig\n", "getrandom:signal=ABRT:when=" + naming, "ABRT", KilledBy(SIGABRT), {}},
      {"1grbig\n", "getrandom:signal=BUS:when=" + naming, "BUS", KilledBy(SIGBUS), {}},
      {"2grbig\n", "getrandom:signal=ILL:when=" + naming, "ILL", KilledBy(SIGILL), {}},
      {"1grbig\n", "getrandom:signal=FPE:when=" + naming, "FPE", KilledBy(SIGFPE), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + c.call);
    TempDirectory temp;
    temp.Write("grbig.nam", GraphicNames(10));
    temp.Write("grbig.dat", Bitmaps(10));
    const std::string log = (temp.path() / "strace.log").string();
    ProgramProcess program({"strace", "-o", log, "-e", "trace=getrandom,openat,renameat2", "-e",
                            std::string("inject=") + c.call, kBinary},
                           temp.str());
    program.Send(c.keys);
    EXPECT_EQ(program.Wait(), c.status) << program.output();
    const std::string trace = temp.Read("strace.log");
    const std::size_t signal_at = trace.find(std::string("--- SIG") + c.signal_name);
    ASSERT_NE(signal_at, std::string::npos) << trace;
    EXPECT_NE(trace.rfind("O_CREAT|O_EXCL|O_NOFOLLOW", signal_at), std::string::npos)
        << "the signal came before the target's file was created\n"
        << trace;
    EXPECT_TRUE(StagedFiles(temp.path()).empty());
    EXPECT_EQ(CountPictures(temp.path()).count, 0);
    for (const char* name : {"big.sdr", "big.shp"}) {
      const bool left =
          std::find(c.targets_left.begin(), c.targets_left.end(), name) != c.targets_left.end();
      EXPECT_EQ(fs::exists(temp.path() / name), left) << name;
    }
    if (!c.targets_left.empty()) {
      EXPECT_EQ(fs::file_size(temp.path() / "big.shp"), 10 * kStandardShapeBytes);
    }
  }
}

// Standard input, output or error closed when the program starts (`meldix <&- > log`): each is
// taken as /dev/null, so a closed input is an input that ends, and nothing the program opens
// later (a target among them) is taken for standard output.
TEST(ClosedStandardStreams, ClosedInputEndsAtTheMenuAndNoFileTakesTheirPlace) {
  struct Case {
    const char* redirections;
    const char* keys;
  };
  const Case cases[] = {
      {"<&-", ""},
      {"<&- >&- 2>&-", ""},
      {">&- 2>&-", "1grtest\n6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redirections);
    TempDirectory temp;
    temp.Write("grtest.nam", GraphicNames(3));
    temp.Write("grtest.dat", Bitmaps(3));
    ProgramProcess program({"sh", "-c", std::string("exec \"$0\" ") + c.redirections, kBinary},
                           temp.str());
    program.Send(c.keys);
    EXPECT_EQ(program.Wait(std::chrono::seconds(10)), 0) << program.output();
    if (std::string_view(c.redirections).starts_with("<&-")) {
      EXPECT_EQ(program.output().ends_with("    THANK YOU!\n"),
                std::string_view(c.redirections) == "<&-")
          << program.output();
    } else {
      EXPECT_EQ(temp.Read("test.sdr"), temp.Read("grtest.nam"));
      EXPECT_EQ(fs::file_size(temp.path() / "test.shp"), 3 * kStandardShapeBytes);
    }
  }
}

// A transcript that cannot be written is a failure of writing like any other: "Disk full" (61)
// for a full device or a file past the size limit (SIGXFSZ, which would kill the program with
// its files half written, is ignored), the incomplete targets removed, and the report itself,
// which cannot be written either, given up without a loop or a hang.
TEST(LostTranscript, IsReportedAsAFailureOfWriting) {
  struct Case {
    const char* shell;  // runs the program as "$0"
    int graphics;
  };
  const Case cases[] = {
      {"exec \"$0\" > /dev/full", 3},
      // 40 or 80 KiB (the shell's blocks are 512 or 1024 bytes): too small for the progress
      // lines of 2,000 pictures, not for the title screen, the listing or a picture.
      {"ulimit -f 80; exec \"$0\" > transcript", 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    TempDirectory temp;
    temp.Write("grtest.nam", GraphicNames(c.graphics));
    temp.Write("grtest.dat", Bitmaps(c.graphics));
    ProgramProcess program({"sh", "-c", c.shell, kBinary}, temp.str());
    program.Send("2grtest\n6");
    EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 61);
    const Pictures pictures = CountPictures(temp.path());
    EXPECT_LT(pictures.count, c.graphics);
    EXPECT_EQ(pictures.cut_short, 0);
    EXPECT_TRUE(StagedFiles(temp.path()).empty());
  }
}

}  // namespace
}  // namespace meldix::testing
