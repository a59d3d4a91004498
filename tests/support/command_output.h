#pragma once
// A shell command run for the tests that check files with independent tools (GraphicsMagick,
// librsvg, poppler): its standard output, and whether it succeeded. Standard library and POSIX.

#include <cstdio>
#include <string>

namespace meldix::testing {

inline std::string Capture(const std::string& command, bool* ok = nullptr) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = ::pclose(pipe);
  if (ok != nullptr) *ok = status == 0;
  return output;
}

}  // namespace meldix::testing
