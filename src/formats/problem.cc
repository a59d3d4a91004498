/*
 * Turns a number into grouped decimal text, copying its digits left to right.
 */
#include "formats/problem.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace meldix::formats {

std::string WithThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Digits still to come decide the comma: 7436 gets one at i = 1, with three left; the zero
    // test stops 436 becoming ",436".
    if (i != 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

}  // namespace meldix::formats
