#pragma once
// Code page 437, the PC's character set: every byte's glyph in UTF-8 (the PC shows a picture for
// every byte, control bytes included), and the way back from a Unicode character to its byte.
// The terminal shows bytes and reads typed characters with it; the files name host files with
// it. Depends on nothing but the standard library.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meldix::base {

// The UTF-8 form of the glyph the PC shows for `byte`: ASCII for 32-126, the PC's pictures for
// 1-31 and 127 (smileys, card suits, arrows, the house), a blank for byte 0, the accented
// letters, box drawing and mathematical signs for 128-255 (255 is a no-break space).
std::string_view GlyphUtf8(std::uint8_t byte);

// The bytes of `bytes` as their glyphs, one after the other.
std::string GlyphsUtf8(std::string_view bytes);
// Appends the glyphs of `bytes` to `text`, as GlyphsUtf8 gives them.
void AppendGlyphsUtf8(std::string& text, std::string_view bytes);

// The byte whose glyph is `code_point`, or nullopt when code page 437 has none. A few
// look-alikes that keyboards produce in place of the table's character (Greek small beta for
// sharp s, the micro sign's Greek twin, the ohm sign) give the same byte.
std::optional<std::uint8_t> ByteForCodePoint(char32_t code_point);

// The byte of 128-255 whose glyph is exactly `code_point` (no look-alikes), or nullopt: the
// exact inverse of GlyphUtf8 on those bytes.
std::optional<std::uint8_t> HighByteForCodePoint(char32_t code_point);

}  // namespace meldix::base
