/*
 * Finds a path's file name and extension by searching from its right end. The extension functions
 * all rely on one dot search, so they agree on which names have an extension. Views returned point
 * into the caller's bytes; only the folded extension is a copy.
 */
#include "base/path_pieces.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace meldix::base {

namespace {

// Where the extension's dot is in `path`, or npos when its file name has none.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t name_start = path.size() - FileNamePart(path).size();
  const std::size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder and one at its first byte is no extension: in
  // "a.b/c" the dot is at 1 and the name starts at 4.
  if (dot == std::string_view::npos || dot <= name_start) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string_view FileNamePart(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string FoldedExtension(std::string_view path) {
  const std::size_t dot = ExtensionDot(path);
  if (dot == std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  for (char& byte : extension) byte = AsciiLower(byte);
  return extension;
}

std::string_view WithoutExtension(std::string_view path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

bool HasExtension(std::string_view path, std::string_view folded_extension) {
  const std::size_t dot = ExtensionDot(path);
  return !folded_extension.empty() && dot != std::string_view::npos &&
         EqualNoCase(path.substr(dot + 1), folded_extension);
}

}  // namespace meldix::base
