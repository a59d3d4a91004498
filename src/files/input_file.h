#pragma once
// A source file opened for reading, front to back, through a buffer: conversions read records
// of 11 or 572 bytes from files of many megabytes, and each read must not be a system call.
// Made by WorkingDirectory::OpenForReading. Depends on base/ (error numbers) only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace meldix::files {

// Move-only; closed on destruction.
class InputFile {
 public:
  // Takes over `fd`, open for reading on a file of `length` bytes.
  InputFile(int fd, std::uint64_t length);
  InputFile(InputFile&&) noexcept;
  InputFile& operator=(InputFile&&) noexcept;
  ~InputFile();

  // Reads up to `count` bytes: fewer at the end of the file, none past it. A device failure
  // is Failure(kDeviceIoError).
  std::string Read(std::size_t count);
  // Skips up to `count` bytes; returns how many were skipped.
  std::uint64_t Skip(std::uint64_t count);
  // The file's length in bytes when it was opened.
  std::uint64_t Length() const { return length_; }

 private:
  void Close() noexcept;
  // Refills the buffer; false at the end of the file.
  bool Fill();
  int fd_ = -1;
  std::uint64_t length_ = 0;
  std::string buffer_;
  std::size_t buffer_position_ = 0;
};

}  // namespace meldix::files
