/*
 * Collects output in a fixed block of 65,536 bytes and passes it to the descriptor when the block
 * fills, on a flush, or at the end in Finish. The first error stays in the buffer, and what comes
 * later is dropped.
 */
#include "cli/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "terminal/stream_write.h"

namespace meldix::cli {

StandardOutput::Buffer::Buffer(int fd) : fd_(fd) {
  setp(bytes_.data(), bytes_.data() + bytes_.size());
}

bool StandardOutput::Buffer::WriteOut() {
  const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // Emptied before the write, so that bytes of a failed write are not sent again.
  setp(bytes_.data(), bytes_.data() + bytes_.size());
  if (error_ == 0 && !pending.empty()) error_ = terminal::WriteAllWaiting(fd_, pending);
  return error_ == 0;
}

StandardOutput::Buffer::int_type StandardOutput::Buffer::overflow(int_type c) {
  if (!WriteOut()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  // An eof argument only asks for room; not_eof keeps it from reading as a failure.
  return traits_type::not_eof(c);
}

int StandardOutput::Buffer::sync() { return WriteOut() ? 0 : -1; }

StandardOutput::StandardOutput(int fd) : fd_(fd), buffer_(fd), stream_(&buffer_) {}

int StandardOutput::Finish() {
  buffer_.WriteOut();
  int error = buffer_.error();
  // A file system may report a failed write only when the file is closed (NFS, quotas).
  if (::close(fd_) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

}  // namespace meldix::cli
