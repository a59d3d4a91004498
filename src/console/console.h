#pragma once
// The console: the one place where the program prints through a text cursor and reads the
// keyboard. It keeps the cursor (column 81 = wrap pending), the text viewport (a band of whole
// rows that scrolls on its own), the fit rule for printed items, the line entry with editing, and
// the two ways the program ends. It writes only into its TextScreen and shows it through the
// Display. Depends on the terminal layer only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "terminal/terminal.h"
#include "terminal/text_screen.h"

namespace meldix::console {

struct ConsoleOptions {
  // False when standard input or standard output is redirected: the fatal report then does not
  // ask for a key before the program ends.
  bool interactive = true;
  // The pause before "Hit any key to return to system", in milliseconds.
  int pause_before_key_ms = 500;
};

class Console {
 public:
  Console(terminal::Display& display, terminal::Keyboard& keyboard, ConsoleOptions options = {});

  // True when standard input and standard output are both terminals: a person watches.
  bool interactive() const { return options_.interactive; }

  terminal::TextScreen& screen() { return screen_; }
  const terminal::TextScreen& screen() const { return screen_; }

  // Blanks the viewport (and row 25 when it lies outside it); cursor to the top row, column 1.
  void ClearView();
  // REQUIRES 1 <= top <= bottom <= 25, else Failure(kIllegalFunctionCall). Cursor to column 1 of
  // `top`; the screen is not changed.
  void SetView(int top, int bottom);
  // The row must lie in the viewport or be row 25, else Failure(kIllegalFunctionCall). The
  // column is kept.
  void LocateRow(int row);
  // The row the next character goes to (the next row while a wrap is pending, or the bottom row
  // of the viewport when the cursor is on it).
  int CursorRow() const;

  void PrintItem(std::string_view text);
  void PrintLine(std::string_view text);
  // Sign position, digits, one trailing blank; printed as one item.
  void PrintNumber(int value);

  // Shows "? ", reads an edited entry of at most 255 bytes and returns its value. Ctrl-C, or the
  // input ending, writes "*Break*" and throws base::Break.
  std::string InputLine();
  // Waits for one keystroke: one byte. Returns the empty string when the input has ended.
  std::string ReadKey();
  // A waiting keystroke as ReadKey gives it (keys without a character: byte 0 and the scan
  // code), or the empty string at once when none is waiting.
  std::string PollKey();
  // Blocks until a keystroke is waiting; throws base::Break when the input has ended.
  void AwaitKeystroke();

  // Holds the screen as it stands until the next keystroke, which is dropped. Keys typed before
  // the hold are dropped first, so that only a key pressed while the screen is up ends it. The
  // input ending ends the hold as well.
  void HoldUntilKey();

  // Hands rows first..last to the transcript as they stand (the title screen, the closing
  // notice: screens drawn straight into the cells, not through the cursor).
  void TranscribeRows(int first, int last);
  // Sends the screen to the display now.
  void Refresh();

  // The normal end, up to the process exit: blanks row 25, gives the cursor back its shape and
  // makes it visible, and sends the last frame. The caller then ends with status 0.
  void EndProgram();
  // The fatal error report, up to the process exit: the report line ("Disk full in module
  // TRESKOL  at address 0000:0000"), written as the system's own console output writes, across
  // the whole screen; then, unless redirected, an empty row, "Hit any key to return to system"
  // and one key pressed after a short pause; then as EndProgram.
  void FatalErrorReport(base::ErrorNumber number);
  // What follows a break: "*Break*" has been written at the end of the entry; the rest is as
  // the fatal report after its report line.
  void BreakReport();

 private:
  // Writing one byte: the byte actions (7, 9-13, 28-31) or a shown glyph.
  void WriteByte(std::uint8_t byte);
  void ShowByte(std::uint8_t byte);
  void EndLine();
  // Hands a row to the display's transcript as it stands.
  void TranscribeRow(int row);
  void Write(std::string_view text);
  // The operating system's own console output of the fatal report: wraps and scrolls the whole
  // screen, not the viewport.
  void SystemWrite(std::string_view text);
  void SystemEndLine();
  // The end common to the three ways out: row 25 blanked, the cursor as it was at the start.
  void RestoreScreenState();
  // "Hit any key to return to system" and the wait for it, when the session is interactive.
  void AskForKeyBeforeExit();
  void BlankRow(int row);
  // Waits for and takes one keystroke; nullopt when the input has ended.
  std::optional<terminal::Key> NextKey();

  // The line entry: draws what the line editor makes of each key, from the cell after "? "
  // (entry_row_, entry_column_) on; returns the raw entry.
  std::string EditEntry();
  struct CellPosition {
    int row;
    int column;
  };
  // Where the entry's byte at `offset` stands.
  CellPosition EntryPosition(std::size_t offset) const;
  // Scrolls the viewport until an entry of `length` bytes and the cursor after it fit.
  void MakeRoomForEntry(std::size_t length);
  // Draws the entry (blanks up to `shown_length` where it has shrunk) and puts the cursor at
  // `cursor`, a block in insert mode.
  void DrawEntry(const std::string& entry, std::size_t shown_length, std::size_t cursor,
                 bool insert_mode);

  terminal::Display& display_;
  terminal::Keyboard& keyboard_;
  ConsoleOptions options_;
  terminal::TextScreen screen_;
  int view_top_ = 1;
  int view_bottom_ = 24;
  std::uint8_t text_attribute_ = 7;
  std::uint8_t fill_attribute_ = 7;
  int cursor_row_ = 1;
  int cursor_column_ = 1;  // 81: a wrap is pending
  int entry_row_ = 1;
  int entry_column_ = 1;
};

}  // namespace meldix::console
