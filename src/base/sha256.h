#pragma once
// SHA-256, for the digests a Content-Security-Policy allows inline scripts by. Not for secrets:
// nothing here is constant-time. Depends on the standard library only.

#include <array>
#include <cstdint>
#include <string_view>

namespace meldix::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 digest of `bytes`, as FIPS 180-4 defines it.
Sha256Digest Sha256(std::string_view bytes);

}  // namespace meldix::base
