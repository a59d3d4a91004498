#pragma once
// Files of the clip-art programs that hold no clip art: Print Shop GS borders, patterns and
// fonts, the small BIN files of Apple II Print Shop's borders and fonts, and The Newsroom's
// text panels and page layouts. They are told so that a listing names them for what they are
// and nothing takes them for pictures. Pure code on bytes and names. Depends on the standard
// library only.
//
//   how it is told                                 what it is
//   type suffix $F8 with any auxiliary type but    Print Shop GS border, pattern or font
//     $C313 and $C323 ($C311, $C312, $C316,
//     $C321, $C322, ...)
//   type suffix BIN ($06) on a file of 148 bytes   Apple II Print Shop border or font
//   name beginning `PN.` (either case)             The Newsroom text panel
//   name beginning `PG.` (either case)             The Newsroom page layout

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/format.h"
namespace meldix::formats {

inline constexpr std::size_t kApple2SmallBinBytes = 148;

// What a file of `bytes` called `file_name` is when it is one of those above ("a Print Shop
// GS border, pattern or font (type $F8/$C311)", "a Newsroom text panel"); nullopt otherwise.
std::optional<std::string> DescribeNoClipArt(std::string_view bytes, std::string_view file_name);
// 100 when DescribeNoClipArt knows the file, else 0.
int IdentifyNoClipArt(std::string_view bytes, std::string_view file_name);

// The row of the files that hold no clip art (format.h): read, never written, never listed
// among the formats.
extern const Format kNoClipArtFormat;

}  // namespace meldix::formats
