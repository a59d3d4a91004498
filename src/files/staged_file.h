#pragma once
// New files written as temporaries in their own folder and put in place only when complete, so
// that no kill or failure can leave a file that looks whole but is not. Where the kernel and the
// file system allow it, a temporary has no name at all (O_TMPFILE): it is linked under its final
// name when placed (one directory operation a file instead of a create and a rename), and a kill
// leaves nothing of it. Elsewhere, and where a group is to replace what is there (a link cannot
// replace), a temporary has a name, as described next. A group (a
// library's name and data files) is put in place only once every file of it is complete, with
// the ending signals held back, and the file added first goes in last: a kill that cannot be
// held leaves at worst a data file without its name file, which no conversion takes for a
// library. The temporary names are hidden and recognisable (".meldix-", random characters,
// ".tmp"): no listing shows them. Works on host paths and POSIX calls; no exceptions: every call
// reports the errno of its failure, so that the menu program can turn it into its error numbers
// and the command line into a message. Depends on base/ (the ending-signal registry) only.
//
// Durability: files are not synced (no fsync) before they are renamed. A killed program never
// leaves a file that looks whole, which is what the staging is for; after a power loss a file
// put in place in the last seconds may be empty or short, as with any program that writes many
// small files (cp, split, tar). A sync per file would make 2,000 pictures take seconds instead of
// milliseconds; a caller that needs more can fsync the descriptor itself before Place.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::files {

// How a target's final name may be taken when the group is put in place.
enum class Placement {
  kNew,      // only where nothing of that name exists; never replaces (RENAME_NOREPLACE)
  kReplace,  // replaces a file of that name (the command line's --force)
};

// True for a name (no folder part) of the form a StagedGroup gives its temporary files.
bool IsStagedName(std::string_view name);

// Whether a group's temporaries may be files without a name.
enum class Staging {
  kUnnamedWhereAllowed,  // O_TMPFILE where the kernel and file system take it, else named
  kNamed,                // always a named temporary (a caller that keeps an index of them)
};

// For tests: the ways a file system may refuse, taken as refused. kNamedTemporary refuses
// O_TMPFILE; kHardLink refuses it and RENAME_NOREPLACE too (placed by a hard link);
// kClaimedName refuses hard links as well (placed over a name claimed by an exclusive create).
enum class StagingForTests { kAsTheSystemAllows, kNamedTemporary, kHardLink, kClaimedName };
void ForceStagingForTests(StagingForTests way);

// An exclusive lock (flock) on a folder, held while it lives: MELDIX runs that test whether a
// target is there and place it, each under the lock of the target's folder, do so one after the
// other, so that two runs that replace the same library pair leave one whole pair, not one file
// of each. Every group of more than one file and every replacing placement takes it. A folder
// that cannot be opened or locked (a file system without locks) is not locked: the lock only
// orders MELDIX runs among themselves. `path_in_folder` is the path of a file in that folder.
// A group placed by the thread that holds the lock of its folder takes no second one; a lock
// of a folder that this thread holds already is not taken again (held() is false).
class FolderLock {
 public:
  explicit FolderLock(std::string_view path_in_folder);
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// One group of staged files. Each Add creates a temporary file in the folder of its final path:
// one without a name (which nothing can meet and a kill leaves nothing of), or one beside it
// (O_CREAT | O_EXCL | O_NOFOLLOW) registered with the ending-signal registry, so that a signal
// removes it. Destroying a group that was not put in place removes its temporaries. Groups
// may be used by several threads at once, each group by one: a temporary is registered before
// it is created, so a signal taken by any thread finds every temporary that exists. Placing a
// group holds the ending signals in the calling thread only; a signal that another thread takes
// meanwhile may find part of the group in place (the file added first goes in last, so a
// library's name file never stands without its data).
class StagedGroup {
 public:
  explicit StagedGroup(Staging staging = Staging::kUnnamedWhereAllowed) : staging_(staging) {}
  StagedGroup(const StagedGroup&) = delete;
  StagedGroup& operator=(const StagedGroup&) = delete;
  ~StagedGroup();

  // Creates the temporary file for `final_path` (a host path; its folder must exist). On
  // success returns 0 and `*fd` is the file's descriptor, open for writing; else the errno.
  int Add(std::string_view final_path, int* fd);
  // Writes `bytes` whole to the file `Add` opened; 0 or the errno (ENOSPC, EFBIG, EIO, ...).
  static int WriteAll(int fd, std::string_view bytes);
  // Writes `pieces` one after the other, whole, as WriteAll does, in large writes: small pieces
  // are copied together first (a file made of many records and the headers between them, a
  // library written straight from its mapped source, takes a write call a quarter megabyte).
  static int WriteGathered(int fd, std::span<const std::string_view> pieces);
  // Closes every file and puts each in place (a named one renamed, one without a name linked),
  // under the lock of the folders (FolderLock) when the group has more than one file or
  // replaces. All or nothing: if any final name cannot be
  // taken (with kNew: EEXIST when something of that name came into being meanwhile), the
  // files already put in place by this call are taken back, every temporary is removed, and the
  // errno is returned with `*failed_path` the final path that could not be taken.
  int Place(Placement placement, std::string* failed_path);
  // Removes every temporary now (also done by the destructor).
  void Discard() noexcept;

  // Closes the file `Add` opened as `fd` before Place, which closes the others; 0 or the errno
  // of the close (some file systems report a failed write only here). A file without a name is
  // given a named temporary first, as it could not be placed once closed. A descriptor of no file
  // of the group is left alone (EBADF).
  int Close(int fd);
  // As Place, but a final name that cannot be taken leaves the group as it was (every file
  // complete, closed under its temporary name or open without a name, nothing of it in place) so
  // that the caller may choose other final names with SetFinalPath and try again, or Discard. A
  // file that fails to close is not whole: then the group is discarded as by Place.
  int TryPlace(Placement placement, std::string* failed_path);
  // The files in the order of Add; the temporary path of a file without a name is empty.
  std::size_t size() const { return entries_.size(); }
  const std::string& final_path(std::size_t index) const;
  const std::string& temporary_path(std::size_t index) const;
  void SetFinalPath(std::size_t index, std::string final_path);

 private:
  // After every file of the group went in: closes the files without a name and forgets the
  // temporaries; 0, or the errno of a close, the group's names then taken back.
  int KeepPlaced(std::string* failed_path);
  // Takes the last `placed` files of the group (placed first) back under temporary names.
  void TakeBack(std::size_t placed);
  struct Entry {
    std::string final_path;
    std::string temporary_path;  // empty for a file without a name
    int fd = -1;
    int registry_slot = -1;
  };
  // Creates a named temporary for `final_path`, registered; 0 or the errno.
  static int AddNamed(std::string_view final_path, Entry* entry);
  // Links the open file without a name under a new registered temporary name; 0 or the errno.
  static int GiveTemporaryName(Entry& entry);
  // Closes every named file still open; the first errno of a failed close, else 0, with
  // `*failed_path` that file's final path.
  int CloseAll(std::string* failed_path);
  Staging staging_;
  std::vector<Entry> entries_;
};

}  // namespace meldix::files
