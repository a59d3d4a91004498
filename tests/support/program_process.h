#pragma once
// The built program (or a tool that runs it) as a child process in a directory of the test's
// choosing, its keys coming either from a pipe (redirected use: the output is the plain
// transcript) or from a pseudo-terminal (the output is what a terminal would be sent). The test
// writes keys, reads the output, sends signals and collects how the child ended; every wait has
// a deadline (times the factor of support/test_deadline.h), so a program that hangs fails the
// test instead of hanging it. Test code only; depends on POSIX and the standard library.

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::testing {

// The status of a child that a signal ended: apart from every exit status (0 to 255), so that
// a program killed by SIGTERM is never taken for one that handled it and exited with 143.
constexpr int KilledBy(int signal_number) { return 1000 + signal_number; }
// The status of a child that was still running at the deadline (it is killed).
inline constexpr int kTimedOut = -1;

struct ProcessOptions {
  // A pseudo-terminal of `rows` x `columns` in place of the pipes.
  bool terminal = false;
  unsigned short rows = 25;
  unsigned short columns = 80;
  // Pipes only: the capacity of the output pipe in bytes (0: the system's default), for a test
  // that lets the pipe fill to stop the program in the middle of its work.
  int output_pipe_bytes = 0;
  // The largest file the child may write (RLIM_INFINITY: no limit of the test's own): a write
  // past it fails with EFBIG (SIGXFSZ is ignored), which the program meets as a full disk.
  // Needs no root, unlike a small tmpfs.
  rlim_t file_size_limit_bytes = RLIM_INFINITY;
};

class ProgramProcess {
 public:
  // Starts `binary` with `directory` as its current directory.
  ProgramProcess(const std::string& binary, const std::string& directory,
                 const ProcessOptions& options = {})
      : ProgramProcess(std::vector<std::string>{binary}, directory, options) {}
  // Starts the command `argv` (the program under a tool that runs it, for instance).
  ProgramProcess(const std::vector<std::string>& argv, const std::string& directory,
                 const ProcessOptions& options = {});
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;
  // Kills the child if it still runs.
  ~ProgramProcess();

  // Writes keys, reading output meanwhile when the input is full; gives up when the child is
  // gone or has not read for 20 seconds.
  void Send(std::string_view keys);
  // Pipes only: the end of the keys.
  void CloseInput();
  // Reads what arrives within `timeout`; the number of bytes read (0 also at the end of output).
  std::size_t ReadAvailable(std::chrono::milliseconds timeout);
  // Reads output until `text` stands in it, at or after byte `from`. False after `timeout`.
  bool WaitForOutput(std::string_view text, std::size_t from = 0,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Reads output (so that the program never waits for its terminal) until `condition` holds.
  // False after `timeout`.
  bool WaitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // True while the child has not ended; reads nothing.
  bool Running();
  void Signal(int number);
  // Closes the input (pipes), reads the rest of the output and returns the exit status, or
  // KilledBy(signal) for a child a signal ended. A child still running after `timeout` is
  // killed and gives kTimedOut.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }
  // The processor time the child used, once it has ended.
  std::chrono::milliseconds cpu_time() const;

  // Terminal only: the modes the terminal had before the child started, and has now; a change
  // of its size (the kernel sends SIGWINCH).
  const termios& modes_at_start() const { return modes_at_start_; }
  termios CurrentModes() const;
  // Terminal only: the bytes typed that nobody has read, which a shell after the program gets.
  // REQUIRES: the program has ended (they are counted with line editing off for a moment).
  std::size_t UnreadInput();
  void Resize(unsigned short rows, unsigned short columns);
  // Terminal only: writes to the program's side of the terminal until it takes no more, as a
  // terminal that nobody reads (until the test reads the output again): the program's next
  // write to it blocks.
  void FillTerminal();

 private:
  bool Reap(int wait_flags);

  pid_t pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  int terminal_fd_ = -1;  // the terminal's own side, kept open to read its modes afterwards
  bool output_ended_ = false;
  std::optional<int> status_;
  rusage usage_{};
  termios modes_at_start_{};
  std::string output_;
};

// Runs `binary` in `directory` with `keys` as its whole input through a pipe; returns the exit
// status (as ProgramProcess::Wait) and the transcript (standard output and error together).
struct Outcome {
  int status = kTimedOut;
  std::string output;
};
Outcome RunRedirected(const std::string& binary, const std::string& directory,
                      std::string_view keys, const ProcessOptions& options = {});

}  // namespace meldix::testing
