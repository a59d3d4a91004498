#pragma once
// DOS-style file access on a Linux file system, relative to a working directory object rather
// than the process's current directory. Names are matched without regard to case (each path
// component exactly first, then case-insensitively), `/` and `\` both separate directories, a
// drive prefix ("A:") names a drive that is not there, and every failure is a Failure with the
// DOS error number. Depends on error.h only.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace meldix::files {

class WorkingDirectory;

// A source file opened for reading, front to back. Move-only; closed on destruction.
class InputFile {
 public:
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
  friend class WorkingDirectory;
  InputFile(WorkingDirectory* owner, int fd, std::uint64_t length, dev_t device, ino_t inode);
  void Close() noexcept;
  // Refills the buffer; false at the end of the file.
  bool Fill();
  WorkingDirectory* owner_ = nullptr;
  int fd_ = -1;
  std::uint64_t length_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string buffer_;
  std::size_t buffer_position_ = 0;
};

// A target file being written. Writes are buffered; a failure on write or close is a Failure
// (kDiskFull, kDeviceIoError, ...). Move-only. The destructor closes without throwing.
class OutputFile {
 public:
  OutputFile(OutputFile&&) noexcept;
  OutputFile& operator=(OutputFile&&) noexcept;
  ~OutputFile();

  void Write(std::string_view bytes);
  // Writes out the buffer and closes; throws on failure. Closing twice does nothing.
  void Close();
  bool is_open() const { return fd_ >= 0; }
  // The path, as resolved in the host file system.
  const std::string& host_path() const { return host_path_; }

 private:
  friend class WorkingDirectory;
  friend class PendingTargets;
  OutputFile(int fd, std::string host_path);
  void Flush();
  // Writes `bytes` out, retrying partial writes; returns 0 or the errno of the failure.
  int WriteOut(std::string_view bytes) noexcept;
  // After a failed write: closes without writing anything more, and throws for `error`.
  [[noreturn]] void FailWriting(int error);
  // Closes without writing out the buffer: for a target that is about to be removed.
  void Abandon() noexcept;
  int fd_ = -1;
  std::string host_path_;
  std::string buffer_;
};

// Targets being written that are removed again unless the writer calls Keep(): a library pair
// stays only when both files are complete, a picture only when it is. While they are pending,
// a signal that ends the program removes them too.
class PendingTargets {
 public:
  explicit PendingTargets(WorkingDirectory& directory);
  PendingTargets(const PendingTargets&) = delete;
  PendingTargets& operator=(const PendingTargets&) = delete;
  // Not kept: closes every file (no throw) and removes it.
  ~PendingTargets();

  // Creates (or empties) the named target and registers it for removal. The reference stays
  // valid for this object's life.
  OutputFile& Create(std::string_view name);
  // Closes every file still open (throws on failure: then they are removed) and keeps them all.
  void Keep();

 private:
  struct Target {
    std::unique_ptr<OutputFile> file;
    int registry_slot;  // in the signal-time registry; -1 when it had no room
  };
  WorkingDirectory& directory_;
  std::vector<Target> targets_;
  // Closed and kept; held so that the references handed out stay valid.
  std::vector<std::unique_ptr<OutputFile>> kept_;
};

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
  // Creates or empties a target. An existing file that differs only in case is the one written.
  // A target that is the same file as a source open at this moment (links included) is refused
  // with kFileAlreadyOpen before anything is truncated. Errors as DESIGN's mapping: missing
  // directory 76, no permission or a directory of that name 75, read-only file system 70, no
  // space 61, no handle 67, name too long or not valid on the host 64, a drive prefix 68, any
  // other I/O error 57.
  OutputFile Create(std::string_view name);
  // Removes a file this program created; errors are ignored.
  void Remove(const std::string& host_path) noexcept;

  const std::string& root() const { return root_; }
  // How many times a directory listing has been read from the host: lookups are answered from
  // the index, which is read again only when a directory changed behind the program's back.
  std::uint64_t directory_reads() const { return directory_reads_; }

 private:
  friend class InputFile;
  struct OpenSource {
    dev_t device;
    ino_t inode;
  };
  class NameIndex;
  enum class NameProblem { kNone, kDrivePrefix, kNotValidOnHost };
  struct HostName {
    std::string path;
    NameProblem problem = NameProblem::kNone;
  };
  // Resolves `name` to a host path, component by component: each one exactly if it exists,
  // else the first entry of its directory that matches it without regard to case, else as
  // given (a name to be created).
  HostName Resolve(std::string_view name);
  std::string ResolveComponent(const std::string& directory, const std::string& component);
  // The index of a host directory, brought up to date; nullptr when it cannot be read.
  NameIndex* IndexOf(const std::string& directory);
  // Keeps the index of the file's directory in step with a change this program made.
  void NoteChange(const std::string& host_path, bool added);
  bool IsOpenSource(dev_t device, ino_t inode) const;
  void SourceClosed(dev_t device, ino_t inode);

  std::string root_;
  std::vector<OpenSource> open_sources_;
  std::map<std::string, std::unique_ptr<NameIndex>> indexes_;
  std::uint64_t directory_reads_ = 0;
};

// The directory search of the DOS utility routines, over WorkingDirectory::Search.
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

// The DOS utility routines' existence test: a source that can be opened for reading.
inline bool FileExists(WorkingDirectory& directory, std::string_view name) {
  return directory.CanOpenForReading(name);
}

}  // namespace meldix::files
