#pragma once
// What the disk image readers share: a sector or block fetched or the reason it could not be,
// the bound on the bytes all files of an image may read together, catalog names made into text
// and into paths that name one entry each, and the reading of one file system with the doubts
// that help choose between readings. Internal to the image readers (container_table.h is their
// interface). Pure code; depends on container.h.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "containers/container.h"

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
// both the memory and the work of a reading within a small multiple of the image. A file read
// again later gets a budget of what it took the first time (EntryPlace::budget), so that it
// stops where it stopped then.
class FileBudget {
 public:
  explicit FileBudget(std::size_t bytes) : left_(bytes) {}
  static FileBudget ForImage(std::size_t image_bytes) {
    return FileBudget(2 * image_bytes + 64 * 1024);
  }
  // Takes `bytes` from what is left: false (and nothing taken) when not that much is left.
  bool Take(std::size_t bytes);
  std::size_t Left() const { return left_; }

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
  Container image;
  int well_formed = 0;
};

// Catalog bytes as text: each byte without its high bit; a control byte (0-31, 127) becomes
// '?'; trailing blanks are cut.
std::string AppleNameText(std::string_view bytes);
// A name as a path component (see Entry::path): '/' becomes '_', an empty name "_", and "."
// and ".." get a '_' in front.
std::string PathComponent(std::string_view name);
// `parent` + '/' + `component`, or `component` alone when `parent` is empty.
std::string JoinPath(std::string_view parent, std::string_view component);

// The paths of one image's entries: each name a path component below its folder's path, and a
// second entry of one name in one folder (compared without ASCII case) numbered before its
// extension ("BORIS-2", "GRPETS-2.NAM", the next free number), so that both are kept and each
// path names one entry. Each name costs the same however many entries share it.
class EntryPaths {
 public:
  // The path of an entry called `name` in the folder at `parent` ("" the root).
  std::string PathFor(std::string_view parent, std::string_view name);
  // A problem for each name met more than once in a folder, in the order met, on the path of its
  // first entry: "its directory holds a second entry of this name: listed as BORIS-2", or "...
  // holds 3 entries of this name: listed as F, F-2 and so on up to F-3".
  void Report(std::vector<ContainerProblem>& problems) const;

 private:
  struct Repeated {
    std::string first_path;
    std::string last_path;
    std::size_t entries = 1;
    int next_number = 2;
  };
  std::unordered_map<std::string, std::string> taken_;  // folded path -> the path
  std::unordered_map<std::string, Repeated> repeated_;  // by the first's folded path
  std::vector<std::string> repeated_order_;
};

}  // namespace meldix::containers
