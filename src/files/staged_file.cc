#include "files/staged_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "base/ending_signals.h"

namespace meldix::files {
namespace {

constexpr std::string_view kStagedPrefix = ".meldix-";
constexpr std::string_view kStagedSuffix = ".tmp";
constexpr std::size_t kRandomCharacters = 12;
constexpr std::string_view kRandomAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
// A name already there (another run's temporary, or a planted one) is met again with another
// random part; after that many tries something is wrong with the folder.
constexpr int kCreateAttempts = 16;

std::atomic<StagingForTests> forced_staging{StagingForTests::kAsTheSystemAllows};

bool IsRandomCharacter(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
}

// Random characters for a temporary name. getrandom does not block once the system has booted;
// should it fail, the clock, the process and a counter still make names unlikely to meet, and
// O_EXCL makes a meeting harmless.
std::string RandomPart() {
  std::uint8_t random[kRandomCharacters];
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    static std::atomic<std::uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(::getpid()) << 32) ^
                          ((counter.fetch_add(1) + 1) * 0x9E37);
    for (std::uint8_t& byte : random) {
      mixed = mixed * 6364136223846793005u + 1442695040888963407u;
      byte = static_cast<std::uint8_t>(mixed >> 56);
    }
  }
  std::string part;
  for (const std::uint8_t byte : random) part += kRandomAlphabet[byte % kRandomAlphabet.size()];
  return part;
}

std::string TemporaryPathBeside(std::string_view final_path) {
  const std::size_t slash = final_path.rfind('/');
  std::string path(slash == std::string_view::npos ? std::string_view()
                                                   : final_path.substr(0, slash + 1));
  path += kStagedPrefix;
  path += RandomPart();
  path += kStagedSuffix;
  return path;
}

// Takes `final_path` for the complete file at `temporary_path` without replacing anything.
int PlaceNew(const std::string& temporary_path, const std::string& final_path) {
  const StagingForTests forced = forced_staging.load(std::memory_order_relaxed);
  if (forced != StagingForTests::kHardLink && forced != StagingForTests::kClaimedName) {
    if (::renameat2(AT_FDCWD, temporary_path.c_str(), AT_FDCWD, final_path.c_str(),
                    RENAME_NOREPLACE) == 0) {
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  }
  // A file system without the flag (NFS, some FUSE ones): a hard link refuses an existing name
  // as well.
  if (forced != StagingForTests::kClaimedName) {
    if (::link(temporary_path.c_str(), final_path.c_str()) == 0) {
      ::unlink(temporary_path.c_str());
      return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  }
  // Nor hard links (FAT): the name is claimed with an exclusive create, and the complete file
  // renamed over the claim. A rename never follows a symbolic link put there in between.
  const int claim =
      ::open(final_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (claim < 0) return errno;
  ::close(claim);
  if (::rename(temporary_path.c_str(), final_path.c_str()) == 0) return 0;
  const int error = errno;
  ::unlink(final_path.c_str());
  return error;
}

std::string FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// An open file is linked by its /proc path (linkat's AT_EMPTY_PATH needs a privilege); without
// /proc mounted files get names from the start.
bool UnnamedFilesCanBeLinked() {
  static const bool kLinkable = ::access("/proc/self/fd", X_OK) == 0;
  return kLinkable;
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Links the open file `fd` as `path`; never replaces (EEXIST).
int LinkOpenFile(int fd, const std::string& path) {
  if (::linkat(AT_FDCWD, ProcPath(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  return errno;
}

int OpenFolderOf(std::string_view path) {
  int fd;
  do {
    fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Takes the exclusive lock of an open folder; false when the file system has none.
bool LockFolder(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  return locked == 0;
}

// The folders whose FolderLock this thread holds (device, inode): a group placed there under
// it takes no second lock, which would wait for the first (flock locks of two descriptors
// exclude each other, in one process too).
thread_local std::vector<std::pair<dev_t, ino_t>> folders_locked_here;

bool LockedHere(dev_t device, ino_t inode) {
  return std::find(folders_locked_here.begin(), folders_locked_here.end(),
                   std::make_pair(device, inode)) != folders_locked_here.end();
}

// The locks of every folder of a group, taken in the order of the folders' device and inode
// (whatever path names them) so that two runs locking the same folders never wait on each other.
class GroupFolderLocks {
 public:
  explicit GroupFolderLocks(const std::vector<std::string_view>& paths) {
    std::vector<std::tuple<dev_t, ino_t, int>> folders;
    for (const std::string_view path : paths) {
      const int fd = OpenFolderOf(path);
      if (fd < 0) continue;
      struct stat status {};
      if (::fstat(fd, &status) != 0) {
        ::close(fd);
        continue;
      }
      folders.emplace_back(status.st_dev, status.st_ino, fd);
    }
    std::sort(folders.begin(), folders.end());
    for (std::size_t i = 0; i < folders.size(); ++i) {
      const int fd = std::get<2>(folders[i]);
      const bool again = i > 0 && std::get<0>(folders[i - 1]) == std::get<0>(folders[i]) &&
                         std::get<1>(folders[i - 1]) == std::get<1>(folders[i]);
      if (again || LockedHere(std::get<0>(folders[i]), std::get<1>(folders[i])) ||
          !LockFolder(fd)) {
        ::close(fd);
        continue;
      }
      fds_.push_back(fd);
    }
  }
  GroupFolderLocks(const GroupFolderLocks&) = delete;
  GroupFolderLocks& operator=(const GroupFolderLocks&) = delete;
  // Closing the descriptor ends the lock.
  ~GroupFolderLocks() {
    for (const int fd : fds_) ::close(fd);
  }

 private:
  std::vector<int> fds_;
};

int CloseReportingError(int fd) {
  // EINTR leaves the descriptor closed on Linux with the data handed over: no failure.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

}  // namespace

void ForceStagingForTests(StagingForTests way) { forced_staging.store(way); }

FolderLock::FolderLock(std::string_view path_in_folder) : fd_(OpenFolderOf(path_in_folder)) {
  struct stat status {};
  if (fd_ >= 0 && (::fstat(fd_, &status) != 0 || LockedHere(status.st_dev, status.st_ino) ||
                   !LockFolder(fd_))) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ >= 0) folders_locked_here.emplace_back(status.st_dev, status.st_ino);
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  struct stat status {};
  if (::fstat(fd_, &status) == 0) {
    const auto found = std::find(folders_locked_here.begin(), folders_locked_here.end(),
                                 std::make_pair(status.st_dev, status.st_ino));
    if (found != folders_locked_here.end()) folders_locked_here.erase(found);
  }
  ::close(fd_);
}

bool IsStagedName(std::string_view name) {
  if (name.size() != kStagedPrefix.size() + kRandomCharacters + kStagedSuffix.size() ||
      !name.starts_with(kStagedPrefix) || !name.ends_with(kStagedSuffix)) {
    return false;
  }
  for (const char byte : name.substr(kStagedPrefix.size(), kRandomCharacters)) {
    if (!IsRandomCharacter(byte)) return false;
  }
  return true;
}

StagedGroup::~StagedGroup() { Discard(); }

int StagedGroup::AddNamed(std::string_view final_path, Entry* entry) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // Registered before it is created, so that a signal taken by any thread at any moment
    // finds it named (removing a name not created yet does nothing). The hold also keeps this
    // thread from taking one between the two steps.
    const base::EndingSignalsHeld held;
    std::string temporary_path = TemporaryPathBeside(final_path);
    const int slot = base::RegisterPendingTarget(temporary_path);
    int created;
    do {
      created = ::open(temporary_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       0666);
    } while (created < 0 && errno == EINTR);
    if (created < 0) {
      const int error = errno;
      base::UnregisterPendingTarget(slot);
      if (error == EEXIST) continue;
      return error;
    }
    *entry = {std::string(final_path), std::move(temporary_path), created, slot};
    return 0;
  }
  return EEXIST;
}

int StagedGroup::Add(std::string_view final_path, int* fd) {
  *fd = -1;
  entries_.reserve(entries_.size() + 1);
  Entry entry;
  if (staging_ == Staging::kUnnamedWhereAllowed &&
      forced_staging.load(std::memory_order_relaxed) == StagingForTests::kAsTheSystemAllows &&
      UnnamedFilesCanBeLinked()) {
    // Refused by a file system without it (EOPNOTSUPP) or a kernel without it (EISDIR); any
    // other failure is met again, and reported, by the named way.
    int created;
    do {
      created = ::open(FolderOf(final_path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (created < 0 && errno == EINTR);
    if (created >= 0) {
      entries_.push_back({std::string(final_path), std::string(), created, -1});
      *fd = created;
      return 0;
    }
  }
  if (const int error = AddNamed(final_path, &entry); error != 0) return error;
  entries_.push_back(std::move(entry));
  *fd = entries_.back().fd;
  return 0;
}

int StagedGroup::GiveTemporaryName(Entry& entry) {
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const base::EndingSignalsHeld held;
    std::string temporary_path = TemporaryPathBeside(entry.final_path);
    const int slot = base::RegisterPendingTarget(temporary_path);
    const int error = LinkOpenFile(entry.fd, temporary_path);
    if (error != 0) {
      base::UnregisterPendingTarget(slot);
      if (error == EEXIST) continue;
      return error;
    }
    entry.temporary_path = std::move(temporary_path);
    entry.registry_slot = slot;
    return 0;
  }
  return EEXIST;
}

int StagedGroup::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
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

int StagedGroup::WriteGathered(int fd, std::span<const std::string_view> pieces) {
  // Small pieces are copied together and written in large writes: measured on a 20,000-record
  // library (pieces of 4, 572 and 1 bytes), writev of 1,024 pieces a call took 11 ms of system
  // time, the copy and 256 KiB writes 6 ms, as cp does the same bytes in the kernel. The kernel
  // pays for each piece of a writev what a copy in memory does not cost.
  constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
  constexpr std::size_t kWrittenStraight = std::size_t{16} << 10;
  // One buffer a thread, kept: a fresh one a call is fresh pages a call (64 page faults).
  thread_local std::unique_ptr<char[]> buffer;
  std::size_t held = 0;
  for (const std::string_view piece : pieces) {
    if (piece.size() >= kWrittenStraight) {
      if (held > 0) {
        if (const int error = WriteAll(fd, {buffer.get(), held}); error != 0) return error;
        held = 0;
      }
      if (const int error = WriteAll(fd, piece); error != 0) return error;
      continue;
    }
    if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kBufferBytes);
    if (held + piece.size() > kBufferBytes) {
      if (const int error = WriteAll(fd, {buffer.get(), held}); error != 0) return error;
      held = 0;
    }
    std::memcpy(buffer.get() + held, piece.data(), piece.size());
    held += piece.size();
  }
  return held > 0 ? WriteAll(fd, {buffer.get(), held}) : 0;
}

const std::string& StagedGroup::temporary_path(std::size_t index) const {
  return entries_[index].temporary_path;
}

const std::string& StagedGroup::final_path(std::size_t index) const {
  return entries_[index].final_path;
}

void StagedGroup::SetFinalPath(std::size_t index, std::string final_path) {
  entries_[index].final_path = std::move(final_path);
}

int StagedGroup::Close(int fd) {
  for (Entry& entry : entries_) {
    if (entry.fd == fd && fd >= 0) {
      if (entry.temporary_path.empty()) {
        if (const int error = GiveTemporaryName(entry); error != 0) return error;
      }
      return CloseReportingError(std::exchange(entry.fd, -1));
    }
  }
  return EBADF;
}

int StagedGroup::CloseAll(std::string* failed_path) {
  int first_error = 0;
  for (Entry& entry : entries_) {
    if (entry.fd < 0 || entry.temporary_path.empty()) continue;
    const int error = CloseReportingError(std::exchange(entry.fd, -1));
    if (first_error == 0 && error != 0) {
      first_error = error;
      if (failed_path != nullptr) *failed_path = entry.final_path;
    }
  }
  return first_error;
}

int StagedGroup::TryPlace(Placement placement, std::string* failed_path) {
  // Two runs placing the same names (a library pair, with --force) go one after the other.
  std::vector<std::string_view> folders;
  if (entries_.size() > 1 || placement == Placement::kReplace) {
    for (const Entry& entry : entries_) folders.push_back(entry.final_path);
  }
  const GroupFolderLocks locks(folders);
  // A link cannot replace: a file without a name that is to replace is given one first.
  for (Entry& entry : entries_) {
    if (placement != Placement::kReplace || !entry.temporary_path.empty()) continue;
    if (const int error = GiveTemporaryName(entry); error != 0) {
      if (failed_path != nullptr) *failed_path = entry.final_path;
      Discard();
      return error;
    }
  }
  if (const int error = CloseAll(failed_path); error != 0) {
    Discard();
    return error;
  }
  // Held while the group goes into place, so that an ending signal cannot leave half of it
  // there: it comes after the last rename, or finds every temporary still registered. One file
  // without a name goes in by one link or not at all, and leaves nothing to remove: no hold
  // (two calls a picture fewer).
  std::optional<base::EndingSignalsHeld> held;
  if (entries_.size() > 1 || (entries_.size() == 1 && !entries_[0].temporary_path.empty())) {
    held.emplace();
  }
  // The file added first (a library's name file, which a listing shows and a lookup tests)
  // goes in last: a kill no signal can hold back leaves at worst the other one alone.
  std::size_t placed = 0;
  int error = 0;
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry, ++placed) {
    if (entry->temporary_path.empty()) {
      error = LinkOpenFile(entry->fd, entry->final_path);
    } else if (placement == Placement::kNew) {
      error = PlaceNew(entry->temporary_path, entry->final_path);
    } else {
      error = ::rename(entry->temporary_path.c_str(), entry->final_path.c_str()) == 0 ? 0 : errno;
    }
    if (error != 0) {
      if (failed_path != nullptr) *failed_path = entry->final_path;
      break;
    }
  }
  if (error == 0) return KeepPlaced(failed_path);
  TakeBack(placed);
  return error;
}

int StagedGroup::KeepPlaced(std::string* failed_path) {
  int error = 0;
  // A file without a name is closed once linked; should the close fail (no local file system
  // that takes O_TMPFILE fails there), the group's names are taken back.
  for (Entry& entry : entries_) {
    if (entry.fd < 0) continue;
    const int closed = CloseReportingError(std::exchange(entry.fd, -1));
    if (error == 0 && closed != 0) {
      error = closed;
      if (failed_path != nullptr) *failed_path = entry.final_path;
    }
  }
  if (error != 0) {
    for (const Entry& entry : entries_) ::unlink(entry.final_path.c_str());
    Discard();
    return error;
  }
  for (Entry& entry : entries_) base::UnregisterPendingTarget(entry.registry_slot);
  entries_.clear();
  return 0;
}

void StagedGroup::TakeBack(std::size_t placed) {
  // Taken back under their temporary names, which are still registered; a file that had no
  // name gets a registered one (once linked and unlinked, it could not be linked again). A
  // replaced file is gone by then; only kNew is all or nothing for what was there before.
  for (auto entry = entries_.rbegin(); placed > 0; ++entry, --placed) {
    if (entry->temporary_path.empty()) {
      std::string temporary_path = TemporaryPathBeside(entry->final_path);
      const int slot = base::RegisterPendingTarget(temporary_path);
      if (::rename(entry->final_path.c_str(), temporary_path.c_str()) == 0) {
        entry->temporary_path = std::move(temporary_path);
        entry->registry_slot = slot;
      } else {
        base::UnregisterPendingTarget(slot);
        ::unlink(entry->final_path.c_str());
      }
    } else {
      ::rename(entry->final_path.c_str(), entry->temporary_path.c_str());
    }
  }
}

int StagedGroup::Place(Placement placement, std::string* failed_path) {
  const int error = TryPlace(placement, failed_path);
  if (error != 0) Discard();
  return error;
}

void StagedGroup::Discard() noexcept {
  for (Entry& entry : entries_) {
    if (entry.fd >= 0) ::close(entry.fd);
    // Removed before it leaves the registry, so that a signal in between still removes it. A
    // file without a name went with its descriptor.
    if (!entry.temporary_path.empty()) ::unlink(entry.temporary_path.c_str());
    base::UnregisterPendingTarget(entry.registry_slot);
  }
  entries_.clear();
}

}  // namespace meldix::files
