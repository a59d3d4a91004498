#pragma once
// Boxes and texts written straight into screen cells (bypassing the console's cursor), and
// in-place byte edits that keep a string's length. Depends on the terminal layer's TextScreen
// only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "terminal/text_screen.h"

namespace meldix::console {

enum class Frame { kBlank = 0, kDouble = 2 };

// The interior is columns left..right, rows top..bottom, made blank; the frame lies one cell
// outside it (double lines: 201 205 187 / 186 / 200 205 188; kBlank: blanks). Every cell drawn
// gets attribute background * 16 + foreground. Cells off the screen are left out.
void DrawBox(terminal::TextScreen& screen, int left, int top, int right, int bottom, Frame frame,
             std::uint8_t foreground, std::uint8_t background);
// The bytes go into consecutive cells from row/column on (running on into the next row past
// column 80), every byte shown as its glyph; the cells keep their attributes.
void PutText(terminal::TextScreen& screen, std::string_view text, int row, int column);
// As PutText, and each cell also gets `attribute`.
void PutTextAttr(terminal::TextScreen& screen, std::string_view text, int row, int column,
                 std::uint8_t attribute);

// Takes out every byte b with low <= b <= high; the kept bytes move to the front in order and
// every position after them holds a copy of the text's last byte before the call. The text
// keeps its length. Returns the number of kept bytes.
int RemoveRange(std::span<char> text, std::uint8_t low, std::uint8_t high);
// Every byte becomes byte XOR value.
void XorBytes(std::string& text, std::uint8_t value);

}  // namespace meldix::console
