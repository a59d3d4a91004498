/*
 * Gives a file's bytes as one stretch of memory, either a private read-only mapping or a string
 * filled by read. Open drops what the object held, checks the file through its descriptor and then
 * picks the way; an mmap that fails falls back to reading. data_ and size_ describe the bytes in
 * both cases, while mapped_ decides whether Release has to unmap them and whether DoneBefore has
 * pages to let go.
 */
#include "files/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace meldix::files {
namespace {

constexpr std::size_t kReadStep = 64 * 1024;

// Reads `fd` to its end into `*bytes` (the size may change while it is read), at most
// `most_bytes`; 0 or the errno.
int ReadToEnd(int fd, std::size_t expected, std::size_t most_bytes, std::string* bytes) {
  bytes->clear();
  bytes->reserve(expected);
  for (;;) {
    const std::size_t at = bytes->size();
    // Grown by a full step before the read and cut back afterwards, so the string keeps only bytes
    // that came from the file.
    bytes->resize(at + kReadStep);
    const ssize_t got = ::read(fd, bytes->data() + at, kReadStep);
    if (got < 0) {
      bytes->resize(at);
      if (errno == EINTR) continue;
      return errno;
    }
    bytes->resize(at + static_cast<std::size_t>(got));
    if (got == 0) return 0;
    // Tested after each step, since the file may have grown past the size fstat gave. Exactly
    // most_bytes still passes.
    if (bytes->size() > most_bytes) return EFBIG;
  }
}

}  // namespace

MappedFile::~MappedFile() { Release(); }

void MappedFile::Release() noexcept {
  // munmap needs the old address and size, so it runs before they are reset.
  if (mapped_) ::munmap(const_cast<char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = false;
  released_ = 0;
  read_.clear();
}

void MappedFile::DoneBefore(std::size_t end) noexcept {
  if (!mapped_) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // With pages of 4096 bytes, an end of 150000 gives 36 whole pages, 147456 bytes; a later end of
  // 151000 gives the same and returns without a madvise.
  const std::size_t whole_pages = (end < size_ ? end : size_) / page * page;
  if (whole_pages <= released_) return;
  ::madvise(const_cast<char*>(data_) + released_, whole_pages - released_, MADV_DONTNEED);
  released_ = whole_pages;
}

int MappedFile::Open(const std::string& path, std::size_t most_bytes, Way way) {
  Release();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  // The errno arrives by value, so close cannot overwrite it.
  const auto fail = [fd](int error) {
    ::close(fd);
    return error;
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(errno);
  if (S_ISDIR(status.st_mode)) return fail(EISDIR);
  if (!S_ISREG(status.st_mode)) return fail(EINVAL);
  // The file is known to be regular by now, so the flag that kept open from blocking is taken off
  // before the bytes are read.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(errno);
  const auto size = static_cast<std::uint64_t>(status.st_size < 0 ? 0 : status.st_size);
  if (size > most_bytes) return fail(EFBIG);
  // A size of 0 goes to the read below: mmap refuses a length of 0, and files under /proc report 0
  // yet have content.
  if (way == Way::kMapWhereAllowed && size > 0) {
    void* mapping = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping != MAP_FAILED) {
      ::close(fd);
      // Read once from front to back: the kernel may read ahead and drop pages behind.
      ::madvise(mapping, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
      data_ = static_cast<const char*>(mapping);
      size_ = static_cast<std::size_t>(size);
      mapped_ = true;
      return 0;
    }
  }
  if (const int error = ReadToEnd(fd, static_cast<std::size_t>(size), most_bytes, &read_);
      error != 0) {
    read_.clear();
    return fail(error);
  }
  ::close(fd);
  // The view points into read_, so it is set only after the string has stopped growing.
  data_ = read_.data();
  size_ = read_.size();
  return 0;
}

}  // namespace meldix::files
