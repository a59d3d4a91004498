#include "containers/nufx_lzw.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/problem.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kChunkBytes = 4096;
constexpr unsigned kClearCode = 0x100;
constexpr unsigned kFirstCode = 0x101;
constexpr unsigned kTableEntries = 4096;

std::uint8_t At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

// Codes read least significant bit first from a chunk's bytes.
class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  // False when the bytes end before `width` more bits.
  bool Read(int width, unsigned& code) {
    if (bit_ + static_cast<std::size_t>(width) > bytes_.size() * 8) return false;
    code = 0;
    for (int i = 0; i < width; ++i, ++bit_) {
      code |= ((At(bytes_, bit_ / 8) >> (bit_ % 8)) & 1u) << i;
    }
    return true;
  }
  // The bytes the codes read so far took (a chunk ends on a byte).
  std::size_t BytesUsed() const { return (bit_ + 7) / 8; }

 private:
  std::string_view bytes_;
  std::size_t bit_ = 0;
};

// The strings learnt so far: each entry a string before it and one byte more.
class LzwTable {
 public:
  void Clear() {
    next_ = kFirstCode;
    previous_ = kNone;
  }
  // The width of the next code: enough for the entry that code may add.
  int Width() const {
    const unsigned highest = previous_ == kNone ? next_ : next_ + 1;
    if (highest < 0x200) return 9;
    if (highest < 0x400) return 10;
    if (highest < 0x800) return 11;
    return 12;
  }

  // Appends the string of `code` to `out`; false for a code the table does not hold yet.
  bool Decode(unsigned code, std::string& out) {
    if (code == kClearCode) {
      Clear();
      return true;
    }
    const bool known = code < 256 || (code >= kFirstCode && code < next_);
    const bool pending = previous_ != kNone && code == next_ && next_ < kTableEntries;
    if (!known && !pending) return false;
    const std::size_t start = out.size();
    Append(pending ? previous_ : code, out);
    const char first = out[start];
    if (pending) out.push_back(first);
    if (previous_ != kNone && next_ < kTableEntries) {
      prefix_[next_] = static_cast<std::uint16_t>(previous_);
      suffix_[next_] = static_cast<std::uint8_t>(first);
      ++next_;
    }
    previous_ = code;
    return true;
  }

 private:
  static constexpr unsigned kNone = 0xFFFF;

  // The string of a code the table holds; its length is bounded by the table's size.
  void Append(unsigned code, std::string& out) const {
    std::array<char, kTableEntries> reversed;
    std::size_t length = 0;
    while (code >= kFirstCode) {
      reversed[length++] = static_cast<char>(suffix_[code]);
      code = prefix_[code];
    }
    reversed[length++] = static_cast<char>(code);
    while (length > 0) out.push_back(reversed[--length]);
  }

  std::array<std::uint16_t, kTableEntries> prefix_{};
  std::array<std::uint8_t, kTableEntries> suffix_{};
  unsigned next_ = kFirstCode;
  unsigned previous_ = kNone;
};

// `length` bytes of run-length data from the codes in `bytes`; the bytes the codes took in
// `used`. Empty problem when sound.
std::string ExpandCodes(std::string_view bytes, std::size_t length, LzwTable& table,
                        std::string& out, std::size_t& used) {
  BitReader reader(bytes);
  while (out.size() < length) {
    unsigned code = 0;
    if (!reader.Read(table.Width(), code)) return "its compressed data ends inside a chunk";
    if (!table.Decode(code, out)) {
      return "its compressed data holds the code " + std::to_string(code) +
             ", which its table does not hold";
    }
  }
  used = reader.BytesUsed();
  if (out.size() > length) {
    out.resize(length);
    return "a chunk of its compressed data expands past its length";
  }
  return {};
}

// The 4,096 bytes of a chunk from its run-length data; empty problem when sound.
std::string ExpandRuns(std::string_view runs, char escape, std::string& chunk) {
  if (runs.size() == kChunkBytes) {
    chunk.assign(runs);
    return {};
  }
  chunk.clear();
  for (std::size_t at = 0; at < runs.size() && chunk.size() <= kChunkBytes;) {
    if (runs[at] != escape) {
      chunk.push_back(runs[at++]);
      continue;
    }
    if (at + 2 >= runs.size()) return "a run in its compressed data is cut short";
    chunk.append(std::size_t{At(runs, at + 2)} + 1, runs[at + 1]);
    at += 3;
  }
  if (chunk.size() != kChunkBytes) {
    chunk.resize(kChunkBytes);
    return "a chunk of its compressed data does not expand to 4,096 bytes";
  }
  return {};
}

// Where one chunk's header says its data is and how it is stored.
struct ChunkHeader {
  std::size_t run_bytes = 0;
  bool lzw = false;
  std::size_t header_bytes = 0;
};

bool ReadChunkHeader(std::string_view data, ShrinkItMethod method, ChunkHeader& header) {
  if (method == ShrinkItMethod::kLzw1) {
    if (data.size() < 3) return false;
    header = {At(data, 0) | std::size_t{At(data, 1)} << 8, At(data, 2) != 0, 3};
    return true;
  }
  if (data.size() < 2) return false;
  const unsigned word = At(data, 0) | unsigned{At(data, 1)} << 8;
  header = {word & 0x1FFF, (word & 0x8000) != 0, (word & 0x8000) != 0 ? 4u : 2u};
  return data.size() >= header.header_bytes;
}

}  // namespace

std::uint16_t Crc16(std::string_view bytes, std::uint16_t seed) {
  static constexpr std::array<std::uint16_t, 256> kTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      unsigned crc = byte << 8;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
      table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
  }();
  unsigned crc = seed;
  for (char byte : bytes) {
    crc = ((crc << 8) ^ kTable[((crc >> 8) ^ static_cast<std::uint8_t>(byte)) & 0xFF]) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

Expanded ExpandShrinkIt(std::string_view compressed, std::size_t length, ShrinkItMethod method) {
  Expanded expanded;
  const std::size_t prefix_bytes = method == ShrinkItMethod::kLzw1 ? 4 : 2;
  if (length == 0) return expanded;
  if (compressed.size() < prefix_bytes) return {{}, "its compressed data is cut short"};
  const char escape = compressed[prefix_bytes - 1];
  std::string_view data = compressed.substr(prefix_bytes);
  LzwTable table;
  std::string runs;
  std::string chunk;
  const std::size_t chunks = (length + kChunkBytes - 1) / kChunkBytes;
  expanded.bytes.reserve(chunks * kChunkBytes);
  for (std::size_t number = 0; number < chunks; ++number) {
    ChunkHeader header;
    if (!ReadChunkHeader(data, method, header)) {
      expanded.problem = "its compressed data ends after " + base::WithThousands(number) +
                         " of its " + base::WithThousands(chunks) + " chunks";
      break;
    }
    if (header.run_bytes > kChunkBytes) {
      expanded.problem = "a chunk of its compressed data claims more than 4,096 bytes";
      break;
    }
    data.remove_prefix(header.header_bytes);
    std::size_t used = header.run_bytes;
    runs.clear();
    if (method == ShrinkItMethod::kLzw1 || !header.lzw) table.Clear();
    if (header.lzw) {
      expanded.problem = ExpandCodes(data, header.run_bytes, table, runs, used);
    } else if (data.size() < header.run_bytes) {
      expanded.problem = "its compressed data ends inside a chunk";
    } else {
      runs.assign(data.substr(0, header.run_bytes));
    }
    if (!expanded.problem.empty()) break;
    data.remove_prefix(used);
    expanded.problem = ExpandRuns(runs, escape, chunk);
    expanded.bytes += chunk;
    if (!expanded.problem.empty()) break;
  }
  if (expanded.problem.empty() && method == ShrinkItMethod::kLzw1) {
    const std::uint16_t stored =
        static_cast<std::uint16_t>(At(compressed, 0) | At(compressed, 1) << 8);
    if (Crc16(expanded.bytes, 0) != stored) expanded.problem = "its CRC does not match its data";
  }
  if (expanded.bytes.size() > length) expanded.bytes.resize(length);
  return expanded;
}

}  // namespace meldix::containers
