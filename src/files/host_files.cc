/*
 * Wraps POSIX file calls so that callers get an errno value, a PathType or a string.
 * FileBytes::Read keeps one descriptor from the open to the last read, so the type test and the
 * bytes concern the same file. ListFolder classifies and sorts a folder's entries, and NameAsFound
 * searches that list by folded name. Where a close follows a failed call, errno is copied first,
 * because the close may overwrite it.
 */
#include "files/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/dos_name.h"

namespace meldix::files {
namespace {

// A buffer of many megabytes is faulted in 2 MiB at a time instead of 4 KiB where the system
// grants huge pages on request: a 20,000-graphic library takes some 2,500 page faults fewer.
void AskForHugePages(char* start, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  // From 4 MiB up, at least one whole aligned 2 MiB page fits inside the buffer wherever it
  // starts.
  if (bytes < 2 * kHugePage) return;
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  // The start is rounded up and the end down, so the advice stays within the buffer: 10 MiB
  // starting at address 5 MiB gives 6 to 14 MiB.
  const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
  // Only advice: a system without huge pages faults the buffer in as before.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

// The members are replaced only after the last read succeeds, so a failed call leaves view()
// showing the earlier bytes.
int FileBytes::Read(const std::string& path) {
  // Opened without blocking, so that a FIFO swapped in since the listing cannot hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat status {};
  int refused = 0;
  if (::fstat(fd, &status) != 0) {
    refused = errno;
  } else if (S_ISDIR(status.st_mode)) {
    refused = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    refused = EINVAL;
  } else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    refused = errno;
  }
  if (refused != 0) {
    ::close(fd);
    return refused;
  }
  // The size may change while we read: read until the end, growing the buffer as needed.
  std::size_t capacity = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1;
  // The one byte beyond the file's size lets the end be seen without growing: for 10 bytes the
  // first read gets 10 of 11, and the second asks for 1 and gets 0.
  std::unique_ptr<char[]> buffer(new char[capacity]);
  AskForHugePages(buffer.get(), capacity);
  std::size_t size = 0;
  for (;;) {
    // Growing before the read keeps its count above zero; a read of 0 bytes returns 0 and would
    // pass for the end of the file.
    if (size == capacity) {
      std::unique_ptr<char[]> larger(new char[capacity * 2]);
      std::memcpy(larger.get(), buffer.get(), size);
      buffer = std::move(larger);
      capacity *= 2;
    }
    const ssize_t got = ::read(fd, buffer.get() + size, capacity - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  data_ = std::move(buffer);
  size_ = size;
  return 0;
}

PathType TypeOf(const std::string& path) {
  struct stat status {};
  // Any failure of stat counts as missing, including a folder on the way that may not be searched.
  if (::stat(path.c_str(), &status) != 0) return PathType::kMissing;
  if (S_ISDIR(status.st_mode)) return PathType::kFolder;
  if (S_ISREG(status.st_mode)) return PathType::kFile;
  return PathType::kOther;
}

std::string OtherTypeName(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISFIFO(status.st_mode)) return "a named pipe (FIFO)";
    if (S_ISSOCK(status.st_mode)) return "a socket";
    if (S_ISCHR(status.st_mode)) return "a character device";
    if (S_ISBLK(status.st_mode)) return "a block device";
  }
  return "neither a file nor a folder";
}

std::string CanonicalPath(const std::string& path) {
  char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
  // Given a null buffer, realpath allocates the result itself, hence the free once it is copied.
  if (resolved == nullptr) return {};
  std::string canonical(resolved);
  std::free(resolved);
  return canonical;
}

bool IsDanglingLink(const std::string& path) {
  struct stat status {};
  // lstat looks at the link itself and stat at what it leads to, so success of the first and
  // failure of the second marks a dangling link.
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode) &&
         ::stat(path.c_str(), &status) != 0;
}

int ListFolder(const std::string& path, std::vector<FolderEntry>* entries) {
  entries->clear();
  DIR* folder = ::opendir(path.empty() ? "." : path.c_str());
  if (folder == nullptr) return errno;
  const int folder_fd = ::dirfd(folder);
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the stream is this call's own; readdir is safe then.
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found{std::string(name), files::FoldCase(name), PathType::kOther};
    unsigned char type = entry->d_type;
    // Some file systems don't report a type in d_type. This lookup doesn't follow links, so that a
    // link is still recognised as one.
    if (type == DT_UNKNOWN) {
      struct stat status {};
      if (::fstatat(folder_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(status.st_mode)) {
        type = DT_LNK;
      }
    }
    // Must be recorded before the next step, which overwrites type with that of the link's
    // destination.
    found.link = type == DT_LNK;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      struct stat status {};
      // If this fails, as for a dangling link, type stays as it was and the entry remains kOther.
      if (::fstatat(folder_fd, entry->d_name, &status, 0) == 0) {
        type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
      }
    }
    if (type == DT_DIR) found.type = PathType::kFolder;
    if (type == DT_REG) found.type = PathType::kFile;
    entries->push_back(std::move(found));
  }
  ::closedir(folder);
  // Names within a folder differ, so the second key makes the order independent of readdir: "Ab"
  // comes before "aB", though both fold to "ab".
  std::sort(entries->begin(), entries->end(), [](const FolderEntry& a, const FolderEntry& b) {
    return a.folded != b.folded ? a.folded < b.folded : a.name < b.name;
  });
  return 0;
}

std::string NameAsFound(const std::string& folder, std::string_view name) {
  std::vector<FolderEntry> entries;
  if (ListFolder(folder, &entries) != 0) return std::string(name);
  const std::string folded = files::FoldCase(name);
  // With several spellings present the sort order decides: AB is returned before ab.
  for (const FolderEntry& entry : entries) {
    if (entry.folded == folded) return entry.name;
  }
  return std::string(name);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
  std::string joined(folder);
  // A folder already ending in '/' gets no second one, so "/" and "c" give "/c".
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string ParentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string LastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int MakeFolders(const std::string& path) {
  if (path.empty()) return 0;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  if (errno == EEXIST) return TypeOf(path) == PathType::kFolder ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  // Starting at the last character but one passes over a trailing slash: for "a/b/" the search
  // finds index 1 and the parent is "a".
  const std::size_t slash = path.find_last_of('/', path.size() - 2);
  if (slash == std::string::npos || slash == 0) return ENOENT;
  if (const int error = MakeFolders(path.substr(0, slash)); error != 0) return error;
  // Another process may have made the folder since the first attempt, so an existing folder counts
  // as success here too.
  if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && TypeOf(path) == PathType::kFolder)) {
    return 0;
  }
  return errno;
}

std::string ErrorText(int error_number) {
  // strerror_r, not strerror: the command line words its messages on several threads at once.
  std::array<char, 256> buffer{};
  // This form of strerror_r returns the text's address, which may lie outside buffer, so the
  // returned pointer is used.
  return ::strerror_r(error_number, buffer.data(), buffer.size());
}

std::string CurrentDirectory() {
  // With a null buffer and size 0, getcwd allocates as much as the path needs, and the deleter
  // frees it.
  std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  return path ? std::string(path.get()) : std::string(".");
}

}  // namespace meldix::files
