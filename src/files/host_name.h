#pragma once
// Names on the host in UTF-8. Inside the program a name is code page 437 bytes, as typed and as
// a library holds it; on the host each byte 128-255 is the UTF-8 of its glyph, so that every
// other program shows the name as MELDIX does. Pure byte-string functions; depends on base/.

#include <string>
#include <string_view>

namespace meldix::files {

// The host's form of a name: bytes 0-127 as they are, each byte 128-255 as the UTF-8 of its
// glyph ("caf\x82" -> "café", "GR\x90T\x90" -> "GRÉTÉ").
std::string HostFileName(std::string_view dos_name);

// The program's form of a host name, HostFileName's inverse: a name in UTF-8 whose characters
// beyond ASCII are all glyphs of bytes 128-255 gets those bytes back ("café" -> "caf\x82"). Any
// other name (not UTF-8, or with a character that code page 437 lacks) stays byte for byte, so
// that it is still listed and found.
std::string DosFileName(std::string_view host_name);

}  // namespace meldix::files
