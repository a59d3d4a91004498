#pragma once
// The few host file operations the command line needs besides writing (files/staged_file.h):
// reading a file whole, listing a folder once, testing what a path is, making a folder. POSIX
// calls with errno results, no exceptions. Depends on POSIX and files/dos_name.h (case folding).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::cli {

// A file's bytes, read whole into memory that is not cleared first.
class FileBytes {
 public:
  std::string_view view() const { return {data_.get(), size_}; }

  // Reads the file at `path`; 0 or the errno.
  int Read(const std::string& path);

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

enum class PathType { kMissing, kFile, kFolder, kOther };
PathType TypeOf(const std::string& path);

struct FolderEntry {
  std::string name;
  std::string folded;  // files::FoldCase of the name
  PathType type = PathType::kOther;
};

// The entries of a folder but "." and "..", sorted by folded name, then by name. 0 or errno.
int ListFolder(const std::string& path, std::vector<FolderEntry>* entries);

// `folder` + "/" + `name`; `name` alone when `folder` is empty or `name` is absolute.
std::string JoinPath(std::string_view folder, std::string_view name);

// Makes `path` and the folders above it that are missing; 0 or the errno.
int MakeFolders(const std::string& path);

// "No such file or directory" for ENOENT.
std::string ErrorText(int error_number);

}  // namespace meldix::cli
