#include "support/syscall_hold.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "support/test_deadline.h"

namespace meldix::testing {
namespace {

// What waitpid says of a stop at a system call's entry or exit (PTRACE_O_TRACESYSGOOD).
constexpr int kSyscallStop = SIGTRAP | 0x80;

}  // namespace

SyscallHold::SyscallHold(pid_t pid) : pid_(pid) {
  if (::ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
    throw std::system_error(errno, std::generic_category(), "ptrace cannot hold the program");
  }
  ::ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr);
  int status = 0;
  if (!NextStop(std::chrono::steady_clock::now() + Deadline(std::chrono::seconds(5)), {}, status)) {
    throw std::runtime_error("the program did not stop for ptrace");
  }
  held_ = true;
}

bool SyscallHold::NextStop(std::chrono::steady_clock::time_point deadline,
                           const std::function<void()>& meanwhile, int& status) {
  while (true) {
    // Looked at first and taken only when it is a stop: an end stays for the child's waiter.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) !=
        0) {
      return false;
    }
    if (info.si_pid == pid_) {
      if (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
        return false;
      }
      return ::waitpid(pid_, &status, 0) == pid_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (meanwhile) meanwhile();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

bool SyscallHold::RunUntil(const std::function<bool()>& reached,
                           const std::function<void()>& meanwhile,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + Deadline(timeout);
  int passed_on = 0;  // a signal that stopped the child on its way, handed on as it goes on
  while (held_) {
    if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, passed_on) != 0) break;
    held_ = false;
    passed_on = 0;
    int status = 0;
    if (!NextStop(deadline, meanwhile, status)) break;
    held_ = true;
    const int stop = WSTOPSIG(status);
    if (stop == kSyscallStop) {
      if (reached()) return true;
    } else if ((status >> 16) == 0) {
      passed_on = stop;  // an ordinary signal, not an event of the tracing
    }
  }
  // Let go: stopped first where it runs, as ptrace lets go of a stopped child only.
  if (!held_ && ::ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) == 0) {
    int status = 0;
    held_ = NextStop(std::chrono::steady_clock::now() + Deadline(std::chrono::seconds(5)),
                     meanwhile, status);
  }
  Release();
  return false;
}

void SyscallHold::Release() {
  if (!held_) return;
  ::ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
  held_ = false;
}

}  // namespace meldix::testing
