// The built program in a pseudo-terminal of 80 x 25, read back through a terminal emulator:
// what a person sees, the keys as a terminal sends them, and the terminal handed back on every
// way out.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>

#include "pty_session.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

constexpr std::string_view kTitle = "   MELDIX     Version 1.0   ";
constexpr std::string_view kNewsroom = "Newsroom Not Yet Available, See Docs";

class ProgramInTerminal : public ::testing::Test {
 protected:
  void Start(int rows = 25, int columns = 80) {
    session_.emplace(MELDIX_BINARY, directory_.str(), rows, columns);
  }
  bool WaitForTitle() { return session_->WaitForText(1, "MELDIX     Version 1.0"); }
  PtySession& session() { return *session_; }

  // The modes the program found are back, and the cursor is shown.
  void ExpectTerminalHandedBack() {
    EXPECT_TRUE(SameModes(session().modes(), session().initial_modes()));
    EXPECT_TRUE(session().screen().cursor_visible());
  }

  TempDirectory directory_;
  std::optional<PtySession> session_;
};

TEST_F(ProgramInTerminal, TitleScreenInItsColoursWithTheCursorHidden) {
  Start();
  ASSERT_TRUE(WaitForTitle()) << session().screen().Row(1);
  const VtermScreen& screen = session().screen();
  // The blue double frame on the border of the screen.
  EXPECT_EQ(screen.CodePoint(1, 1), U'╔');
  EXPECT_EQ(screen.CodePoint(1, 2), U'═');
  EXPECT_EQ(screen.CodePoint(1, 80), U'╗');
  EXPECT_EQ(screen.CodePoint(2, 1), U'║');
  EXPECT_EQ(screen.CodePoint(24, 80), U'║');
  EXPECT_EQ(screen.CodePoint(25, 1), U'╚');
  EXPECT_EQ(screen.CodePoint(25, 80), U'╝');
  EXPECT_EQ(screen.PcAttribute(1, 1), 1);
  EXPECT_EQ(screen.PcAttribute(13, 80), 1);
  // The yellow title over the top frame line, from column 25.
  EXPECT_EQ(screen.Row(1).find(kTitle), 24u * 3);
  for (int column = 25; column <= 52; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(screen.PcAttribute(1, column), 14);
  }
  EXPECT_EQ(screen.CodePoint(1, 24), U'═');
  EXPECT_EQ(screen.CodePoint(1, 53), U'═');
  EXPECT_EQ(screen.Row(12),
            "║        1. Print Shop Library to PrintMaster/NewsMaster Library               ║");
  EXPECT_EQ(screen.PcAttribute(12, 10), 7);
  EXPECT_EQ(screen.PcAttribute(12, 2), 7);
  EXPECT_NE(screen.Row(25).find(
                "PFS: First Publisher (TM) Software Publishing -- Newsroom (TM) Springboard"),
            std::string::npos);
  EXPECT_FALSE(screen.cursor_visible());

  // Raw mode while the menu waits: no echo, no line editing, Ctrl-C and Ctrl-S are keys.
  termios modes = session().modes();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(modes.c_iflag & IXON, 0u);
}

TEST_F(ProgramInTerminal, KeySixEndsWithStatusZeroAndHandsTheTerminalBack) {
  Start();
  ASSERT_TRUE(WaitForTitle());
  session().Send("6");
  EXPECT_EQ(session().WaitForExit(), 0);
  const VtermScreen& screen = session().screen();
  EXPECT_EQ(screen.Row(1), "    MELDIX  Version 1.0");
  EXPECT_EQ(screen.Row(22), "    THANK YOU!");
  EXPECT_EQ(screen.Row(25), "");
  EXPECT_EQ(screen.PcAttribute(22, 5), 7);
  // The notice stays; the shell's prompt follows on row 24.
  EXPECT_EQ(screen.cursor_row(), 24);
  EXPECT_EQ(screen.cursor_column(), 1);
  ExpectTerminalHandedBack();
}

// The row that shows `text`, 0 when none does.
int RowShowing(const VtermScreen& screen, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (screen.Row(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

TEST_F(ProgramInTerminal, AnEndingSignalHandsTheTerminalBackWithThePromptOnALineOfItsOwn) {
  struct Case {
    int signal_number;
    int status;  // 128 + the signal's number
    bool at_line_entry;
  };
  const Case cases[] = {{SIGTERM, 143, false}, {SIGHUP, 129, false}, {SIGTERM, 143, true}};
  directory_.Write("GRTEST.NAM", "HEART           ");
  directory_.Write("GRTEST.DAT", std::string(572, '\0'));
  for (const Case& c : cases) {
    SCOPED_TRACE(sigdescr_np(c.signal_number) +
                 std::string(c.at_line_entry ? " at a line entry" : ""));
    Start();
    ASSERT_TRUE(WaitForTitle());
    if (c.at_line_entry) {
      session().Send("1");
      ASSERT_TRUE(
          session().WaitFor([](const VtermScreen& screen) { return screen.cursor_visible(); }));
      session().Send("ab");
      ASSERT_TRUE(session().WaitFor(
          [](const VtermScreen& screen) { return RowShowing(screen, "? ab") != 0; }));
    }
    const int entry_row = RowShowing(session().screen(), "? ab");
    ASSERT_EQ(kill(session().pid(), c.signal_number), 0);
    EXPECT_EQ(session().WaitForExit(), c.status);
    ExpectTerminalHandedBack();
    // The screen stays; the cursor starts a line of its own below it (the title screen fills
    // the terminal, so it moves up a row), where the shell's prompt comes.
    const VtermScreen& screen = session().screen();
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.Row(screen.cursor_row()), "");
    if (c.at_line_entry) {
      EXPECT_EQ(screen.cursor_row(), entry_row + 1);
      EXPECT_EQ(screen.Row(entry_row), "? ab");
    } else {
      EXPECT_EQ(screen.cursor_row(), 25);
      EXPECT_EQ(screen.Row(11),
                "║        1. Print Shop Library to PrintMaster/NewsMaster Library               ║");
    }
  }
}

TEST_F(ProgramInTerminal, CrashSignalHandsTheTerminalBackAndTakesItsDefaultAction) {
  Start();
  ASSERT_TRUE(WaitForTitle());
  ASSERT_EQ(kill(session().pid(), SIGSEGV), 0);
  EXPECT_EQ(session().WaitForExit(), KilledBy(SIGSEGV));
  ExpectTerminalHandedBack();
}

// The notice and the menu wait for their key in a poll without a timeout: no timer, no busy
// loop.
TEST_F(ProgramInTerminal, WaitingForAKeyUsesNoProcessorTime) {
  Start();
  ASSERT_TRUE(WaitForTitle());
  session().Send("5");
  ASSERT_TRUE(session().WaitForText(1, kNewsroom));
  EXPECT_TRUE(session().Settle()) << "the notice does not wait for its key";
  session().Send("x");
  ASSERT_TRUE(WaitForTitle());
  EXPECT_TRUE(session().Settle()) << "the menu does not wait for its key";
  session().Send("6");
  ASSERT_EQ(session().WaitForExit(), 0);
  EXPECT_LT(session().cpu_time().count(), 300);
}

TEST_F(ProgramInTerminal, KeysAsATerminalSendsThemEndTheNewsroomNotice) {
  Start();
  ASSERT_TRUE(WaitForTitle());
  // Cursor up, F1 (SS3 and rxvt forms), Alt-N and a lone Esc: each ends the notice as one
  // key, and none of its bytes is taken as a menu choice afterwards.
  const std::string_view keys[] = {"\x1b[A", "\x1bOP", "\x1b[11~", "\x1bn", "\x1b", "\xc3\xa9"};
  for (std::string_view key : keys) {
    SCOPED_TRACE(std::string(key.substr(1)));
    session().Send("5");
    ASSERT_TRUE(session().WaitForText(1, kNewsroom)) << session().screen().Row(1);
    EXPECT_EQ(session().screen().Row(2), "");
    session().Send(key);
    ASSERT_TRUE(WaitForTitle()) << session().screen().Row(1);
  }
  session().Send("6");
  EXPECT_EQ(session().WaitForExit(), 0);
}

TEST_F(ProgramInTerminal, CtrlCInALineEntryIsABreakNotASignal) {
  // One Print Shop library, so that choice 1 asks for a name.
  directory_.Write("GRTEST.NAM", "HEART           ");
  directory_.Write("GRTEST.DAT", std::string(572, '\0'));
  Start();
  ASSERT_TRUE(WaitForTitle());
  session().Send("1");
  // The line entry shows the cursor.
  ASSERT_TRUE(session().WaitFor([](const VtermScreen& screen) { return screen.cursor_visible(); }));
  session().Send("ab\x03");
  ASSERT_TRUE(session().WaitFor([](const VtermScreen& screen) {
    for (int row = 1; row <= 25; ++row) {
      if (screen.Row(row) == "Hit any key to return to system") return true;
    }
    return false;
  }));
  // Keys typed during the pause before the wait are dropped: the key comes once the program
  // waits for it.
  ASSERT_TRUE(session().Settle());
  session().Send("x");
  EXPECT_EQ(session().WaitForExit(), 130);
  ExpectTerminalHandedBack();
}

TEST_F(ProgramInTerminal, TooSmallWindowShowsANoticeAndKeysWaitUntilItIsBigEnough) {
  Start();
  ASSERT_TRUE(WaitForTitle());
  session().Resize(20, 70);
  kill(session().pid(), SIGWINCH);  // the kernel sends it too; twice does no harm
  ASSERT_TRUE(session().WaitForText(
      1, "MELDIX needs a terminal of at least 80 x 25 (this one is 70 x 20)"));
  EXPECT_EQ(session().screen().Row(2), "");
  // A key typed behind the notice is not taken while the screen cannot be seen: read, the
  // program waits for more.
  session().Send("6");
  ASSERT_TRUE(session().Settle());
  EXPECT_EQ(session().screen().Row(1),
            "MELDIX needs a terminal of at least 80 x 25 (this one is 70 x 20)");
  session().Resize(40, 40);
  ASSERT_TRUE(session().WaitForText(2, "80 x 25 (this one is 40 x 40)"));
  EXPECT_EQ(session().screen().Row(1), "MELDIX needs a terminal of at least");
  // Big enough again: the screen comes back, and then the key is taken.
  session().Resize(25, 80);
  EXPECT_EQ(session().WaitForExit(), 0);
  EXPECT_EQ(session().screen().Row(22), "    THANK YOU!");
}

TEST_F(ProgramInTerminal, CtrlCBreaksBehindTheNoticeAndTheLastScreenIsWrittenOutAtTheEnd) {
  directory_.Write("GRTEST.NAM", "HEART           ");
  directory_.Write("GRTEST.DAT", std::string(572, '\0'));
  Start();
  ASSERT_TRUE(WaitForTitle());
  session().Send("1");
  ASSERT_TRUE(session().WaitFor([](const VtermScreen& screen) { return screen.cursor_visible(); }));
  session().Resize(20, 70);
  ASSERT_TRUE(session().WaitForText(1, "MELDIX needs a terminal of at least 80 x 25"));
  // Typed blind, "ab" gives way to the break; the break's own key wait is behind the notice too,
  // and Ctrl-C answers it once the program waits for it.
  session().Send("ab\x03");
  ASSERT_TRUE(session().Settle());
  session().Send("\x03");
  EXPECT_EQ(session().WaitForExit(), 130);
  session().Quiet();
  // The last screen, written out plainly: the selection's rows, the break, the key prompt.
  const VtermScreen& screen = session().screen();
  EXPECT_NE(RowShowing(screen, "Print Shop Libraries are on this directory"), 0) << screen.Row(1);
  EXPECT_NE(RowShowing(screen, "? *Break*"), 0);
  EXPECT_NE(RowShowing(screen, "Hit any key to return to system"), 0);
  ExpectTerminalHandedBack();
}

TEST_F(ProgramInTerminal, StartedInATooSmallWindowWaitsForItToGrow) {
  Start(24, 80);
  ASSERT_TRUE(session().WaitForText(1, "(this one is 80 x 24)"));
  session().Resize(25, 80);
  ASSERT_TRUE(WaitForTitle());
  session().Send("6");
  EXPECT_EQ(session().WaitForExit(), 0);
}

TEST_F(ProgramInTerminal, AnUnchangedScreenSendsAlmostNothing) {
  Start();
  ASSERT_TRUE(WaitForTitle());
  std::size_t after_first_frame = session().bytes_read();
  // A key that matches nothing redraws the same title screen.
  session().Send("x");
  ASSERT_TRUE(session().Settle());
  session().Send("x");
  ASSERT_TRUE(session().Settle());
  EXPECT_LT(session().bytes_read() - after_first_frame, 40u);
}

// Bells that ring between two frames reach the terminal as one: names padded with bell bytes
// (eleven a name), and a paste far longer than a line entry takes (a bell a refused byte).
TEST_F(ProgramInTerminal, BellsBetweenTwoFramesAreSentAsOne) {
  constexpr int kNames = 200;
  std::string names;
  for (int i = 0; i < kNames; ++i)
    names += "BELL" + std::string(1, static_cast<char>('A' + i % 26)) + std::string(11, '\a');
  directory_.Write("GRBELL.NAM", names);
  directory_.Write("GRBELL.DAT", std::string(572 * kNames, '\0'));
  Start();
  ASSERT_TRUE(WaitForTitle());
  session().Send("1grbell\r");
  ASSERT_TRUE(session().WaitFor([](const VtermScreen& screen) {
    return RowShowing(screen, "Press any key") != 0 ||
           RowShowing(screen, "MELDIX     Version") != 0;
  }));
  EXPECT_GT(session().screen().bells(), 0);
  EXPECT_LT(session().screen().bells(), 50) << "for " << kNames * 11 << " bell bytes";

  const int bells_before_paste = session().screen().bells();
  session().Send("x");  // back to the menu
  ASSERT_TRUE(WaitForTitle());
  session().Send("1");
  ASSERT_TRUE(session().WaitFor([](const VtermScreen& screen) { return screen.cursor_visible(); }));
  session().Send(std::string(1000, 'x'));
  ASSERT_TRUE(session().Settle());
  const int paste_bells = session().screen().bells() - bells_before_paste;
  EXPECT_GT(paste_bells, 0);
  EXPECT_LT(paste_bells, 20) << "for 745 refused bytes";
}

}  // namespace
}  // namespace meldix::testing
