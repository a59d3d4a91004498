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

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// O_NONBLOCK keeps a FIFO or a device of that name from stopping the program in open(); it
// has no effect on the regular files that are the only ones used.
int OpenHost(const std::string& path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

void ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

base::ErrorNumber OpeningError(int error, const std::string& host_path) {
  switch (error) {
    case ENOENT:
      return IsDirectory(SplitHostPath(host_path).first) ? base::ErrorNumber::kFileNotFound
                                                         : base::ErrorNumber::kPathNotFound;
    case ENOTDIR:
      return base::ErrorNumber::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
      return base::ErrorNumber::kPathFileAccessError;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return base::ErrorNumber::kBadFileName;
    case EMFILE:
    case ENFILE:
      return base::ErrorNumber::kTooManyFiles;
    default:
      return base::ErrorNumber::kDeviceIoError;
  }
}

base::ErrorNumber CreatingError(int error, const std::string& host_path) {
  switch (error) {
    case ENOENT:
      return base::ErrorNumber::kPathNotFound;
    case EROFS:
    case ETXTBSY:  // a running program's file: a lock held by another program
      return base::ErrorNumber::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return base::ErrorNumber::kDiskFull;
    default:
      return OpeningError(error, host_path);
  }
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
    while (const dirent* entry = ::readdir(directory)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") by_folded_name_[FoldCase(name)].insert(name);
    }
    ::closedir(directory);
    ++reads;
    stamp_ = status.st_mtim;
    loaded_ = true;
    settled_ = Settled(stamp_);
    return true;
  }

  // The entry that equals `name` without regard to case (the first in byte order when
  // several do), or nullptr.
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
      by_folded_name_[FoldCase(name)].insert(name);
    } else if (const auto found = by_folded_name_.find(FoldCase(name));
               found != by_folded_name_.end()) {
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
  struct stat status {};
  if (::lstat(Join(directory, component).c_str(), &status) == 0) return component;
  if (const NameIndex* index = IndexOf(directory)) {
    if (const std::string* found = index->Find(component)) return *found;
  }
  return component;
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

bool WorkingDirectory::IsOpenSource(dev_t device, ino_t inode) const {
  return std::any_of(open_sources_.begin(), open_sources_.end(), [&](const OpenSource& source) {
    return source.device == device && source.inode == inode;
  });
}

void WorkingDirectory::SourceClosed(dev_t device, ino_t inode) {
  const auto found =
      std::find_if(open_sources_.begin(), open_sources_.end(), [&](const OpenSource& source) {
        return source.device == device && source.inode == inode;
      });
  if (found != open_sources_.end()) open_sources_.erase(found);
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
    if (name.front() == '.' || !MatchesPattern(pattern, name)) return;
    struct stat status {};
    if (::stat(Join(root_, name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      found.push_back(UpperCase(name));
    }
  });
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

InputFile WorkingDirectory::OpenForReading(std::string_view name) {
  const HostName host = Resolve(name);
  if (host.problem == NameProblem::kDrivePrefix) throw base::Failure(base::ErrorNumber::kDeviceUnavailable);
  if (host.problem == NameProblem::kNotValidOnHost) throw base::Failure(base::ErrorNumber::kBadFileName);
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
  open_sources_.push_back({status.st_dev, status.st_ino});
  return InputFile(this, fd, static_cast<std::uint64_t>(status.st_size), status.st_dev,
                   status.st_ino);
}

OutputFile WorkingDirectory::Create(std::string_view name) {
  const HostName host = Resolve(name);
  if (host.problem == NameProblem::kDrivePrefix) throw base::Failure(base::ErrorNumber::kDeviceUnavailable);
  if (host.problem == NameProblem::kNotValidOnHost) throw base::Failure(base::ErrorNumber::kBadFileName);
  struct stat status {};
  if (::stat(host.path.c_str(), &status) == 0) {
    // Checked before open() truncates: a hard link to an open source is the same file.
    if (IsOpenSource(status.st_dev, status.st_ino)) throw base::Failure(base::ErrorNumber::kFileAlreadyOpen);
    // A FIFO would hold the program in open() or write(); a device is no picture or library.
    if (!S_ISREG(status.st_mode)) throw base::Failure(base::ErrorNumber::kPathFileAccessError);
  }
  const int fd = OpenHost(host.path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) throw base::Failure(CreatingError(errno, host.path));
  ClearNonBlocking(fd);
  NoteChange(host.path, /*added=*/true);
  return OutputFile(fd, host.path);
}

void WorkingDirectory::Remove(const std::string& host_path) noexcept {
  if (::unlink(host_path.c_str()) == 0) NoteChange(host_path, /*added=*/false);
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
