#pragma once
// New files written under a temporary name in their own folder and put in place only when
// complete, so that no kill or failure can leave a file that looks whole but is not. A group (a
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

// One group of staged files. Each Add creates a temporary file (O_CREAT | O_EXCL | O_NOFOLLOW)
// beside its final path and registers it with the ending-signal registry, so that a signal
// removes it. Destroying a group that was not put in place removes its temporaries. Groups
// may be used by several threads at once, each group by one: a temporary is registered before
// it is created, so a signal taken by any thread finds every temporary that exists. Placing a
// group holds the ending signals in the calling thread only; a signal that another thread takes
// meanwhile may find part of the group in place (the file added first goes in last, so a
// library's name file never stands without its data).
class StagedGroup {
 public:
  StagedGroup() = default;
  StagedGroup(const StagedGroup&) = delete;
  StagedGroup& operator=(const StagedGroup&) = delete;
  ~StagedGroup();

  // Creates the temporary file for `final_path` (a host path; its folder must exist). On
  // success returns 0 and `*fd` is the file's descriptor, open for writing; else the errno.
  int Add(std::string_view final_path, int* fd);
  // Writes `bytes` whole to the file `Add` opened; 0 or the errno (ENOSPC, EFBIG, EIO, ...).
  static int WriteAll(int fd, std::string_view bytes);
  // Closes every file and renames each into place. All or nothing: if any final name cannot be
  // taken (with kNew: EEXIST when something of that name came into being meanwhile), the
  // files already put in place by this call are taken back, every temporary is removed, and the
  // errno is returned with `*failed_path` the final path that could not be taken.
  int Place(Placement placement, std::string* failed_path);
  // Removes every temporary now (also done by the destructor).
  void Discard() noexcept;

  // Closes the file `Add` opened as `fd` before Place, which closes the others; 0 or the errno
  // of the close (some file systems report a failed write only here). A descriptor of no file
  // of the group is left alone (EBADF).
  int Close(int fd);
  // As Place, but a final name that cannot be taken leaves the group as it was (every file
  // complete and closed, under its temporary name, nothing of it in place) so that the caller
  // may choose other final names with SetFinalPath and try again, or Discard. A file that fails
  // to close is not whole: then the group is discarded as by Place.
  int TryPlace(Placement placement, std::string* failed_path);
  // The files in the order of Add.
  std::size_t size() const { return entries_.size(); }
  const std::string& final_path(std::size_t index) const;
  const std::string& temporary_path(std::size_t index) const;
  void SetFinalPath(std::size_t index, std::string final_path);

 private:
  struct Entry {
    std::string final_path;
    std::string temporary_path;
    int fd = -1;
    int registry_slot = -1;
  };
  // Closes every file still open; the first errno of a failed close, else 0, with
  // `*failed_path` that file's final path.
  int CloseAll(std::string* failed_path);
  std::vector<Entry> entries_;
};

}  // namespace meldix::files
