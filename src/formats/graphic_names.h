#pragma once
// The names of graphics: the cleaning each library kind gives the 16-byte names it loads (the
// converted libraries hold the cleaned bytes, and pictures are named after them), and the
// First Publisher picture name made from a name. Pure code on bytes; depends on the base
// layer's byte rules only.

#include <span>
#include <string>
#include <string_view>

#include "formats/graphic.h"

namespace meldix::formats {

// Print Shop: the bytes 48-90 (digits, ":;<=>?@" and capitals) in order, lower case removed
// like punctuation, then copies of the record's 16th byte up to 16 ("Cat" and 13 blanks -> "C"
// and 15 blanks; "ABCDEFGHIJKLMN.P" -> "ABCDEFGHIJKLMNPP").
// REQUIRES: record holds at least 16 bytes (only the first 16 count).
std::string CleanPrintShopName(std::string_view record);
void CleanPrintShopNameInPlace(std::span<char, kNameRecordBytes> entry);

// PrintMaster: the bytes 48-90 and 97-122 before the last zero byte (all 16 when there is
// none), lower case made capitals, then zero bytes up to 16 ("tree 2", a zero byte, "JUNK JUNK"
// -> "TREE2" and 11 zero bytes; "HAPPY B-DAY!!!!!" -> "HAPPYBDAY" and 7 zero bytes).
// REQUIRES: record holds at least 16 bytes (only the first 16 count).
std::string CleanPrintMasterName(std::string_view record);
void CleanPrintMasterNameInPlace(std::span<char, kNameRecordBytes> entry);

// The picture name a graphic gets unless the user types another: the bytes among the first 8 of
// its 16-byte name `entry` whose code is above 32, except `/` and `\`, in order and case
// unchanged, then ".ART" ("CAT" and 13 zero bytes -> "CAT.ART", "TOP HAT" -> "TOPHAT.ART",
// "BIRTHDAYCAKE" -> "BIRTHDAY.ART"). Removing the separators keeps every derived name in the
// working directory. When nothing is left, or what is left begins with '.' (a hidden file on
// Linux, or "...") or with a drive prefix, the name is numbered instead: "ART", graphic
// `number` in five digits, ".ART" (graphic 7 -> "ART00007.ART").
// REQUIRES: 1 <= number <= 99999.
std::string DefaultArtName(std::string_view entry, int number);

}  // namespace meldix::formats
