#pragma once
// UTF-8, the encoding of host file names, terminals and text chunks: one decoder that takes only
// well-formed sequences and one encoder, for every layer that meets it. Depends on nothing but
// the standard library.

#include <cstddef>
#include <string>
#include <string_view>

namespace meldix::base {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `text[at]`, with its code
// point in `*code_point`; 0 when the bytes there are not one (a stray continuation byte, an
// overlong form, a surrogate, a code point past U+10FFFF, or a sequence cut short by the end).
// REQUIRES: at < text.size().
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t* code_point);

// Appends the UTF-8 of `code_point`. REQUIRES: code_point <= U+10FFFF.
void AppendUtf8(std::string& text, char32_t code_point);

}  // namespace meldix::base
