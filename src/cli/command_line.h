#pragma once
// The command line: `meldix COMMAND [options] ARGS`, `meldix --help`, `meldix --version`,
// `meldix COMMAND --help`. Parses the arguments with CLI11, runs the command chosen and gives
// the exit status: 0 everything done, 1 something skipped or failed (the rest done), 2 a usage
// error, reported as one line with a hint to --help. Callable in-process (tests give their own
// folder and streams). Depends on the commands and, below them, formats/ and files/.

#include <string>
#include <vector>

#include "cli/command.h"

namespace meldix::cli {

// `arguments` are those after the program's name. REQUIRES: the environment's streams are set.
int RunCommandLine(const std::vector<std::string>& arguments, const Environment& environment);

// The process's own environment (current directory, standard output and error, the processors it
// may use; `no_color`: NO_COLOR is set, read by main before any thread starts), and signal
// handlers that remove the files being written when an ending signal comes; then RunCommandLine.
int RunCommandLineInProcess(int argc, char** argv, bool no_color);

}  // namespace meldix::cli
