#pragma once
// UTF-8, the encoding of host file names, terminals and text chunks: one decoder that takes only
// well-formed sequences and one encoder, for every layer that meets it. Depends on nothing but
// the standard library.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::base {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `text[at]`, with its code
// point in `*code_point`; 0 when the bytes there are not one (a stray continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF, or a sequence cut short by the end).
// REQUIRES: at < text.size().
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* code_point);

// Whether `code_point` is a control character that no text from a file or a file name may show
// as itself: C0, DEL, C1, and the bidirectional embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069), which reorder the text after them on the terminal.
constexpr bool IsShownAsReplacement(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0) ||
         (code_point >= 0x202A && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

// Appends the UTF-8 of `code_point`. REQUIRES: code_point <= U+10FFFF.
void AppendUtf8(std::string& text, char32_t code_point);

// The characters of a text that may be UTF-8 or Latin-1 (PNG titles, typed text): its code
// points when the whole of it is well-formed UTF-8, else each byte as the Latin-1 character of
// that value.
std::vector<char32_t> Utf8OrLatin1CodePoints(std::string_view text);

// Calls `visit(code_point)` for each character of `text` in order; each byte that is not part of
// a well-formed sequence is one U+FFFD.
template <typename Visit>
void ForEachCodePoint(std::string_view text, Visit visit) {
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t code_point = 0;
    const std::size_t length = DecodeUtf8(text, at, &code_point);
    visit(length == 0 ? U'\uFFFD' : code_point);
    at += length == 0 ? 1 : length;
  }
}

// Appends `text` as the text of a markup document (XML, HTML): each character as its UTF-8, the
// five that markup gives meaning to as references (`apostrophe` the one a document uses for
// '\''), and each character `kept` refuses as U+FFFD.
void AppendMarkupText(std::string& out, std::string_view text, bool (*kept)(char32_t),
                      std::string_view apostrophe);

}  // namespace meldix::base
