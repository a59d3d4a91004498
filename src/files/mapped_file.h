#pragma once
// A source file's bytes without a copy: mapped read-only where the file can be mapped, read
// into memory where it cannot (a file system without mmap, a file of no size as /proc shows
// them), so that a library can be written out record by record straight from its source.
// Works on host paths and POSIX calls; every call reports the errno of its failure. Depends on
// nothing but POSIX.
//
// A mapped file that another program cuts short while it is mapped makes the pages beyond its
// new end unreadable: reading them is a SIGBUS, which ends the program as a crash does (the
// pending targets removed). A file read into memory has no such case; callers that cannot
// accept it read.

#include <cstddef>
#include <string>
#include <string_view>

namespace meldix::files {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // How Open takes the file's bytes.
  enum class Way {
    kMapWhereAllowed,  // mmap, else read
    kRead,             // always read (also for tests of the fallback)
  };
  // Opens the regular file `path` (O_NONBLOCK, so that a FIFO put in its place cannot block;
  // anything but a regular file is EINVAL, a folder EISDIR) and takes its bytes; 0 or the errno.
  // A file larger than `most_bytes` is EFBIG before anything is mapped or read.
  int Open(const std::string& path, std::size_t most_bytes, Way way = Way::kMapWhereAllowed);
  std::string_view bytes() const { return {data_, size_}; }
  bool mapped() const { return mapped_; }
  // The bytes before `end` are not needed again for now: the mapped pages wholly before it
  // leave the process's memory (read again from the file should they be), so that a file
  // written out from front to back holds only a window of its source. A file read into memory
  // keeps its bytes. Only the pages not let go by an earlier call are handed to the kernel.
  void DoneBefore(std::size_t end) noexcept;

 private:
  void Release() noexcept;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
  std::size_t released_ = 0;  // the mapped bytes let go so far, whole pages from the start
  std::string read_;
};

}  // namespace meldix::files
