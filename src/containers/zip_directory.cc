/*
 * Finds a ZIP's end record by scanning back from the end of the file, then walks the central
 * directory forward to list the members. The directory's start is worked out from the end record's
 * position and the size field, not from the stored offset; the difference between the two corrects
 * the members' local offsets. Damage ends the walk with a problem and keeps the members read so
 * far, while nullopt means that no end record was found.
 */
#include "containers/zip_directory.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace meldix::containers {

namespace {

constexpr std::string_view kEndSignature = "PK\x05\x06";
constexpr std::string_view kRecordSignature = "PK\x01\x02";
constexpr std::string_view kLocalSignature = "PK\x03\x04";
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kRecordBytes = 46;
constexpr std::size_t kLongestComment = 65'535;

// The last end record whose comment reaches the end of the file (or any, for a file with
// bytes after the archive).
std::optional<std::size_t> FindEnd(std::string_view bytes) {
  if (bytes.size() < kEndBytes) return std::nullopt;
  // The comment length is a 16-bit field, which bounds the scan: in a file of 100,000 bytes it
  // runs from 99,978 down to 34,443.
  const std::size_t lowest =
      bytes.size() > kEndBytes + kLongestComment ? bytes.size() - kEndBytes - kLongestComment : 0;
  std::optional<std::size_t> any;
  // The test comes before the decrement, so the first position tried is size - 22 and the last is
  // `lowest` itself, 0 included.
  for (std::size_t at = bytes.size() - kEndBytes + 1; at-- > lowest;) {
    if (bytes.compare(at, 4, kEndSignature) != 0) continue;
    // A signature that merely occurs inside the comment is met first, but its length field would
    // have to reach the exact end of the file to be taken.
    if (at + kEndBytes + base::LittleEndian(bytes, at + 20, 2) == bytes.size()) return at;
    if (!any) any = at;
  }
  return any;
}

}  // namespace

std::optional<ZipDirectory> ReadZipDirectory(std::string_view bytes) {
  const std::optional<std::size_t> end = FindEnd(bytes);
  if (!end) return std::nullopt;
  ZipDirectory directory;
  const std::uint64_t count = base::LittleEndian(bytes, *end + 10, 2);
  const std::uint64_t size = base::LittleEndian(bytes, *end + 12, 4);
  const std::uint64_t offset = base::LittleEndian(bytes, *end + 16, 4);
  // Keeps the subtraction below from wrapping.
  if (size > *end) {
    directory.problem = "its central directory is larger than the file before its end record";
    return directory;
  }
  // A self-extractor whose offsets were not adjusted: the directory is just before the end
  // record, and every offset is short by the program in front.
  const std::uint64_t start = *end - size;
  // With a 1,000-byte program in front, a directory stored as at 500 is found at 1,500, so the
  // skew is 1,000. Adjusted offsets give 0.
  const std::uint64_t skew = start >= offset ? start - offset : 0;
  std::size_t at = static_cast<std::size_t>(start);
  for (std::uint64_t i = 0; i < count; ++i) {
    // The fixed 46 bytes must fit before the end record before any field is read.
    if (at + kRecordBytes > *end || bytes.compare(at, 4, kRecordSignature) != 0) {
      directory.problem = "its central directory is cut short after " + std::to_string(i) +
                          " of its " + std::to_string(count) + " members";
      return directory;
    }
    const std::size_t name_length = base::LittleEndian(bytes, at + 28, 2);
    const std::size_t record_length = kRecordBytes + name_length +
                                      base::LittleEndian(bytes, at + 30, 2) +
                                      base::LittleEndian(bytes, at + 32, 2);
    // Tested again now that the variable lengths are known, before the name is copied.
    if (at + record_length > *end) {
      directory.problem = "its central directory is cut short after " + std::to_string(i) +
                          " of its " + std::to_string(count) + " members";
      return directory;
    }
    const std::uint16_t flags = static_cast<std::uint16_t>(base::LittleEndian(bytes, at + 8, 2));
    ZipMember member;
    member.raw_name = std::string(bytes.substr(at + kRecordBytes, name_length));
    member.encrypted = (flags & 0x0001) != 0;
    member.utf8_name = (flags & 0x0800) != 0;
    member.method = static_cast<std::uint16_t>(base::LittleEndian(bytes, at + 10, 2));
    member.compressed_bytes = base::LittleEndian(bytes, at + 20, 4);
    member.size_bytes = base::LittleEndian(bytes, at + 24, 4);
    member.local_offset = base::LittleEndian(bytes, at + 42, 4) + skew;
    directory.members.push_back(std::move(member));
    at += record_length;
  }
  return directory;
}

// True when a local header is at `offset` of `bytes`.
bool HasLocalHeader(std::string_view bytes, std::uint64_t offset) {
  // The size test must come first: compare throws when its position is past the end.
  return offset + 30 <= bytes.size() &&
         bytes.compare(static_cast<std::size_t>(offset), 4, kLocalSignature) == 0;
}

}  // namespace meldix::containers
