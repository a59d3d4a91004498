#include "console/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/utilities.h"
#include "platform/error.h"
#include "support/fake_terminal.h"

namespace meldix::console {
namespace {

using platform::Break;
using platform::ErrorNumber;
using platform::Failure;
using ::testing::Property;
using ::testing::Throws;

constexpr std::string_view kSixteen = "ABCDEFGHIJKLMNOP";

// The report line: message, " in ", "module ", the module name padded to 8, " at address ", and
// a fixed location of four hex digits, a colon and four more.
::testing::Matcher<std::string> ReportLine(const std::string& message) {
  return ::testing::MatchesRegex(message +
                                 " in module TRESKOL  at address [0-9A-F]{4}:[0-9A-F]{4}");
}

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { Start(); }

  void Start() {
    console_.SetView(1, 25);
    console_.ClearView();
  }
  std::string Row(int row) const { return meldix::testing::TrimmedRow(console_.screen(), row); }
  // The cursor as the screen shows it (the console hands it over on every refresh).
  std::pair<int, int> ShownCursor() {
    console_.Refresh();
    return {console_.screen().cursor_row, console_.screen().cursor_column};
  }

  meldix::testing::ScriptedKeyboard keyboard_;
  meldix::testing::RecordingDisplay display_;
  Console console_{display_, keyboard_, {.interactive = false, .pause_before_key_ms = 0}};
};

TEST_F(ConsoleTest, FiveSixteenByteItemsFillOneRowWithoutAnEmptyRowAfter) {
  for (int item = 0; item < 5; ++item) console_.PrintItem(kSixteen);
  EXPECT_EQ(console_.CursorRow(), 2);
  console_.PrintLine("");
  console_.PrintItem("next");
  EXPECT_EQ(Row(1), std::string(kSixteen) + std::string(kSixteen) + std::string(kSixteen) +
                        std::string(kSixteen) + std::string(kSixteen));
  EXPECT_EQ(Row(2), "next");
  EXPECT_EQ(console_.CursorRow(), 2);
}

TEST_F(ConsoleTest, AnItemThatDoesNotFitTheRestOfTheRowStartsOnTheNextRow) {
  struct Case {
    std::string item;
    std::string row1;
    std::string row2;
  };
  const std::string start(64, '-');  // 16 columns left
  const std::vector<Case> cases = {
      {std::string(16, 'x'), start + std::string(16, 'x'), ""},
      {std::string(17, 'x'), start, std::string(17, 'x')},
      {std::string(100, 'x'), start, std::string(80, 'x')},
      {"", start, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.size());
    Start();
    console_.PrintItem(start);
    console_.PrintItem(c.item);
    EXPECT_EQ(Row(1), c.row1);
    EXPECT_EQ(Row(2), c.row2);
  }
}

TEST_F(ConsoleTest, PrintsNumbersWithSignPositionAndTrailingBlank) {
  struct Case {
    int value;
    std::string row;
  };
  const std::vector<Case> cases = {{0, " 0 |"}, {7, " 7 |"}, {-12, "-12 |"}, {25, " 25 |"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Start();
    console_.PrintNumber(c.value);
    console_.PrintItem("|");
    EXPECT_EQ(Row(1), c.row);
  }
}

TEST_F(ConsoleTest, BellBeepsShowsNothingAndKeepsAPendingWrap) {
  console_.PrintLine("\a");
  EXPECT_EQ(display_.beeps(), 1);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(console_.CursorRow(), 2);

  // The bell inside the item that fills row 2: the wrap stays pending, so the line end moves
  // down once.
  console_.PrintItem(std::string(80, 'w') + "\a");
  console_.PrintLine("");
  console_.PrintItem("after");
  EXPECT_EQ(display_.beeps(), 2);
  EXPECT_EQ(Row(2), std::string(80, 'w'));
  EXPECT_EQ(Row(3), "after");
}

TEST_F(ConsoleTest, ScrollingMovesOnlyTheViewportRows) {
  for (int row = 1; row <= 5; ++row) PutText(console_.screen(), "kept " + std::to_string(row), row, 1);
  console_.SetView(6, 25);
  for (int line = 1; line <= 21; ++line) console_.PrintLine("line " + std::to_string(line));
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(Row(row), "kept " + std::to_string(row));
  EXPECT_EQ(Row(6), "line 3");
  EXPECT_EQ(Row(23), "line 20");
  EXPECT_EQ(Row(24), "line 21");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(ShownCursor(), std::make_pair(25, 1));
}

TEST_F(ConsoleTest, SetViewMovesTheCursorAndLeavesTheScreen) {
  console_.PrintLine("one");
  console_.PrintItem("two");
  console_.SetView(5, 25);
  EXPECT_EQ(Row(1), "one");
  EXPECT_EQ(Row(2), "two");
  EXPECT_EQ(console_.CursorRow(), 5);
  EXPECT_EQ(ShownCursor(), std::make_pair(5, 1));
}

TEST_F(ConsoleTest, ViewportAndRowOutOfRangeAreIllegalFunctionCalls) {
  const auto illegal = Throws<Failure>(Property(&Failure::number, ErrorNumber::kIllegalFunctionCall));
  EXPECT_THAT([&] { console_.SetView(0, 25); }, illegal);
  EXPECT_THAT([&] { console_.SetView(6, 5); }, illegal);
  EXPECT_THAT([&] { console_.SetView(1, 26); }, illegal);
  console_.SetView(6, 20);
  EXPECT_THAT([&] { console_.LocateRow(5); }, illegal);
  EXPECT_THAT([&] { console_.LocateRow(21); }, illegal);
  EXPECT_THAT([&] { console_.LocateRow(26); }, illegal);
  console_.LocateRow(25);  // row 25 is always allowed
  console_.LocateRow(6);
  EXPECT_EQ(console_.CursorRow(), 6);
}

TEST_F(ConsoleTest, ClearViewBlanksRow25OutsideTheViewport) {
  for (int row = 1; row <= 25; ++row) PutText(console_.screen(), "x", row, 80);
  console_.SetView(3, 10);
  console_.PrintItem("moved");
  console_.ClearView();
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
  const std::vector<Case> cases = {
      {"tab to column 9", "a\tb", {"a       b", "", ""}},
      {"tab writes at least one blank", "12345678\tX", {"12345678        X", "", ""}},
      {"line feed", "a\nb", {"a", "b", ""}},
      {"carriage return", "a\rb", {"a", "b", ""}},
      {"11 goes to the top row", "first\r\x0bX", {"Xirst", "", ""}},
      {"12 clears the viewport", "first\rsecond\x0cX", {"X", "", ""}},
      {"28 right", "a\x1c" "b", {"a b", "", ""}},
      {"28 from column 80 to the next row", std::string(79, '.') + "\x1cX",
       {std::string(79, '.'), "X", ""}},
      {"28 stays on the bottom row", "\x1f\x1f" + std::string(79, '.') + "\x1cX",
       {"", "", std::string(79, '.') + "X"}},
      {"29 left", "ab\x1dX", {"aX", "", ""}},
      {"29 from column 1 to column 80 above", "a\r\x1dX", {"a" + std::string(78, ' ') + "X", "", ""}},
      {"29 stays on the top row", "\x1dX", {"X", "", ""}},
      {"30 up", "top\r\x1eX", {"Xop", "", ""}},
      {"30 stays on the top row", "\x1eX", {"X", "", ""}},
      {"31 down", "a\x1fX", {"a", " X", ""}},
      {"31 stays on the bottom row", "\x1f\x1f\x1fX", {"", "", "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    console_.SetView(3, 5);
    console_.PrintItem(c.printed);
    EXPECT_EQ((std::vector<std::string>{Row(3), Row(4), Row(5)}), c.rows);
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Row(6), "");
  }
}

// An entry typed at the prompt; every byte one keystroke ('\n' is Enter).
struct Entry {
  const char* name;
  std::string typed;
  std::string value;
};

TEST_F(ConsoleTest, InputLineTakesTheValueOfTheEntry) {
  const std::vector<Entry> cases = {
      {"blanks around", "  abc  \n", "abc"},
      {"empty", "\n", ""},
      {"blanks only", "   \n", ""},
      {"quoted comma", "\"a,b\"\n", "a,b"},
      {"quoted blanks kept", "\"  a b  \"\n", "  a b  "},
      {"quote left open", "\"ab \n", "ab "},
      {"blanks after the closing quote", "\"ab\"  \n", "ab"},
      {"backspace", "abd\bc\n", "abc"},
      {"del", "abcd\x1d\x1d\x7f\n", "abd"},
      {"left overwrites", "abc\x1dX\n", "abX"},
      {"right", "abc\x0b\x1cX\n", "aXc"},
      {"home", "abc\x0bX\n", "Xbc"},
      {"end", "abc\x0b\x0e" "d\n", "abcd"},
      {"ctrl-end", "abcdef\x0b\x1c\x1c\x05\n", "ab"},
      {"esc", "abc\x1bxy\n", "xy"},
      {"ins", "abc\x0b\x12X\n", "Xabc"},
      {"ins twice", "abc\x0b\x12\x12X\n", "Xbc"},
      {"tab", "a\tb\n", "a       b"},
      {"ctrl-left", "one two three\x02X\n", "one two Xhree"},
      {"ctrl-left twice", "one two three\x02\x02X\n", "one Xwo three"},
      {"ctrl-right", "one two three\x0b\x06X\n", "one Xwo three"},
      {"enter in the middle", "abc\x1d\x1d\n", "abc"},
  };
  for (const Entry& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    keyboard_.Type(c.typed);
    EXPECT_EQ(console_.InputLine(), c.value);
    EXPECT_EQ(keyboard_.remaining(), 0u);
    EXPECT_EQ(console_.CursorRow(), 2);
  }
}

TEST_F(ConsoleTest, InputLineShowsPromptAndEcho) {
  keyboard_.Type("abc\n");
  console_.PrintItem("Name");
  console_.InputLine();
  EXPECT_EQ(Row(1), "Name? abc");
}

TEST_F(ConsoleTest, InputLineRefusesTextAfterTheValueAndAsksAgain) {
  const std::vector<Entry> cases = {
      {"comma", "a,b\n", "? a,b"},
      {"text after closing quote", "\"ab\"c\n", "? \"ab\"c"},
  };
  for (const Entry& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    keyboard_.Type(c.typed);
    keyboard_.Type("ok\n");
    EXPECT_EQ(console_.InputLine(), "ok");
    EXPECT_EQ(Row(1), c.value);
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Row(3), "Redo from start");
    EXPECT_EQ(Row(4), "? ok");
    EXPECT_EQ(console_.CursorRow(), 5);
  }
}

TEST_F(ConsoleTest, InputLineBeepsAndIgnoresThe256thByte) {
  keyboard_.Type(std::string(256, 'x') + "\n");
  EXPECT_EQ(console_.InputLine(), std::string(255, 'x'));
  EXPECT_EQ(display_.beeps(), 1);
}

TEST_F(ConsoleTest, CtrlCInInputLineWritesBreakAtTheEndOfTheEntry) {
  keyboard_.Type("abc\x0b\x03" "typed ahead\n");
  EXPECT_THROW(console_.InputLine(), Break);
  EXPECT_EQ(Row(1), "? abc*Break*");
  EXPECT_EQ(keyboard_.remaining(), 0u);
}

TEST_F(ConsoleTest, EndOfInputInInputLineIsABreak) {
  keyboard_.Type("ab");
  EXPECT_THROW(console_.InputLine(), Break);
  EXPECT_EQ(Row(1), "? ab*Break*");
}

TEST_F(ConsoleTest, KeysWithoutACharacter) {
  for (int scan : {59, 73, 49}) {  // F1, PgUp, Alt-N
    SCOPED_TRACE(scan);
    keyboard_.PressExtended(static_cast<std::uint8_t>(scan));
    EXPECT_EQ(console_.ReadKey(), std::string(1, '\0'));
  }
  keyboard_.PressExtended(59);
  EXPECT_EQ(console_.PollKey(), std::string("\0\x3b", 2));
}

TEST_F(ConsoleTest, ReadKeyAndPollKey) {
  keyboard_.Type("ab\x1c");
  EXPECT_EQ(console_.ReadKey(), "a");
  EXPECT_EQ(console_.PollKey(), "b");
  EXPECT_EQ(console_.ReadKey(), "\x1c");
  EXPECT_EQ(console_.PollKey(), "");
  EXPECT_EQ(console_.ReadKey(), "");  // end of input
  EXPECT_THROW(console_.AwaitKeystroke(), Break);
  EXPECT_EQ(Row(1), "*Break*");
}

TEST_F(ConsoleTest, FatalReportWhenRedirectedIsTheReportLineAlone) {
  console_.PrintItem("abc");
  console_.FatalErrorReport(ErrorNumber::kInputPastEndOfFile);
  EXPECT_EQ(Row(1), "abc");
  EXPECT_THAT(Row(2), ReportLine("Input past end of file"));
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(keyboard_.discards(), 0);
  EXPECT_TRUE(console_.screen().cursor_visible);
  EXPECT_THAT(display_.TrimmedRows(), ::testing::Contains(Row(2)));
}

TEST_F(ConsoleTest, FatalReportOnATerminalAsksForAKey) {
  Console console{display_, keyboard_, {.interactive = true, .pause_before_key_ms = 0}};
  console.SetView(1, 25);
  console.ClearView();
  keyboard_.Type("typed ahead");
  console.FatalErrorReport(ErrorNumber::kDiskFull);
  const platform::TextScreen& screen = console.screen();
  EXPECT_THAT(meldix::testing::TrimmedRow(screen, 1), ReportLine("Disk full"));
  EXPECT_EQ(meldix::testing::TrimmedRow(screen, 2), "");
  EXPECT_EQ(meldix::testing::TrimmedRow(screen, 3), "Hit any key to return to system");
  EXPECT_EQ(keyboard_.discards(), 1);
}

TEST_F(ConsoleTest, BreakOnATerminalAsksForAKeyOnTheNextRow) {
  Console console{display_, keyboard_, {.interactive = true, .pause_before_key_ms = 0}};
  console.SetView(1, 25);
  console.ClearView();
  keyboard_.Type("ab\x03");
  EXPECT_THROW(console.InputLine(), Break);
  console.BreakReport();
  EXPECT_EQ(meldix::testing::TrimmedRow(console.screen(), 1), "? ab*Break*");
  EXPECT_EQ(meldix::testing::TrimmedRow(console.screen(), 2), "Hit any key to return to system");
}

}  // namespace
}  // namespace meldix::console
