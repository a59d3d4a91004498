#pragma once
// The pictures a run of the built program left in a directory, for the fault tests that end a
// picture conversion halfway. Test code only; depends on the standard library.

#include <filesystem>

namespace meldix::testing {

struct Pictures {
  int count = 0;
  int cut_short = 0;  // not the 1,256 bytes of a whole Print Shop picture
};

inline Pictures CountPictures(const std::filesystem::path& directory) {
  Pictures pictures;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() != ".ART") continue;
    ++pictures.count;
    if (std::filesystem::file_size(entry.path()) != 1256) ++pictures.cut_short;
  }
  return pictures;
}

}  // namespace meldix::testing
