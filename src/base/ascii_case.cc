/*
 * Copies the text, then maps the copy in place, length unchanged.
 */
#include "base/ascii_case.h"

namespace meldix::base {

std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& byte : upper) byte = AsciiUpper(byte);
  return upper;
}

}  // namespace meldix::base
