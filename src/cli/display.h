#pragma once
// How the command line shows what comes from files: host paths and graphic names made safe for
// a terminal (no control byte ever reaches it raw), and strings quoted for JSON. (Numbers with
// thousands separators are base::WithThousands.) Pure functions of bytes. Depends on base/
// (code page 437, UTF-8) only.

#include <string>
#include <string_view>

#include "naming/target_naming.h"

namespace meldix::cli {

// A host path or file name as it is shown: well-formed UTF-8 stays as it is, except that every
// control character is shown as its code page 437 glyph (C0 and DEL) or as U+FFFD (C1 and the
// bidirectional controls, which would reorder what follows them on the line); a byte
// that is not part of well-formed UTF-8 is shown as its code page 437 glyph.
std::string ShownPath(std::string_view path);

// A 16-byte graphic name without its trailing blanks and zero bytes: the text a PNG's Title
// holds and the name people see (the naming rules' own).
using naming::NameText;
// The name text's bytes as their code page 437 glyphs, in UTF-8.
std::string ShownName(std::string_view stored_name);

// `text` (UTF-8) as a JSON string, quotes included; control characters escaped.
std::string JsonString(std::string_view text);

}  // namespace meldix::cli
