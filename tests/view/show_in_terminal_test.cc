// `meldix show` in a pseudo-terminal read back through a terminal emulator: each drawing mode
// cell by cell, sixel images decoded back to pixels, the choice of mode from the terminal's
// answer, and the terminal handed back with no answer left in its input, also after Ctrl-C.

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "pty_session.h"
#include "support/pixel_pattern.h"
#include "support/temp_directory.h"
#include "view_libraries.h"

namespace meldix::testing {
namespace {

constexpr std::string_view kQuery = "\x1b[c";
constexpr std::string_view kSixelAnswer = "\x1b]10;rgb:ffff/ffff/ffff\x1b\\\x1b[?62;4;22c";
constexpr std::string_view kPlainAnswer = "\x1b[?1;2c";

class ShowInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePatternLibrary(directory_);
    WritePrintShopLibrary(directory_);
  }

  // Runs `meldix ARGUMENTS` in a terminal of `columns`; when it asks the terminal, `answer`
  // (nullopt: no answer at all) is what the terminal sends back. Returns the exit status.
  int Run(const std::vector<std::string>& arguments, std::optional<std::string_view> answer,
          int columns = 80) {
    std::vector<std::string> argv = {MELDIX_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunArgv(argv, answer, columns);
  }
  int RunArgv(const std::vector<std::string>& argv, std::optional<std::string_view> answer,
              int columns = 80) {
    session_.emplace(argv, directory_.str(), 25, columns);
    if (answer) {
      EXPECT_TRUE(session_->Answer(kQuery, *answer)) << "the terminal was not asked";
    }
    return session_->WaitForExit(std::chrono::seconds(10));
  }
  std::vector<std::string> Rows(int count) const {
    std::vector<std::string> rows;
    for (int row = 1; row <= count; ++row) rows.push_back(session_->screen().Row(row));
    return rows;
  }
  bool Asked() const { return session_->output().find(kQuery) != std::string::npos; }
  void ExpectTerminalHandedBack() {
    EXPECT_TRUE(SameModes(session_->modes(), session_->initial_modes()));
  }

  TempDirectory directory_;
  std::optional<PtySession> session_;
};

TEST_F(ShowInTerminal, EachTextModeCellByCell) {
  struct Case {
    std::string mode;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"braille", {"⠑⣤⠊      ⠑⣤⠊", "⠮⠤⠵      ⠮⠤⠵", "1 Cross  2 x_y", ""}},
      {"blocks",
       {"▚ ▞      ▚ ▞", " █        █", "▞ ▚      ▞ ▚", "▀▀▀      ▀▀▀", "1 Cross  2 x_y", ""}},
      {"ascii",
       {"#....#   #....#", ".#..#.   .#..#.", "..##..   ..##..", "..##..   ..##..",
        ".#..#.   .#..#.", "#....#   #....#", "######   ######", "......   ......",
        "1 Cross  2 x_y", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A mode given: nothing to ask the terminal.
    ASSERT_EQ(Run({"show", "pattern", "--mode", c.mode}, std::nullopt), 0);
    EXPECT_FALSE(Asked());
    EXPECT_EQ(Rows(static_cast<int>(c.rows.size())), c.rows);
    // No escape sequence but the terminal's own line ends: no colour is forced.
    EXPECT_EQ(session_->output().find('\x1b'), std::string::npos);
    ExpectTerminalHandedBack();
  }
}

TEST_F(ShowInTerminal, SixelImagesDecodeToThePixelsInTheTerminalsForeground) {
  ASSERT_EQ(Run({"show", "PATTERN.SHP", "--mode", "sixel"}, kSixelAnswer), 0);
  const std::string& output = session_->output();
  const std::size_t second = output.find("\x1bP", output.find("\x1b\\"));
  ASSERT_NE(second, std::string::npos);
  for (std::size_t at : {output.find("\x1bP"), second}) {
    const SixelImage image = DecodeSixel(std::string_view(output).substr(at));
    EXPECT_TRUE(image.transparent_paper);
    EXPECT_EQ(image.Pattern(1), kCross);
    EXPECT_EQ(image.colours, (std::vector<std::pair<int, std::string>>{{1, "100;100;100"}}));
  }
  // One image a row (the terminal gives no cell size), each label on the line under it.
  EXPECT_EQ(Rows(5), (std::vector<std::string>{"", "1 Cross", "", "", "2 x_y"}));
  ExpectTerminalHandedBack();
}

TEST_F(ShowInTerminal, TheDefaultModeFollowsTheTerminalsAnswer) {
  struct Case {
    const char* what;
    std::optional<std::string_view> answer;
    bool sixel;
  };
  for (const Case& c : {Case{"sixel", kSixelAnswer, true}, Case{"no sixel", kPlainAnswer, false},
                        Case{"no answer", std::nullopt, false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run({"show", "pattern"}, c.answer), 0);
    EXPECT_TRUE(Asked());
    EXPECT_EQ(session_->output().find("\x1bP") != std::string::npos, c.sixel);
    if (!c.sixel) {
      EXPECT_EQ(Rows(3)[0], "⠑⣤⠊      ⠑⣤⠊");
    }
    ExpectTerminalHandedBack();
  }
}

TEST_F(ShowInTerminal, NoAnswerIsLeftInTheInput) {
  // Nothing of the answer, nor what was typed with it, is left in the terminal for the shell
  // to read once the program has ended.
  std::string answer(kSixelAnswer);
  answer += "typed\r";
  ASSERT_EQ(Run({"show", "pattern"}, answer), 0);
  EXPECT_EQ(session_->UnreadInput(), 0u);
}

TEST_F(ShowInTerminal, CtrlCWhileWaitingForTheAnswerHandsTheTerminalBack) {
  EXPECT_EQ(Run({"show", "pattern"}, "\x03"), 128 + SIGINT);
  ExpectTerminalHandedBack();
  EXPECT_EQ(session_->output().find("⠑"), std::string::npos);
}

TEST_F(ShowInTerminal, WiderThanTheTerminalIsScaledDownAndSaidSo) {
  ASSERT_EQ(Run({"show", "grtest", "--mode", "braille", "--graphic", "2"}, std::nullopt, 30), 0);
  // 88 pixels in 30 cells of 2: 60 pixels across, 35 rows, 9 rows of cells; the label under
  // them. The message (on standard error) runs over several rows of 30.
  std::string all_rows;
  int label_row = 0;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = session_->screen().Row(row);
    all_rows += text;
    if (text == "2 BIRTHDAY CAKE") label_row = row;
  }
  EXPECT_NE(all_rows.find("scaled down to fit 30 columns"), std::string::npos) << all_rows;
  ASSERT_GT(label_row, 9);
  for (int row = label_row - 9; row < label_row; ++row) {
    SCOPED_TRACE(row);
    const std::string text = session_->screen().Row(row);
    // Braille cells only (U+2800 to U+28FF, three bytes each), at most 30 of them.
    ASSERT_EQ(text.size() % 3, 0u) << text;
    EXPECT_LE(text.size(), 30u * 3);
    for (std::size_t i = 0; i < text.size(); i += 3) {
      EXPECT_EQ(text[i], '\xE2');
      EXPECT_TRUE(text[i + 1] >= '\xA0' && text[i + 1] <= '\xA3') << text;
    }
  }
}

}  // namespace
}  // namespace meldix::testing
