#pragma once
// The kinds MELDIX tells but does not read, so that `list` says what such a file is instead of
// leaving it out: nibble images and WOZ images (a disk's raw tracks, not its sectors). Each
// opens as its row, not read, with one problem that says why. Pure code; depends on container.h.

#include <cstddef>
#include <string_view>

#include "containers/container.h"

namespace meldix::containers {

// ".nib".
int TellNibbles(std::string_view bytes, std::string_view file_name);
Container OpenNibbles(std::string_view bytes, std::string_view file_name);

// "WOZ1" or "WOZ2" at the start, or ".woz".
int TellWoz(std::string_view bytes, std::string_view file_name);
Container OpenWoz(std::string_view bytes, std::string_view file_name);

}  // namespace meldix::containers
