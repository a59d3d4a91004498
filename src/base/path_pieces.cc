#include "base/path_pieces.h"

#include "base/bytes.h"

namespace meldix::base {

std::string FoldedExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string folded(name.substr(dot + 1));
  for (char& c : folded) c = AsciiLower(c);
  return folded;
}

std::string_view WithoutExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace meldix::base
