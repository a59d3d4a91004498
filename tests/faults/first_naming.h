#pragma once
// Where strace can catch the built program as it names its first target: the program draws the
// random part of each temporary name with getrandom, and the C library and the sanitizers may
// call getrandom before it, a number of times that depends on the build. That number is
// counted once, on a run that converts nothing. Test code only.

#include <string>

#include "support/program_process.h"
#include "support/temp_directory.h"

namespace meldix::testing {

// The strace `when=` of the getrandom call that names the program's first target.
inline std::string FirstNamingCall(const std::string& binary) {
  TempDirectory temp;
  const std::string log = (temp.path() / "strace.log").string();
  ProgramProcess program({"strace", "-o", log, "-e", "trace=getrandom", binary}, temp.str());
  program.Send("6");
  program.Wait();
  const std::string trace = temp.Read("strace.log");
  int calls = 0;
  for (std::size_t at = trace.find("getrandom("); at != std::string::npos;
       at = trace.find("getrandom(", at + 1)) {
    ++calls;
  }
  return std::to_string(calls + 1);
}

}  // namespace meldix::testing
