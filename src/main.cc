// MELDIX: without arguments, the menu program on the real terminal and the current directory in
// place of the PC's screen, keyboard and disk; with arguments, the command line.

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "console/console.h"
#include "files/working_directory.h"
#include "menu/program.h"
#include "terminal/posix_terminal.h"

namespace {

// The process's current directory; "." when it cannot be named (removed while we run), so that
// file operations report their own errors.
std::string CurrentDirectory() {
  std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
  return path ? std::string(path.get()) : std::string(".");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return meldix::cli::RunCommandLineInProcess(argc, argv);
  meldix::terminal::HostTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
  meldix::files::WorkingDirectory directory(CurrentDirectory());
  meldix::console::Console console(terminal, terminal, {.interactive = terminal.interactive()});
  const int status = meldix::menu::RunProgram(console, directory);
  terminal.Restore();
  return status;
}
