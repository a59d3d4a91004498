// The built program at a terminal that stops taking output (a stalled link, a paused pane) when
// an ending signal comes, and under a shell with job control, stopped and continued.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/library_bytes.h"
#include "support/process_state.h"
#include "support/program_process.h"
#include "support/shell.h"
#include "support/syscall_hold.h"
#include "support/temp_directory.h"
#include "support/test_deadline.h"
#include "vterm_screen.h"

namespace meldix::testing {
namespace {

namespace fs = std::filesystem;

// The names in `directory` other than `sources`.
std::set<std::string> OtherFiles(const fs::path& directory, const std::set<std::string>& sources) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (!sources.contains(name)) names.insert(name);
  }
  return names;
}

std::uintmax_t TotalSize(const fs::path& directory, const std::set<std::string>& names) {
  std::uintmax_t total = 0;
  for (const std::string& name : names) {
    std::error_code ignored;
    const std::uintmax_t size = fs::file_size(directory / name, ignored);
    if (!ignored) total += size;
  }
  return total;
}

// Whether `program` ends within `timeout` (times the deadline factor); reads nothing of its
// output meanwhile. The deadlines here only bound a hang: a loaded machine may take seconds to
// schedule the program, and the state is polled for, so a long one costs nothing.
bool EndsWithin(ProgramProcess& program, std::chrono::milliseconds timeout) {
  return PollUntil([&] { return !program.Running(); }, timeout);
}

// Whether `program` comes to wait for its terminal, which nobody reads, within `timeout`.
bool StallsWithin(ProgramProcess& program, std::chrono::milliseconds timeout) {
  return PollUntil([&] { return BlockedWritingOutput(program.pid()) || !program.Running(); },
                   timeout) &&
         program.Running();
}

// A conversion at a terminal that takes nothing more: held still as its first target comes into
// being, the terminal filled, and SIGWINCH sent, which has it draw its screen again at its next
// line, into the full terminal; let go, it stalls there with the target under way. An ending
// signal then ends the program, the target removed.
TEST(StalledTerminal, AnEndingSignalEndsPromptlyAndLeavesNoTarget) {
  constexpr int kGraphics = 20000;
  const std::set<std::string> sources = {"grbig.nam", "grbig.dat"};
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempDirectory temp;
    temp.Write("grbig.nam", GraphicNames(kGraphics));
    temp.Write("grbig.dat", Bitmaps(kGraphics));
    ProgramProcess program(MELDIX_BINARY, temp.str(), {.terminal = true});
    ASSERT_TRUE(program.WaitForOutput("Version 1.0"));
    {
      SyscallHold hold(program.pid());
      program.Send("1grbig\r");
      ASSERT_TRUE(hold.RunUntil([&] { return !OtherFiles(temp.path(), sources).empty(); },
                                [&] { program.ReadAvailable(std::chrono::milliseconds(0)); },
                                std::chrono::seconds(20)))
          << "the conversion never began";
      program.FillTerminal();
      program.Signal(SIGWINCH);
    }
    ASSERT_TRUE(StallsWithin(program, std::chrono::seconds(30)))
        << "the program did not wait for its terminal";
    ASSERT_LT(TotalSize(temp.path(), OtherFiles(temp.path(), sources)),
              std::uintmax_t{kGraphics} * kStandardShapeBytes)
        << "the conversion did not wait for its terminal";

    program.Signal(signal_number);
    EXPECT_TRUE(EndsWithin(program, std::chrono::seconds(30)))
        << "the signal did not end the program";
    EXPECT_EQ(program.Wait(), 128 + signal_number);
    EXPECT_EQ(OtherFiles(temp.path(), sources), std::set<std::string>{});
  }
}

// Every name under `directory`, subfolders included, that is a temporary of a target.
std::vector<std::string> Temporaries(const fs::path& directory) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.path().filename().string().starts_with(".meldix-")) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

// The command line at a terminal that takes no more output, standard output and error alike:
// an ending signal ends `show` (text and sixel) and `convert -v` within moments, with 128 + its
// number and no temporary left.
TEST(StalledTerminal, AnEndingSignalEndsACommandPromptly) {
  // Enough graphics that the output is far more than a terminal holds: megabytes of drawing,
  // or a line a picture written.
  struct Case {
    std::vector<std::string> command;
    int graphics;
  };
  const Case cases[] = {
      {{"show", "grbig", "--mode", "braille"}, 2000},
      {{"show", "grbig", "--mode", "sixel"}, 2000},
      {{"convert", "grbig", "--to", "png", "-o", "out", "-v"}, 20000},
  };
  for (const auto& [command, graphics] : cases) {
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(command.front() + " " + command.back() + ", signal " +
                   std::to_string(signal_number));
      TempDirectory temp;
      temp.Write("grbig.nam", GraphicNames(graphics));
      temp.Write("grbig.dat", Bitmaps(graphics));
      std::vector<std::string> argv = {MELDIX_BINARY};
      argv.insert(argv.end(), command.begin(), command.end());
      // Nothing reads its terminal, filled from the start: the command's first write to it
      // waits (for convert, the progress line or the -v lines at the end).
      ProgramProcess program(argv, temp.str(), {.terminal = true});
      program.FillTerminal();
      ASSERT_TRUE(StallsWithin(program, std::chrono::seconds(10)))
          << "the command ended before its terminal stalled";

      program.Signal(signal_number);
      EXPECT_TRUE(EndsWithin(program, std::chrono::seconds(30)))
          << "the signal did not end the command";
      EXPECT_EQ(program.Wait(), 128 + signal_number);
      EXPECT_EQ(Temporaries(temp.path()), std::vector<std::string>{});
    }
  }
}

// `show` asking the terminal what it draws (a terminal that does not answer): an ending signal
// then ends it with 128 + its number, the terminal's modes handed back.
TEST(StalledTerminal, AnEndingSignalDuringTheTerminalQueryEndsShow) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempDirectory temp;
    temp.Write("grbig.nam", GraphicNames(20));
    temp.Write("grbig.dat", Bitmaps(20));
    ProgramProcess program({MELDIX_BINARY, "show", "grbig"}, temp.str(), {.terminal = true});
    ASSERT_TRUE(program.WaitForOutput("\x1b[c")) << program.output();
    program.Signal(signal_number);
    EXPECT_EQ(program.Wait(std::chrono::seconds(30)), 128 + signal_number);
    EXPECT_EQ(program.CurrentModes().c_lflag, program.modes_at_start().c_lflag);
    EXPECT_EQ(program.CurrentModes().c_iflag, program.modes_at_start().c_iflag);
  }
}

// Reads the shell's output until `program` waits for a key, its frame written out.
bool WaitUntilWaitingForKey(ProgramProcess& shell, const std::function<pid_t()>& program) {
  if (!shell.WaitUntil([&] { return WaitsWithoutTimeout(program()); }, std::chrono::seconds(30))) {
    return false;
  }
  while (shell.ReadAvailable(std::chrono::milliseconds(150)) > 0) {
  }
  return true;
}

// Whether the file `name` in `directory` is written whole, its last line ended, within 5 s.
bool LineWritten(const TempDirectory& directory, const std::string& name) {
  return PollUntil([&] { return directory.Read(name).ends_with('\n'); }, std::chrono::seconds(30));
}

// Whether `output` clears the screen after byte `from` and then draws the title again.
bool RedrawnSince(const std::string& output, std::size_t from) {
  const std::size_t clear = output.find("\x1b[2J", from);
  return clear != std::string::npos && output.find("Version 1.0", clear) != std::string::npos;
}

// Under a shell with job control, stopped by its terminal's suspend key or by SIGTSTP: while it
// is stopped the terminal has the modes it had before the program started; continued in the
// foreground, raw mode is back and the whole screen is drawn again.
TEST(JobControl, StoppedHandsTheTerminalBackAndContinuedDrawsTheScreenAgain) {
  if (Shell("bash -c true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  for (const bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "Ctrl-Z" : "SIGTSTP");
    TempDirectory temp;
    const std::string script = std::string("stty -g > before; set -m; ") + MELDIX_BINARY +
                               "; stty -g > stopped; fg; echo $? > status";
    ProgramProcess shell({"bash", "--norc", "--noprofile", "-c", script}, temp.str(),
                         {.terminal = true});
    const auto program = [&] { return ChildOf(shell.pid()); };
    ASSERT_TRUE(shell.WaitForOutput("Version 1.0")) << shell.output();
    ASSERT_TRUE(WaitUntilWaitingForKey(shell, program)) << "the menu does not wait for a key";
    const std::size_t before_stop = shell.output().size();
    if (by_key) {
      shell.Send("\x1a");
    } else {
      ASSERT_GT(program(), 0);
      ASSERT_EQ(::kill(program(), SIGTSTP), 0);
    }
    ASSERT_TRUE(LineWritten(temp, "stopped")) << "the program did not stop";
    EXPECT_EQ(temp.Read("stopped"), temp.Read("before"));

    // Continued by fg: the screen is cleared and drawn whole, in raw mode.
    ASSERT_TRUE(shell.WaitUntil([&] { return RedrawnSince(shell.output(), before_stop); },
                                std::chrono::seconds(30)))
        << "the screen was not drawn again";
    ASSERT_TRUE(WaitUntilWaitingForKey(shell, program)) << "the menu does not wait for a key";
    EXPECT_EQ(shell.CurrentModes().c_lflag & (ICANON | ECHO | ISIG), 0u);
    VtermScreen screen;
    screen.Write(shell.output());
    EXPECT_NE(screen.Row(1).find("MELDIX     Version 1.0"), std::string::npos) << screen.Row(1);
    EXPECT_NE(screen.Row(25).find("PFS: First Publisher"), std::string::npos) << screen.Row(25);

    shell.Send("6");
    EXPECT_EQ(shell.Wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(temp.Read("status"), "0\n");
  }
}

// Run by a parent in the same process group (`bash -c "meldix; echo after"`, as `make run` runs
// it), the suspend key stops the parent too, so that the shell sees the job stopped and gets
// the terminal back; continued, the program draws its screen again and the parent goes on.
TEST(JobControl, TheSuspendKeyStopsAParentInTheSameProcessGroupToo) {
  if (Shell("bash -c true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  TempDirectory temp;
  const std::string script = std::string("set -m; bash -c '") + MELDIX_BINARY +
                             "; echo after > after'; touch stopped; fg; echo $? > status";
  ProgramProcess shell({"bash", "--norc", "--noprofile", "-c", script}, temp.str(),
                       {.terminal = true});
  // The program's process: the child of the parent that the shell started.
  const auto program = [&] { return ChildOf(ChildOf(shell.pid())); };
  ASSERT_TRUE(shell.WaitForOutput("Version 1.0")) << shell.output();
  ASSERT_TRUE(WaitUntilWaitingForKey(shell, program)) << "the menu does not wait for a key";
  const std::size_t before_stop = shell.output().size();
  shell.Send("\x1a");
  ASSERT_TRUE(PollUntil([&] { return temp.Exists("stopped"); }, std::chrono::seconds(30)))
      << "the shell did not see the job stop";
  ASSERT_TRUE(shell.WaitUntil([&] { return RedrawnSince(shell.output(), before_stop); },
                              std::chrono::seconds(30)))
      << "the screen was not drawn again";
  ASSERT_TRUE(WaitUntilWaitingForKey(shell, program)) << "the menu does not wait for a key";
  EXPECT_EQ(shell.CurrentModes().c_lflag & (ICANON | ECHO | ISIG), 0u);
  shell.Send("6");
  EXPECT_EQ(shell.Wait(std::chrono::seconds(30)), 0);
  EXPECT_EQ(temp.Read("after"), "after\n");
  EXPECT_EQ(temp.Read("status"), "0\n");
}

}  // namespace
}  // namespace meldix::testing
