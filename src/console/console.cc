/*
 * Turns text and keystrokes into cells of one TextScreen, using a cursor that wraps and scrolls
 * inside a band of rows. PrintItem decides whether an item moves to a fresh row, Write fills the
 * cells and passes acting bytes to WriteByte, and EndLine sends the finished row to the transcript
 * before moving on. Line entry loops over NextKey, a LineEditor and DrawEntry, then cuts the value
 * out of the raw entry. All of them share the cursor fields, whose position reaches the TextScreen
 * only in Refresh. The closing reports write through their own pair of functions, which ignore the
 * viewport.
 */
#include "console/console.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <span>
#include <thread>

#include "console/line_editor.h"

namespace meldix::console {
namespace {

using base::ErrorNumber;
using base::Failure;
using terminal::Key;
using terminal::TextScreen;

constexpr int kLastColumn = TextScreen::kColumns;
// One past the last cell, so it must not be used as a cell's column. Code that writes at the
// cursor tests for it first and ends the line.
constexpr int kWrapPending = kLastColumn + 1;
// What follows the message on the fatal report's line: the module (this program is one, its
// name padded to 8) and one fixed location that stands for every failing statement.
constexpr std::string_view kReportLineEnd = " in module TRESKOL  at address 0000:0000";

// The bytes that act (bell, tab, line ends, cursor moves, clear) instead of being shown.
constexpr std::array<bool, 256> kActsInsteadOfShowing = [] {
  std::array<bool, 256> acts{};
  for (int byte : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31})
    acts[static_cast<std::size_t>(byte)] = true;
  return acts;
}();

// Also decides what may follow a value, so a tab after a closing quote is accepted just as a blank
// is.
bool IsLeadingSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n'; }

enum class EntryVerdict { kTaken, kRefused };

struct EntryValue {
  EntryVerdict verdict;
  std::string value;
};

// The value of a line entry: leading blanks, tabs and line feeds skipped; a quoted value up to
// the closing quote (or the end), blanks kept; otherwise up to the first comma, trailing blanks
// (byte 32 only) removed. Anything but blanks, tabs and line feeds after the value refuses it.
EntryValue ValueOfEntry(std::string_view entry) {
  std::size_t position = 0;
  while (position < entry.size() && IsLeadingSpace(entry[position])) ++position;
  std::string value;
  std::string_view rest;
  if (position < entry.size() && entry[position] == '"') {
    const std::size_t closing = entry.find('"', position + 1);
    if (closing == std::string_view::npos) {
      // With no closing quote `rest` stays empty, so the entry is taken and its trailing blanks
      // are kept.
      value = std::string(entry.substr(position + 1));
    } else {
      value = std::string(entry.substr(position + 1, closing - position - 1));
      rest = entry.substr(closing + 1);
    }
  } else {
    const std::size_t comma = entry.find(',', position);
    const std::size_t end = comma == std::string_view::npos ? entry.size() : comma;
    value = std::string(entry.substr(position, end - position));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    // The rest begins with the comma itself, so a comma outside quotes refuses the entry even with
    // nothing after it: "a,b" gives the value "a" and the rest ",b". Without a comma the rest is
    // empty.
    rest = entry.substr(end);
  }
  const bool only_spaces = std::all_of(rest.begin(), rest.end(), IsLeadingSpace);
  return EntryValue{only_spaces ? EntryVerdict::kTaken : EntryVerdict::kRefused, value};
}

}  // namespace

// The display and the keyboard are held by reference and must outlive the console.
Console::Console(terminal::Display& display, terminal::Keyboard& keyboard, ConsoleOptions options)
    : display_(display), keyboard_(keyboard), options_(options) {}

void Console::BlankRow(int row) {
  for (int column = 1; column <= kLastColumn; ++column) {
    screen_.at(row, column) = terminal::Cell{' ', fill_attribute_};
  }
}

void Console::ClearView() {
  for (int row = view_top_; row <= view_bottom_; ++row) BlankRow(row);
  if (view_bottom_ < TextScreen::kRows) BlankRow(TextScreen::kRows);
  cursor_row_ = view_top_;
  cursor_column_ = 1;
}

void Console::SetView(int top, int bottom) {
  // Checked before anything is assigned, so a refused call leaves viewport and cursor as they
  // were.
  if (top < 1 || top > bottom || bottom > TextScreen::kRows) {
    throw Failure(ErrorNumber::kIllegalFunctionCall);
  }
  view_top_ = top;
  view_bottom_ = bottom;
  cursor_row_ = top;
  cursor_column_ = 1;
}

void Console::LocateRow(int row) {
  const bool in_view = row >= view_top_ && row <= view_bottom_;
  if (!in_view && row != TextScreen::kRows) throw Failure(ErrorNumber::kIllegalFunctionCall);
  cursor_row_ = row;
}

// With a wrap pending in row 3 the next byte lands in row 4. On the viewport's bottom row the wrap
// scrolls instead, so the row number stays the same.
int Console::CursorRow() const {
  if (cursor_column_ != kWrapPending) return cursor_row_;
  if (cursor_row_ == view_bottom_) return cursor_row_;
  return std::min(cursor_row_ + 1, TextScreen::kRows);
}

// RowEnded receives a view of a local array, which is valid only until the call returns.
void Console::TranscribeRow(int row) {
  const std::array<char, TextScreen::kColumns> text = screen_.RowCharacters(row);
  display_.RowEnded(std::string_view(text.data(), text.size()));
}

void Console::EndLine() {
  // Must come before the scroll, which moves the row's text away from cursor_row_.
  TranscribeRow(cursor_row_);
  cursor_column_ = 1;
  // On row 25 below a shorter viewport neither branch applies: the cursor goes back to column 1 of
  // the same row and nothing scrolls.
  if (cursor_row_ == view_bottom_) {
    screen_.ScrollUp(view_top_, view_bottom_, fill_attribute_);
  } else if (cursor_row_ < TextScreen::kRows) {
    ++cursor_row_;
  }
  display_.Update(screen_, false);
}

// The wrap is delayed: the byte put in column 80 leaves the cursor at 81, and the line ends only
// when another byte has to be shown. A line end right after a full row therefore adds no empty
// row.
void Console::ShowByte(std::uint8_t byte) {
  if (cursor_column_ == kWrapPending) EndLine();
  screen_.at(cursor_row_, cursor_column_) = terminal::Cell{byte, text_attribute_};
  ++cursor_column_;
}

void Console::WriteByte(std::uint8_t byte) {
  switch (byte) {
    case 7:
      display_.Beep();
      break;
    case 9:
      // Tests after writing, so a tab gives at least one blank. From column 2 it stops at 9; from
      // column 9, already a tab stop, it goes on to 17.
      do {
        ShowByte(' ');
      } while ((cursor_column_ - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      EndLine();
      break;
    case 11:
      cursor_row_ = view_top_;
      cursor_column_ = 1;
      break;
    case 12:
      ClearView();
      break;
    case 28:
      // Column 80 and the pending column 81 both take the second branch; on the bottom row the
      // cursor then stays where it is.
      if (cursor_column_ < kLastColumn) {
        ++cursor_column_;
      } else if (cursor_row_ != view_bottom_ && cursor_row_ < TextScreen::kRows) {
        ++cursor_row_;
        cursor_column_ = 1;
      }
      break;
    case 29:
      if (cursor_column_ > 1) {
        // From the pending column 81 this gives 80, the cell filled last.
        cursor_column_ = std::min(cursor_column_ - 1, kLastColumn);
      } else if (cursor_row_ != view_top_ && cursor_row_ > 1) {
        --cursor_row_;
        cursor_column_ = kLastColumn;
      }
      break;
    case 30:
      if (cursor_row_ != view_top_ && cursor_row_ > 1) --cursor_row_;
      break;
    case 31:
      if (cursor_row_ != view_bottom_ && cursor_row_ < TextScreen::kRows) ++cursor_row_;
      break;
    default:
      ShowByte(byte);
  }
}

void Console::Write(std::string_view text) {
  std::size_t next = 0;
  while (next < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[next]);
    if (kActsInsteadOfShowing[byte]) {
      WriteByte(byte);
      ++next;
      continue;
    }
    // A run of shown bytes goes into the row at once, up to its last column.
    if (cursor_column_ == kWrapPending) EndLine();
    // Locals: the cells are bytes, which the compiler must assume alias the members.
    const std::span<terminal::Cell, TextScreen::kColumns> row = screen_.RowCells(cursor_row_);
    const std::uint8_t attribute = text_attribute_;
    auto column = static_cast<std::size_t>(cursor_column_ - 1);
    // Stops at the row's end with `column` at 80, which becomes cursor column 81; the next pass
    // ends the line and goes on. From column 1, 100 bytes fill one row and then 20 cells of the
    // next, leaving the cursor in column 21.
    while (next < text.size() && column < row.size()) {
      const auto shown = static_cast<std::uint8_t>(text[next]);
      // `next` still points at the acting byte, so the outer loop hands it to WriteByte.
      if (kActsInsteadOfShowing[shown]) break;
      row[column++] = terminal::Cell{shown, attribute};
      ++next;
    }
    cursor_column_ = static_cast<int>(column) + 1;
  }
}

// Applies the fit rule: an item too long for the rest of the row starts on the next one. From
// column 1 nothing is moved, so an item longer than a row simply wraps in Write. The byte count
// decides, acting bytes included.
void Console::PrintItem(std::string_view text) {
  // Column 65 leaves 81 - 65 = 16 cells, so 16 bytes stay and 17 move. A pending wrap leaves 0,
  // which an empty item still does not exceed.
  const int free_width = cursor_column_ == kWrapPending ? 0 : kWrapPending - cursor_column_;
  if (cursor_column_ != 1 && text.size() > static_cast<std::size_t>(free_width)) EndLine();
  Write(text);
}

void Console::PrintLine(std::string_view text) {
  PrintItem(text);
  EndLine();
}

void Console::PrintNumber(int value) {
  // Sign position, digits, blank: at most 13 bytes for any int.
  std::array<char, 16> text{};
  text[0] = value < 0 ? '-' : ' ';
  // Widened before the sign is dropped, because the magnitude of the smallest int does not fit in
  // an int.
  const long long magnitude = std::llabs(static_cast<long long>(value));
  // The digits may not use the buffer's last byte, which keeps room for the trailing blank.
  char* end = std::to_chars(text.data() + 1, text.data() + text.size() - 1, magnitude).ptr;
  *end++ = ' ';
  PrintItem(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

// Counts cells from column 1 of the entry's first row. For an entry starting in column 3, offset
// 77 gives 79, which is column 80, and offset 78 gives 80, which is column 1 of the next row. The
// row is not limited to the screen; callers clamp or check it.
Console::CellPosition Console::EntryPosition(std::size_t offset) const {
  const auto linear = static_cast<int>(offset) + entry_column_ - 1;
  return CellPosition{entry_row_ + linear / kLastColumn, linear % kLastColumn + 1};
}

void Console::MakeRoomForEntry(std::size_t length) {
  // Each scroll carries the drawn text up, so entry_row_ has to follow. The loop stops once the
  // entry starts on the viewport's top row, so its beginning is not scrolled away even when the
  // entry is too tall to fit.
  while (EntryPosition(length).row > view_bottom_ && entry_row_ > view_top_) {
    screen_.ScrollUp(view_top_, view_bottom_, fill_attribute_);
    --entry_row_;
  }
}

void Console::DrawEntry(const std::string& entry, std::size_t shown_length, std::size_t cursor,
                        bool insert_mode) {
  MakeRoomForEntry(std::max(entry.size(), cursor));
  // Covers cells left from a longer entry: when "abc" shrinks to "ab", offset 2 is past the entry
  // and gets a blank.
  const std::size_t cells = std::max(entry.size(), shown_length);
  for (std::size_t offset = 0; offset < cells; ++offset) {
    const CellPosition position = EntryPosition(offset);
    if (position.row > TextScreen::kRows) break;
    const std::uint8_t byte =
        offset < entry.size() ? static_cast<std::uint8_t>(entry[offset]) : std::uint8_t{' '};
    screen_.at(position.row, position.column) = terminal::Cell{byte, text_attribute_};
  }
  const CellPosition at_cursor = EntryPosition(cursor);
  cursor_row_ = std::min(at_cursor.row, TextScreen::kRows);
  cursor_column_ = at_cursor.column;
  screen_.cursor_shape =
      insert_mode ? terminal::CursorShape::kBlock : terminal::CursorShape::kUnderline;
}

// Refreshes first, so the screen is up to date while the person thinks. A wait that ends without a
// key to take starts again; only the end of input gives nullopt.
std::optional<Key> Console::NextKey() {
  Refresh();
  while (keyboard_.WaitForKey()) {
    if (std::optional<Key> key = keyboard_.TakeKey()) return key;
  }
  return std::nullopt;
}

std::string Console::EditEntry() {
  // After "? " in column 80 the entry starts in the pending column 81: its first byte goes to
  // the next row, and an empty entry ends the line only once.
  entry_row_ = cursor_row_;
  entry_column_ = cursor_column_;
  LineEditor editor;
  std::size_t shown = 0;  // the cells the entry has covered so far, blanked as it shrinks
  screen_.cursor_visible = true;
  DrawEntry(editor.entry(), shown, editor.cursor(), editor.insert_mode());
  for (;;) {
    const std::optional<Key> key = NextKey();
    // The end of input is handled exactly like the editor's own break.
    const LineEditor::Verdict verdict =
        key ? editor.Apply(key->code) : LineEditor::Verdict::kBroken;
    const std::string& entry = editor.entry();
    switch (verdict) {
      case LineEditor::Verdict::kBroken: {
        DrawEntry(entry, shown, entry.size(), editor.insert_mode());
        screen_.cursor_visible = false;
        // Keys typed after the break must not answer a later question.
        keyboard_.DiscardTypeAhead();
        // "*Break*" goes where the entry ends.
        const CellPosition end = EntryPosition(entry.size());
        cursor_row_ = std::min(end.row, TextScreen::kRows);
        cursor_column_ = end.column;
        Write("*Break*");
        throw base::Break();
      }
      case LineEditor::Verdict::kEntered:
        // Enter can come while the cursor is inside the entry, so the whole entry is drawn once
        // more with the cursor at its end.
        DrawEntry(entry, shown, entry.size(), editor.insert_mode());
        screen_.cursor_visible = false;
        screen_.cursor_shape = terminal::CursorShape::kUnderline;
        // The line ends after the entry's last byte (or after "? " when it is empty); rows
        // the entry filled before that one end here for the transcript.
        if (entry.empty()) {
          cursor_row_ = entry_row_;
          cursor_column_ = entry_column_;
        } else {
          // Uses the last byte, not the cell after it. If that byte stands in column 80 the cursor
          // becomes 81, and EndLine ends that row without adding an empty one. A 100-byte entry
          // from column 3 ends in column 22 of the second row: the loop transcribes the first row,
          // EndLine the second.
          const CellPosition last = EntryPosition(entry.size() - 1);
          for (int row = entry_row_; row < last.row && row <= TextScreen::kRows; ++row) {
            TranscribeRow(row);
          }
          cursor_row_ = std::min(last.row, TextScreen::kRows);
          cursor_column_ = last.column + 1;
        }
        EndLine();
        return entry;
      case LineEditor::Verdict::kRefused:
        display_.Beep();
        break;
      case LineEditor::Verdict::kEdited:
        break;
    }
    DrawEntry(entry, shown, editor.cursor(), editor.insert_mode());
    // Only grows, and only after drawing, so each cell the entry once covered is blanked on later
    // draws.
    shown = std::max(shown, entry.size());
  }
}

std::string Console::InputLine() {
  for (;;) {
    // Goes through Write, not PrintItem, so the prompt is never moved as a whole: from column 80
    // the question mark stays and the blank wraps.
    Write("? ");
    const std::string entry = EditEntry();
    EntryValue value = ValueOfEntry(entry);
    if (value.verdict == EntryVerdict::kTaken) return value.value;
    // EditEntry has already ended the entry's line, so this leaves one empty row before the
    // message.
    EndLine();
    Write("Redo from start");
    EndLine();
  }
}

std::string Console::ReadKey() {
  const std::optional<Key> key = NextKey();
  if (!key) return std::string();
  return std::string(1, static_cast<char>(key->code));
}

std::string Console::PollKey() {
  Refresh();
  const std::optional<Key> key = keyboard_.TakeKey();
  if (!key) return std::string();
  if (key->code != 0) return std::string(1, static_cast<char>(key->code));
  // Built from two chars rather than a C string, so the leading zero byte counts: scan code 59
  // gives the bytes 0 and 59.
  return std::string{'\0', static_cast<char>(key->scan)};
}

// Leaves the key in the keyboard, where the next ReadKey or PollKey finds it.
void Console::AwaitKeystroke() {
  Refresh();
  if (!keyboard_.WaitForKey()) {
    Write("*Break*");
    throw base::Break();
  }
}

void Console::HoldUntilKey() {
  keyboard_.DiscardTypeAhead();
  NextKey();
}

void Console::TranscribeRows(int first, int last) {
  for (int row = first; row <= last; ++row) TranscribeRow(row);
}

void Console::Refresh() {
  screen_.cursor_row = cursor_row_;
  // A pending wrap is shown on column 80, the last real cell.
  screen_.cursor_column = std::min(cursor_column_, kLastColumn);
  display_.Update(screen_, true);
}

// Unlike EndLine it sends no frame; the text appears with the next Refresh.
void Console::SystemEndLine() {
  TranscribeRow(cursor_row_);
  cursor_column_ = 1;
  if (cursor_row_ == TextScreen::kRows) {
    screen_.ScrollUp(1, TextScreen::kRows, 7);
  } else {
    ++cursor_row_;
  }
}

// No byte acts here: each one is stored as a glyph, even a line end.
void Console::SystemWrite(std::string_view text) {
  for (char byte : text) {
    if (cursor_column_ == kWrapPending) SystemEndLine();
    screen_.at(cursor_row_, cursor_column_) =
        terminal::Cell{static_cast<std::uint8_t>(byte), text_attribute_};
    ++cursor_column_;
  }
}

void Console::AskForKeyBeforeExit() {
  if (!options_.interactive) return;
  // After the fatal report the cursor is in column 1, so this makes the empty row; after a break
  // it only ends the row holding "*Break*".
  SystemEndLine();
  SystemWrite("Hit any key to return to system");
  Refresh();
  std::this_thread::sleep_for(std::chrono::milliseconds(options_.pause_before_key_ms));
  // Comes after the pause, so keys pressed during it are dropped as well.
  keyboard_.DiscardTypeAhead();
  NextKey();
  SystemEndLine();
}

// Both reports finish with SystemEndLine, so their last text stands above row 25 and survives the
// blanking.
void Console::RestoreScreenState() {
  BlankRow(TextScreen::kRows);
  screen_.cursor_shape = terminal::CursorShape::kUnderline;
  screen_.cursor_visible = true;
  Refresh();
}

void Console::EndProgram() { RestoreScreenState(); }

void Console::FatalErrorReport(ErrorNumber number) {
  display_.EndOfRun();
  screen_.cursor_visible = false;
  // Gives the report a row of its own, whether the cursor stands mid-row or a wrap is pending.
  if (cursor_column_ != 1) SystemEndLine();
  SystemWrite(std::string(base::ErrorMessage(number)) + std::string(kReportLineEnd));
  SystemEndLine();
  AskForKeyBeforeExit();
  RestoreScreenState();
}

void Console::BreakReport() {
  display_.EndOfRun();
  screen_.cursor_visible = false;
  // AskForKeyBeforeExit ends the row itself; ending it here too would leave an empty row.
  if (options_.interactive) {
    AskForKeyBeforeExit();
  } else {
    // Nothing follows "*Break*" here; its row still belongs in the transcript, and the shell's
    // prompt belongs on a row of its own.
    SystemEndLine();
  }
  RestoreScreenState();
}

}  // namespace meldix::console
