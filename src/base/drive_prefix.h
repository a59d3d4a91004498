#pragma once
// The drive prefix of a DOS name ("A:"), which the files layer refuses and the formats layer
// keeps out of the picture names it makes. Depends on base/ascii_case.h only.

#include <string_view>

#include "base/ascii_case.h"

namespace meldix::base {

// True for a drive letter and a colon at the start ("A:", "c:CLIP").
constexpr bool HasDrivePrefix(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return false;
  const char letter = AsciiLower(name[0]);
  return letter >= 'a' && letter <= 'z';
}

}  // namespace meldix::base
