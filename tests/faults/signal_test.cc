// The built program at a terminal, ended by SIGTERM or SIGHUP in the middle of a conversion:
// the terminal gets its modes back and a visible cursor, the targets being written are
// removed (pictures finished before stay), and the exit status is 128 + the signal's number.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "support/library_bytes.h"
#include "support/program_process.h"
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
    // sent), the first target appearing shows that the conversion has begun.
    program.Send(std::string(1, c.choice) + "grbig\r");
    const fs::path first_target = temp.path() / (c.choice == '1' ? "big.shp" : "G0000002.ART");
    ASSERT_TRUE(program.WaitUntil([&] { return fs::exists(first_target); }));

    // Stopped, the conversion can be seen to be under way before the signal comes.
    program.Signal(SIGSTOP);
    if (c.choice == '1') {
      ASSERT_TRUE(fs::exists(temp.path() / "big.shp"));
      ASSERT_LT(fs::file_size(temp.path() / "big.shp"), kGraphics * kStandardShapeBytes)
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

}  // namespace
}  // namespace meldix::testing
