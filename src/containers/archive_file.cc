/*
 * Recognises ZIP, LHA, ISO, tar, 7z and CAB archives and lists their members. The Tell functions
 * judge the bytes and the file name; the Open functions lead through OpenArchiveWithLimits to
 * OpenZipWith, which goes by the ZIP directory, or to OpenByHeaders, which walks the headers with
 * libarchive. Both pass members to AddMember, which makes path components of the name, charges the
 * budget and fills the tree that is emitted into the container at the end. A member's EntryPlace
 * records how to find it again, and the container's checked_reader depends on that record when the
 * data is wanted.
 */
#include "containers/archive_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/cp437.h"
#include "base/path_pieces.h"
#include "base/problem.h"
#include "base/utf8.h"
#include "containers/archive_library.h"
#include "containers/archive_members.h"
#include "containers/archive_reading.h"
#include "containers/container_table.h"
#include "containers/disk_reading.h"
#include "containers/zip_directory.h"

namespace meldix::containers {

namespace {

// How a member is found again (EntryPlace::extra); EntryPlace::start is then an offset into the
// archive's bytes, or the member's number in header order.
enum class Access : std::uint64_t {
  kZipLocalHeader = 0,  // a ZIP member from its local header
  kHeaderOffset = 1,    // a plain tar's or an LHA's member from its header
  kHeaderNumber = 2,    // any other: the headers walked to it (archive_reading.h)
};

// One sequence that does not decode, or a code point that would be shown as a replacement, settles
// it for the whole name. Plain ASCII and an empty name count as UTF-8.
bool IsUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t code_point = 0;
    const std::size_t length = base::DecodeUtf8(bytes, at, &code_point);
    if (length == 0 || base::IsShownAsReplacement(code_point)) return false;
    at += length;
  }
  return true;
}

// A member's stored name as text: UTF-8 where the archive says so or the bytes are UTF-8
// already, else code page 437; control characters (and NUL) as '?'.
std::string NameText(std::string_view raw, bool utf8) {
  std::string text;
  // A name the archive marks as UTF-8 skips the check and is taken over byte for byte.
  if (utf8 || IsUtf8(raw)) {
    text = std::string(raw);
  } else {
    // A lone byte 0x81, for instance, is no UTF-8 and becomes the two bytes of a u with umlaut.
    for (char byte : raw) {
      const auto code = static_cast<std::uint8_t>(byte);
      if (code < 0x80) {
        text.push_back(byte);
      } else {
        text += base::GlyphUtf8(code);
      }
    }
  }
  // Going byte by byte cannot split a character, because all bytes of a longer UTF-8 sequence are
  // 0x80 or above.
  for (char& byte : text) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (code < 0x20 || code == 0x7F) byte = '?';
  }
  return text;
}

// A stored path as components: '/' and '\' both separate (DOS archivers wrote either), a drive
// letter, a leading separator, empty and "." components are dropped, so that a name is never a
// place of the host ("../" is kept as a name, shown "_..").
std::vector<std::string> Components(std::string_view text) {
  std::vector<std::string> components;
  std::string current;
  // Called at each separator and once more after the last byte, since a path need not end in a
  // separator. "a//b" gives a and b, the empty piece between them being dropped.
  auto finish = [&] {
    if (!current.empty() && current != ".") components.push_back(current);
    current.clear();
  };
  for (char byte : text) {
    if (byte == '/' || byte == '\\') {
      finish();
    } else {
      current.push_back(byte);
    }
  }
  finish();
  // Only the first component can carry a drive. "C:DOS" becomes "DOS", while in "C:\DOS" the first
  // component is "C:" alone, is left empty by the erasing and must be removed.
  if (!components.empty() && base::HasDrivePrefix(components.front())) {
    components.front().erase(0, 2);
    if (components.front().empty()) components.erase(components.begin());
  }
  return components;
}

// A ZIP member is read from the middle of the file on, so only the streaming ZIP reader is
// enabled: it goes by local headers and does not look for the directory at the end. The library is
// kept by address for the freeing, so it must outlive the reading.
ArchivePtr NewReading(const ArchiveLibrary& library, Access access) {
  ArchivePtr reading(library.archive_read_new(), ArchiveFreeing{&library});
  if (access == Access::kZipLocalHeader) {
    library.archive_read_support_format_zip_streamable(reading.get());
  } else {
    library.archive_read_support_filter_all(reading.get());
    library.archive_read_support_format_all(reading.get());
  }
  return reading;
}

// A member found directly: a ZIP's from its local header, a plain tar's or an LHA's from its
// header's offset.
EntryBytes ReadMemberAt(const ArchiveLibrary& library, const EntryPlace& place,
                        std::string_view bytes) {
  // Must come before the substr below, which throws for a start past the end.
  if (place.start >= bytes.size()) return {{}, "is outside the archive"};
  // The view begins at the member's own header, so libarchive takes the member for the first of an
  // archive and a single header read reaches it.
  const std::string_view from = bytes.substr(place.start);
  ArchivePtr reading = NewReading(library, static_cast<Access>(place.extra));
  if (library.archive_read_open_memory(reading.get(), from.data(), from.size()) != ARCHIVE_OK) {
    return {{}, "cannot be read: " + ErrorOf(library, reading.get())};
  }
  struct archive_entry* header = nullptr;
  if (library.archive_read_next_header(reading.get(), &header) < ARCHIVE_WARN) {
    return {{}, "cannot be read: " + ErrorOf(library, reading.get())};
  }
  return ReadData(library, reading.get(), place.length);
}

Container Archive(const ContainerFormat& row, const ArchiveLibrary& library) {
  Container archive;
  archive.format = &row;
  archive.read = true;
  // The reader keeps a reference to the library, which must therefore outlive the container and
  // its copies. It suits places that are byte offsets; OpenByHeaders replaces it when members are
  // found by number.
  archive.checked_reader = [&library](const EntryPlace& place, std::string_view bytes) {
    return ReadMemberAt(library, place, bytes);
  };
  return archive;
}

// The archive of `row` not read, for want of libarchive.
Container WithoutLibrary(const ContainerFormat& row, const std::string& problem) {
  Container archive;
  archive.format = &row;
  // The row's title is made a plural by the added s.
  archive.problems.push_back({"", std::string(row.title) + "s need libarchive13: " + problem});
  return archive;
}

// True when the member is an entry of `archive`.
bool AddMember(std::string_view raw_name, bool utf8, bool folder, EntryPlace place,
               std::uint64_t compressed_bytes, ArchiveBudget& budget, ArchiveEntryTree& tree,
               Container& archive) {
  ArchiveMember member;
  member.components = Components(NameText(raw_name, utf8));
  // A folder without components is the archive's root, such as "./" in a tar, and needs no place
  // in the tree. A file without a name still has data, so it is listed as "_".
  if (member.components.empty()) {
    if (folder) return false;
    member.components.push_back("_");
  }
  member.folder = folder;
  member.place = place;
  // Folders hold no data and are not charged. A file the budget refuses is reported under its name
  // and kept out of the tree.
  if (!folder) {
    if (std::string refused = budget.Take(place.length, compressed_bytes); !refused.empty()) {
      archive.problems.push_back({JoinedComponents(member.components), std::move(refused)});
      return false;
    }
  }
  tree.Add(std::move(member));
  // A folder is in the tree by now but still gives false, so that no caller records it as a member
  // with data to read.
  return !folder;
}

Container OpenZipWith(std::string_view bytes, const ContainerFormat& row,
                      const ArchiveLimits& limits, const ArchiveLibrary& library) {
  Container archive = Archive(row, library);
  const std::optional<ZipDirectory> directory = ReadZipDirectory(bytes);
  if (!directory) {
    // Archive() has already set this to true, so it has to be taken back.
    archive.read = false;
    archive.problems.push_back({"", "no ZIP archive: its end record is not there"});
    return archive;
  }
  ArchiveBudget budget(limits);
  ArchiveEntryTree tree;
  for (const ZipMember& zipped : directory->members) {
    // A folder is known here only by the separator at the end of its stored name, which some
    // archivers write as a backslash.
    const bool folder = zipped.raw_name.ends_with('/') || zipped.raw_name.ends_with('\\');
    // Folders pass this check and the next one untested, as no data of theirs will be read.
    if (!folder && zipped.encrypted) {
      archive.problems.push_back(
          {JoinedComponents(Components(NameText(zipped.raw_name, zipped.utf8_name))),
           "is encrypted: not read"});
      continue;
    }
    // Tested while listing because ReadMemberAt will start at this very offset; a member that
    // could not be found there is reported now and not listed.
    if (!folder && !HasLocalHeader(bytes, zipped.local_offset)) {
      archive.problems.push_back(
          {JoinedComponents(Components(NameText(zipped.raw_name, zipped.utf8_name))),
           "its local header is not where the directory says: not read"});
      continue;
    }
    const EntryPlace place{zipped.local_offset, static_cast<std::uint64_t>(Access::kZipLocalHeader),
                           0, zipped.size_bytes, 0};
    // The result is not needed: ZIP members are found by offset, so there are no numbers to
    // collect as in OpenByHeaders. The compressed size is known from the directory and goes to the
    // budget.
    AddMember(zipped.raw_name, zipped.utf8_name, folder, place, zipped.compressed_bytes, budget,
              tree, archive);
  }
  if (!directory->problem.empty()) archive.problems.push_back({"", directory->problem});
  tree.Emit(archive);
  return archive;
}

// Where the member `header`, the `number`th, is found again: a plain tar's or an LHA's from its
// header's offset, any other's by its number; and its size.
EntryPlace PlaceOf(const ArchiveLibrary& library, struct archive* reading,
                   struct archive_entry* header, std::uint64_t number,
                   const ArchiveLimits& limits) {
  // An uncompressed archive has one filter in libarchive's count, the one that passes bytes
  // through. Behind a real decompressor header positions count decompressed bytes and are no
  // offsets into the file.
  const bool plain = library.archive_filter_count(reading) == 1;
  // The mask drops the variant, so that ustar, pax and GNU archives all compare equal to
  // ARCHIVE_FORMAT_TAR.
  const int base_format = library.archive_format(reading) & ARCHIVE_FORMAT_BASE_MASK;
  const bool by_offset =
      plain && (base_format == ARCHIVE_FORMAT_TAR || base_format == ARCHIVE_FORMAT_LHA);
  // When the header gives no size, the limit for one member stands in, so the budget is charged
  // the most the member may take. A negative size counts as 0.
  const std::uint64_t size =
      library.archive_entry_size_is_set(header) != 0
          ? static_cast<std::uint64_t>(std::max<la_int64_t>(library.archive_entry_size(header), 0))
          : limits.member_bytes;
  return {by_offset ? static_cast<std::uint64_t>(library.archive_read_header_position(reading))
                    : number,
          static_cast<std::uint64_t>(by_offset ? Access::kHeaderOffset : Access::kHeaderNumber), 0,
          size, 0};
}

// The reader of an archive whose members `walked` (number -> length) are found by walking its
// headers: one set of cursors for them all, shared by the container's copies.
CheckedEntryReader WalkingReader(const ArchiveLibrary& library,
                                 std::unordered_map<std::uint64_t, std::uint64_t> walked) {
  auto cursors = std::make_shared<MemberCursors>(library, std::move(walked));
  return [&library, cursors](const EntryPlace& place, std::string_view bytes) {
    // The kind must be looked at first, because start is a member's number in one case and a byte
    // offset in the other.
    if (static_cast<Access>(place.extra) == Access::kHeaderNumber) {
      return cursors->Read(place.start, bytes);
    }
    return ReadMemberAt(library, place, bytes);
  };
}

// The members of any kind libarchive reads, by walking its headers (and, for a compressed
// stream, decompressing it as far as the last header; the data of members is passed over).
Container OpenByHeaders(std::string_view bytes, const ContainerFormat& row,
                        const ArchiveLimits& limits, const ArchiveLibrary& library) {
  Container archive = Archive(row, library);
  ArchivePtr reading = NewReading(library, Access::kHeaderNumber);
  if (library.archive_read_open_memory(reading.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    // Undoes the true set by Archive(), as nothing could be opened.
    archive.read = false;
    archive.problems.push_back({"", "cannot be read as " + std::string(row.title) + ": " +
                                        ErrorOf(library, reading.get())});
    return archive;
  }
  ArchiveBudget budget(limits);
  ArchiveEntryTree tree;
  std::unordered_map<std::uint64_t, std::uint64_t> walked;
  struct archive_entry* header = nullptr;
  // The number counts every header, also those of folders, links and refused members, because a
  // later walk counts the same way. The continue statements below still pass through the
  // increment.
  for (std::uint64_t number = 0;; ++number) {
    const int result = library.archive_read_next_header(reading.get(), &header);
    if (result == ARCHIVE_EOF) break;
    // The end was dealt with above. A warning still comes with a usable header, and libarchive's
    // failure codes lie below ARCHIVE_WARN. After a failure the walk stops, but the members found
    // so far stay listed.
    if (result < ARCHIVE_WARN) {
      // If the fourth header fails, number is 3, the count of headers read before it.
      archive.problems.push_back({"", "its headers are damaged after " + std::to_string(number) +
                                          " members (" + ErrorOf(library, reading.get()) +
                                          "): the rest is not read"});
      break;
    }
    const char* raw = library.archive_entry_pathname(header);
    // libarchive may have no name to give, and a string_view must not be built from a null
    // pointer. AddMember then lists such a file as "_".
    const std::string_view raw_name = raw != nullptr ? raw : "";
    const bool folder = library.archive_entry_filetype(header) == AE_IFDIR;
    // Devices and other special files are passed over here too, without a problem being noted.
    if (!folder && library.archive_entry_filetype(header) != AE_IFREG) continue;  // links
    if (!folder && library.archive_entry_is_encrypted(header) != 0) {
      archive.problems.push_back(
          {JoinedComponents(Components(NameText(raw_name, false))), "is encrypted: not read"});
      continue;
    }
    // Has to run before the next header is read, since both the entry and the header position
    // describe the current member only.
    const EntryPlace place = PlaceOf(library, reading.get(), header, number, limits);
    // No compressed size is known from these headers, so the budget gets 0 for it. Only accepted
    // files found by number are collected; folders and refused members are not.
    if (AddMember(raw_name, false, folder, place, 0, budget, tree, archive) &&
        static_cast<Access>(place.extra) == Access::kHeaderNumber) {
      walked.emplace(number, place.length);
    }
  }
  tree.Emit(archive);
  // A plain tar or LHA leaves the map empty and keeps the reader set by Archive(). Otherwise that
  // reader must be replaced, as it would take a member's number for an offset.
  if (!walked.empty()) archive.checked_reader = WalkingReader(library, std::move(walked));
  return archive;
}

// The listed extensions are given in lower case and without the dot, the form in which
// FoldedExtension is compared.
bool HasAnyExtension(std::string_view file_name, std::initializer_list<std::string_view> list) {
  const std::string extension = base::FoldedExtension(file_name);
  return std::find(list.begin(), list.end(), extension) != list.end();
}

}  // namespace

int TellZip(std::string_view bytes, std::string_view file_name) {
  // The second signature is that of the end record, with which a ZIP without members begins.
  if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06")) return kByMagic;
  if (bytes.starts_with("MZ") && HasAnyExtension(file_name, {"exe", "com"})) {
    // A self-extractor: a program with an archive after it.
    const std::optional<ZipDirectory> directory = ReadZipDirectory(bytes);
    // A directory alone is not enough for a program: it must name a member, and the first one's
    // local header must be in its place. The test for an empty list has to precede front().
    if (directory && !directory->members.empty() &&
        HasLocalHeader(bytes, directory->members.front().local_offset)) {
      return kByMagic;
    }
    return 0;
  }
  return base::HasExtension(file_name, "zip") ? kByName : 0;
}

int TellLha(std::string_view bytes, std::string_view file_name) {
  // Matches a method name such as "-lh5-" or "-lz4-" from the third byte on; the sixth byte, the
  // digit, is left open. The size test comes first and keeps the indexes inside the data.
  if (bytes.size() >= 21 && bytes[2] == '-' && bytes[3] == 'l' &&
      (bytes[4] == 'h' || bytes[4] == 'z') && bytes[6] == '-') {
    return kByMagic;
  }
  return HasAnyExtension(file_name, {"lzh", "lha"}) ? kByName : 0;
}

int TellIso(std::string_view bytes, std::string_view file_name) {
  // The descriptor lies in sector 16 of 2,048 bytes each, at 0x8000, and its identifier follows a
  // type byte.
  constexpr std::size_t kVolumeDescriptor = 0x8001;
  if (bytes.size() > kVolumeDescriptor + 5 && bytes.substr(kVolumeDescriptor, 5) == "CD001") {
    return kByMagic;
  }
  return base::HasExtension(file_name, "iso") ? kByName : 0;
}

int TellTar(std::string_view bytes, std::string_view file_name) {
  // The mark fills bytes 257 to 261, hence at least 262 bytes. Older tars lack it and are told by
  // name below.
  if (bytes.size() >= 262 && bytes.substr(257, 5) == "ustar") return kByMagic;
  // The signatures are those of gzip, bzip2 and xz. The last literal is split because the 7 is a
  // hexadecimal digit and would be read as part of \xFD.
  const bool compressed = bytes.starts_with("\x1F\x8B") || bytes.starts_with("BZh") ||
                          bytes.starts_with(
                              "\xFD"
                              "7zXZ");
  // "a.tar.gz" has the extension gz, so the tar is looked for in what remains without it.
  const std::string_view stem = base::WithoutExtension(file_name);
  const bool tar_name =
      HasAnyExtension(file_name, {"tgz", "tbz", "tbz2", "txz"}) ||
      (HasAnyExtension(file_name, {"gz", "bz2", "xz"}) && base::HasExtension(stem, "tar"));
  // A compressed stream does not show that a tar is inside, so the signature counts only together
  // with the name. "notes.gz" is left alone, while "a.tar.gz" without the signature is still told
  // by name.
  if (compressed && tar_name) return kByMagic;
  return tar_name || base::HasExtension(file_name, "tar") ? kByName : 0;
}

int TellSevenZip(std::string_view bytes, std::string_view file_name) {
  if (bytes.starts_with("7z\xBC\xAF\x27\x1C")) return kByMagic;
  return base::HasExtension(file_name, "7z") ? kByName : 0;
}

int TellCab(std::string_view bytes, std::string_view file_name) {
  // The length is given because the signature holds zero bytes, where a view made from the bare
  // literal would end.
  if (bytes.starts_with(std::string_view("MSCF\0\0\0\0", 8))) return kByMagic;
  return base::HasExtension(file_name, "cab") ? kByName : 0;
}

Container OpenArchiveWithLimits(std::string_view bytes, const ContainerFormat& row,
                                const ArchiveLimits& limits) {
  std::string problem;
  const ArchiveLibrary* library = LoadArchiveLibrary(&problem);
  if (library == nullptr) return WithoutLibrary(row, problem);
  // The rows are compared by address, so the caller must pass kZipArchive itself; a copy of it
  // would be opened by walking the headers.
  if (&row == &kZipArchive) return OpenZipWith(bytes, row, limits, *library);
  return OpenByHeaders(bytes, row, limits, *library);
}

// This and the Open functions below differ only in the row they pass. The empty braces stand for
// the default limits, and the file name plays no part in the reading.
Container OpenZip(std::string_view bytes, std::string_view /*file_name*/) {
  return OpenArchiveWithLimits(bytes, kZipArchive, {});
}
Container OpenLha(std::string_view bytes, std::string_view /*file_name*/) {
  return OpenArchiveWithLimits(bytes, kLhaArchive, {});
}
Container OpenIso(std::string_view bytes, std::string_view /*file_name*/) {
  return OpenArchiveWithLimits(bytes, kIsoImage, {});
}
Container OpenTar(std::string_view bytes, std::string_view /*file_name*/) {
  return OpenArchiveWithLimits(bytes, kTarArchive, {});
}
Container OpenSevenZip(std::string_view bytes, std::string_view /*file_name*/) {
  return OpenArchiveWithLimits(bytes, kSevenZipArchive, {});
}
Container OpenCab(std::string_view bytes, std::string_view /*file_name*/) {
  return OpenArchiveWithLimits(bytes, kCabArchive, {});
}

}  // namespace meldix::containers
