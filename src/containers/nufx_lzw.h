#pragma once
// ShrinkIt's compression of a NuFX thread: the data cut into chunks of 4,096 bytes (the last
// padded with zeros), each run-length encoded and then compressed with LZW, each pass kept only
// where it made the chunk smaller. All values LE.
//
//   LZW/1:  +0 CRC-16 of the expanded chunks (padding included, seed 0), +2 volume number,
//           +3 the run-length escape; then each chunk: +0 its length after the run-length pass
//           (4,096: not run-length encoded), +2 1 when LZW follows, 0 when the bytes do
//   LZW/2:  +0 volume number, +1 the run-length escape; then each chunk: +0 bits 0-12 its
//           length after the run-length pass, bit 15 set when LZW follows; then (LZW only) +2
//           the chunk's compressed length with its header (not trusted: some writers got it
//           wrong)
//
// The run-length pass writes a run of 4 to 256 bytes, and any escape byte, as `escape`, `byte`,
// `count - 1`. LZW codes are 9 to 12 bits, least significant bit first; code $100
// clears the table and the first new entry is $101. LZW/1 starts a fresh table in every chunk;
// LZW/2 keeps it, and the code before, across chunks (one stream of codes, each chunk's ending
// on a whole byte) until it is cleared or a chunk is stored without LZW. Pure code;
// depends on the standard library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace meldix::containers {

// CRC-16/XMODEM (polynomial $1021) of `bytes`, from `seed`.
std::uint16_t Crc16(std::string_view bytes, std::uint16_t seed);

enum class ShrinkItMethod { kLzw1, kLzw2 };

// What expanding gave: the bytes (at most the length asked for) and, when the data is damaged
// or an LZW/1 header's CRC does not match, one sentence on it (to follow "MEMBER: ").
struct Expanded {
  std::string bytes;
  std::string problem;
};

// The first `length` bytes `compressed` expands to. Work and memory are bounded by `length`:
// every chunk must make progress, each expands to 4,096 bytes, and no more chunks are read than
// `length` needs; a code outside the table, a run past its chunk or data that ends early is a
// problem, with the bytes expanded before it.
Expanded ExpandShrinkIt(std::string_view compressed, std::size_t length, ShrinkItMethod method);

}  // namespace meldix::containers
