#pragma once
// The pieces of a file's name that formats and containers are told by: its extension, folded
// to small letters, one rule for every layer. Pure code on byte strings; depends on bytes.h.

#include <string>
#include <string_view>

namespace meldix::base {

// The folded extension after the last dot of `name` ("" when there is none, or the dot is
// its first byte).
std::string FoldedExtension(std::string_view name);
// `name` without that extension and its dot.
std::string_view WithoutExtension(std::string_view name);

}  // namespace meldix::base
