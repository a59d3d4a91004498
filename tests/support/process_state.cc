#include "support/process_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace meldix::testing {
namespace {

// The call a blocked thread is in: its number and first three arguments, as
// /proc/PID/task/TID/syscall shows them.
struct BlockedCall {
  long number = -1;
  std::array<std::uint64_t, 3> arguments{};
};

// The call `thread` of `pid` is blocked in; nothing while it runs (the file says "running"),
// waits outside a call ("-1 ..."), has ended or cannot be read.
std::optional<BlockedCall> BlockedCallOf(pid_t pid, pid_t thread) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) +
                     "/syscall");
  BlockedCall call;
  if (!(file >> call.number) || call.number < 0) return std::nullopt;
  for (std::uint64_t& argument : call.arguments) {
    std::string text;
    if (!(file >> text)) return std::nullopt;
    argument = std::stoull(text, nullptr, 16);
  }
  return call;
}

bool IsPollWithoutTimeout(const BlockedCall& call) {
#ifdef SYS_poll
  // poll(fds, count, timeout): a negative timeout (an int, whatever the register's upper half).
  if (call.number == SYS_poll) return static_cast<std::int32_t>(call.arguments[2]) < 0;
#endif
  // ppoll(fds, count, timeout, mask): no timespec at all.
  return call.number == SYS_ppoll && call.arguments[2] == 0;
}

bool IsWriteToOutput(const BlockedCall& call) {
  return (call.number == SYS_write || call.number == SYS_writev) &&
         (call.arguments[0] == STDOUT_FILENO || call.arguments[0] == STDERR_FILENO);
}

}  // namespace

bool WaitsWithoutTimeout(pid_t pid) {
  const std::optional<BlockedCall> call = BlockedCallOf(pid, pid);
  return call && IsPollWithoutTimeout(*call);
}

bool BlockedWritingOutput(pid_t pid) {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const pid_t thread = std::stoi(task.path().filename().string());
    const std::optional<BlockedCall> call = BlockedCallOf(pid, thread);
    if (call && IsWriteToOutput(*call)) return true;
  }
  return false;
}

std::uint64_t BytesRead(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/io");
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t count = 0;
    if (fields >> name >> count && name == "rchar:") return count;
  }
  return 0;
}

pid_t ChildOf(pid_t pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

}  // namespace meldix::testing
