#pragma once
// Binary II files (.bny, .bqy) read as folders: each file a 128-byte header, then its data
// padded to a multiple of 128 bytes, the files one after the other. The header's fields (LE):
//
//   +$00 $0A $47 $4C, +$03 access, +$04 file type, +$05 auxiliary type (2), +$07 storage type
//   ($0D a folder), +$12 $02, +$14 end of file (3 bytes; its fourth at +$74), +$17 the name's
//   length (at most 64), +$18 the name: a partial path, '/' between its folders, +$7C the
//   phantom flag (a header of other data, no file), +$7D data flags (bit 7 squeezed)
//
// A file named with ".QQ" is squeezed too. Squeezed files are listed as not read. A ShrinkIt
// archive in a Binary II header (.bxy) is the ShrinkIt row's (nufx_archive.h). Pure code on
// bytes in memory; depends on container.h.

#include <string_view>

#include "containers/container.h"

namespace meldix::containers {

// The signature of a first header ($0A $47 $4C and $02 at +$12), or ".bny", ".bqy".
int TellBinaryTwo(std::string_view bytes, std::string_view file_name);
// Every file with its ProDOS type and auxiliary type, and a problem for a squeezed file, a file
// cut short (read as far as it goes) and bytes that are no header (the files before kept).
Container OpenBinaryTwo(std::string_view bytes, std::string_view file_name);

}  // namespace meldix::containers
