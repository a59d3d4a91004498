/*
 * Turns an archive's members into a list of entries and bounds the sizes they claim. Add files
 * each path into nodes linked by index under an unnamed root, node 0; Emit then walks the tree, so
 * a folder comes before its contents, while EntryPaths hands out the paths and reports its
 * problems at the end. The budget works apart from the tree and keeps a running remainder, so the
 * order of Take calls decides which members fit.
 */
#include "containers/archive_members.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/problem.h"

namespace meldix::containers {

namespace {

constexpr std::uint64_t kMebibyte = 1ULL << 20;

}  // namespace

std::string JoinedComponents(const std::vector<std::string>& components) {
  std::string joined;
  for (const std::string& component : components) joined = JoinPath(joined, component);
  return joined.empty() ? "_" : joined;
}

void ArchiveEntryTree::Add(ArchiveMember member) {
  std::size_t parent = 0;
  const std::size_t folders =
      member.folder ? member.components.size() : member.components.size() - 1;
  for (std::size_t i = 0; i < folders; ++i) parent = FolderOf(parent, member.components[i]);
  if (member.folder) return;
  nodes_.push_back(
      {member.components.back(), false, member.prodos, member.dos33, member.place, {}});
  nodes_[parent].children.push_back(nodes_.size() - 1);
}

void ArchiveEntryTree::Emit(Container& archive) {
  EntryPaths paths;
  Emit(0, "", paths, archive.entries);
  paths.Report(archive.problems);
}

std::size_t ArchiveEntryTree::FolderOf(std::size_t parent, const std::string& name) {
  // ART under the root has the key "0/ART", so folders of the same name under different parents
  // stay apart. Case counts here.
  const std::string key = std::to_string(parent) + '/' + name;
  if (const auto found = folders_.find(key); found != folders_.end()) return found->second;
  nodes_.push_back({name, true, std::nullopt, std::nullopt, {}, {}});
  const std::size_t index = nodes_.size() - 1;
  nodes_[parent].children.push_back(index);
  folders_.emplace(key, index);
  return index;
}

void ArchiveEntryTree::Emit(std::size_t node, const std::string& path, EntryPaths& paths,
                            std::vector<Entry>& entries) {
  for (const std::size_t child : nodes_[node].children) {
    const Node& here = nodes_[child];
    Entry entry;
    entry.path = paths.PathFor(path, here.name);
    entry.name = here.name;
    entry.folder = here.folder;
    entry.prodos = here.prodos;
    entry.dos33 = here.dos33;
    entry.place = here.place;
    // Copied before the entry is moved away; the recursion below still needs it while `entries`
    // grows.
    const std::string child_path = entry.path;
    entries.push_back(std::move(entry));
    if (nodes_[child].folder) Emit(child, child_path, paths, entries);
  }
}

std::string ArchiveBudget::Take(std::uint64_t size_bytes, std::uint64_t compressed_bytes) {
  if (size_bytes > limits_.member_bytes) {
    return "holds " + base::WithThousands(size_bytes) + " bytes, more than a member MELDIX " +
           "reads (" + base::WithThousands(limits_.member_bytes) + "): not read";
  }
  // An unknown compressed size (0) skips this test and the division. With the default ratio of
  // 200, 100,000 bytes claiming 20,000,000 are refused, and 19,999,999 pass.
  if (compressed_bytes > 0 && size_bytes > kMebibyte &&
      size_bytes / compressed_bytes >= limits_.ratio) {
    return "would expand " + base::WithThousands(compressed_bytes) + " bytes to " +
           base::WithThousands(size_bytes) + ": not read";
  }
  if (size_bytes > left_) {
    return "the archive's members together hold more than " +
           base::WithThousands(limits_.total_bytes) + " bytes: not read";
  }
  // Reached only when the member fits, so this cannot wrap. A refused member takes nothing, and a
  // smaller one after it may still be read.
  left_ -= size_bytes;
  return {};
}

}  // namespace meldix::containers
