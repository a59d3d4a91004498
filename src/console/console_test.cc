/*
 * Tests the console from outside: each test prints or types, then compares screen rows, the
 * cursor, beeps, recorded frames or the keys left over. The fixture supplies a shared console with
 * its display and keyboard, and Row, which gives a row without trailing blanks. Tests that compare
 * rows over a table of cases call Start before each case, because the cases share that console.
 * The shared console behaves as redirected, so the tests of the closing question build a second,
 * interactive Console on the same display and keyboard.
 */
#include "console/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "console/utilities.h"
#include "support/console_fixture.h"

namespace meldix::console {
namespace {

using base::Break;
using base::ErrorNumber;
using base::Failure;
using ::testing::Property;
using ::testing::Throws;

// Five of these fill the 80 columns exactly, the case in which a wrap is left pending.
constexpr std::string_view kSixteen = "ABCDEFGHIJKLMNOP";

// The report line: the message, then the module name padded to 8 and the fixed location.
std::string ReportLine(const std::string& message) {
  // Spelled out here instead of taken from console.cc, so a change to the text there makes the
  // tests fail.
  return message + " in module TRESKOL  at address 0000:0000";
}

class ConsoleTest : public ::testing::Test, protected meldix::testing::ConsoleFixture {
 protected:
  // A cleared whole screen again, for the next case of a table.
  void Start() {
    // The view is widened first, so that ClearView blanks all 25 rows and leaves the cursor in row
    // 1. Beep and discard counts are not reset.
    console.SetView(1, 25);
    console.ClearView();
  }
  // The cursor as the screen shows it (the console hands it over on every refresh).
  std::pair<int, int> ShownCursor() {
    // Needed because the screen's cursor fields change only on a refresh. A pending wrap shows up
    // here as column 80.
    console.Refresh();
    return {console.screen().cursor_row, console.screen().cursor_column};
  }
};

TEST_F(ConsoleTest, FiveSixteenByteItemsFillOneRowWithoutAnEmptyRowAfter) {
  for (int item = 0; item < 5; ++item) console.PrintItem(kSixteen);
  // Row 1 is full and the cursor stands in the pending column, so the next byte would go to row 2
  // although nothing has moved yet.
  EXPECT_EQ(console.CursorRow(), 2);
  // The line end uses up the pending wrap. Were the wrap carried out at once, "next" would land in
  // row 3.
  console.PrintLine("");
  console.PrintItem("next");
  EXPECT_EQ(Row(1), std::string(kSixteen) + std::string(kSixteen) + std::string(kSixteen) +
                        std::string(kSixteen) + std::string(kSixteen));
  EXPECT_EQ(Row(2), "next");
  EXPECT_EQ(console.CursorRow(), 2);
}

TEST_F(ConsoleTest, AnItemThatDoesNotFitTheRestOfTheRowStartsOnTheNextRow) {
  struct Case {
    std::string item;
    std::string row1;
    std::string row2;
  };
  const std::string start(64, '-');  // 16 columns left
  // 16 bytes just fit and 17 move as a whole. 100 bytes fit in no row, yet they still move first:
  // 80 fill row 2 and the other 20 go to row 3, which is not compared. The empty item moves
  // nothing.
  const std::vector<Case> cases = {
      {std::string(16, 'x'), start + std::string(16, 'x'), ""},
      {std::string(17, 'x'), start, std::string(17, 'x')},
      {std::string(100, 'x'), start, std::string(80, 'x')},
      {"", start, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.size());
    Start();
    console.PrintItem(start);
    console.PrintItem(c.item);
    EXPECT_EQ(Row(1), c.row1);
    EXPECT_EQ(Row(2), c.row2);
  }
}

TEST_F(ConsoleTest, PrintsNumbersWithSignPositionAndTrailingBlank) {
  struct Case {
    int value;
    std::string row;
  };
  // The bar printed after each number makes the trailing blank visible, since Row would cut it
  // off.
  const std::vector<Case> cases = {{0, " 0 |"}, {7, " 7 |"}, {-12, "-12 |"}, {25, " 25 |"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Start();
    console.PrintNumber(c.value);
    console.PrintItem("|");
    EXPECT_EQ(Row(1), c.row);
  }
}

TEST_F(ConsoleTest, BellBeepsShowsNothingAndKeepsAPendingWrap) {
  // The bell takes no cell, so only the line end moves the cursor, from row 1 to row 2.
  console.PrintLine("\a");
  EXPECT_EQ(display.beeps(), 1);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(console.CursorRow(), 2);

  // The bell inside the item that fills row 2: the wrap stays pending, so the line end moves
  // down once.
  console.PrintItem(std::string(80, 'w') + "\a");
  // The item was 81 bytes long but began in column 1, so it was not moved. The cursor is still
  // pending after the bell, and this line end goes to row 3, not 4.
  console.PrintLine("");
  console.PrintItem("after");
  EXPECT_EQ(display.beeps(), 2);
  EXPECT_EQ(Row(2), std::string(80, 'w'));
  EXPECT_EQ(Row(3), "after");
}

TEST_F(ConsoleTest, ScrollingMovesOnlyTheViewportRows) {
  for (int row = 1; row <= 5; ++row)
    PutText(console.screen(), "kept " + std::to_string(row), row, 1);
  console.SetView(6, 25);
  for (int line = 1; line <= 21; ++line) console.PrintLine("line " + std::to_string(line));
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(Row(row), "kept " + std::to_string(row));
  EXPECT_EQ(Row(6), "line 3");
  EXPECT_EQ(Row(23), "line 20");
  EXPECT_EQ(Row(24), "line 21");
  EXPECT_EQ(Row(25), "");
  // The last line end scrolled, so the cursor stays on the bottom row, now empty, in column 1.
  EXPECT_EQ(ShownCursor(), std::make_pair(25, 1));
}

TEST_F(ConsoleTest, SetViewMovesTheCursorAndLeavesTheScreen) {
  console.PrintLine("one");
  console.PrintItem("two");
  // Only the cursor moves: the rows already printed lie outside the new viewport and must stay.
  console.SetView(5, 25);
  EXPECT_EQ(Row(1), "one");
  EXPECT_EQ(Row(2), "two");
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_EQ(ShownCursor(), std::make_pair(5, 1));
}

TEST_F(ConsoleTest, ViewportAndRowOutOfRangeAreIllegalFunctionCalls) {
  const auto illegal =
      Throws<Failure>(Property(&Failure::number, ErrorNumber::kIllegalFunctionCall));
  // One case for each part of the check: a top below 1, a top under the bottom, and a bottom past
  // row 25.
  EXPECT_THAT([&] { console.SetView(0, 25); }, illegal);
  EXPECT_THAT([&] { console.SetView(6, 5); }, illegal);
  EXPECT_THAT([&] { console.SetView(1, 26); }, illegal);
  console.SetView(6, 20);
  // The rows just outside both edges of the viewport are refused, and so is the row past the
  // screen.
  EXPECT_THAT([&] { console.LocateRow(5); }, illegal);
  EXPECT_THAT([&] { console.LocateRow(21); }, illegal);
  EXPECT_THAT([&] { console.LocateRow(26); }, illegal);
  console.LocateRow(25);  // row 25 is always allowed
  console.LocateRow(6);
  EXPECT_EQ(console.CursorRow(), 6);
}

TEST_F(ConsoleTest, ClearViewBlanksRow25OutsideTheViewport) {
  // A mark in column 80 of each row shows whether blanking reaches the last column and which rows
  // it spares.
  for (int row = 1; row <= 25; ++row) PutText(console.screen(), "x", row, 80);
  console.SetView(3, 10);
  // Moves the cursor away from column 1, so that the final check proves ClearView brings it back.
  console.PrintItem("moved");
  console.ClearView();
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    const bool blanked = (row >= 3 && row <= 10) || row == 25;
    EXPECT_EQ(Row(row), blanked ? "" : std::string(79, ' ') + "x");
  }
  EXPECT_EQ(ShownCursor(), std::make_pair(3, 1));
}

TEST_F(ConsoleTest, ByteActions) {
  struct Case {
    const char* name;
    std::string printed;
    std::vector<std::string> rows;  // rows 3 to 5 of a viewport 3 to 5
  };
  // A second X or b shows where the cursor stood after the action. In the case for 29 from column
  // 1, "a" is in row 3 and the line end goes to row 4; moving left returns to column 80 of row 3,
  // so 78 blanks lie between "a" and "X". The literal for 28 is split because a b directly after
  // the hex escape would be read as part of it.
  const std::vector<Case> cases = {
      {"tab to column 9", "a\tb", {"a       b", "", ""}},
      {"tab writes at least one blank", "12345678\tX", {"12345678        X", "", ""}},
      {"line feed", "a\nb", {"a", "b", ""}},
      {"carriage return", "a\rb", {"a", "b", ""}},
      {"11 goes to the top row", "first\r\x0bX", {"Xirst", "", ""}},
      {"12 clears the viewport", "first\rsecond\x0cX", {"X", "", ""}},
      {"28 right",
       "a\x1c"
       "b",
       {"a b", "", ""}},
      {"28 from column 80 to the next row",
       std::string(79, '.') + "\x1cX",
       {std::string(79, '.'), "X", ""}},
      {"28 stays on the bottom row",
       "\x1f\x1f" + std::string(79, '.') + "\x1cX",
       {"", "", std::string(79, '.') + "X"}},
      {"29 left", "ab\x1dX", {"aX", "", ""}},
      {"29 from column 1 to column 80 above",
       "a\r\x1dX",
       {"a" + std::string(78, ' ') + "X", "", ""}},
      {"29 stays on the top row", "\x1dX", {"X", "", ""}},
      {"30 up", "top\r\x1eX", {"Xop", "", ""}},
      {"30 stays on the top row", "\x1eX", {"X", "", ""}},
      {"31 down", "a\x1fX", {"a", " X", ""}},
      {"31 stays on the bottom row", "\x1f\x1f\x1fX", {"", "", "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    console.SetView(3, 5);
    console.PrintItem(c.printed);
    EXPECT_EQ((std::vector<std::string>{Row(3), Row(4), Row(5)}), c.rows);
    // The rows just above and below the viewport must stay empty, so no action may leave the band.
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Row(6), "");
  }
}

// An entry typed at the prompt; every byte one keystroke ('\n' is Enter).
struct Entry {
  const char* name;
  std::string typed;
  // In the refusal test this holds the row that the refused entry leaves on the screen, not a
  // value.
  std::string value;
};

TEST_F(ConsoleTest, InputLineTakesTheValueOfTheEntry) {
  // In the edited case, "abd", Backspace and "c" make "abc"; then the cursor goes to the start,
  // insert mode is switched on, and "X" lands in front. The last case presses Enter with the
  // cursor two bytes back and still gets the whole entry.
  const std::vector<Entry> cases = {
      {"blanks around", "  abc  \n", "abc"},
      {"empty", "\n", ""},
      {"blanks only", "   \n", ""},
      {"quoted comma", "\"a,b\"\n", "a,b"},
      {"quoted blanks kept", "\"  a b  \"\n", "  a b  "},
      {"quote left open", "\"ab \n", "ab "},
      {"blanks after the closing quote", "\"ab\"  \n", "ab"},
      // The editing keys are the line editor's (line_editor_test.cc); here, that the entry the
      // editor made is the one whose value is taken.
      {"edited", "abd\bc\x0b\x12X\n", "Xabc"},
      {"enter in the middle", "abc\x1d\x1d\n", "abc"},
  };
  for (const Entry& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    keyboard.Type(c.typed);
    EXPECT_EQ(console.InputLine(), c.value);
    EXPECT_EQ(keyboard.remaining(), 0u);
    // One accepted entry ends exactly one line, even when the entry is empty.
    EXPECT_EQ(console.CursorRow(), 2);
  }
}

TEST_F(ConsoleTest, InputLineShowsPromptAndEcho) {
  keyboard.Type("abc\n");
  // The prompt follows on the same row, directly after the text already printed.
  console.PrintItem("Name");
  console.InputLine();
  EXPECT_EQ(Row(1), "Name? abc");
}

TEST_F(ConsoleTest, InputLineDrawsTheEntryAndItsCursorAtEachKey) {
  // abc, Backspace, Left, Ins, Enter: a frame is shown before each key is read.
  keyboard.Type("abc\b\x1d\x12\n");
  console.InputLine();
  const std::vector<terminal::TextScreen>& frames = display.frames();
  // Seven keys are read, and NextKey refreshes once before each, so frame n shows the screen after
  // n keys. The update sent by the closing line end is not among them.
  ASSERT_EQ(frames.size(), 7u);
  const auto row_one = [&](std::size_t frame) {
    return meldix::testing::TrimmedRow(frames[frame], 1);
  };
  const auto cursor = [&](std::size_t frame) {
    return std::make_pair(frames[frame].cursor_column, frames[frame].cursor_shape);
  };
  EXPECT_EQ(row_one(0), "?");
  // The prompt fills columns 1 and 2, so the entry starts in column 3.
  EXPECT_EQ(cursor(0), std::make_pair(3, terminal::CursorShape::kUnderline));
  EXPECT_TRUE(frames[0].cursor_visible);
  EXPECT_EQ(row_one(3), "? abc");
  EXPECT_EQ(cursor(3), std::make_pair(6, terminal::CursorShape::kUnderline));
  // The cell the entry no longer covers is blanked.
  EXPECT_EQ(row_one(4), "? ab");
  EXPECT_EQ(frames[4].at(1, 5).character, ' ');
  EXPECT_EQ(cursor(4), std::make_pair(5, terminal::CursorShape::kUnderline));
  EXPECT_EQ(cursor(5), std::make_pair(4, terminal::CursorShape::kUnderline));
  // Insert mode shows a block.
  EXPECT_EQ(cursor(6), std::make_pair(4, terminal::CursorShape::kBlock));
  // Entered: the cursor is hidden and an underline again.
  EXPECT_FALSE(console.screen().cursor_visible);
  EXPECT_EQ(console.screen().cursor_shape, terminal::CursorShape::kUnderline);
}

TEST_F(ConsoleTest, InputLineAfterAPromptEndingInColumn80EndsTheLineOnce) {
  // "? " fills columns 79 and 80: the wrap is pending when the entry starts.
  const std::string to_column_78(78, 'x');
  keyboard.Type("\n");
  console.PrintItem(to_column_78);
  EXPECT_EQ(console.InputLine(), "");
  // The empty entry puts the cursor back in the pending column 81, so its line end moves from row
  // 1 to row 2 and no further.
  EXPECT_EQ(console.CursorRow(), 2);
  EXPECT_EQ(Row(2), "");

  Start();
  keyboard.Type("ab\n");
  console.PrintItem(to_column_78);
  EXPECT_EQ(console.InputLine(), "ab");
  EXPECT_EQ(Row(1), to_column_78 + "?");  // rows are compared without trailing blanks
  // Offset 0 counted from column 81 is column 1 of the next row, so the entry leaves the prompt's
  // row untouched.
  EXPECT_EQ(Row(2), "ab");
  EXPECT_EQ(console.CursorRow(), 3);
}

TEST_F(ConsoleTest, InputLineRefusesTextAfterTheValueAndAsksAgain) {
  const std::vector<Entry> cases = {
      {"comma", "a,b\n", "? a,b"},
      {"text after closing quote", "\"ab\"c\n", "? \"ab\"c"},
  };
  for (const Entry& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    keyboard.Type(c.typed);
    // InputLine asks again until an entry is taken, so a good answer has to be queued behind the
    // refused one.
    keyboard.Type("ok\n");
    EXPECT_EQ(console.InputLine(), "ok");
    EXPECT_EQ(Row(1), c.value);
    // The entry's own line end is followed by another before the message, which leaves this row
    // empty.
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Row(3), "Redo from start");
    EXPECT_EQ(Row(4), "? ok");
    EXPECT_EQ(console.CursorRow(), 5);
  }
}

TEST_F(ConsoleTest, InputLineBeepsAndIgnoresThe256thByte) {
  // The entry holds 255 bytes. The last x is refused with one beep and leaves the entry unchanged,
  // and Enter then ends it as usual.
  keyboard.Type(std::string(256, 'x') + "\n");
  EXPECT_EQ(console.InputLine(), std::string(255, 'x'));
  EXPECT_EQ(display.beeps(), 1);
}

TEST_F(ConsoleTest, CtrlCInInputLineWritesBreakAtTheEndOfTheEntry) {
  // The cursor is sent to the start of the entry before Ctrl-C, so "*Break*" must find the end by
  // itself and not overwrite "abc". The keys after Ctrl-C must be thrown away.
  keyboard.Type(
      "abc\x0b\x03"
      "typed ahead\n");
  EXPECT_THROW(console.InputLine(), Break);
  EXPECT_EQ(Row(1), "? abc*Break*");
  EXPECT_EQ(keyboard.remaining(), 0u);
}

TEST_F(ConsoleTest, EndOfInputInInputLineIsABreak) {
  // No Enter is typed, so the keys run out in the middle of the entry and the console treats that
  // as a break.
  keyboard.Type("ab");
  EXPECT_THROW(console.InputLine(), Break);
  EXPECT_EQ(Row(1), "? ab*Break*");
}

TEST_F(ConsoleTest, KeysWithoutACharacter) {
  for (int scan : {59, 73, 49}) {  // F1, PgUp, Alt-N
    SCOPED_TRACE(scan);
    keyboard.PressExtended(static_cast<std::uint8_t>(scan));
    // A key without a character still gives one byte, zero, which keeps it apart from the empty
    // string that means the end of input.
    EXPECT_EQ(console.ReadKey(), std::string(1, '\0'));
  }
  keyboard.PressExtended(59);
  // The length is passed because a plain C string would end at its leading zero byte.
  EXPECT_EQ(console.PollKey(), std::string("\0\x3b", 2));
}

TEST_F(ConsoleTest, ReadKeyAndPollKey) {
  keyboard.Type("ab\x1c");
  EXPECT_EQ(console.ReadKey(), "a");
  EXPECT_EQ(console.PollKey(), "b");
  // Control bytes come back as they are; reading a key neither shows it nor moves the cursor.
  EXPECT_EQ(console.ReadKey(), "\x1c");
  // Nothing is waiting, so PollKey returns at once. ReadKey gives the same empty string below, but
  // there because the input has ended.
  EXPECT_EQ(console.PollKey(), "");
  EXPECT_EQ(console.ReadKey(), "");  // end of input
  EXPECT_THROW(console.AwaitKeystroke(), Break);
  // The cursor was never moved, so the text starts in the first cell.
  EXPECT_EQ(Row(1), "*Break*");
}

TEST_F(ConsoleTest, FatalReportWhenRedirectedIsTheReportLineAlone) {
  // Leaves the cursor in column 4, so the report has to end this row before it writes its own.
  console.PrintItem("abc");
  console.FatalErrorReport(ErrorNumber::kInputPastEndOfFile);
  EXPECT_EQ(Row(1), "abc");
  EXPECT_EQ(Row(2), ReportLine("Input past end of file"));
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(25), "");
  // A redirected run must not ask for a key, so it has no reason to drop typed ones.
  EXPECT_EQ(keyboard.discards(), 0);
  EXPECT_TRUE(console.screen().cursor_visible);
  // SystemEndLine hands the report row to the display as it ends, so a redirected run gets the
  // message as text as well.
  EXPECT_THAT(display.TrimmedRows(), ::testing::Contains(Row(2)));
}

TEST_F(ConsoleTest, FatalReportOnATerminalAsksForAKey) {
  // The zero pause keeps the test from waiting half a second.
  Console interactive{display, keyboard, {.interactive = true, .pause_before_key_ms = 0}};
  interactive.SetView(1, 25);
  interactive.ClearView();
  // These keys are dropped before the question is answered. The wait then meets the end of input,
  // which ends it too, so the call returns.
  keyboard.Type("typed ahead");
  interactive.FatalErrorReport(ErrorNumber::kDiskFull);
  const terminal::TextScreen& screen = interactive.screen();
  EXPECT_EQ(meldix::testing::TrimmedRow(screen, 1), ReportLine("Disk full"));
  // The report has already ended its row when the question begins with another line end, hence
  // this empty row.
  EXPECT_EQ(meldix::testing::TrimmedRow(screen, 2), "");
  EXPECT_EQ(meldix::testing::TrimmedRow(screen, 3), "Hit any key to return to system");
  EXPECT_EQ(keyboard.discards(), 1);
}

TEST_F(ConsoleTest, BreakOnATerminalAsksForAKeyOnTheNextRow) {
  Console interactive{display, keyboard, {.interactive = true, .pause_before_key_ms = 0}};
  interactive.SetView(1, 25);
  interactive.ClearView();
  keyboard.Type("ab\x03");
  EXPECT_THROW(interactive.InputLine(), Break);
  interactive.BreakReport();
  EXPECT_EQ(meldix::testing::TrimmedRow(interactive.screen(), 1), "? ab*Break*");
  // After a break the row holding "*Break*" is still open, so the question's first line end only
  // closes it and no empty row appears, unlike after the fatal report.
  EXPECT_EQ(meldix::testing::TrimmedRow(interactive.screen(), 2),
            "Hit any key to return to system");
}

}  // namespace
}  // namespace meldix::console
