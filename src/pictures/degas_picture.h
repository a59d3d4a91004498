#pragma once
// Degas pictures of the Atari ST: the high-resolution one (.pi3, 640 x 400 monochrome) read
// and written; the colour ones (.pi1, .pi2) known, to be told apart, and refused as not
// monochrome. degas_picture.cc has the byte table. Pure code on bytes in memory. Depends on
// base/problem.h and imaging/graphic.h.

#include <string>
#include <string_view>

#include "base/problem.h"
#include "formats/format.h"
#include "imaging/graphic.h"

namespace meldix::pictures {

// Every high-resolution picture is this size, whatever it shows.
inline constexpr int kDegasWidth = 640;
inline constexpr int kDegasHeight = 400;

// How sure it is that `bytes` are a Degas picture (formats/format.h): near kBySignature for a
// resolution word of 0, 1 or 2 and the length of a Degas or Degas Elite picture (kBySignature
// with the extension .pi1, .pi2 or .pi3); half of it for such a word with another length and
// one of those extensions; kByExtension for the extension alone; 0 otherwise.
int IdentifyDegas(std::string_view bytes, std::string_view file_name);

// The 640 x 400 graphic (its name empty): the palette's first entry is the colour of the 0
// bits, paper unless it is black (0), when the picture is white on black and its 1 bits are
// paper. Refused: a colour picture, a compressed one (Degas Elite's .pc files), and a file
// that ends before the last row. Bytes after the screen (Degas Elite's colour animation) are
// ignored.
base::Read<imaging::Graphic> ReadDegas(std::string_view bytes);

// A high-resolution picture of `graphic`, each row `row_repeat` times, at the top left of white
// paper, with the palette white, black; what lies beyond 640 x 400 is cut (the format table's
// fit test keeps such graphics away).
// REQUIRES: row_repeat >= 1.
std::string WriteDegas(const imaging::Graphic& graphic, int row_repeat);

// The row of Degas high-resolution pictures (formats/format.h).
extern const formats::Format kDegasFormat;

}  // namespace meldix::pictures
