#include "cli/command_line.h"

#include <malloc.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "base/bytes.h"
#include "base/ending_signals.h"
#include "cli/command_table.h"
#include "cli/display.h"
#include "cli/report.h"
#include "cli/sources.h"
#include "cli/standard_output.h"
#include "files/host_files.h"
#include "table/format_table.h"
#include "terminal/stream_write.h"

namespace meldix::cli {
namespace {

constexpr const char* kVersion = "meldix 1.0";

// The hint that ends every usage error: the help of the command the error is about.
std::string HelpHint(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands()) {
    return "see 'meldix " + sub->get_name() + " --help'";
  }
  return "see 'meldix --help'";
}

// A usage error in one line: "meldix convert: --to is required (see 'meldix convert --help')".
// CLI11's text quotes the arguments as given: their bytes are shown as a path's are, so that
// an escape sequence typed as a value never reaches the terminal.
std::string UsageLine(const CLI::App& app, const std::string& what) {
  std::string line = "meldix";
  for (const CLI::App* sub : app.get_subcommands()) line += " " + sub->get_name();
  std::string text = what;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return line + ": " + ShownPath(text) + " (" + HelpHint(app) + ")";
}

// Set once at the start: whether a progress bar may stand on standard error's last line.
bool g_error_is_terminal = false;

// After a signal has removed the files being written: the shell's prompt starts on a line of
// its own, not after a progress bar. A terminal that takes nothing (Ctrl-S, nobody reading)
// gets a moment, then the program ends without it.
void ClearProgressLine() noexcept {
  if (g_error_is_terminal)
    terminal::WriteWithin(STDERR_FILENO, "\r\033[K", terminal::kHandBackWaitMs);
}

int Columns(int fd) {
  struct winsize size {};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

unsigned Processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

// "Reads and writes Print Shop, ...; reads New Print Shop, ...; writes SVG and PDF": the
// formats of the table by what MELDIX does with them.
std::string FormatTitles() {
  const table::FormatTitles titles = table::TitlesByCapability();
  std::string text = "Reads and writes " + titles.read_and_written;
  if (!titles.read_only.empty()) text += "; reads " + titles.read_only;
  if (!titles.written_only.empty()) text += "; writes " + titles.written_only;
  return text;
}

// The edits (a byte put in, left out or changed) that make `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = base::AsciiLower(a[i - 1]) == base::AsciiLower(b[j - 1]);
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The usage line for a first argument that is no command, or empty when it is one (or an
// option): the nearest command when one is near, else the commands that take a file it names.
std::string UnknownCommandLine(const std::vector<std::unique_ptr<Command>>& commands,
                               const std::string& first, const Environment& environment) {
  if (first.empty() || first.front() == '-') return {};
  const Command* nearest = nullptr;
  std::size_t nearest_distance = 3;  // more edits than 2: no suggestion
  for (const std::unique_ptr<Command>& command : commands) {
    if (command->name() == first) return {};
    const std::size_t distance = EditDistance(first, command->name());
    const bool prefix = first.size() >= 2 && command->name().starts_with(first);
    if (prefix || distance < nearest_distance) {
      nearest = command.get();
      nearest_distance = prefix ? 0 : distance;
    }
  }
  const std::string shown = ShownPath(first);
  if (nearest != nullptr && nearest_distance <= 2 && first.size() > nearest_distance) {
    return "meldix: unknown command '" + shown + "'; did you mean '" +
           std::string(nearest->name()) + "'? (see 'meldix --help')";
  }
  if (!ResolveSources({first}, environment.working_folder, false).sources.empty()) {
    return "meldix: unknown command '" + shown + "'; to see or convert what it names: 'meldix " +
           "list " + shown + "' or 'meldix convert " + shown + " --to KIND'";
  }
  return "meldix: unknown command '" + shown + "' (see 'meldix --help')";
}

// The program's own options, as every App of it has them.
void DefineProgramOptions(CLI::App& app) {
  app.get_formatter()->column_width(34);
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", kVersion, "show the version and exit");
  app.require_subcommand(1, 1);
  app.footer("Run 'meldix COMMAND --help' for the options of a command.");
}

// `command` as a subcommand of `app`, with its options when `with_options`.
CLI::App* AddCommand(CLI::App& app, Command& command, bool with_options) {
  CLI::App* sub = app.add_subcommand(std::string(command.name()), std::string(command.summary()));
  sub->set_help_flag("-h,--help", "show this help and exit");
  sub->get_formatter()->column_width(34);
  if (with_options) command.Define(*sub);
  return sub;
}

// `meldix --help`: every command by its name and summary, none of their options made.
std::string ProgramHelp(const std::vector<std::unique_ptr<Command>>& commands,
                        CLI::AppFormatMode mode) {
  CLI::App app("Converts clip-art. " + FormatTitles() +
                   ".\nWithout arguments, MELDIX is the interactive menu program.",
               "meldix");
  DefineProgramOptions(app);
  for (const std::unique_ptr<Command>& command : commands) AddCommand(app, *command, false);
  return app.help("", mode);
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, const Environment& environment) {
  // Only a command that an argument names can be parsed, and only such a one is built, with its
  // options (CLI11 makes some hundred objects for a command): `meldix --version` builds none,
  // and the program's own help its list of commands alone.
  CLI::App app("", "meldix");
  DefineProgramOptions(app);
  std::vector<std::unique_ptr<Command>> commands = MakeCommands();
  std::vector<std::pair<CLI::App*, Command*>> chosen;
  for (const std::unique_ptr<Command>& command : commands) {
    if (std::find(arguments.begin(), arguments.end(), command->name()) == arguments.end()) {
      continue;
    }
    chosen.emplace_back(AddCommand(app, *command, true), command.get());
  }

  if (!arguments.empty()) {
    if (const std::string unknown = UnknownCommandLine(commands, arguments.front(), environment);
        !unknown.empty()) {
      *environment.error << unknown << '\n';
      return static_cast<int>(ExitStatus::kUsage);
    }
  }
  // A help flag before any command asks for the program's help.
  const auto help = [&](CLI::AppFormatMode mode) {
    return app.get_subcommands().empty() ? ProgramHelp(commands, mode) : app.help("", mode);
  };
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    *environment.out << help(CLI::AppFormatMode::Normal);
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    *environment.out << help(CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    *environment.out << version.what() << '\n';
    return 0;
  } catch (const CLI::ParseError& error) {
    *environment.error << UsageLine(app, error.what()) << '\n';
    return static_cast<int>(ExitStatus::kUsage);
  }
  for (const auto& [sub, command] : chosen) {
    if (sub->parsed()) return command->Run(environment);
  }
  return static_cast<int>(ExitStatus::kUsage);
}

int RunCommandLineInProcess(int argc, char** argv, bool no_color) {
  g_error_is_terminal = ::isatty(STDERR_FILENO) == 1;
  // An ending signal removes the temporaries of the files being written, then ends the program
  // with 128 + its number.
  base::InstallEndingSignalHandlers(&ClearProgressLine);
  // A library is read, decoded and written as a few buffers of its whole size: kept in the heap
  // (not mapped afresh and given back each time) the memory of one is reused for the next
  // instead of being faulted in and cleared by the kernel again.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): set before the command line starts any thread.
  ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): as above.
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
  std::ios::sync_with_stdio(false);
  StandardOutput output(STDOUT_FILENO);
  Environment environment;
  environment.working_folder = files::CurrentDirectory();
  environment.out = &output.stream();
  environment.error = &std::cerr;
  environment.output_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  environment.input_is_terminal = ::isatty(STDIN_FILENO) == 1;
  if (environment.input_is_terminal) environment.input_fd = STDIN_FILENO;
  if (environment.output_is_terminal) environment.output_fd = STDOUT_FILENO;
  environment.error_is_terminal = ::isatty(STDERR_FILENO) == 1;
  if (environment.output_is_terminal) environment.output_columns = Columns(STDOUT_FILENO);
  if (environment.error_is_terminal) environment.error_columns = Columns(STDERR_FILENO);
  environment.no_color = no_color;
  environment.processors = Processors();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const int status = RunCommandLine(arguments, environment);
  // As the standard tools: data that did not all reach standard output is a failed run, told
  // once; a reader that went away (EPIPE) ends the run quietly, as SIGPIPE does.
  const int write_error = output.Finish();
  if (write_error == EPIPE) return 128 + SIGPIPE;
  if (write_error != 0) {
    std::cerr << "meldix: write error: " << files::ErrorText(write_error) << '\n';
    return static_cast<int>(ExitStatus::kSomethingFailed);
  }
  return status;
}

}  // namespace meldix::cli
