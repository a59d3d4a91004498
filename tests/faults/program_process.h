#pragma once
// The built program as a child process in a directory of the test's choosing, its keys coming
// either from a pipe (redirected use: the output is the plain transcript) or from a
// pseudo-terminal of 80 x 25 (the output is what a terminal would be sent). The test writes
// keys, waits for text to appear, sends signals, and collects the exit status. Test code only;
// depends on POSIX and the standard library.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::testing {

class ProgramProcess {
 public:
  enum class Mode { kPipes, kTerminal };

  // Starts `binary` with `directory` as its current directory.
  ProgramProcess(const std::string& binary, const std::string& directory, Mode mode)
      : ProgramProcess(std::vector<std::string>{binary}, directory, mode) {}
  // Starts the command `argv` (the program under a tool that runs it, for instance).
  ProgramProcess(const std::vector<std::string>& argv, const std::string& directory, Mode mode);
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;
  // Kills the child if it still runs.
  ~ProgramProcess();

  void Send(std::string_view keys);
  // Pipes only: the end of the keys.
  void CloseInput();
  // Reads output until `text` stands in it, at or after byte `from`. False after `timeout`.
  bool WaitForOutput(std::string_view text, std::size_t from = 0,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Reads output (so that the program never waits for its terminal) until `condition` holds.
  // False after `timeout`.
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void Signal(int number);
  // Closes the input (pipes), reads the rest of the output and returns the exit status; a
  // child ended by a signal gives 1000 + its number. A child still running after `timeout`
  // is killed and gives -1.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }
  // Terminal only: the modes the terminal had before the child started, and has now.
  const termios& modes_at_start() const { return modes_at_start_; }
  termios CurrentModes() const;

 private:
  // Reads what is there within `timeout_ms`; false at the end of the output.
  bool ReadSome(int timeout_ms);

  Mode mode_;
  pid_t pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  int terminal_fd_ = -1;  // the terminal's own side, kept open to read its modes afterwards
  bool output_ended_ = false;
  int status_ = -1;
  termios modes_at_start_{};
  std::string output_;
};

// Runs `binary` in `directory` with `keys` as its whole input through a pipe; returns the exit
// status and the transcript (standard output and standard error together).
struct Outcome {
  int status = -1;
  std::string output;
};
Outcome RunRedirected(const std::string& binary, const std::string& directory,
                      std::string_view keys);

}  // namespace meldix::testing
