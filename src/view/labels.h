#pragma once
// The texts drawn with the graphics: a graphic's label (its number and name, as the menu program
// lists the name: each code page 437 byte as its glyph), and the step every text takes before it
// reaches a terminal or a sheet, which turns anything that could act as a control into a visible
// replacement. Depends on the code page 437 table of the base layer only.

#include <string>
#include <string_view>

namespace meldix::view {

// "12 BIRTHDAYCAKE": `number`, a blank, and the bytes of `name` as their glyphs (byte 0 a
// blank, bytes 1-31 and 127 the PC's pictures), trailing blanks and zero bytes removed. The
// name is taken as given: the caller cleans it as its library kind is cleaned for listing.
std::string GraphicLabel(int number, std::string_view name);

// The code points of `utf8`, each malformed byte and each control character (C0, DEL, C1, and
// the bidirectional controls) made U+FFFD, so that no text from a file or a file name can act on a
// terminal.
std::u32string PrintableCodePoints(std::string_view utf8);
// `code_points` as UTF-8.
std::string Utf8(std::u32string_view code_points);
// PrintableCodePoints and back: the text with every control made U+FFFD.
std::string Printable(std::string_view utf8);
// The first `cells` code points of `text` (each shown in one cell), after Printable.
std::string FirstCells(std::string_view utf8, std::size_t cells);

}  // namespace meldix::view
