#pragma once
// The host file operations of the command line besides writing (staged_file.h): reading a file
// whole, listing a folder once, testing what a path is, making a folder, the process's current
// directory. The command line's convention, as staged_file.h's: POSIX calls with errno
// results (0 for success), no exceptions; a message names the file and ErrorText(errno), the
// host's reason. (The menu program's side, working_directory.h, throws Failures with DOS error
// numbers instead.) Depends on POSIX and dos_name.h (case folding).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::files {

// A file's bytes, read whole into memory that is not cleared first.
class FileBytes {
 public:
  std::string_view view() const { return {data_.get(), size_}; }

  // Reads the file at `path`; 0 or the errno. Only a regular file is read: the file is opened
  // without blocking and tested on its descriptor, so a FIFO or device put in a source's place
  // after it was listed gives an error (EISDIR for a folder, EINVAL otherwise), never a wait.
  int Read(const std::string& path);

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

enum class PathType { kMissing, kFile, kFolder, kOther };
PathType TypeOf(const std::string& path);
// What a path of PathType::kOther is, as a message names it: "a named pipe (FIFO)", "a socket",
// "a character device", "a block device"; "neither a file nor a folder" for anything else.
std::string OtherTypeName(const std::string& path);
// `path` with every link, `.` and `..` resolved (realpath); empty when it names nothing.
std::string CanonicalPath(const std::string& path);
// True when `path` is a symbolic link to nothing (TypeOf follows links and says kMissing).
bool IsDanglingLink(const std::string& path);

struct FolderEntry {
  std::string name;
  std::string folded;  // files::FoldCase of the name
  PathType type = PathType::kOther;
  bool link = false;  // a symbolic link; `type` is what it leads to
};

// The entries of a folder but "." and "..", sorted by folded name, then by name. 0 or errno.
int ListFolder(const std::string& path, std::vector<FolderEntry>* entries);

// The name of the entry of `folder` that is `name` without case (FoldCase), as it is spelled
// there; `name` itself when there is none (or the folder cannot be listed). A target whose
// name exists in another case is that file, as DOS programs and the menu program find it.
std::string NameAsFound(const std::string& folder, std::string_view name);

// `folder` + "/" + `name`; `name` alone when `folder` is empty or `name` is absolute.
std::string JoinPath(std::string_view folder, std::string_view name);
// The two sides of `path`'s last '/': "a/b" and "c" for "a/b/c"; "" and all of `path` when it
// has none.
std::string ParentOf(std::string_view path);
std::string LastComponent(std::string_view path);

// Makes `path` and the folders above it that are missing; 0 or the errno.
int MakeFolders(const std::string& path);

// "No such file or directory" for ENOENT.
std::string ErrorText(int error_number);

// The process's current directory; "." when it cannot be named (removed while we run), so that
// file operations report their own errors.
std::string CurrentDirectory();

}  // namespace meldix::files
