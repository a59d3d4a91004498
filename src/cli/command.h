#pragma once
// A command of the command line (list, convert, ...) and what it is given to run: the working
// folder that relative paths start from, the two output streams and what is known about them.
// A command defines its options on its own CLI11 subcommand and runs once they are parsed.
// Adding a command: a file that defines Make<Name>Command(), and one line in command_table.cc.
// Depends on CLI11 (declared only) and the standard library.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace meldix::cli {

// The world a run of the command line sees; tests make their own.
struct Environment {
  std::string working_folder;     // the process's current directory, or a test's folder
  std::ostream* out = nullptr;    // data (list, show)
  std::ostream* error = nullptr;  // messages for people
  bool output_is_terminal = false;
  // The process's own standard input and output when they are terminals (-1 otherwise, and in
  // tests): `show` asks the terminal what it can draw through them.
  bool input_is_terminal = false;
  int input_fd = -1;
  int output_fd = -1;
  bool error_is_terminal = false;
  int output_columns = 80;  // of standard output, when it is a terminal
  int error_columns = 80;   // of standard error, when it is a terminal
  bool no_color = false;    // NO_COLOR is set
  unsigned processors = 1;  // the default of -j
};

class Command {
 public:
  virtual ~Command() = default;
  virtual std::string_view name() const = 0;
  // One line for `meldix --help`.
  virtual std::string_view summary() const = 0;
  // Adds the command's options and arguments to its subcommand, bound to the command's own
  // members (one line of help an option).
  virtual void Define(CLI::App& app) = 0;
  // Runs once the arguments are parsed; returns the exit status (0, 1, or 2 for a usage
  // error found after parsing, which the command has already reported in one line).
  virtual int Run(const Environment& environment) = 0;
};

}  // namespace meldix::cli
