#pragma once
// What every archive reader shares, whoever decodes its headers (libarchive or our own NuFX and
// Binary II readers): the members met, made into a tree of entries with the folders their paths
// name, and the budget that bounds what one archive's members may claim (bombs). Internal to the
// archive readers. Pure code; depends on container.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "containers/container.h"
#include "containers/disk_reading.h"

namespace meldix::containers {

// What one archive's members may claim. A member larger than `member_bytes`, or larger than a
// mebibyte and more than `ratio` times its compressed size, is not read (a bomb); nor are the
// members past `total_bytes` together.
struct ArchiveLimits {
  std::uint64_t member_bytes = 32ULL << 20;
  std::uint64_t ratio = 200;
  std::uint64_t total_bytes = 1ULL << 30;
};

// One member as its headers give it: its path as cleaned components (none empty, ".", or with a
// separator), whether it is a folder, what a file system knows of it, and where it is.
struct ArchiveMember {
  std::vector<std::string> components;
  bool folder = false;
  std::optional<ProdosFileFacts> prodos;
  std::optional<Dos33FileFacts> dos33;
  EntryPlace place;
};

// The members as entries, depth first in the order met: the folders their paths name made
// where the archive has no entry of its own for them, each name a path of one entry.
class ArchiveEntryTree {
 public:
  // REQUIRES: member.components is not empty.
  void Add(ArchiveMember member);
  // Every member added, as `archive`'s entries, and a problem for each name met twice.
  void Emit(Container& archive);

 private:
  struct Node {
    std::string name;
    bool folder = true;
    std::optional<ProdosFileFacts> prodos;
    std::optional<Dos33FileFacts> dos33;
    EntryPlace place;
    std::vector<std::size_t> children;
  };

  std::size_t FolderOf(std::size_t parent, const std::string& name);
  void Emit(std::size_t node, const std::string& path, EntryPaths& paths,
            std::vector<Entry>& entries);

  std::vector<Node> nodes_{Node{}};
  std::unordered_map<std::string, std::size_t> folders_;  // "parent/name" -> node
};

// What every member takes from the archive's budget, and the members refused for it.
class ArchiveBudget {
 public:
  explicit ArchiveBudget(const ArchiveLimits& limits)
      : limits_(limits), left_(limits.total_bytes) {}
  // Empty when a member of `size_bytes` (compressed to `compressed_bytes`, 0 unknown) is read;
  // else why not, to follow "ARCHIVE: MEMBER: ".
  std::string Take(std::uint64_t size_bytes, std::uint64_t compressed_bytes);

 private:
  ArchiveLimits limits_;
  std::uint64_t left_;
};

// Components joined by '/' as a problem's path ("_" for none).
std::string JoinedComponents(const std::vector<std::string>& components);

}  // namespace meldix::containers
