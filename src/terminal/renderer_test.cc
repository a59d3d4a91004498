/*
 * Plays the renderer's bytes into a VtermScreen, a terminal emulated in memory, and compares what
 * it then shows with the TextScreen they were made from. A test edits or scrolls a screen, passes
 * it through the Frame helper, which hands over the scrolls made since the last call, and writes
 * the result to the terminal. The renderer remembers what it has sent, so a terminal must get its
 * frames in order and without gaps, unless Resize has made the renderer forget. Some tests also
 * limit the byte count, because a renderer that redrew everything would show the right cells too.
 */
#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "terminal/text_screen.h"
#include "vterm_screen.h"

namespace meldix::terminal {
namespace {

using testing::VtermScreen;

// One byte fills one cell and nothing wraps here, so the caller keeps the text within column 80.
// The bytes are code page 437, not UTF-8.
void Put(TextScreen& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (char byte : text) {
    screen.at(row, column++) = Cell{static_cast<std::uint8_t>(byte), attribute};
  }
}

// A screen like the title screen: a blue double frame, a yellow title over its top line.
TextScreen FramedScreen() {
  TextScreen screen;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      bool top = row == 1, bottom = row == 25, left = column == 1, right = column == 80;
      // The corners are tested before the edges, since a corner cell lies on two edges at once and
      // would otherwise get a line glyph.
      std::uint8_t glyph = top && left       ? 201
                           : top && right    ? 187
                           : bottom && left  ? 200
                           : bottom && right ? 188
                           : top || bottom   ? 205
                           : left || right   ? 186
                                             : ' ';
      // Blanks get the default attribute 7, the frame gets 1 (blue).
      screen.at(row, column) = Cell{glyph, static_cast<std::uint8_t>(glyph == ' ' ? 7 : 1)};
    }
  }
  // The title's 28 characters replace columns 25 to 52 of the top line.
  Put(screen, 1, 25, "   MELDIX     Version 1.0   ", 14);
  Put(screen, 12, 10, "1. Print Shop Library to PrintMaster/NewsMaster Library", 7);
  return screen;
}

// Every cell of the terminal shows the screen's glyph in the screen's colours.
void ExpectShows(const VtermScreen& terminal, const TextScreen& screen) {
  int wrong = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell& cell = screen.at(row, column);
      std::string shown;
      VtermScreen::AppendUtf8(terminal.CodePoint(row, column), shown);
      if (shown != base::GlyphUtf8(cell.character) ||
          terminal.PcAttribute(row, column) != cell.attribute) {
        // Every wrong cell is counted but just the first five are described, so that a wholly
        // wrong screen does not print 2000 messages.
        if (++wrong <= 5) {
          ADD_FAILURE() << "row " << row << " column " << column << ": shows \"" << shown
                        << "\" in " << terminal.PcAttribute(row, column) << ", screen has byte "
                        << int{cell.character} << " in " << int{cell.attribute};
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Taking the scrolls empties the screen's list, so each record reaches one frame. A test that
// called the renderer directly and left the records in place would have the next frame apply them
// a second time.
std::string Frame(Renderer& renderer, TextScreen& screen) {
  std::vector<ScrollRecord> scrolls = screen.TakeScrolls();
  return renderer.Frame(screen, scrolls);
}

TEST(Renderer, FirstFrameDrawsTheWholeScreen) {
  TextScreen screen = FramedScreen();
  Renderer renderer;
  VtermScreen terminal;
  terminal.Write("leftover text the first frame must clear");
  terminal.Write(Frame(renderer, screen));
  ExpectShows(terminal, screen);
  EXPECT_EQ(terminal.Row(1).substr(0, 3), "╔");
  // The offset is in bytes: the 24 line glyphs before the title take three UTF-8 bytes each, so it
  // starts at 72.
  EXPECT_EQ(terminal.Row(1).find("   MELDIX     Version 1.0   "), 24u * 3);
  EXPECT_EQ(
      terminal.Row(25), "╚" + [] {
        std::string line;
        for (int i = 0; i < 78; ++i) line += "═";
        return line;
      }() + "╝");
  // FramedScreen does not turn the cursor on, so the frame must leave it hidden.
  EXPECT_FALSE(terminal.cursor_visible());
}

// A PC attribute holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blinking
// in bit 7. The PC counts blue as 1 and red as 4, ANSI the other way round, so bits 0 and 2 of a
// colour change places while the bright bit stays. For 0x4E, foreground 14 (1110) becomes 11
// (1011) and background 4 becomes 1.
TEST(Renderer, MapsPcColoursToTerminalColours) {
  struct Case {
    std::uint8_t attribute;
    int foreground;  // palette index, ANSI order
    int background;
    bool blink;
  };
  const Case cases[] = {
      {0x07, 7, 0, false}, {0x01, 4, 0, false},  {0x02, 2, 0, false},  {0x03, 6, 0, false},
      {0x04, 1, 0, false}, {0x05, 5, 0, false},  {0x06, 3, 0, false},  {0x08, 8, 0, false},
      {0x0C, 9, 0, false}, {0x0E, 11, 0, false}, {0x0F, 15, 0, false}, {0x1F, 15, 4, false},
      {0x30, 0, 6, false}, {0x4E, 11, 1, false}, {0x62, 2, 3, false},  {0x70, 0, 7, false},
      {0x9E, 11, 4, true}, {0x87, 7, 0, true},
  };
  TextScreen screen;
  int column = 1;
  // The cases lie side by side in row 3, and the loop that checks them walks the same columns from
  // 1.
  for (const Case& c : cases) screen.at(3, column++) = Cell{'X', c.attribute};
  Renderer renderer;
  VtermScreen terminal;
  terminal.Write(Frame(renderer, screen));
  column = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.attribute});
    EXPECT_EQ(terminal.Foreground(3, column), c.foreground);
    EXPECT_EQ(terminal.Background(3, column), c.background);
    EXPECT_EQ(terminal.Blink(3, column), c.blink);
    ++column;
  }
}

TEST(Renderer, ShowsEveryByteAsItsGlyph) {
  TextScreen screen;
  for (int byte = 0; byte < 256; ++byte) {
    // Byte 7 lands in row 1, column 8, and byte 127 in row 2, column 48, which is where the checks
    // below look for their glyphs.
    screen.at(1 + byte / 80, 1 + byte % 80) = Cell{static_cast<std::uint8_t>(byte), 7};
  }
  Renderer renderer;
  VtermScreen terminal;
  std::string bytes = Frame(renderer, screen);
  terminal.Write(bytes);
  ExpectShows(terminal, screen);
  // Byte 7 sent raw would ring the bell instead of showing a bullet. Bytes 10 and 13 would
  // likewise move the cursor rather than draw.
  EXPECT_EQ(terminal.bells(), 0);
  EXPECT_EQ(terminal.CodePoint(1, 8), U'•');
  EXPECT_EQ(terminal.CodePoint(1, 11), U'◙');
  EXPECT_EQ(terminal.CodePoint(1, 14), U'♪');
  EXPECT_EQ(terminal.CodePoint(2, 48), U'⌂');
}

TEST(Renderer, UnchangedScreenSendsNothing) {
  TextScreen screen = FramedScreen();
  Renderer renderer;
  Frame(renderer, screen);
  EXPECT_EQ(Frame(renderer, screen), "");

  // A change of the cursor alone needs a frame although no cell differs, and once sent it must not
  // be sent again.
  screen.cursor_visible = true;
  screen.cursor_row = 12;
  screen.cursor_column = 3;
  EXPECT_NE(Frame(renderer, screen), "");
  EXPECT_EQ(Frame(renderer, screen), "");
}

TEST(Renderer, PartialUpdateSendsOnlyTheChangedCells) {
  TextScreen screen = FramedScreen();
  Renderer renderer;
  VtermScreen terminal;
  std::string first = Frame(renderer, screen);
  terminal.Write(first);

  Put(screen, 14, 10, "2.", 7);
  // This cell is far from the other edit and in other colours, so the update needs a second move
  // and a second colour change.
  screen.at(20, 40) = Cell{'*', 0x4E};
  std::string update = Frame(renderer, screen);
  terminal.Write(update);
  ExpectShows(terminal, screen);
  // Two cursor moves, two colour changes and three glyphs.
  EXPECT_LT(update.size(), 60u);
  // A full frame draws 2000 cells of at least one byte each, which shows how little the update
  // above sends.
  EXPECT_GT(first.size(), 2000u);
}

TEST(Renderer, ScrollInAViewportMovesRowsWithoutResendingThem) {
  TextScreen screen;
  for (int row = 1; row <= 25; ++row) {
    Put(screen, row, 1, "Row " + std::to_string(row) + " of a listing with some text in it", 7);
  }
  Renderer renderer;
  VtermScreen terminal;
  terminal.Write(Frame(renderer, screen));

  // Progress lines below a name listing: rows 6 to 25 scroll, rows 1 to 5 stay.
  screen.ScrollUp(6, 25, 7);
  // Written after the scroll, into the row it has just emptied. This is the one row whose text has
  // to be sent.
  Put(screen, 25, 1, "Converting Graphic #  21 ", 7);
  std::string update = Frame(renderer, screen);
  terminal.Write(update);
  ExpectShows(terminal, screen);
  // This sequence sets the scrolling region to rows 6 to 25, so its presence shows that the
  // terminal moved the rows itself.
  EXPECT_NE(update.find("\x1b[6;25r"), std::string::npos);
  // Sending the twenty moved rows again, at about 40 characters each, would take some 800 bytes.
  EXPECT_LT(update.size(), 200u);
  EXPECT_EQ(terminal.Row(5), "Row 5 of a listing with some text in it");
  EXPECT_EQ(terminal.Row(6), "Row 7 of a listing with some text in it");

  // Several scrolls between two frames, in two regions.
  screen.ScrollUp(6, 25, 7);
  screen.ScrollUp(6, 25, 7);
  screen.ScrollUp(6, 25, 7);
  // The regions overlap, so the order counts: this scroll also moves the rows that the three
  // before it have shifted, and fills row 25 in another colour.
  screen.ScrollUp(1, 25, 0x1F);
  Put(screen, 25, 1, "last", 0x1F);
  update = Frame(renderer, screen);
  terminal.Write(update);
  ExpectShows(terminal, screen);
  EXPECT_LT(update.size(), 600u);
}

TEST(Renderer, ScrollOfTheWholeRegionRedrawsIt) {
  TextScreen screen = FramedScreen();
  Renderer renderer;
  VtermScreen terminal;
  terminal.Write(Frame(renderer, screen));
  // Thirty scrolls of three rows push out everything the region held, leaving rows 10 to 12 blank
  // in 0x30.
  for (int i = 0; i < 30; ++i) screen.ScrollUp(10, 12, 0x30);
  // A region of one row has nothing to move up, and terminals want the top margin above the bottom
  // one. The row must therefore come out blank without a scrolling region.
  screen.ScrollUp(4, 4, 7);
  terminal.Write(Frame(renderer, screen));
  ExpectShows(terminal, screen);
}

TEST(Renderer, CursorShownOnlyWhenVisibleInItsShape) {
  TextScreen screen;
  Renderer renderer;
  VtermScreen terminal;
  screen.cursor_visible = true;
  screen.cursor_row = 10;
  screen.cursor_column = 5;
  terminal.Write(Frame(renderer, screen));
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor_row(), 10);
  EXPECT_EQ(terminal.cursor_column(), 5);
  EXPECT_EQ(terminal.cursor_shape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);

  screen.cursor_shape = CursorShape::kBlock;
  Put(screen, 10, 5, "abc", 7);
  // The text fills columns 5 to 7, so the cursor stands just after it, as when a user types.
  // Drawing the cells moves the terminal's cursor too, and the frame must still end with it here.
  screen.cursor_column = 8;
  terminal.Write(Frame(renderer, screen));
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor_column(), 8);
  EXPECT_EQ(terminal.cursor_shape(), VTERM_PROP_CURSORSHAPE_BLOCK);

  // Column 81 (a wrap pending) shows the cursor in the last column.
  screen.cursor_column = 81;
  terminal.Write(Frame(renderer, screen));
  EXPECT_EQ(terminal.cursor_column(), 80);

  // Hiding the cursor must reach the terminal even though neither its place nor a cell has
  // changed.
  screen.cursor_visible = false;
  terminal.Write(Frame(renderer, screen));
  EXPECT_FALSE(terminal.cursor_visible());
}

TEST(Renderer, RestoreSequenceHandsTheTerminalBack) {
  TextScreen screen = FramedScreen();
  screen.cursor_row = 24;
  screen.cursor_column = 1;
  Renderer renderer;
  VtermScreen terminal;
  terminal.Write(Frame(renderer, screen));
  // An interrupted frame: half a colour sequence.
  terminal.Write("\x1b[0;3");
  // The terminal is still inside the unfinished sequence. Without the leading CAN it would read
  // the first bytes of the restore as part of it.
  terminal.Write(renderer.RestoreSequence());
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor_row(), 24);
  EXPECT_EQ(terminal.cursor_column(), 1);
  terminal.Write("$ ");
  // -1 is no palette index: the shell's text has to come out in the terminal's own default
  // colours, not in the last ones a frame used.
  EXPECT_EQ(terminal.Foreground(24, 1), -1);
  EXPECT_EQ(terminal.Background(24, 1), -1);
  EXPECT_EQ(terminal.Row(24).substr(0, 2), "$ ");
  // The picture stays on the terminal. The 55 characters of the entry start at column 10, after
  // the frame and 8 blanks, and 15 blanks follow up to the frame in column 80.
  EXPECT_EQ(terminal.Row(12),
            "║        1. Print Shop Library to PrintMaster/NewsMaster Library"
            "               ║");
}

// After a signal the shell's prompt goes on a line of its own below whatever the terminal
// shows: the row after the lowest one in use (the screen's cursor row counts), scrolling the
// terminal when that is its last row.
TEST(Renderer, RestoreBelowSequenceStartsALineBelowTheScreen) {
  // The prompt row is one below the larger of the text row and the cursor row, at most 25: text to
  // row 8 with the cursor in row 12 gives 13. With row 25 in use the terminal scrolls by one and
  // the prompt takes the freed row.
  struct Case {
    const char* what;
    int lowest_text_row;
    int cursor_row;
    int prompt_row;
    int rows_scrolled;
  };
  const Case cases[] = {
      {"text to row 8, cursor above", 8, 3, 9, 0},
      {"cursor below the text", 8, 12, 13, 0},
      {"the screen full", 25, 1, 25, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextScreen screen;
    for (int row = 1; row <= c.lowest_text_row; ++row) Put(screen, row, 1, "row", 7);
    screen.cursor_row = c.cursor_row;
    screen.cursor_column = 5;
    Renderer renderer;
    VtermScreen terminal;
    terminal.Write(Frame(renderer, screen));
    terminal.Write(renderer.RestoreBelowSequence());
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.cursor_row(), c.prompt_row);
    EXPECT_EQ(terminal.cursor_column(), 1);
    EXPECT_EQ(terminal.Row(c.prompt_row), "");
    // After a scroll the lowest text has moved up with the rest, from row 25 to row 24 in the last
    // case.
    EXPECT_EQ(terminal.Row(c.lowest_text_row - c.rows_scrolled), "row");
  }
}

TEST(Renderer, TooSmallNoticeFitsTheWidthBetweenItsPhrases) {
  struct Case {
    int rows;
    int columns;
    std::vector<std::string> lines;
  };
  // Sizes are given as rows, columns, but the notice names columns first. At 40 columns the first
  // line stops at 35 characters, as " 80 x 25" would make it 43. At 20 columns "(this one is 20 x
  // 5)" just fits. With three rows the fourth line is left out.
  const Case cases[] = {
      {20, 70, {"MELDIX needs a terminal of at least 80 x 25 (this one is 70 x 20)"}},
      {24, 40, {"MELDIX needs a terminal of at least", "80 x 25 (this one is 40 x 24)"}},
      {5, 20, {"MELDIX needs", "a terminal", "of at least 80 x 25", "(this one is 20 x 5)"}},
      {3, 20, {"MELDIX needs", "a terminal", "of at least 80 x 25"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    Renderer renderer;
    renderer.Resize(c.rows, c.columns);
    VtermScreen terminal(c.rows, c.columns);
    TextScreen screen = FramedScreen();
    terminal.Write(Frame(renderer, screen));
    for (int row = 1; row <= c.rows; ++row) {
      const std::size_t line = static_cast<std::size_t>(row - 1);
      // Rows beyond the notice must be empty, so nothing of the framed screen may show through.
      EXPECT_EQ(terminal.Row(row), line < c.lines.size() ? c.lines[line] : "") << row;
    }
  }
  // Every width from 20 on: no line wider than the terminal, no phrase broken.
  const std::string whole = "MELDIX needs a terminal of at least 80 x 25 (this one is ";
  for (int columns = 20; columns < 80; ++columns) {
    SCOPED_TRACE(columns);
    std::string joined;
    for (const std::string& line : Renderer::TooSmallNotice(25, columns)) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(columns));
      joined += (joined.empty() ? "" : " ") + line;
    }
    // Joining the lines with single blanks must give back the whole sentence, which proves that no
    // phrase is lost, repeated or moved.
    EXPECT_EQ(joined, whole + std::to_string(columns) + " x 25)");
  }
}

TEST(Renderer, TooSmallTerminalGetsANoticeUntilItGrows) {
  TextScreen screen = FramedScreen();
  Renderer renderer;
  renderer.Resize(20, 70);
  EXPECT_TRUE(renderer.too_small());
  VtermScreen small(20, 70);
  small.Write(Frame(renderer, screen));
  EXPECT_EQ(small.Row(1), "MELDIX needs a terminal of at least 80 x 25 (this one is 70 x 20)");
  EXPECT_EQ(small.Row(2), "");
  Put(screen, 3, 3, "changed", 7);
  // The notice does not depend on the screen's cells, so an edit made while it shows sends
  // nothing.
  EXPECT_EQ(Frame(renderer, screen), "");

  // Enough rows do not make up for one missing column.
  renderer.Resize(25, 79);
  EXPECT_TRUE(renderer.too_small());
  renderer.Resize(30, 100);
  EXPECT_FALSE(renderer.too_small());
  VtermScreen big(30, 100);
  big.Write("old contents");
  // The edit made while the notice was showing must appear now, as this frame draws the whole
  // screen.
  big.Write(Frame(renderer, screen));
  // Eleven bytes: three for the frame glyph, one blank and the seven letters.
  EXPECT_EQ(big.Row(3).substr(0, 11), "║ changed");
  EXPECT_EQ(big.Row(26), "");
}

TEST(Renderer, ResizeRedrawsEverything) {
  TextScreen screen = FramedScreen();
  Renderer renderer;
  Frame(renderer, screen);
  // The size is just big enough and the screen has not changed, so it is the call itself that
  // forces the redraw. Without it the next frame would be empty and the garbage would stay.
  renderer.Resize(25, 80);
  VtermScreen terminal;
  terminal.Write("garbage left by the window manager");
  terminal.Write(Frame(renderer, screen));
  ExpectShows(terminal, screen);
}

// Random edits, scrolls and cursor moves, frame after frame: the terminal always shows the
// screen.
TEST(Renderer, TerminalFollowsRandomEditsAndScrolls) {
  // The fixed seed lets a failing run be repeated with the same build.
  std::mt19937 random(1987);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  TextScreen screen = FramedScreen();
  Renderer renderer;
  VtermScreen terminal;
  for (int frame = 0; frame < 200; ++frame) {
    int edits = pick(0, 40);
    for (int i = 0; i < edits; ++i) {
      // Edits come before the scrolls, so changed cells that were never sent get moved as well.
      screen.at(pick(1, 25), pick(1, 80)) =
          Cell{static_cast<std::uint8_t>(pick(0, 255)), static_cast<std::uint8_t>(pick(0, 255))};
    }
    int scrolls = pick(0, 3);
    for (int i = 0; i < scrolls; ++i) {
      int top = pick(1, 25);
      // Bottom may equal top, which brings in regions of one row.
      int bottom = pick(top, 25);
      int count = pick(1, 4);
      for (int j = 0; j < count; ++j) {
        // The same region scrolls up to four times running, each time with a new fill colour, so
        // successive records cannot be taken as alike.
        screen.ScrollUp(top, bottom, static_cast<std::uint8_t>(pick(0, 255)));
      }
    }
    screen.cursor_visible = pick(0, 1) == 1;
    screen.cursor_row = pick(1, 25);
    screen.cursor_column = pick(1, 81);
    screen.cursor_shape = pick(0, 1) ? CursorShape::kBlock : CursorShape::kUnderline;
    terminal.Write(Frame(renderer, screen));
    SCOPED_TRACE(frame);
    ExpectShows(terminal, screen);
    ASSERT_EQ(terminal.cursor_visible(), screen.cursor_visible);
    // Where a hidden cursor stands is the renderer's own affair, so its place is compared just
    // while it shows.
    if (screen.cursor_visible) {
      ASSERT_EQ(terminal.cursor_row(), screen.cursor_row);
      ASSERT_EQ(terminal.cursor_column(), std::min(screen.cursor_column, 80));
    }
    // ExpectShows records failures without stopping the test. Later frames build on this one and
    // would repeat the same mismatch.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace meldix::terminal
