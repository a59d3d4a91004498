#pragma once
// Text that a program wrote (a transcript, a captured pane, standard error) as lines, for tests
// that compare it line by line. Depends on the standard library only.

#include <sstream>
#include <string>
#include <vector>

namespace meldix::testing {

// The lines of `text` without their line feeds; a last line without one counts too.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace meldix::testing
