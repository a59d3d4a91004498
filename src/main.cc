// MELDIX: without arguments, the menu program on the real terminal (or the plain streams that
// stand in for it) and the current directory in place of the PC's screen, keyboard and disk;
// with arguments, the command line.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "base/ending_signals.h"
#include "cli/command_line.h"
#include "console/console.h"
#include "files/host_files.h"
#include "files/working_directory.h"
#include "menu/program.h"
#include "terminal/host_keyboard.h"
#include "terminal/screen_display.h"
#include "terminal/terminal_signals.h"
#include "terminal/transcript_display.h"

namespace {

// Standard input, output and error that were closed are opened on /dev/null, before anything
// else can be handed their numbers: a closed input is then an input that ends, a closed output
// one that takes everything.
void OpenClosedStandardStreams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free number: this one, as every lower one is open.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

namespace meldix {
namespace {

// The menu program on the process's standard streams and current directory.
int RunMenuProgram() {
  base::InstallEndingSignalHandlers(&terminal::HandBackOnSignal);
  // Destroyed in the reverse order: the display's last bytes, then the keyboard's modes.
  terminal::HostKeyboard keyboard(STDIN_FILENO);
  const bool output_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  std::unique_ptr<terminal::Display> display;
  if (output_is_terminal) {
    display = std::make_unique<terminal::ScreenDisplay>(STDOUT_FILENO, keyboard);
  } else {
    display = std::make_unique<terminal::TranscriptDisplay>(STDOUT_FILENO);
  }
  files::WorkingDirectory directory(files::CurrentDirectory());
  console::Console console(*display, keyboard,
                           {.interactive = keyboard.is_terminal() && output_is_terminal});
  return menu::RunProgram(console, directory);
}

// Whether NO_COLOR is set to a value that is not empty, read from the environment the program
// was started with (as getenv would, the first entry of that name) before any thread starts.
bool NoColorAsked(char** environment) {
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    constexpr std::string_view kName = "NO_COLOR=";
    if (text.starts_with(kName)) return text.size() > kName.size();
  }
  return false;
}

}  // namespace
}  // namespace meldix

int main(int argc, char** argv, char** envp) {
  OpenClosedStandardStreams();
  if (argc > 1) return meldix::cli::RunCommandLineInProcess(argc, argv, meldix::NoColorAsked(envp));
  return meldix::RunMenuProgram();
}
