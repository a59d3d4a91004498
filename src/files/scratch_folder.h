#pragma once
// A private folder for a run's intermediate files, made under the system's temporary folder
// (TMPDIR, else /tmp) and removed with everything in it when the object goes, and the reading
// of a folder tree's files in a stable order. The command line converts into one before it
// gathers the files into a disk image, so that the user's folders never see a half-made step.
// POSIX and std::filesystem; no exceptions: failures are errnos. Depends on nothing else.

#include <string>
#include <vector>

namespace meldix::files {

class ScratchFolder {
 public:
  ScratchFolder() = default;
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  // Makes the folder ("meldix-XXXXXX", mode 0700); 0 or the errno. Until it is removed, a
  // signal that ends the program removes it too (base/ending_signals.h): one folder at a time.
  int Make();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A regular file found below a folder: its path from there ('/' between) and its bytes.
struct TreeFile {
  std::string relative_path;
  std::string bytes;
};

// Every regular file below `folder`, read whole, sorted by relative path (a folder's files
// before its subfolders' only as the bytes of their names order them); 0 or the errno of the
// first that cannot be read. Links are not followed.
int ReadTree(const std::string& folder, std::vector<TreeFile>* files);

}  // namespace meldix::files
