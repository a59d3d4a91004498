/*
 * Both functions write in a loop, dropping from the front what each write accepted, and differ in
 * how they treat a full stream. WriteAllWaiting tries for as long as it takes, while WriteWithin
 * measures its waiting against a deadline.
 */
#include "terminal/stream_write.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace meldix::terminal {

int WriteAllWaiting(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN) {
      // The result of the poll is not needed: the write is tried again after at most 100 ms either
      // way.
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, 100);
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

void WriteWithin(int fd, std::string_view bytes, int most_wait_ms) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  // When the flags cannot be read, they are neither changed nor put back.
  const bool set_non_blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
  if (set_non_blocking) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) break;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long waited_ms =
        (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1'000'000L;
    if (waited_ms >= most_wait_ms) break;
    // Waits just for what remains: 30 ms of 100 once 70 have passed.
    pollfd writable{fd, POLLOUT, 0};
    ::poll(&writable, 1, static_cast<int>(most_wait_ms - waited_ms));
  }
  if (set_non_blocking) ::fcntl(fd, F_SETFL, flags);
}

}  // namespace meldix::terminal
