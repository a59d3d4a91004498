#include "support/program_process.h"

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
#include <string_view>

#include "support/test_deadline.h"

namespace meldix::testing {
namespace {

// The child's environment, made before the fork (setenv is not safe while other threads run):
// the test's own, with TERM=xterm-256color in a terminal.
std::vector<std::string> ChildEnvironment(bool terminal) {
  std::vector<std::string> entries;
  constexpr std::string_view kTerm = "TERM=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!terminal || !std::string_view(*entry).starts_with(kTerm)) entries.emplace_back(*entry);
  }
  if (terminal) entries.emplace_back("TERM=xterm-256color");
  return entries;
}

[[noreturn]] void ChildFails(const char* what) {
  const std::string message = std::string("cannot start the program: ") + what + "\n";
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
  ::_exit(127);
}

int DecodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return KilledBy(WTERMSIG(raw));
  return kTimedOut;
}

// In the forked child: the folder, the terminal or pipes as standard streams, the limits, then
// the program. Never returns.
[[noreturn]] void RunChild(std::vector<char*>& arguments, std::vector<char*>& environment,
                           const std::string& directory, const ProcessOptions& options,
                           int child_input, int child_output) {
  if (::chdir(directory.c_str()) != 0) ChildFails("chdir");
  if (options.terminal) {
    ::setsid();
    if (::ioctl(child_input, TIOCSCTTY, 0) != 0) ChildFails("TIOCSCTTY");
  }
  if (::dup2(child_input, STDIN_FILENO) < 0 || ::dup2(child_output, STDOUT_FILENO) < 0 ||
      ::dup2(child_output, STDERR_FILENO) < 0) {
    ChildFails("dup2");
  }
  // A crash the tests cause on purpose leaves no core file behind.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (options.file_size_limit_bytes != RLIM_INFINITY) {
    rlimit size{};
    ::getrlimit(RLIMIT_FSIZE, &size);
    size.rlim_cur = options.file_size_limit_bytes;
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ChildFails("RLIMIT_FSIZE");
    ::signal(SIGXFSZ, SIG_IGN);  // kept across exec: the write fails with EFBIG instead
  }
  ::signal(SIGPIPE, SIG_DFL);
  ::execvpe(arguments[0], arguments.data(), environment.data());
  ChildFails("exec");
}

}  // namespace

ProgramProcess::ProgramProcess(const std::vector<std::string>& argv, const std::string& directory,
                               const ProcessOptions& options) {
  // A program that has ended must not take the test with it when keys are sent.
  ::signal(SIGPIPE, SIG_IGN);
  int child_input = -1;
  int child_output = -1;
  if (!options.terminal) {
    std::array<int, 2> input{};
    std::array<int, 2> output{};
    if (::pipe2(input.data(), O_CLOEXEC) != 0 || ::pipe2(output.data(), O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    if (options.output_pipe_bytes > 0 &&
        ::fcntl(output[1], F_SETPIPE_SZ, options.output_pipe_bytes) < 0) {
      throw std::runtime_error("the pipe's capacity cannot be set");
    }
    input_fd_ = input[1];
    child_input = input[0];
    output_fd_ = output[0];
    child_output = output[1];
  } else {
    winsize size{};
    size.ws_row = options.rows;
    size.ws_col = options.columns;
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
  const std::vector<std::string> environment_entries = ChildEnvironment(options.terminal);
  std::vector<char*> environment;
  for (const std::string& entry : environment_entries) {
    environment.push_back(const_cast<char*>(entry.c_str()));
  }
  environment.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    RunChild(arguments, environment, directory, options, child_input, child_output);
  }
  if (!options.terminal) {
    ::close(child_input);
    ::close(child_output);
  }
  // Neither side blocks: a child that writes while the test writes keys is read meanwhile.
  ::fcntl(output_fd_, F_SETFL, ::fcntl(output_fd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(input_fd_, F_SETFL, ::fcntl(input_fd_, F_GETFL) | O_NONBLOCK);
}

ProgramProcess::~ProgramProcess() {
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (input_fd_ >= 0 && input_fd_ != output_fd_) ::close(input_fd_);
  if (output_fd_ >= 0) ::close(output_fd_);
  if (terminal_fd_ >= 0) ::close(terminal_fd_);
}

void ProgramProcess::Send(std::string_view keys) {
  const auto deadline = std::chrono::steady_clock::now() + Deadline(std::chrono::seconds(20));
  while (!keys.empty() && input_fd_ >= 0) {
    ssize_t written = ::write(input_fd_, keys.data(), keys.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
        ReadAvailable(std::chrono::milliseconds(10));
        continue;
      }
      return;  // the program has gone, or stopped reading: its exit status tells why
    }
    keys.remove_prefix(static_cast<std::size_t>(written));
  }
}

void ProgramProcess::CloseInput() {
  if (terminal_fd_ < 0 && input_fd_ >= 0) {
    ::close(input_fd_);
    input_fd_ = -1;
  }
}

std::size_t ProgramProcess::ReadAvailable(std::chrono::milliseconds timeout) {
  if (output_ended_) return 0;
  pollfd ready{output_fd_, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) return 0;
  std::array<char, 65536> buffer{};
  std::size_t total = 0;
  while (true) {
    ssize_t got = ::read(output_fd_, buffer.data(), buffer.size());
    if (got > 0) {
      output_.append(buffer.data(), static_cast<std::size_t>(got));
      total += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return total;
    // End of a pipe, or EIO from a terminal whose other side is closed.
    output_ended_ = true;
    return total;
  }
}

bool ProgramProcess::WaitForOutput(std::string_view text, std::size_t from,
                                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Deadline(timeout);
  auto found = [&] {
    return output_.size() >= from && output_.find(text, from) != std::string::npos;
  };
  while (!found()) {
    // At the end of the output nothing more can come.
    if (output_ended_ || std::chrono::steady_clock::now() >= deadline) return false;
    ReadAvailable(std::chrono::milliseconds(20));
  }
  return true;
}

bool ProgramProcess::WaitUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Deadline(timeout);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ReadAvailable(std::chrono::milliseconds(1));
  }
  return true;
}

bool ProgramProcess::Reap(int wait_flags) {
  if (status_) return true;
  int raw = 0;
  if (::wait4(pid_, &raw, wait_flags, &usage_) != pid_) return false;
  status_ = DecodeStatus(raw);
  return true;
}

bool ProgramProcess::Running() { return !Reap(WNOHANG); }

void ProgramProcess::Signal(int number) { ::kill(pid_, number); }

int ProgramProcess::Wait(std::chrono::milliseconds timeout) {
  CloseInput();
  const auto deadline = std::chrono::steady_clock::now() + Deadline(timeout);
  while (!Reap(WNOHANG)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      Reap(0);
      status_ = kTimedOut;
      return kTimedOut;
    }
    ReadAvailable(std::chrono::milliseconds(20));
  }
  // What the child wrote before it ended.
  while (ReadAvailable(std::chrono::milliseconds(0)) > 0) {
  }
  return *status_;
}

std::chrono::milliseconds ProgramProcess::cpu_time() const {
  auto milliseconds = [](const timeval& time) {
    return std::chrono::milliseconds(time.tv_sec * 1000 + time.tv_usec / 1000);
  };
  return milliseconds(usage_.ru_utime) + milliseconds(usage_.ru_stime);
}

termios ProgramProcess::CurrentModes() const {
  termios modes{};
  if (terminal_fd_ >= 0) ::tcgetattr(terminal_fd_, &modes);
  return modes;
}

void ProgramProcess::FillTerminal() {
  if (terminal_fd_ < 0) return;
  // A second opening of the program's side, so that the program's own descriptors keep their
  // blocking mode.
  const std::string path = "/proc/self/fd/" + std::to_string(terminal_fd_);
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("the terminal cannot be opened again");
  const std::string filler(4096, '.');
  // What is written waits in the terminal's buffer until the kernel moves it, a moment later,
  // into the line buffer of the side the test reads (N_TTY_BUF_SIZE, 4,096 bytes, which keeps
  // one free), and that makes room again. Full is a full line buffer and no room at all: then
  // nothing moves until the test reads.
  constexpr int kLineBufferHolds = 4096 - 1;
  const auto deadline = std::chrono::steady_clock::now() + Deadline(std::chrono::seconds(5));
  while (true) {
    while (::write(fd, filler.data(), filler.size()) > 0) {
    }
    int moved = 0;
    if (::ioctl(output_fd_, FIONREAD, &moved) == 0 && moved >= kLineBufferHolds) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      throw std::runtime_error("the terminal does not fill up");
    }
    pollfd room{fd, POLLOUT, 0};
    ::poll(&room, 1, 1);
  }
  ::close(fd);
}

std::size_t ProgramProcess::UnreadInput() {
  termios modes{};
  if (terminal_fd_ < 0 || ::tcgetattr(terminal_fd_, &modes) != 0) return 0;
  // With line editing on, the count leaves out a line not yet ended.
  termios counting = modes;
  counting.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  ::tcsetattr(terminal_fd_, TCSANOW, &counting);
  int count = 0;
  ::ioctl(terminal_fd_, FIONREAD, &count);
  ::tcsetattr(terminal_fd_, TCSANOW, &modes);
  return static_cast<std::size_t>(count);
}

void ProgramProcess::Resize(unsigned short rows, unsigned short columns) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = columns;
  ::ioctl(output_fd_, TIOCSWINSZ, &size);
}

Outcome RunRedirected(const std::string& binary, const std::string& directory,
                      std::string_view keys, const ProcessOptions& options) {
  ProgramProcess program(binary, directory, options);
  program.Send(keys);
  Outcome outcome;
  outcome.status = program.Wait();
  outcome.output = program.output();
  return outcome;
}

}  // namespace meldix::testing
