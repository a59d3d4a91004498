/*
 * Words counts and the refusal of pictures with too many pixels, with numbers grouped by one
 * shared function.
 */
#include "base/problem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace meldix::base {

std::string WithThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 7436 gets one at i = 1, with
    // three left.
    if (i != 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return WithThousands(count) + " " + std::string(count == 1 ? one : many);
}

std::string PixelBudgetProblem(std::uint64_t width, std::uint64_t height) {
  // Both sides being below 2^32 keeps this product from overflowing 64 bits.
  if (width * height <= kMostPicturePixels) return {};
  return "the picture is " + WithThousands(width) + " x " + WithThousands(height) +
         " pixels, more than MELDIX reads (" + WithThousands(kMostPicturePixels) + ")";
}

}  // namespace meldix::base
