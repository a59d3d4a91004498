#pragma once
// ShrinkIt (NuFX) archives and Binary II files built byte by byte, what their headers say free
// to differ from their data: version 3 records with a file name thread, threads stored or given
// as compressed bytes, CRCs made by the CRC-16 the readers check (itself pinned to its check
// values). Test code only.

#include <cstdint>
#include <string>
#include <vector>

#include "containers/nufx_lzw.h"

namespace meldix::testing {

using namespace std::string_literals;

inline std::string Le(std::uint64_t value, int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

struct Thread {
  unsigned thread_class = 2;
  unsigned format = 0;
  unsigned kind = 0;
  std::string stored;
  std::uint64_t length = 0;  // expanded
  int crc = -1;              // -1: the expanded data's, given in `expanded`
  std::string expanded;
};

inline Thread FileName(const std::string& name) {
  return {3, 0, 0, name + std::string(8, '\0'), name.size(), 0, ""};
}
inline Thread Stored(const std::string& data) { return {2, 0, 0, data, data.size(), -1, data}; }

struct Record {
  std::vector<Thread> threads;
  std::uint32_t file_type = 0x06;
  std::uint32_t aux_type = 0x5800;
  unsigned storage = 1;
  char separator = ':';
};

// A version 3 record: the header (no option list), its CRC, an empty name of its own, then the
// threads.
inline std::string RecordBytes(const Record& record) {
  std::string header = Le(60, 2) + Le(3, 2) + Le(record.threads.size(), 4) + Le(1, 2) +
                       std::string(1, record.separator) + std::string(1, '\0') + Le(0xE3, 4) +
                       Le(record.file_type, 4) + Le(record.aux_type, 4) + Le(record.storage, 2) +
                       std::string(24, '\0') + Le(0, 2) + Le(0, 2);
  std::string data;
  for (const Thread& thread : record.threads) {
    const unsigned crc = thread.crc >= 0 ? static_cast<unsigned>(thread.crc)
                                         : containers::Crc16(thread.expanded, 0xFFFF);
    header += Le(thread.thread_class, 2) + Le(thread.format, 2) + Le(thread.kind, 2) + Le(crc, 2) +
              Le(thread.length, 4) + Le(thread.stored.size(), 4);
    data += thread.stored;
  }
  return "\x4E\xF5\x46\xD8" + Le(containers::Crc16(header, 0), 2) + header + data;
}

inline std::string NufxArchive(const std::vector<Record>& records,
                               std::uint32_t count = UINT32_MAX) {
  const std::string rest =
      Le(count == UINT32_MAX ? records.size() : count, 4) + std::string(36, '\0');
  std::string archive = "\x4E\xF5\x46\xE9\x6C\xE5" + Le(containers::Crc16(rest, 0), 2) + rest;
  for (const Record& record : records) archive += RecordBytes(record);
  return archive;
}

// A header of Binary II for a file of `length` bytes named `name`.
inline std::string BinaryTwoHeader(const std::string& name, unsigned type, unsigned aux,
                                   unsigned storage, std::uint64_t length, unsigned flags = 0) {
  std::string header(128, '\0');
  header.replace(0, 3, "\x0A\x47\x4C");
  header[4] = static_cast<char>(type);
  header.replace(5, 2, Le(aux, 2));
  header[7] = static_cast<char>(storage);
  header[0x12] = 0x02;
  header.replace(0x14, 3, Le(length, 3));
  header[0x17] = static_cast<char>(name.size());
  header.replace(0x18, name.size(), name);
  header[0x7D] = static_cast<char>(flags);
  return header;
}

inline std::string Padded(std::string data) {
  data.resize((data.size() + 127) / 128 * 128, '\0');
  return data;
}

}  // namespace meldix::testing
