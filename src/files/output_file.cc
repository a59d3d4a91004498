/*
 * Collects small writes in a 64 KB buffer and passes them on to a descriptor that a StagedGroup
 * closes. Close, Abandon and CloseQuietly all end the writing but differ in what becomes of the
 * buffered bytes and of errors. Each leaves fd_ at -1, which makes a later Close do nothing and a
 * later Write fail.
 */
#include "files/output_file.h"

#include <cstddef>
#include <utility>

#include "base/error.h"
#include "files/host_errors.h"
#include "files/staged_file.h"

namespace meldix::files {
namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

}  // namespace

OutputFile::OutputFile(StagedGroup* group, int fd) : group_(group), fd_(fd) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : group_(std::exchange(other.group_, nullptr)),
      fd_(std::exchange(other.fd_, -1)),
      buffer_(std::move(other.buffer_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    group_ = std::exchange(other.group_, nullptr);
    fd_ = std::exchange(other.fd_, -1);
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

// Unwinding after a failure writes out and closes what it can; there is nobody left to tell.
OutputFile::~OutputFile() { CloseQuietly(); }

void OutputFile::CloseQuietly() noexcept {
  // After a move group_ is null and fd_ is -1, so this test must come before group_ is used.
  if (fd_ < 0) return;
  StagedGroup::WriteAll(fd_, buffer_);
  buffer_.clear();
  group_->Close(std::exchange(fd_, -1));
}

void OutputFile::FailWriting(int error) {
  // The buffer is dropped and the descriptor closed before the throw, so the destructor does not
  // try the failed bytes again while unwinding.
  Abandon();
  throw base::Failure(base::WritingError(error));
}

void OutputFile::Abandon() noexcept {
  buffer_.clear();
  if (fd_ < 0) return;
  group_->Close(std::exchange(fd_, -1));
}

void OutputFile::Flush() {
  if (buffer_.empty()) return;
  const int error = StagedGroup::WriteAll(fd_, buffer_);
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
  // Older bytes go out first to keep the order. With 65000 bytes held, a write of 577 would make
  // 65577, past the limit of 65536, so the 65000 are written and the 577 start the emptied buffer.
  Flush();
  if (bytes.size() >= kBufferBytes) {
    const int error = StagedGroup::WriteAll(fd_, bytes);
    if (error != 0) FailWriting(error);
    return;
  }
  buffer_.append(bytes);
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  Flush();
  // Some file systems report a failed write only here.
  if (const int error = group_->Close(std::exchange(fd_, -1)); error != 0) {
    throw base::Failure(base::WritingError(error));
  }
}

}  // namespace meldix::files
