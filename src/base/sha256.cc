/*
 * Computes a SHA-256 digest in one call over bytes already in memory. Whole 64-byte blocks are
 * compressed straight from the input, then a padded copy of the remainder. Each block updates the
 * same eight-word state, so they must go in input order; the state is written out as bytes at the
 * end.
 */
#include "base/sha256.h"

#include <cstddef>
#include <string>

namespace meldix::base {
namespace {

constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `bits` must be from 1 to 31: at 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t RotateRight(std::uint32_t value, int bits) {
  return value >> bits | value << (32 - bits);
}

// One 64-byte block into the state.
void Compress(std::array<std::uint32_t, 8>& state, const unsigned char* block) {
  std::array<std::uint32_t, 64> words{};
  for (std::size_t i = 0; i < 16; ++i) {
    // Built byte by byte, highest first, so the words come out the same whatever the host's byte
    // order.
    words[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
               std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
  }
  for (std::size_t i = 16; i < 64; ++i) {
    const std::uint32_t s0 =
        RotateRight(words[i - 15], 7) ^ RotateRight(words[i - 15], 18) ^ words[i - 15] >> 3;
    const std::uint32_t s1 =
        RotateRight(words[i - 2], 17) ^ RotateRight(words[i - 2], 19) ^ words[i - 2] >> 10;
    words[i] = words[i - 16] + s0 + words[i - 7] + s1;
  }
  // The rounds change a copy, because the state from before the block is added to their result at
  // the end.
  std::array<std::uint32_t, 8> v = state;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::uint32_t s1 = RotateRight(v[4], 6) ^ RotateRight(v[4], 11) ^ RotateRight(v[4], 25);
    const std::uint32_t choose = (v[4] & v[5]) ^ (~v[4] & v[6]);
    const std::uint32_t t1 = v[7] + s1 + choose + kRoundConstants[i] + words[i];
    const std::uint32_t s0 = RotateRight(v[0], 2) ^ RotateRight(v[0], 13) ^ RotateRight(v[0], 22);
    const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    // The whole list is computed from the old values before `v` is assigned, so moving each word
    // one place needs no temporaries.
    v = {t1 + s0 + majority, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
  }
  for (std::size_t i = 0; i < 8; ++i) state[i] += v[i];
}

}  // namespace

Sha256Digest Sha256(std::string_view bytes) {
  std::array<std::uint32_t, 8> state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  const std::size_t whole = bytes.size() / 64 * 64;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t at = 0; at < whole; at += 64) Compress(state, data + at);
  // The rest, a 1 bit, zeros and the length in bits: one block or two.
  std::string tail(bytes.substr(whole));
  tail += '\x80';
  // The eight length bytes must still fit after the padding: 55 input bytes make 56 with the 0x80
  // and need no zeros, for one block; 56 make 57 and are padded to 120, for two.
  tail.append((tail.size() <= 56 ? 56 : 120) - tail.size(), '\0');
  const std::uint64_t bits = std::uint64_t{bytes.size()} * 8;
  for (int shift = 56; shift >= 0; shift -= 8) tail += static_cast<char>(bits >> shift & 0xFF);
  const auto* rest = reinterpret_cast<const unsigned char*>(tail.data());
  for (std::size_t at = 0; at < tail.size(); at += 64) Compress(state, rest + at);
  Sha256Digest digest{};
  for (std::size_t i = 0; i < 32; ++i) {
    // Each word gives four bytes, highest first: i = 5 takes state[1] shifted right by 16.
    digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  }
  return digest;
}

}  // namespace meldix::base
