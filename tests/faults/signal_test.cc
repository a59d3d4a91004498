// The built program at a terminal, ended by SIGTERM or SIGHUP in the middle of a conversion:
// the terminal gets its modes back and a visible cursor, the targets being written are
// removed (pictures finished before stay), and the exit status is 128 + the signal's number.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/library_bytes.h"
#include "support/program_process.h"
#include "support/staged_files.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = MELDIX_BINARY;
// Big enough that the conversion is still running when the test stops it.
constexpr int kGraphics = 20000;

struct Pictures {
  int count = 0;
  int cut_short = 0;  // not the 1,256 bytes of a whole Print Shop picture
};
Pictures CountPictures(const fs::path& directory) {
  Pictures pictures;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.path().extension() != ".ART") continue;
    ++pictures.count;
    if (fs::file_size(entry.path()) != 1256) ++pictures.cut_short;
  }
  return pictures;
}

TEST(SignalTest, EndsMidConversionWithTheTerminalRestoredAndTargetsRemoved) {
  struct Case {
    int signal_number;
    char choice;
    int status;
  };
  const Case cases[] = {{SIGTERM, '1', 143}, {SIGHUP, '2', 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    TempDirectory temp;
    temp.Write("grbig.nam", GraphicNames(kGraphics));
    temp.Write("grbig.dat", Bitmaps(kGraphics));
    ProgramProcess program(kBinary, temp.str(), {.terminal = true});
    ASSERT_TRUE(program.WaitForOutput("Version 1.0")) << program.output();
    // Keys typed ahead are taken in order; the screen is not read (only changed cells are
    // sent), the first target appearing shows that the conversion has begun: the library's
    // shape file under its temporary name, or a picture put in place.
    program.Send(std::string(1, c.choice) + "grbig\r");
    const auto begun = [&] {
      return c.choice == '1' ? LargestStagedFile(temp.path()) > 0
                             : fs::exists(temp.path() / "G0000002.ART");
    };
    ASSERT_TRUE(program.WaitUntil(begun));

    // Stopped, the conversion can be seen to be under way before the signal comes.
    program.Signal(SIGSTOP);
    if (c.choice == '1') {
      ASSERT_FALSE(fs::exists(temp.path() / "big.shp"))
          << "the conversion ended before it could be stopped";
    } else {
      ASSERT_LT(CountPictures(temp.path()).count, kGraphics)
          << "the conversion ended before it could be stopped";
    }
    const std::size_t before_signal = program.output().size();
    program.Signal(c.signal_number);
    program.Signal(SIGCONT);
    EXPECT_EQ(program.Wait(), c.status);

    const termios start = program.modes_at_start();
    const termios now = program.CurrentModes();
    constexpr tcflag_t kLocalModes = ICANON | ECHO | ISIG | IEXTEN;
    constexpr tcflag_t kInputModes = IXON | ICRNL;
    EXPECT_EQ(now.c_lflag & kLocalModes, start.c_lflag & kLocalModes);
    EXPECT_EQ(now.c_iflag & kInputModes, start.c_iflag & kInputModes);
    EXPECT_NE(program.output().find("\x1b[?25h", before_signal), std::string::npos)
        << "the cursor is not shown again";

    EXPECT_TRUE(StagedFiles(temp.path()).empty());
    if (c.choice == '1') {
      EXPECT_FALSE(fs::exists(temp.path() / "big.sdr"));
      EXPECT_FALSE(fs::exists(temp.path() / "big.shp"));
    } else {
      const Pictures pictures = CountPictures(temp.path());
      EXPECT_GT(pictures.count, 0);
      EXPECT_EQ(pictures.cut_short, 0) << "a picture cut short was left";
    }
  }
}

// The signal comes the moment a target's file is being created, before a byte of it is
// written: strace delivers it as the program draws the random part of the temporary name (its
// second getrandom call; the first is the C library's at start), and the program holds it
// back until the new file is among those it removes. Or it comes as the first file of a
// library is put in place, and is held back until the second is there too.
TEST(SignalTest, SignalAsATargetIsCreatedOrPutInPlaceLeavesNothingHalf) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed or may not trace here";
  }
  struct Case {
    const char* keys;
    const char* call;  // where the signal comes
    const char* signal_name;
    int status;
    std::vector<std::string> targets_left;
  };
  const Case cases[] = {
      {"1grbig\n", "getrandom:signal=TERM:when=2", "TERM", 143, {}},
      {"2grbig\n", "getrandom:signal=HUP:when=2", "HUP", 129, {}},
      {"1grbig\n", "renameat2:signal=TERM:when=1", "TERM", 143, {"big.sdr", "big.shp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + c.call);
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

}  // namespace
}  // namespace meldix::testing
