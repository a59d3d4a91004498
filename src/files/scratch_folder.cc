/*
 * Makes a temporary folder that lives as long as its object, and separately reads a folder tree
 * into memory; both report failures as error numbers.
 */
#include "files/scratch_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/ending_signals.h"

namespace meldix::files {

ScratchFolder::~ScratchFolder() {
  // An empty path means Make never succeeded, so nothing is there to remove or unregister.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  // Unregistered only after the removal, so that a signal during it still finds the folder
  // registered.
  base::UnregisterScratchFolder();
}

int ScratchFolder::Make() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return error.value();
  std::string pattern = (base / "meldix-XXXXXX").string();
  // Made and registered with the ending signals held, so that one coming between leaves
  // nothing the handler does not know of.
  const meldix::base::EndingSignalsHeld held;
  // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor does
  // nothing.
  if (::mkdtemp(pattern.data()) == nullptr) return errno;
  path_ = pattern;
  meldix::base::RegisterScratchFolder(path_);
  return 0;
}

int ReadTree(const std::string& folder, std::vector<TreeFile>* files) {
  std::error_code error;
  std::filesystem::recursive_directory_iterator walk(folder, error);
  if (error) return error.value();
  for (; walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
    if (error) return error.value();
    const std::filesystem::directory_entry& entry = *walk;
    // is_regular_file follows links, so links are ruled out first.
    if (entry.is_symlink(error) || !entry.is_regular_file(error)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) return EIO;
    // With folder "/a", the file "/a/b/c" is stored as "b/c".
    files->push_back({entry.path().lexically_relative(folder).generic_string(), std::move(bytes)});
  }
  // Directory order is unspecified; entries already in `files` are sorted along with the new ones.
  std::sort(files->begin(), files->end(),
            [](const TreeFile& a, const TreeFile& b) { return a.relative_path < b.relative_path; });
  return 0;
}

}  // namespace meldix::files
