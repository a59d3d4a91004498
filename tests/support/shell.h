#pragma once
// Runs a shell command line for a test and gives its wait status (0: it ran and exited 0), as
// std::system does, but safe while other threads run: the shell is started with posix_spawn
// instead of through the process-wide signal changes of std::system.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace meldix::testing {

inline int Shell(const char* command) {
  char shell[] = "sh";
  char dash_c[] = "-c";
  std::string line = command;
  char* const arguments[] = {shell, dash_c, line.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, arguments, environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace meldix::testing
