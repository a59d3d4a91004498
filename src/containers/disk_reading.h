#pragma once
// What the disk image readers share: a sector or block fetched or the reason it could not be,
// the bound on the bytes all files of an image may hold together, catalog names made into text
// and path components, and the reading of one file system with the doubts that help choose
// between readings. Internal to the image readers (disk_image.h is their interface). Pure code;
// depends on disk_image.h.

#include <cstddef>
#include <string>
#include <string_view>

#include "containers/disk_image.h"

namespace meldix::containers {

// A sector or block of an image, whole, or why it is not there: `problem` names it and says
// what is wrong, worded to follow "... points to " ("block 900, outside the image (280
// blocks)", "track 30 sector 3, past the end of the cut image (it ends at byte 120,000)").
struct Fetched {
  std::string bytes;
  std::string problem;
  bool Ok() const { return problem.empty(); }
};

// The bytes all files of one image may read together (their data, sparse parts included, and
// their track/sector lists and index blocks): twice the image and 64 KiB. A sound image holds
// each sector in one file at most; only chains that share sectors reach the bound, which keeps
// both the memory and the work of a reading within a small multiple of the image.
class FileBudget {
 public:
  explicit FileBudget(std::size_t image_bytes) : left_(2 * image_bytes + 64 * 1024) {}
  // Takes `bytes` from what is left: false (and nothing taken) when not that much is left.
  bool Take(std::size_t bytes);

 private:
  std::size_t left_;
};
// The problem of a file cut off by the budget.
inline constexpr std::string_view kBudgetSpent =
    "the files of the image share sectors and read more than twice its size together: the rest "
    "of this file is not read";

// One file system read: the image, and how many of its entries were read without a problem
// and without a doubt (something odd but not wrong, such as a B file whose length does not fit
// its sectors). What tells a reading in the wrong sector order: its chains lead into other
// files' sectors, so few of its entries come out well formed.
struct DiskReading {
  DiskImage image;
  int well_formed = 0;
};

// Catalog bytes as text: each byte without its high bit; a control byte (0-31, 127) becomes
// '?'; trailing blanks are cut.
std::string AppleNameText(std::string_view bytes);
// A name as a path component (see DiskEntry::path): '/' becomes '_', an empty name "_", and
// "." and ".." get a '_' in front.
std::string PathComponent(std::string_view name);
// `parent` + '/' + `component`, or `component` alone when `parent` is empty.
std::string JoinPath(std::string_view parent, std::string_view component);

}  // namespace meldix::containers
