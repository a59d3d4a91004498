// InputFile and OutputFile of working_directory.h: buffered reads and writes on host file
// descriptors, every failure turned into the DOS error number.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/working_directory.h"

namespace meldix::files {
namespace {

// Conversions read 11 or 572 bytes at a time and write records of a few hundred bytes, from
// and to files of many megabytes: every call must not be a system call.
constexpr std::size_t kBufferBytes = 64 * 1024;

// A read of up to `count` bytes into `destination`; 0 at the end of the file.
std::size_t ReadSome(int fd, char* destination, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(fd, destination, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw base::Failure(base::ErrorNumber::kDeviceIoError);
  }
}

}  // namespace

InputFile::InputFile(WorkingDirectory* owner, int fd, std::uint64_t length, dev_t device,
                     ino_t inode)
    : owner_(owner), fd_(fd), length_(length), device_(device), inode_(inode) {}

InputFile::InputFile(InputFile&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      fd_(std::exchange(other.fd_, -1)),
      length_(other.length_),
      device_(other.device_),
      inode_(other.inode_),
      buffer_(std::move(other.buffer_)),
      buffer_position_(std::exchange(other.buffer_position_, 0)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    owner_ = std::exchange(other.owner_, nullptr);
    fd_ = std::exchange(other.fd_, -1);
    length_ = other.length_;
    device_ = other.device_;
    inode_ = other.inode_;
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
  if (owner_ != nullptr) owner_->SourceClosed(device_, inode_);
  owner_ = nullptr;
}

bool InputFile::Fill() {
  if (fd_ < 0) throw base::Failure(base::ErrorNumber::kDeviceIoError);
  buffer_.resize(kBufferBytes);
  buffer_.resize(ReadSome(fd_, buffer_.data(), buffer_.size()));
  buffer_position_ = 0;
  return !buffer_.empty();
}

std::string InputFile::Read(std::size_t count) {
  std::string result;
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
    if (buffer_position_ == buffer_.size() && !Fill()) break;
    const std::size_t available = buffer_.size() - buffer_position_;
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(count - skipped, available));
    buffer_position_ += take;
    skipped += take;
  }
  return skipped;
}

OutputFile::OutputFile(int fd, std::string host_path) : fd_(fd), host_path_(std::move(host_path)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      host_path_(std::move(other.host_path_)),
      buffer_(std::move(other.buffer_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      WriteOut(buffer_);
      ::close(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    host_path_ = std::move(other.host_path_);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

// Unwinding after a failure writes out and closes what it can; there is nobody left to tell.
OutputFile::~OutputFile() {
  if (fd_ < 0) return;
  WriteOut(buffer_);
  ::close(fd_);
}

int OutputFile::WriteOut(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A regular file that takes nothing has no room left.
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void OutputFile::FailWriting(int error) {
  Abandon();
  throw base::Failure(base::WritingError(error));
}

void OutputFile::Abandon() noexcept {
  buffer_.clear();
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void OutputFile::Flush() {
  if (buffer_.empty()) return;
  const int error = WriteOut(buffer_);
  if (error != 0) FailWriting(error);
  buffer_.clear();
}

void OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw base::Failure(base::ErrorNumber::kDeviceIoError);
  if (buffer_.size() + bytes.size() < kBufferBytes) {
    if (buffer_.capacity() < kBufferBytes) buffer_.reserve(kBufferBytes);
    buffer_.append(bytes);
    return;
  }
  Flush();
  if (bytes.size() >= kBufferBytes) {
    const int error = WriteOut(bytes);
    if (error != 0) FailWriting(error);
    return;
  }
  buffer_.append(bytes);
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  Flush();
  const int fd = std::exchange(fd_, -1);
  // Some file systems report a failed write only here. EINTR leaves the descriptor closed on
  // Linux with the data handed over, so it is no failure.
  if (::close(fd) != 0 && errno != EINTR) throw base::Failure(base::WritingError(errno));
}

}  // namespace meldix::files
