/*
 * Recognises a Binary II file and turns it into a container whose members point into the caller's
 * bytes. Opening walks from header to header, stepping over each file's padded data, and gathers
 * the members in a tree that is emitted once the walk stops, at the end of the bytes or earlier.
 * File data is not copied on the way: a member holds only a place, which the reader set on the
 * container applies to the bytes handed in when the member is read.
 */
#include "containers/binary2_archive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/path_pieces.h"
#include "base/problem.h"
#include "containers/archive_members.h"
#include "containers/container_table.h"
#include "containers/disk_reading.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::size_t kLongestName = 64;
constexpr std::uint8_t kFolderStorage = 0x0D;
constexpr std::uint8_t kFolderType = 0x0F;
constexpr unsigned kSqueezedFlag = 0x80;

// The cast keeps a byte of 0x80 or more at 128 to 255 where char is signed. The offset is not
// checked, so callers first make sure the bytes reach that far.
unsigned At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

// The size is tested before any field, so after a true result all 128 bytes may be indexed and
// subtracting the header from what is left cannot wrap.
bool IsHeader(std::string_view bytes, std::size_t at) {
  return bytes.size() >= at + kHeaderBytes && bytes.substr(at, 3) == "\x0A\x47\x4C" &&
         At(bytes, at + 0x12) == 0x02;
}

// What a sender may leave after the last file: padding of zeros or of Ctrl-Z.
bool IsPadding(std::string_view rest) {
  return std::all_of(rest.begin(), rest.end(), [](char byte) { return byte == 0 || byte == 0x1A; });
}

// The end of file a header gives.
std::uint64_t ClaimedLength(std::string_view header) {
  // Low byte first: 0x3C, 0x02, 0x00 and a fourth byte of 0x00 give 0x23C, 572 bytes.
  return At(header, 0x14) | At(header, 0x15) << 8 | At(header, 0x16) << 16 |
         std::uint64_t{At(header, 0x74)} << 24;
}

std::vector<std::string> NameComponents(std::string_view raw) {
  std::vector<std::string> components;
  // Empty pieces and "." are dropped, so "A//./B" yields A and B; a name with nothing left becomes
  // "_", so the list is never empty.
  for (std::size_t begin = 0; begin <= raw.size();) {
    const std::size_t end = std::min(raw.find('/', begin), raw.size());
    std::string part = AppleNameText(raw.substr(begin, end - begin));
    if (!part.empty() && part != ".") components.push_back(std::move(part));
    begin = end + 1;
  }
  if (components.empty()) components.push_back("_");
  return components;
}

// A file's bytes: EntryPlace::start where they begin, ::skip the length its header claims (more
// than ::length when the file is cut short).
EntryBytes ReadFile(const EntryPlace& place, std::string_view bytes) {
  // substr throws when it starts past the end, but clamps a length that runs over it.
  if (place.start > bytes.size()) return {{}, "is outside the archive"};
  EntryBytes read{std::string(bytes.substr(static_cast<std::size_t>(place.start),
                                           static_cast<std::size_t>(place.length))),
                  ""};
  if (read.bytes.size() < place.skip) {
    read.problem = "ends after " + base::WithThousands(read.bytes.size()) + " of the " +
                   base::WithThousands(place.skip) + " bytes its header gives";
  }
  return read;
}

// The header at `at` as a member of `tree`; the problems of it in `archive`.
void AddFile(std::string_view bytes, std::size_t at, ArchiveEntryTree& tree, Container& archive) {
  const std::string_view header = bytes.substr(at, kHeaderBytes);
  const std::size_t name_length = std::min<std::size_t>(At(header, 0x17), kLongestName);
  const std::string_view raw_name = header.substr(0x18, name_length);
  ArchiveMember member;
  member.components = NameComponents(raw_name);
  const ProdosFileFacts facts{static_cast<std::uint8_t>(At(header, 4)),
                              static_cast<std::uint16_t>(At(header, 5) | At(header, 6) << 8),
                              static_cast<std::uint8_t>(At(header, 7))};
  member.folder = facts.storage_type == kFolderStorage || facts.file_type == kFolderType;
  member.prodos = facts;
  if (member.folder) {
    tree.Add(std::move(member));
    return;
  }
  const std::string path = JoinedComponents(member.components);
  // A squeezed file gets a problem instead of a member; the caller still steps over its data.
  if ((At(header, 0x7D) & kSqueezedFlag) != 0 || base::EndsWithNoCase(raw_name, ".QQ")) {
    archive.problems.push_back({path, "is squeezed, which MELDIX does not read: not read"});
    return;
  }
  const std::uint64_t claimed = ClaimedLength(header);
  const std::size_t start = at + kHeaderBytes;
  // With 1,000 bytes claimed and 600 left, the length is 600 and the claim stays 1,000, which is
  // how ReadFile notices the cut.
  member.place = {start, 0, claimed, std::min<std::uint64_t>(claimed, bytes.size() - start), 0};
  tree.Add(std::move(member));
}

}  // namespace

int TellBinaryTwo(std::string_view bytes, std::string_view file_name) {
  if (IsHeader(bytes, 0)) return kByMagic;
  const std::string extension = base::FoldedExtension(file_name);
  return extension == "bny" || extension == "bqy" ? kByName : 0;
}

Container OpenBinaryTwo(std::string_view bytes, std::string_view /*file_name*/) {
  Container archive;
  archive.format = &kBinaryTwoArchive;
  if (!IsHeader(bytes, 0)) {
    archive.problems.push_back({"", "no Binary II file: its first header is not there"});
    return archive;
  }
  archive.read = true;
  archive.checked_reader = ReadFile;
  ArchiveEntryTree tree;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (!IsHeader(bytes, at)) {
      if (!IsPadding(bytes.substr(at))) {
        archive.problems.push_back({"", "byte " + base::WithThousands(at) +
                                            " holds no Binary II header: the rest is not read"});
      }
      break;
    }
    const bool phantom = At(bytes, at + 0x7C) != 0;
    if (!phantom) AddFile(bytes, at, tree, archive);
    const std::uint64_t claimed = ClaimedLength(bytes.substr(at, kHeaderBytes));
    const bool folder = At(bytes, at + 7) == kFolderStorage || At(bytes, at + 4) == kFolderType;
    // Rounds up to whole 128-byte blocks: 572 becomes 640, and 0 stays 0. A folder's claimed
    // length is ignored, while a phantom's data is stepped over.
    const std::uint64_t data =
        folder && !phantom ? 0 : (claimed + kHeaderBytes - 1) / kHeaderBytes * kHeaderBytes;
    // Comparing with what is left keeps the position within the bytes. A last file without its
    // padding also stops here, yet still reads whole.
    if (data > bytes.size() - at - kHeaderBytes) {
      // A file cut short is read as far as it goes (ReadFile says so).
      if (phantom) archive.problems.push_back({"", "the archive is cut short"});
      break;
    }
    at += kHeaderBytes + static_cast<std::size_t>(data);
  }
  tree.Emit(archive);
  return archive;
}

}  // namespace meldix::containers
