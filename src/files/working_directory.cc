#include "files/working_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "files/dos_name.h"
#include "files/host_errors.h"
#include "files/host_name.h"

namespace meldix::files {
namespace {

// How long after a directory's last change its listing can still be missing an entry that
// carries the same time stamp: file systems stamp changes with a coarse clock (a few
// milliseconds; two seconds on FAT), so a listing read within that time of the stamp is not
// trusted to be complete until it has been read again.
constexpr time_t kStampSettleSeconds = 2;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Settled(const timespec& stamp) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec - stamp.tv_sec > kStampSettleSeconds;
}

std::string Join(const std::string& directory, std::string_view component) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += component;
  return path;
}

// The directory part of a host path and the name in it.
std::pair<std::string, std::string> SplitHostPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

// O_NONBLOCK keeps a FIFO or a device of that name from stopping the program in open(); it
// has no effect on the regular files that are the only ones read.
int OpenHost(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

// The names of one host directory, looked up without regard to case. The listing is read
// again only when the directory's modification stamp moves or the last reading was too close
// to the stamp to be trusted; the program's own creations and removals are entered directly.
class WorkingDirectory::NameIndex {
 public:
  // False when the directory cannot be read.
  bool Refresh(const std::string& path, std::uint64_t& reads) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      loaded_ = false;
      return false;
    }
    if (loaded_ && settled_ && SameTime(status.st_mtim, stamp_)) return true;
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) {
      loaded_ = false;
      return false;
    }
    by_folded_name_.clear();
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the stream is this call's own; readdir is safe then.
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") by_folded_name_[Key(name)].insert(name);
    }
    ::closedir(directory);
    ++reads;
    stamp_ = status.st_mtim;
    loaded_ = true;
    settled_ = Settled(stamp_);
    return true;
  }

  // The host name of the entry that equals the DOS name `name` without regard to case (the
  // first in byte order when several do), or nullptr.
  const std::string* Find(const std::string& name) const {
    const auto found = by_folded_name_.find(FoldCase(name));
    return found == by_folded_name_.end() ? nullptr : &*found->second.begin();
  }

  // A change this program made: the listing follows it, and the stamp it gave the directory
  // is taken as the listing's own, so that writing many targets reads the directory once.
  // The price: another program's change within the same clock tick goes unseen until the
  // directory changes again, and then only for names typed in another case, since every
  // lookup tries the exact name first.
  void Change(const std::string& directory, const std::string& name, bool added) {
    if (!loaded_) return;
    if (added) {
      by_folded_name_[Key(name)].insert(name);
    } else if (const auto found = by_folded_name_.find(Key(name)); found != by_folded_name_.end()) {
      found->second.erase(name);
      if (found->second.empty()) by_folded_name_.erase(found);
    }
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
      loaded_ = false;
      return;
    }
    stamp_ = status.st_mtim;
    settled_ = true;
  }

  template <typename Visit>
  void ForEachName(Visit visit) const {
    for (const auto& [folded, names] : by_folded_name_) {
      for (const std::string& name : names) visit(name);
    }
  }

 private:
  // Host names are kept under their DOS names without case.
  static std::string Key(const std::string& host_name) { return FoldCase(DosFileName(host_name)); }
  std::map<std::string, std::set<std::string>> by_folded_name_;
  timespec stamp_{};
  bool loaded_ = false;
  bool settled_ = false;
};

WorkingDirectory::WorkingDirectory(std::string root)
    : root_(root.empty() ? std::string(".") : std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

WorkingDirectory::~WorkingDirectory() = default;

WorkingDirectory::NameIndex* WorkingDirectory::IndexOf(const std::string& directory) {
  std::unique_ptr<NameIndex>& index = indexes_[directory];
  if (!index) index = std::make_unique<NameIndex>();
  return index->Refresh(directory, directory_reads_) ? index.get() : nullptr;
}

std::string WorkingDirectory::ResolveComponent(const std::string& directory,
                                               const std::string& component) {
  if (component == "." || component == "..") return component;
  // The name in UTF-8 as the program makes it; or, for a host name that is not UTF-8, its own
  // bytes as the listing showed them; or whatever matches without regard to case.
  std::string host = HostFileName(component);
  struct stat status {};
  if (::lstat(Join(directory, host).c_str(), &status) == 0) return host;
  if (host != component && ::lstat(Join(directory, component).c_str(), &status) == 0) {
    return component;
  }
  if (const NameIndex* index = IndexOf(directory)) {
    if (const std::string* found = index->Find(component)) return *found;
  }
  return host;
}

WorkingDirectory::HostName WorkingDirectory::Resolve(std::string_view name) {
  if (HasDrivePrefix(name)) return {{}, NameProblem::kDrivePrefix};
  // A zero byte cannot reach the host: it would cut the name short.
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    return {{}, NameProblem::kNotValidOnHost};
  }
  const PathComponents parts = SplitPath(name);
  std::string path = parts.absolute ? "/" : root_;
  for (const std::string& component : parts.components) {
    path = Join(path, ResolveComponent(path, component));
  }
  if (parts.trailing_separator && path.back() != '/') path += '/';
  return {path, NameProblem::kNone};
}

void WorkingDirectory::NoteChange(const std::string& host_path, bool added) {
  const auto [directory, name] = SplitHostPath(host_path);
  const auto index = indexes_.find(directory);
  if (index != indexes_.end()) index->second->Change(directory, name, added);
}

bool WorkingDirectory::CanOpenForReading(std::string_view name) {
  const HostName host = Resolve(name);
  if (host.problem != NameProblem::kNone) return false;
  const int fd = OpenHost(host.path, O_RDONLY);
  if (fd < 0) return false;
  struct stat status {};
  const bool ordinary = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ::close(fd);
  return ordinary;
}

bool WorkingDirectory::NameTaken(std::string_view name) {
  const HostName host = Resolve(name);
  if (host.problem != NameProblem::kNone) return false;
  struct stat status {};
  return ::lstat(host.path.c_str(), &status) == 0;
}

std::vector<std::string> WorkingDirectory::Search(std::string_view pattern) {
  // The caller may end the pattern with a zero byte, as the DOS call wants it.
  pattern = pattern.substr(0, pattern.find('\0'));
  // Only the working directory itself is searched.
  if (pattern.empty() || HasDrivePrefix(pattern) ||
      pattern.find_first_of("/\\") != std::string_view::npos) {
    return {};
  }
  const NameIndex* index = IndexOf(root_);
  if (index == nullptr) return {};
  std::vector<std::string> found;
  index->ForEachName([&](const std::string& name) {
    const std::string dos_name = DosFileName(name);
    if (dos_name.front() == '.' || !MatchesPattern(pattern, dos_name)) return;
    struct stat status {};
    if (::stat(Join(root_, name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      found.push_back(UpperCase(dos_name));
    }
  });
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

InputFile WorkingDirectory::OpenForReading(std::string_view name) {
  const HostName host = Resolve(name);
  if (host.problem == NameProblem::kDrivePrefix)
    throw base::Failure(base::ErrorNumber::kDeviceUnavailable);
  if (host.problem == NameProblem::kNotValidOnHost)
    throw base::Failure(base::ErrorNumber::kBadFileName);
  const int fd = OpenHost(host.path, O_RDONLY);
  if (fd < 0) throw base::Failure(OpeningError(errno, host.path));
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    ::close(fd);
    throw base::Failure(base::ErrorNumber::kDeviceIoError);
  }
  // A directory opens for reading on Linux; a FIFO or a device is no library either.
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    throw base::Failure(base::ErrorNumber::kPathFileAccessError);
  }
  ClearNonBlocking(fd);
  return InputFile(fd, static_cast<std::uint64_t>(status.st_size));
}

std::string WorkingDirectory::TargetPath(std::string_view name) {
  const HostName host = Resolve(name);
  if (host.problem == NameProblem::kDrivePrefix) {
    throw base::Failure(base::ErrorNumber::kDeviceUnavailable);
  }
  if (host.problem == NameProblem::kNotValidOnHost) {
    throw base::Failure(base::ErrorNumber::kBadFileName);
  }
  if (host.path.back() == '/') throw base::Failure(base::ErrorNumber::kPathFileAccessError);
  // Refused here rather than after the whole target has been written under its temporary name.
  struct stat status {};
  if (::lstat(host.path.c_str(), &status) != 0 && errno == ENAMETOOLONG) {
    throw base::Failure(base::ErrorNumber::kBadFileName);
  }
  return host.path;
}

bool DirectorySearch::FindFirst(std::string_view pattern) {
  matches_ = directory_.Search(pattern);
  next_ = 0;
  return FindNext();
}

bool DirectorySearch::FindNext() {
  if (next_ >= matches_.size()) return false;
  ++next_;
  return true;
}

const std::string& DirectorySearch::FoundName() const {
  static const std::string kNothingFound;
  return next_ == 0 ? kNothingFound : matches_[next_ - 1];
}

}  // namespace meldix::files
