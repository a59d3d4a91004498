#include "containers/disk_reading.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace meldix::containers {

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

}  // namespace meldix::containers
