#pragma once
// What a test's directory holds: its names, and the temporary files that the program writes its
// targets into before it puts them in place (".meldix-" and random characters, ".tmp"), for
// tests that watch a conversion under way. Test code only.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace meldix::testing {

// The names in `directory`, sorted.
inline std::vector<std::string> EntryNames(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::vector<std::filesystem::path> StagedFiles(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> staged;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".meldix-") && name.ends_with(".tmp")) staged.push_back(entry.path());
  }
  return staged;
}

// The largest of them in bytes, 0 when there is none.
inline std::uintmax_t LargestStagedFile(const std::filesystem::path& directory) {
  std::uintmax_t largest = 0;
  for (const auto& path : StagedFiles(directory)) {
    std::error_code gone;  // put in place meanwhile
    const std::uintmax_t size = std::filesystem::file_size(path, gone);
    if (!gone && size > largest) largest = size;
  }
  return largest;
}

}  // namespace meldix::testing
