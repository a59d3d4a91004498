#pragma once
// DOS-style file access on a Linux file system, relative to a working directory object rather
// than the process's current directory. Names are matched without regard to case (each path
// component exactly first, then case-insensitively), `/` and `\` both separate directories, a
// drive prefix ("A:") names a drive that is not there, and every failure is a Failure with the
// DOS error number. Names are code page 437 bytes, in UTF-8 on the host (host_name.h). Targets
// are written through PendingTargets. Depends on base/ only.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "files/input_file.h"

namespace meldix::files {

class WorkingDirectory {
 public:
  // `root` is an existing directory on the host; relative names are taken from it.
  explicit WorkingDirectory(std::string root);
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory();

  // The existence test for a source: true when `name` resolves to an ordinary file that can be
  // opened for reading. A directory or an unreadable file counts as absent.
  bool CanOpenForReading(std::string_view name);
  // The existence test for a target: true when anything of that name exists, readable or not,
  // a directory included, so that no such name is ever overwritten without a question.
  bool NameTaken(std::string_view name);

  // The ordinary files of the working directory (no directories, no dot-files) whose names match
  // the DOS wildcard `pattern` ("gr******.dat": `*` fills the rest of its field, `?` one
  // character or none at the end of a field), compared without regard to case. Names come back
  // in upper case, sorted, each once. A name longer than eight-plus-three matches when its first
  // characters and extension do. A pattern with a drive or directory part matches nothing.
  std::vector<std::string> Search(std::string_view pattern);

  // Opens a source for reading. Never creates anything. Missing file: kFileNotFound; missing
  // directory on the way: kPathNotFound; not permitted or a directory: kPathFileAccessError.
  InputFile OpenForReading(std::string_view name);
  // The host path of the target `name`: resolved as every name (an existing file that differs
  // only in case is the one named, so that putting a target in place finds it taken). A drive
  // prefix is kDeviceUnavailable; a name too long or not valid on the host kBadFileName; a name
  // that ends in a separator (a directory) kPathFileAccessError.
  std::string TargetPath(std::string_view name);
  // Keeps the index of the file's directory in step with a change this program made (a file
  // created, put in place or removed), so that the directory is not read again for it.
  void NoteChange(const std::string& host_path, bool added);

  const std::string& root() const { return root_; }
  // How many times a directory listing has been read from the host: lookups are answered from
  // the index, which is read again only when a directory changed behind the program's back.
  std::uint64_t directory_reads() const { return directory_reads_; }

 private:
  class NameIndex;
  enum class NameProblem { kNone, kDrivePrefix, kNotValidOnHost };
  struct HostName {
    std::string path;
    NameProblem problem = NameProblem::kNone;
  };
  // Resolves `name` to a host path, component by component: each one exactly if it exists
  // (in UTF-8, or byte for byte), else the first entry of its directory that matches it
  // without regard to case, else in UTF-8 (a name to be created).
  HostName Resolve(std::string_view name);
  std::string ResolveComponent(const std::string& directory, const std::string& component);
  // The index of a host directory, brought up to date; nullptr when it cannot be read.
  NameIndex* IndexOf(const std::string& directory);

  std::string root_;
  std::map<std::string, std::unique_ptr<NameIndex>> indexes_;
  std::uint64_t directory_reads_ = 0;
};

// A directory search that is walked one name at a time, over WorkingDirectory::Search.
class DirectorySearch {
 public:
  explicit DirectorySearch(WorkingDirectory& directory) : directory_(directory) {}
  // Starts a search of the working directory for ordinary files; true when one matches.
  bool FindFirst(std::string_view pattern);
  // The next match of the same search; false when there is none.
  bool FindNext();
  // The name of the entry found last, in upper case (NAME.EXT, or longer for a long name).
  const std::string& FoundName() const;

 private:
  WorkingDirectory& directory_;
  std::vector<std::string> matches_;
  std::size_t next_ = 0;
};

// Whether a library the user named is there to be read: a source that can be opened for
// reading.
inline bool FileExists(WorkingDirectory& directory, std::string_view name) {
  return directory.CanOpenForReading(name);
}

}  // namespace meldix::files
