#pragma once
// The names of the library pair a conversion writes: derived from the source library's name, or
// made from an answer typed when the derived name is taken. Pure functions of byte strings; no
// file access. Depends on the DOS name rules of the files layer only.

#include <string>
#include <string_view>

namespace meldix::convert {

// The base name of the PrintMaster library made from the Print Shop library `print_shop_base`:
// its file-name part without the two characters in front ("grbirth" -> "birth",
// "../clips/grbirth" -> "birth", "mylib" -> "lib"), whatever they are. A file-name part of two
// characters or fewer is kept whole ("gr" -> "gr", "x" -> "x"): dropping two characters would
// leave no name before the extension.
std::string PrintMasterTargetBase(std::string_view print_shop_base);

// The target path made from an answer typed at an existing-target question. An answer that
// ends in `extension` or `companion_extension`, in any case (DOS names have none), names that
// pair: the extension typed is dropped. Then `extension` is appended, `prefix` put in front of
// the file-name part unless that already begins with it (byte for byte), and the part of the
// file name before the extension cut to 8 characters. A directory part of the answer stays.
// The cut keeps the extension, so the two files of the pair still match; a result of 12
// characters or fewer is never cut. With ".sdr" and ".shp": "party" -> "party.sdr",
// "BIG.SDR" -> "BIG.sdr", "mine.shp" -> "mine.sdr", "abcdefghijk" -> "abcdefgh.sdr". With
// ".nam", ".dat" and "gr": "party.nam" -> "grparty.nam", "grbirds.NAM" -> "grbirds.nam",
// "" -> "gr.nam", "abcdefghij" -> "grabcdef.nam".
std::string TypedTargetPath(std::string_view answer, std::string_view extension,
                            std::string_view companion_extension, std::string_view prefix = {});

// The other file of a pair: `path` without its last three characters, then `extension`
// ("birth.sdr", "shp" -> "birth.shp"). REQUIRES: `path` ends in a three-letter extension.
std::string CompanionPath(std::string_view path, std::string_view extension);

}  // namespace meldix::convert
