/*
 * Turns catalog names into text and into paths that differ from one another, and keeps the byte
 * budget of a reading. Raw name bytes go through AppleNameText, and the text then goes to
 * EntryPaths::PathFor once for each entry. PathFor remembers the paths it has given out and the
 * names that came again, so Report belongs after the last entry.
 */
#include "containers/disk_reading.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/path_pieces.h"
#include "base/problem.h"

namespace meldix::containers {

namespace {

std::string Folded(std::string_view path) {
  std::string folded(path);
  for (char& byte : folded) byte = base::AsciiLower(byte);
  return folded;
}

}  // namespace

// Comparing before subtracting keeps the unsigned count from wrapping below zero. With 300 bytes
// left, a first Take(256) succeeds and a second one fails, leaving 44.
bool FileBudget::Take(std::size_t bytes) {
  if (bytes > left_) return false;
  left_ -= bytes;
  return true;
}

std::string AppleNameText(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    const auto code = static_cast<unsigned char>(static_cast<unsigned char>(byte) & 0x7F);
    text.push_back(code < 0x20 || code == 0x7F ? '?' : static_cast<char>(code));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string PathComponent(std::string_view name) {
  if (name.empty()) return "_";
  if (name == "." || name == "..") return "_" + std::string(name);
  std::string component(name);
  for (char& byte : component) {
    if (byte == '/') byte = '_';
  }
  return component;
}

std::string JoinPath(std::string_view parent, std::string_view component) {
  if (parent.empty()) return std::string(component);
  return std::string(parent) + "/" + std::string(component);
}

std::string EntryPaths::PathFor(std::string_view parent, std::string_view name) {
  const std::string component = PathComponent(name);
  std::string path = JoinPath(parent, component);
  std::string folded = Folded(path);
  // The folded path is the key, so Boris and BORIS collide. On a collision try_emplace changes
  // nothing, and `taken` leads to the path of the first entry.
  const auto [taken, free] = taken_.try_emplace(folded, path);
  if (free) return path;
  auto [found, first_time] = repeated_.try_emplace(folded);
  Repeated& repeated = found->second;
  if (first_time) {
    repeated.first_path = taken->second;
    repeated_order_.push_back(std::move(folded));
  }
  const std::string_view stem = base::WithoutExtension(component);
  const std::string_view extension = std::string_view(component).substr(stem.size());
  // The number is kept with the name between calls, so a name that comes a thousand times does not
  // try 2, 3, 4 and so on afresh each time.
  for (;; ++repeated.next_number) {
    std::string numbered =
        JoinPath(parent, std::string(stem) + "-" + std::to_string(repeated.next_number) +
                             std::string(extension));
    // The numbered path may already belong to an entry really called that: after A and A-2, a
    // second A becomes A-3.
    if (!taken_.try_emplace(Folded(numbered), numbered).second) continue;
    ++repeated.next_number;
    ++repeated.entries;
    repeated.last_path = numbered;
    return numbered;
  }
}

void EntryPaths::Report(std::vector<ContainerProblem>& problems) const {
  for (const std::string& folded : repeated_order_) {
    const Repeated& repeated = repeated_.at(folded);
    const std::string first(base::FileNamePart(repeated.first_path));
    const std::string last(base::FileNamePart(repeated.last_path));
    problems.push_back({repeated.first_path,
                        repeated.entries == 2
                            ? "its directory holds a second entry of this name: listed as " + last
                            : "its directory holds " + base::WithThousands(repeated.entries) +
                                  " entries of this name: listed as " + first + ", " +
                                  std::string(base::WithoutExtension(first)) +
                                  "-2 and so on up to " + last});
  }
}

}  // namespace meldix::containers
