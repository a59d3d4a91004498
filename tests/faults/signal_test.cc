// The built program at a terminal, ended by SIGTERM or SIGHUP in the middle of a conversion:
// the terminal gets its modes back and a visible cursor, the targets being written are
// removed (pictures finished before stay), and the exit status is 128 + the signal's number.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "faults/pictures_written.h"
#include "support/directory_entries.h"
#include "support/library_bytes.h"
#include "support/program_process.h"
#include "support/syscall_hold.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = MELDIX_BINARY;
constexpr int kGraphics = 20000;

// Starts a conversion of a large library (choice '1' or '2'), holds the program still once the
// conversion is under way (it takes a few tens of milliseconds: too short to be caught from
// outside), sends `signal_number` and checks how it ended.
void SignalMidConversion(int signal_number, char choice, int status) {
  TempDirectory temp;
  temp.Write("grbig.nam", GraphicNames(kGraphics));
  temp.Write("grbig.dat", Bitmaps(kGraphics));
  ProgramProcess program(kBinary, temp.str(), {.terminal = true});
  ASSERT_TRUE(program.WaitForOutput("Version 1.0")) << program.output();
  // The first target appearing shows that the conversion has begun: the library's shape file
  // under its temporary name, or a picture put in place.
  const auto begun = [&] {
    return choice == '1' ? LargestStagedFile(temp.path()) > 0
                         : fs::exists(temp.path() / "G0000002.ART");
  };
  std::size_t before_signal = 0;
  {
    SyscallHold hold(program.pid());
    program.Send(std::string(1, choice) + "grbig\r");
    ASSERT_TRUE(hold.RunUntil(
        begun, [&] { program.ReadAvailable(std::chrono::milliseconds(0)); },
        std::chrono::seconds(20)))
        << "the conversion never began";
    ASSERT_TRUE(choice == '1' ? !fs::exists(temp.path() / "big.shp")
                              : CountPictures(temp.path()).count < kGraphics);
    before_signal = program.output().size();
    // Comes as the program goes on.
    program.Signal(signal_number);
  }
  EXPECT_EQ(program.Wait(), status);

  const termios start = program.modes_at_start();
  const termios now = program.CurrentModes();
  constexpr tcflag_t kLocalModes = ICANON | ECHO | ISIG | IEXTEN;
  constexpr tcflag_t kInputModes = IXON | ICRNL;
  EXPECT_EQ(now.c_lflag & kLocalModes, start.c_lflag & kLocalModes);
  EXPECT_EQ(now.c_iflag & kInputModes, start.c_iflag & kInputModes);
  EXPECT_NE(program.output().find("\x1b[?25h", before_signal), std::string::npos)
      << "the cursor is not shown again";

  EXPECT_TRUE(StagedFiles(temp.path()).empty());
  if (choice == '1') {
    EXPECT_FALSE(fs::exists(temp.path() / "big.sdr"));
    EXPECT_FALSE(fs::exists(temp.path() / "big.shp"));
  } else {
    const Pictures pictures = CountPictures(temp.path());
    EXPECT_GT(pictures.count, 0);
    EXPECT_EQ(pictures.cut_short, 0) << "a picture cut short was left";
  }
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
    SignalMidConversion(c.signal_number, c.choice, c.status);
  }
}

}  // namespace
}  // namespace meldix::testing
