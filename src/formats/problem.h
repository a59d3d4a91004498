#pragma once
// How the format readers word what is wrong with a file: one problem a sentence, to follow the
// file's name and a colon, with byte offsets and counts written with thousands separators
// ("record 13 is cut short: the file ends at byte 7,436"). Depends on the standard library only.

#include <cstdint>
#include <string>

namespace meldix::formats {

// What is wrong with a file. `in_name_file` tells which file of a library pair it is about
// (false for the data or shape file, and for a single picture).
struct Problem {
  bool in_name_file = false;
  std::string text;
};

// `value` in decimal with a comma between each group of three digits: 7436 -> "7,436".
std::string WithThousands(std::uint64_t value);

}  // namespace meldix::formats
