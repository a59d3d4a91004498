// libFuzzer target over the container table as the command line meets it: any bytes under a
// name of each kind's extension, told and opened by whichever row claims them, and every entry
// that is itself a container opened the same way, to a depth of 4. Besides the sanitizers it
// checks what an opened container may hold: each entry read again within its size (a disk
// image's exactly), names and paths without control bytes, path components safe to join below
// a host folder, and an entry after its folder.
//
// Input layout: byte 0 picks the file name (its extension); the rest is the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "containers/container_table.h"

namespace {

namespace containers = meldix::containers;

constexpr const char* kNames[] = {"clip.img", "clip.ima", "clip.dsk", "clip.vfd", "clip",
                                  "clip.po",  "clip.d64", "clip.2mg", "clip.zip", "clip.lzh",
                                  "clip.iso", "clip.tar", "clip.7z",  "clip.cab", "clip.shk",
                                  "clip.exe", "clip.bny"};
constexpr int kDeepest = 4;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "container_fuzzer: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

bool Clean(std::string_view text) {
  for (char byte : text) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code < 0x20 || code == 0x7F) return false;
  }
  return true;
}

void Open(std::string_view bytes, std::string_view name, int depth) {
  const bool told = containers::TellContainer(bytes, name) != nullptr;
  const std::optional<containers::Container> opened = containers::OpenContainer(bytes, name);
  Check(told == opened.has_value(), "told and opened disagree");
  if (!opened) return;
  Check(opened->read || opened->entries.empty(), "entries of a container not read");
  std::set<std::string> folders;
  for (std::size_t i = 0; i < opened->entries.size(); ++i) {
    const containers::Entry& entry = opened->entries[i];
    Check(Clean(entry.name) && Clean(entry.path), "a control byte in a name or path");
    std::string_view rest = entry.path;
    for (std::size_t slash = rest.find('/');; slash = rest.find('/')) {
      const std::string_view component = rest.substr(0, slash);
      Check(!component.empty() && component != "." && component != "..", "an unsafe path");
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    const std::size_t last = entry.path.rfind('/');
    Check(last == std::string::npos || folders.count(entry.path.substr(0, last)) == 1,
          "an entry before its folder");
    if (entry.folder) folders.insert(entry.path);
    const std::string inner = opened->ReadEntry(i, bytes);
    // A disk image's file is what its opening found; an archive's member may read short when
    // its damage shows only in decompressing (ReadEntryChecked then says why).
    Check(inner.size() <= entry.SizeBytes(), "an entry reads more than its size");
    Check(!opened->reader || inner.size() == entry.SizeBytes(),
          "a disk image's entry read again is not its size");
    if (!entry.folder && depth < kDeepest && containers::MayBeContainer(entry.path)) {
      Open(inner, entry.path, depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4 * 1024 * 1024) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Open(input.substr(1), kNames[data[0] % std::size(kNames)], 1);
  return 0;
}
