#pragma once
// Base64 (the standard alphabet, with padding), the encoding of data: URLs and of the digests a
// Content-Security-Policy names. Depends on the standard library only.

#include <string>
#include <string_view>

namespace meldix::base {

// The number of characters Base64 makes of `bytes` bytes: 4 for every 3, the last group padded.
constexpr std::size_t Base64Length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// Appends the Base64 of `bytes` to `text`.
void AppendBase64(std::string& text, std::string_view bytes);
std::string Base64(std::string_view bytes);

}  // namespace meldix::base
