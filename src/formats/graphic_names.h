#pragma once
// The cleaning of graphic names: what a library's 16-byte name record becomes when it is listed,
// and so the name that the converted libraries and the pictures carry (the names made from it
// are in target_naming.h). Pure code on bytes. Depends on the base layer's byte
// rules only.

#include <span>
#include <string>
#include <string_view>

#include "imaging/graphic.h"

namespace meldix::formats {

// Print Shop: the record's bytes 48-90 (digits, ":;<=>?@", capitals) in order, then copies of
// the record's 16th byte up to 16. Lower case goes with the punctuation; nothing is upper-cased.
void CleanPrintShopNameInPlace(std::span<char, imaging::kNameRecordBytes> entry);
// PrintMaster/NewsMaster: the bytes 48-90 and 97-122 before the record's last zero byte (all 16
// when it has none), lower case made capitals, then zero bytes up to 16.
void CleanPrintMasterNameInPlace(std::span<char, imaging::kNameRecordBytes> entry);

// The same on a copy of `record`'s first 16 bytes (zero bytes where it is shorter).
std::string CleanPrintShopName(std::string_view record);
std::string CleanPrintMasterName(std::string_view record);

}  // namespace meldix::formats
