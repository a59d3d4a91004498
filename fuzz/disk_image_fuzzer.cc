// libFuzzer target over the disk image readers: every kind of image the container table tells
// (Apple II 5.25" images in either order, ProDOS block images, 2IMG, D64, and the kinds told
// but not read), built from the input. Besides the sanitizers it checks what an opened image
// may hold: the bytes of all its files within twice the image, each entry read again giving
// its size, names without control bytes, paths safe to join below a host folder and each
// naming one entry, a folder before what it holds, the facts of the image's own file system on
// every entry; and that entries read from the image's bytes changed after opening (cut to
// half) stay within their size.
//
// Input layout: byte 0 picks the image (bits 0-3: the kind and its file name below; bit 4: cut
// the image at the length in bytes 1-2, in units of 256 bytes). For the raw kinds the rest of
// the input is the file. For the others the image starts as zeros of the kind's size and the
// rest of the input is a list of patches: a 16-bit sector number (LE), then up to 256 bytes
// written at that sector, so that a small input reaches a catalog on track 17 or 18.

#include <algorithm>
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

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "disk_image_fuzzer: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

struct Kind {
  const char* file_name;
  std::size_t size_bytes;  // 0: the raw input is the file
};
constexpr Kind kKinds[] = {
    {"clip.dsk", 143'360}, {"clip.po", 143'360},  {"clip.do", 143'360},  {"clip", 143'360},
    {"big.po", 819'200},   {"clip.d64", 174'848}, {"clip.d64", 175'531}, {"clip.d64", 196'608},
    {"clip.d64", 197'376}, {"clip.2mg", 0},       {"clip.dsk", 0},       {"clip.d64", 0},
    {"game.nib", 0},       {"game.woz", 0},       {"clips.shk", 0},      {"clip.hdv", 0},
};

std::string Image(std::string_view input, std::size_t size_bytes) {
  if (size_bytes == 0) return std::string(input);
  std::string image(size_bytes, '\0');
  while (input.size() >= 2) {
    const std::size_t sector = static_cast<std::uint8_t>(input[0]) |
                               (std::size_t{static_cast<std::uint8_t>(input[1])} << 8);
    input.remove_prefix(2);
    const std::string_view patch = input.substr(0, 256);
    input.remove_prefix(patch.size());
    const std::size_t offset = sector * 256 % size_bytes;
    image.replace(offset, std::min(patch.size(), size_bytes - offset),
                  patch.substr(0, size_bytes - offset));
  }
  return image;
}

bool SafeComponent(std::string_view component) {
  return !component.empty() && component != "." && component != "..";
}

std::string Folded(std::string_view path) {
  std::string folded(path);
  for (char& byte : folded) {
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
  }
  return folded;
}

void CheckImage(const containers::Container& image, std::string_view bytes) {
  std::size_t held = 0;
  std::set<std::string> folders;
  std::set<std::string> paths;
  const std::string_view changed = bytes.substr(0, bytes.size() / 2);
  for (std::size_t i = 0; i < image.entries.size(); ++i) {
    const containers::Entry& entry = image.entries[i];
    const std::string read = image.ReadEntry(i, bytes);
    Check(read.size() == entry.SizeBytes(), "an entry read again is not its size");
    Check(image.ReadEntry(i, changed).size() <= entry.SizeBytes(), "a changed image reads more");
    Check(paths.insert(Folded(entry.path)).second, "two entries of one path");
    held += read.size();
    for (char byte : entry.name) {
      const auto code = static_cast<std::uint8_t>(byte);
      Check(code >= 0x20 && code != 0x7F, "a control byte in a name");
    }
    for (char byte : entry.path) {
      const auto code = static_cast<std::uint8_t>(byte);
      Check(code >= 0x20 && code != 0x7F, "a control byte in a path");
    }
    std::string_view rest = entry.path;
    std::string parent;
    for (std::size_t slash = rest.find('/'); slash != std::string_view::npos;
         slash = rest.find('/')) {
      Check(SafeComponent(rest.substr(0, slash)), "an unsafe path component");
      parent += (parent.empty() ? "" : "/") + std::string(rest.substr(0, slash));
      rest.remove_prefix(slash + 1);
    }
    Check(SafeComponent(rest), "an unsafe last path component");
    Check(parent.empty() || folders.count(parent) == 1, "an entry before its folder");
    if (entry.folder) {
      Check(read.empty(), "a folder with bytes");
      folders.insert(entry.path);
    }
    const int facts = entry.prodos.has_value() + entry.dos33.has_value() + entry.c64.has_value();
    Check(facts == 1, "not exactly one kind of facts");
    Check(entry.prodos.has_value() == (image.format == &containers::kProdosDisk),
          "ProDOS facts on another kind");
    Check(entry.dos33.has_value() == (image.format == &containers::kDos33Disk),
          "DOS 3.3 facts on another kind");
    Check(entry.c64.has_value() == (image.format == &containers::kC64Disk),
          "C64 facts on another kind");
  }
  Check(held <= 2 * bytes.size() + 64 * 1024, "files hold more than twice the image");
  Check(image.read || image.entries.empty(), "entries of an image not read");
  Check(image.read || !image.problems.empty(), "an image not read without saying why");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > 256 * 1024) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Kind& kind = kKinds[data[0] & 0x0F];
  std::string image = Image(input.substr(3), kind.size_bytes);
  if ((data[0] & 0x10) != 0) {
    image.resize(std::min(image.size(), (data[1] | (std::size_t{data[2]} << 8)) * 256));
  }
  const bool told = containers::TellContainer(image, kind.file_name) != nullptr;
  const std::optional<containers::Container> opened =
      containers::OpenContainer(image, kind.file_name);
  Check(told == opened.has_value(), "told and opened disagree");
  if (opened) CheckImage(*opened, image);
  return 0;
}
