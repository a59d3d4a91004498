// The built program at a terminal, ended by SIGTERM or SIGHUP in the middle of a conversion:
// the terminal gets its modes back and a visible cursor, the targets being written are
// removed (pictures finished before stay), and the exit status is 128 + the signal's number.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "faults/pictures_written.h"
#include "support/directory_entries.h"
#include "support/library_bytes.h"
#include "support/program_process.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = MELDIX_BINARY;
// Big enough that the conversion is still running when the test stops it.
constexpr int kGraphics = 20000;
constexpr int kAttempts = 5;

// Starts a conversion of a large library (choice '1' or '2'), stops the program while the
// conversion is under way, sends `signal_number` and checks how it ended. False, with nothing
// checked, when the conversion was over before the program could be stopped.
bool SignalMidConversion(int signal_number, char choice, int status) {
  TempDirectory temp;
  temp.Write("grbig.nam", GraphicNames(kGraphics));
  temp.Write("grbig.dat", Bitmaps(kGraphics));
  ProgramProcess program(kBinary, temp.str(), {.terminal = true});
  if (!program.WaitForOutput("Version 1.0")) {
    ADD_FAILURE() << program.output();
    return true;
  }
  // Keys typed ahead are taken in order; the screen is not read (only changed cells are
  // sent), the first target appearing shows that the conversion has begun: the library's
  // shape file under its temporary name, or a picture put in place.
  program.Send(std::string(1, choice) + "grbig\r");
  const auto begun = [&] {
    return choice == '1' ? LargestStagedFile(temp.path()) > 0
                         : fs::exists(temp.path() / "G0000002.ART");
  };
  if (!program.WaitUntil(begun)) {
    ADD_FAILURE() << "the conversion never began";
    return true;
  }

  // Stopped, the conversion can be seen to be under way before the signal comes.
  program.Signal(SIGSTOP);
  const bool under_way = choice == '1' ? !fs::exists(temp.path() / "big.shp")
                                       : CountPictures(temp.path()).count < kGraphics;
  if (!under_way) {
    program.Signal(SIGKILL);
    program.Signal(SIGCONT);
    program.Wait();
    return false;
  }
  const std::size_t before_signal = program.output().size();
  program.Signal(signal_number);
  program.Signal(SIGCONT);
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
  return true;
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
    // A loaded machine may hold the test back until the conversion is over; such a try proves
    // nothing and is made again.
    bool stopped_in_time = false;
    for (int attempt = 1; attempt <= kAttempts && !stopped_in_time; ++attempt) {
      SCOPED_TRACE(attempt);
      stopped_in_time = SignalMidConversion(c.signal_number, c.choice, c.status);
    }
    EXPECT_TRUE(stopped_in_time) << "the conversion always ended before it could be stopped";
  }
}

}  // namespace
}  // namespace meldix::testing
