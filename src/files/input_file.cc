/*
 * Reads a file forward through one 64 KB buffer, or straight into the caller's string when much is
 * wanted. Read and Skip share the buffer and buffer_position_: bytes before the position are used
 * up, and the file is asked for more only when the position has reached the buffer's end. That
 * keeps the bytes in file order when the two calls are mixed.
 */
#include "files/input_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/error.h"

namespace meldix::files {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

// A read of up to `count` bytes into `destination`; 0 at the end of the file.
std::size_t ReadSome(int fd, char* destination, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, destination, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A signal that arrives before any byte was read gives EINTR; the read is then repeated
    // instead of being reported as a device error.
    if (errno != EINTR) throw base::Failure(base::ErrorNumber::kDeviceIoError);
  }
}

}  // namespace

InputFile::InputFile(int fd, std::uint64_t length) : fd_(fd), length_(length) {}

// The source is left holding -1, so only one of the two objects closes the descriptor.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      length_(other.length_),
      buffer_(std::move(other.buffer_)),
      buffer_position_(std::exchange(other.buffer_position_, 0)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    length_ = other.length_;
    buffer_ = std::move(other.buffer_);
    buffer_position_ = std::exchange(other.buffer_position_, 0);
  }
  return *this;
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

bool InputFile::Fill() {
  if (fd_ < 0) throw base::Failure(base::ErrorNumber::kDeviceIoError);
  buffer_.resize(kBufferBytes);
  // The buffer is cut to what was read, so its size marks the valid bytes and an empty buffer
  // means the end of the file.
  buffer_.resize(ReadSome(fd_, buffer_.data(), buffer_.size()));
  buffer_position_ = 0;
  return !buffer_.empty();
}

std::string InputFile::Read(std::size_t count) {
  std::string result;
  // A short read does not end the loop, a read of 0 bytes does. With 1000 bytes left in the
  // buffer, Read(200000) takes those first and then asks the file directly for the other 199000.
  while (result.size() < count) {
    const std::size_t wanted = count - result.size();
    if (buffer_position_ == buffer_.size() && wanted >= kBufferBytes) {
      // A large read goes straight into the result instead of through the buffer.
      if (fd_ < 0) throw base::Failure(base::ErrorNumber::kDeviceIoError);
      const std::size_t start = result.size();
      result.resize(count);
      const std::size_t got = ReadSome(fd_, result.data() + start, wanted);
      result.resize(start + got);
      if (got == 0) break;
      continue;
    }
    if (buffer_position_ == buffer_.size() && !Fill()) break;
    const std::size_t take = std::min(wanted, buffer_.size() - buffer_position_);
    result.append(buffer_, buffer_position_, take);
    buffer_position_ += take;
  }
  return result;
}

std::uint64_t InputFile::Skip(std::uint64_t count) {
  std::uint64_t skipped = 0;
  while (skipped < count) {
    // Skipped bytes are still read, which keeps the count exact at the end of the file: with 50
    // bytes left, Skip(80) returns 50.
    if (buffer_position_ == buffer_.size() && !Fill()) break;
    const std::size_t available = buffer_.size() - buffer_position_;
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(count - skipped, available));
    buffer_position_ += take;
    skipped += take;
  }
  return skipped;
}

}  // namespace meldix::files
