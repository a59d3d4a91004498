/*
 * Runs a program as a child process on pipes or a pseudo-terminal, feeds it keys and gathers
 * everything it writes into one string. The constructor forks and wires up the descriptors. After
 * that, the waiting calls take output in through ReadSome, since no background thread does it. A
 * negative status_ means that no exit status has been collected, which Wait and the destructor use
 * to decide whether there is still a child to reap. RunRedirected strings the steps together for
 * the pipe case: start, send, wait, copy the output.
 */
#include "faults/program_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace meldix::testing {
namespace {

constexpr unsigned short kRows = 25;
constexpr unsigned short kColumns = 80;

// Runs between fork and exec, so it leaves by _exit: exit would run the handlers and flush the
// stdio buffers copied from the test process.
[[noreturn]] void ChildFails(const char* what) {
  const std::string message = std::string("cannot start the program: ") + what + "\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
  ::_exit(127);
}

// Exit codes stop at 255, so adding 1000 keeps the two kinds apart: death by SIGKILL (9) gives
// 1009, while a program that itself exits with 137 gives 137.
int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 1000 + WTERMSIG(raw);
  return -1;
}

}  // namespace

ProgramProcess::ProgramProcess(const std::vector<std::string>& argv,
                               const std::string& directory, Mode mode)
    : mode_(mode) {
  // A program that has ended must not take the test with it when keys are sent.
  ::signal(SIGPIPE, SIG_IGN);
  int child_input = -1;
  int child_output = -1;
  if (mode == Mode::kPipes) {
    std::array<int, 2> input{};
    std::array<int, 2> output{};
    // Without O_CLOEXEC the child would keep the write end of its own input across exec and never
    // see that input end. The copies dup2 makes do not inherit the flag.
    if (::pipe2(input.data(), O_CLOEXEC) != 0 || ::pipe2(output.data(), O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    input_fd_ = input[1];
    child_input = input[0];
    output_fd_ = output[0];
    child_output = output[1];
  } else {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    int master = -1;
    if (::openpty(&master, &terminal_fd_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty failed");
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(terminal_fd_, F_SETFD, FD_CLOEXEC);
    ::tcgetattr(terminal_fd_, &modes_at_start_);
    input_fd_ = master;
    output_fd_ = master;
    child_input = terminal_fd_;
    child_output = terminal_fd_;
  }

  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (::chdir(directory.c_str()) != 0) ChildFails("chdir");
    if (mode == Mode::kTerminal) {
      ::setsid();
      // Only a session leader can take a controlling terminal, so setsid has to come first.
      if (::ioctl(child_input, TIOCSCTTY, 0) != 0) ChildFails("TIOCSCTTY");
      ::setenv("TERM", "xterm-256color", 1);
    }
    if (::dup2(child_input, STDIN_FILENO) < 0 || ::dup2(child_output, STDOUT_FILENO) < 0 ||
        ::dup2(child_output, STDERR_FILENO) < 0) {
      ChildFails("dup2");
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(arguments[0], arguments.data());
    ChildFails("exec");
  }
  // The test's copy of the output's write end must go, or reading would never reach the end of the
  // pipe. In terminal mode terminal_fd_ stays open for CurrentModes.
  if (mode == Mode::kPipes) {
    ::close(child_input);
    ::close(child_output);
  }
  ::fcntl(output_fd_, F_SETFL, ::fcntl(output_fd_, F_GETFL) | O_NONBLOCK);
}

ProgramProcess::~ProgramProcess() {
  if (status_ < 0 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
  }
  if (input_fd_ >= 0 && input_fd_ != output_fd_) ::close(input_fd_);
  if (output_fd_ >= 0) ::close(output_fd_);
  if (terminal_fd_ >= 0) ::close(terminal_fd_);
}

void ProgramProcess::Send(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t written = ::write(input_fd_, keys.data(), keys.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      // Happens in terminal mode, where keys and output share one non-blocking descriptor. Reading
      // output lets a program stuck on writing go on and take its keys.
      if (errno == EAGAIN) {
        ReadSome(10);
        continue;
      }
      return;  // the program has gone; its exit status tells why
    }
    keys.remove_prefix(static_cast<std::size_t>(written));
  }
}

void ProgramProcess::CloseInput() {
  if (mode_ == Mode::kPipes && input_fd_ >= 0) {
    ::close(input_fd_);
    input_fd_ = -1;
  }
}

// True means only that the output has not ended; it is also the answer when the time runs out with
// nothing read.
bool ProgramProcess::ReadSome(int timeout_ms) {
  if (output_ended_) return false;
  pollfd ready{output_fd_, POLLIN, 0};
  if (::poll(&ready, 1, timeout_ms) <= 0) return true;
  std::array<char, 65536> buffer{};
  while (true) {
    ssize_t got = ::read(output_fd_, buffer.data(), buffer.size());
    if (got > 0) {
      output_.append(buffer.data(), static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    // End of a pipe, or EIO from a terminal whose other side is closed.
    output_ended_ = true;
    return false;
  }
}

bool ProgramProcess::WaitForOutput(std::string_view text, std::size_t from,
                                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Searches the gathered output again each round, so text split between two reads is still
    // found.
    if (output_.size() >= from && output_.find(text, from) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // At the end of the output nothing more can come.
    if (!ReadSome(20)) return output_.size() >= from && output_.find(text, from) != std::string::npos;
  }
}

bool ProgramProcess::WaitUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ReadSome(1);
  }
  return true;
}

void ProgramProcess::Signal(int number) { ::kill(pid_, number); }

int ProgramProcess::Wait(std::chrono::milliseconds timeout) {
  CloseInput();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Reads between the checks, because a child blocked on a full pipe would never exit.
  while (status_ < 0) {
    ReadSome(20);
    int raw = 0;
    pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      status_ = DecodeStatus(raw);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw, 0);
      status_ = -1;
      // Already reaped, so the destructor must not signal or wait for this number again.
      pid_ = -1;
      return -1;
    }
  }
  // What the child wrote before it ended.
  while (ReadSome(0)) {
    // ReadSome also returns true when nothing is there, and a terminal held open here may never
    // report an end, so an empty poll finishes the loop.
    pollfd ready{output_fd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) break;
  }
  return status_;
}

termios ProgramProcess::CurrentModes() const {
  termios modes{};
  if (terminal_fd_ >= 0) ::tcgetattr(terminal_fd_, &modes);
  return modes;
}

Outcome RunRedirected(const std::string& binary, const std::string& directory,
                      std::string_view keys) {
  ProgramProcess program(binary, directory, ProgramProcess::Mode::kPipes);
  program.Send(keys);
  Outcome outcome;
  outcome.status = program.Wait();
  outcome.output = program.output();
  return outcome;
}

}  // namespace meldix::testing
