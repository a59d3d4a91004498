#pragma once
// A ZIP archive's central directory, read without decompressing anything: where each member's
// local header is, its sizes, its flags. Its end record is found in the last 65,557 bytes, so a
// self-extracting ZIP (a program with the archive after it) is found too, whether or not its
// offsets were adjusted (`zip -A`). Internal to archive_file.cc. Pure code; standard library.
//
//   end of central directory (22 bytes + comment), all LE:
//   0 "PK\5\6" | 4 disk | 6 disk of directory | 8 entries here | 10 entries | 12 directory size
//   16 directory offset | 20 comment length
//   central directory record (46 bytes + name + extra + comment):
//   0 "PK\1\2" | 4 made by | 6 needed | 8 flags (bit 0 encrypted, bit 11 UTF-8 name)
//   10 method | 12 time | 14 date | 16 CRC | 20 compressed size | 24 size | 28 name length
//   30 extra length | 32 comment length | 34 disk | 36 internal | 38 external | 42 local offset
//   local header (30 bytes + name + extra): 0 "PK\3\4" ... 26 name length | 28 extra length

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::containers {

struct ZipMember {
  std::string raw_name;  // the bytes of the central directory's name
  bool utf8_name = false;
  bool encrypted = false;
  std::uint16_t method = 0;
  std::uint64_t compressed_bytes = 0;
  std::uint64_t size_bytes = 0;
  std::uint64_t local_offset = 0;  // in `bytes`, the skew of a self-extractor added
};

struct ZipDirectory {
  std::vector<ZipMember> members;
  // Damage found: the directory cut or pointing outside the file; the members before it kept.
  std::string problem;
};

// The directory of `bytes`; nothing when no end record is found (no ZIP archive).
std::optional<ZipDirectory> ReadZipDirectory(std::string_view bytes);
// True when a local header begins at `offset` of `bytes`.
bool HasLocalHeader(std::string_view bytes, std::uint64_t offset);

}  // namespace meldix::containers
