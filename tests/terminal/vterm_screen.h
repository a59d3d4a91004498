#pragma once
// A real terminal emulator (libvterm) that tests feed with what the program writes, then read
// back cell by cell: glyphs, PC-style colour numbers, blink, the cursor and its shape, bells.
// Header-only; depends on libvterm and the standard library.

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace meldix::testing {

class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int columns = 80)
      : columns_(columns), terminal_(vterm_new(rows, columns)) {
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    // libvterm 0.1.4 calls every non-null member: the struct is zeroed before use.
    callbacks_ = VTermScreenCallbacks{};
    callbacks_.settermprop = &VtermScreen::OnProperty;
    callbacks_.bell = &VtermScreen::OnBell;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermScreen() { vterm_free(terminal_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Write(std::string_view bytes) {
    vterm_input_write(terminal_, bytes.data(), bytes.size());
    bytes_written_ += bytes.size();
  }

  // The code point shown at a cell (1-based), 0 for a cell never written.
  char32_t CodePoint(int row, int column) const { return Cell(row, column).chars[0]; }

  // A row as UTF-8, cells never written shown as blanks, trailing blanks removed.
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
      char32_t code_point = CodePoint(row, column);
      AppendUtf8(code_point == 0 ? U' ' : code_point, text);
    }
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
  }

  // The palette index of a cell's colours (0-15, ANSI order), -1 for the terminal's default.
  int Foreground(int row, int column) const { return Index(Cell(row, column).fg); }
  int Background(int row, int column) const { return Index(Cell(row, column).bg); }
  bool Blink(int row, int column) const { return Cell(row, column).attrs.blink != 0; }

  // The cell's colours as a PC attribute byte (foreground bits 0-3, background 4-6, blink 7),
  // -1 when either colour is the terminal's default.
  int PcAttribute(int row, int column) const {
    static constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI number -> PC number
    int foreground = Foreground(row, column);
    int background = Background(row, column);
    if (foreground < 0 || background < 0 || background > 7) return -1;
    int pc_foreground = kPcColour[foreground & 7] | (foreground & 8);
    return pc_foreground | (kPcColour[background] << 4) | (Blink(row, column) ? 0x80 : 0);
  }

  int cursor_row() const { return CursorPosition().row + 1; }
  int cursor_column() const { return CursorPosition().col + 1; }
  bool cursor_visible() const { return cursor_visible_; }
  // VTERM_PROP_CURSORSHAPE_BLOCK or _UNDERLINE; 0 before the program set one.
  int cursor_shape() const { return cursor_shape_; }
  int bells() const { return bells_; }
  std::size_t bytes_written() const { return bytes_written_; }

  static void AppendUtf8(char32_t code_point, std::string& out) {
    base::AppendUtf8(out, code_point);
  }

 private:
  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  static int Index(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return -1;
    return colour.indexed.idx;
  }
  VTermPos CursorPosition() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position;
  }
  static int OnProperty(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
    if (property == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<VtermScreen*>(user)->bells_;
    return 1;
  }

  int columns_;
  VTerm* terminal_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = 0;
  int bells_ = 0;
  std::size_t bytes_written_ = 0;
};

}  // namespace meldix::testing
