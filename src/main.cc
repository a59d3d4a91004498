// MELDIX: the real terminal and the current directory in place of the PC's screen, keyboard and
// disk, and the program run on them. The program takes no command line: arguments are ignored,
// as the DOS program ignored them.

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "console/console.h"
#include "menu/program.h"
#include "terminal/posix_terminal.h"
#include "files/working_directory.h"

namespace {

// The process's current directory; "." when it cannot be named (removed while we run), so that
// file operations report their own errors.
std::string CurrentDirectory() {
  std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
  return path ? std::string(path.get()) : std::string(".");
}

}  // namespace

int main() {
  meldix::terminal::HostTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
  meldix::files::WorkingDirectory directory(CurrentDirectory());
  meldix::console::Console console(terminal, terminal, {.interactive = terminal.interactive()});
  const int status = meldix::menu::RunProgram(console, directory);
  terminal.Restore();
  return status;
}
