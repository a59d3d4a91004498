/*
 * Reads ShrinkIt archives into a container's entries, and opens the disk images inside them so
 * that their files show as entries too. An archive is found by its signature at one of a few fixed
 * offsets, then its records are walked in order, each one's end giving the next one's start. Forks
 * stay compressed until they are read, while disk images are expanded at once and held. Each file
 * entry's place carries a slot number, and the reader left in the container turns that number back
 * into a thread or a file of a held disk. Damage is noted as problems beside whatever could be
 * read.
 */
#include "containers/nufx_archive.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path_pieces.h"
#include "base/problem.h"
#include "containers/apple_disk.h"
#include "containers/apple_image.h"
#include "containers/container_table.h"
#include "containers/disk_reading.h"
#include "containers/nufx_lzw.h"

namespace meldix::containers {

namespace {

constexpr std::string_view kMasterMagic = "\x4E\xF5\x46\xE9\x6C\xE5";
constexpr std::string_view kRecordMagic = "\x4E\xF5\x46\xD8";
constexpr std::size_t kMasterBytes = 48;
constexpr std::size_t kThreadHeaderBytes = 16;
// The fixed part of a record's header and its name's length.
constexpr std::size_t kSmallestAttribCount = 58;
// Where the archive may begin: after nothing, a Binary II header, GS/ShrinkIt's self-extracting
// program, or both.
constexpr std::size_t kBinaryTwoHeaderBytes = 128;
// 12,005 bytes, so an archive behind both this program and a Binary II header begins at byte
// 12,133.
constexpr std::size_t kSelfExtractorBytes = 0x2EE5;
constexpr std::size_t kArchiveStarts[] = {0, kBinaryTwoHeaderBytes, kSelfExtractorBytes,
                                          kBinaryTwoHeaderBytes + kSelfExtractorBytes};
// The disk images of one archive held expanded while it is open.
constexpr std::size_t kHeldDiskBytes = 64ULL << 20;
// An Apple II archive's members together: eight of the largest ProDOS volumes. Expanding LZW is
// slower than inflating a ZIP, so the budget is a quarter of another archive's.
constexpr ArchiveLimits kShrinkItLimits{.total_bytes = 256ULL << 20};

enum ThreadClass : unsigned { kMessage = 0, kData = 2, kFileName = 3 };
enum DataKind : unsigned { kDataFork = 0, kDiskImage = 1 };
enum ThreadFormat : unsigned { kStored = 0, kLzw1 = 2, kLzw2 = 3 };

// The cast keeps bytes of 0x80 and above positive: 0xF5 reads as 245, where a signed char would
// give a negative number. These three helpers check no bounds, so their callers make sure the
// field is there first.
unsigned At(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}
// Low byte first: the bytes 34 12 (hex) give 0x1234.
unsigned Word(std::string_view bytes, std::size_t offset) {
  return At(bytes, offset) | At(bytes, offset + 1) << 8;
}
// The high word is widened to 32 bits before the shift, so that its top bit lands in an unsigned
// value.
std::uint32_t Long(std::string_view bytes, std::size_t offset) {
  return Word(bytes, offset) | std::uint32_t{Word(bytes, offset + 2)} << 16;
}

// Finds where the master header begins, or nothing if no known start holds the signature. The size
// is tested before substr, which throws when its start lies past the end. A signature does not
// promise a whole header, so Read checks for that itself.
std::optional<std::size_t> ArchiveStart(std::string_view bytes) {
  for (std::size_t start : kArchiveStarts) {
    if (bytes.size() >= start + kMasterMagic.size() &&
        bytes.substr(start, kMasterMagic.size()) == kMasterMagic) {
      return start;
    }
  }
  return std::nullopt;
}

// One thread header's fields, and where its data lies. The offset counts from the first byte of
// the whole input, including whatever stands before the master header, so the same bytes must be
// given again when the thread is expanded.
struct Thread {
  unsigned thread_class = 0;
  unsigned format = 0;
  unsigned kind = 0;
  unsigned crc = 0;
  std::uint32_t length = 0;
  std::size_t offset = 0;  // in the archive
  std::size_t stored_bytes = 0;
};

// What an entry's place in the archive points to (EntryPlace::start is its number): a thread's
// data, or a file of a disk image held expanded.
struct Slot {
  Thread thread;
  bool check_crc = false;
  // SIZE_MAX marks a slot for a thread; any other value is an index into the held disks, and then
  // `inner` is the file's place within that disk.
  std::size_t disk = SIZE_MAX;
  EntryPlace inner;
};

// An expanded image's bytes with the container read from them. They stay together because the
// image's reader is handed these bytes at each read, and the shared pointer keeps the string where
// it is while the vector of disks grows.
struct HeldDisk {
  std::shared_ptr<const std::string> bytes;
  Container image;
};

// The format number is the index into the names, so their order matters: 1 gives "Squeeze", while
// 9, past the table, gives "method 9".
std::string MethodName(unsigned format) {
  static constexpr const char* kNames[] = {"stored",     "Squeeze",    "LZW/1",   "LZW/2",
                                           "12-bit LZC", "16-bit LZC", "deflate", "bzip2"};
  return format < std::size(kNames) ? kNames[format] : "method " + std::to_string(format);
}

// A thread's data expanded to `length` bytes, its CRC checked where the record keeps one.
EntryBytes ExpandThread(const Thread& thread, std::size_t length, bool check_crc,
                        std::string_view archive) {
  // The length is a parameter because a disk image's size can come from its record's blocks and
  // not from the thread.
  if (thread.offset + thread.stored_bytes > archive.size()) return {{}, "is outside the archive"};
  const std::string_view stored = archive.substr(thread.offset, thread.stored_bytes);
  EntryBytes read;
  if (thread.format == kStored) {
    // Stored data longer than `length` is cut to it; shorter data is still returned, with a
    // problem that tells how much there was.
    read.bytes.assign(stored.substr(0, length));
    if (read.bytes.size() < length) {
      read.problem = "ends after " + base::WithThousands(read.bytes.size()) + " of its " +
                     base::WithThousands(length) + " bytes";
    }
  } else {
    // Any format other than stored and LZW/1 is taken as LZW/2 here, so callers turn the other
    // formats away first.
    Expanded expanded = ExpandShrinkIt(
        stored, length, thread.format == kLzw1 ? ShrinkItMethod::kLzw1 : ShrinkItMethod::kLzw2);
    read.bytes = std::move(expanded.bytes);
    read.problem = std::move(expanded.problem);
  }
  // The CRC is left alone once another problem is known, so the first cause is the one reported.
  // Thread data starts its CRC from 0xFFFF, while the master and record headers start from 0.
  if (read.problem.empty() && check_crc && Crc16(read.bytes, 0xFFFF) != thread.crc) {
    read.problem = "its CRC does not match its data";
  }
  return read;
}

// A record's name as folders and a name: split at its separator byte, each part without its
// high bits, control bytes as '?', empty and "." parts left out.
std::vector<std::string> NameComponents(std::string_view raw, char separator) {
  std::vector<std::string> components;
  std::size_t begin = 0;
  // The loop runs one step past the last byte so that the final part is closed as well. With ':'
  // as separator, "A:B" gives "A" and "B"; a separator of 0 means the name is one part.
  for (std::size_t at = 0; at <= raw.size(); ++at) {
    const bool ends = at == raw.size() || (separator != '\0' && raw[at] == separator);
    if (!ends) continue;
    std::string part = AppleNameText(raw.substr(begin, at - begin));
    if (!part.empty() && part != ".") components.push_back(std::move(part));
    begin = at + 1;
  }
  // A name with nothing usable in it still needs an entry to stand under, so the result is never
  // empty.
  if (components.empty()) components.push_back("_");
  return components;
}

// What one record's header and thread headers say. The name is a view into the archive's bytes and
// must not outlive them.
struct Record {
  unsigned version = 0;
  char separator = '\0';
  ProdosFileFacts facts;
  std::uint32_t blocks = 0;
  unsigned block_bytes = 0;
  std::string_view own_name;
  std::vector<Thread> threads;
  std::size_t end = 0;  // where the next record begins
};

class NufxReader {
 public:
  NufxReader(std::string_view bytes, const ArchiveLimits& limits)
      : bytes_(bytes),
        budget_(limits),
        slots_(std::make_shared<std::vector<Slot>>()),
        disks_(std::make_shared<std::vector<HeldDisk>>()) {}

  // Good for one call, since the container is moved out at the end. A master header that is not
  // whole leaves `read` unset; a bad CRC is reported and reading goes on.
  Container Read() {
    archive_.format = &kShrinkItArchive;
    const std::optional<std::size_t> start = ArchiveStart(bytes_);
    if (!start || bytes_.size() < *start + kMasterBytes) {
      Problem("", "its ShrinkIt master header is not there whole: not read");
      return std::move(archive_);
    }
    archive_.read = true;
    const std::string_view master = bytes_.substr(*start, kMasterBytes);
    if (Crc16(master.substr(8), 0) != Word(master, 6)) {
      Problem("", "its master header's CRC does not match it");
    }
    const std::uint32_t records = Long(master, 8);
    std::size_t at = *start + kMasterBytes;
    // The header's count is a claim, not a size to allocate by: the first record that cannot be
    // read ends the loop, and those before it are kept.
    for (std::uint32_t number = 0; number < records; ++number) {
      std::optional<Record> record = ReadRecord(at, number);
      if (!record) break;
      // Whether a disk stands alone goes by the header's count, not by how many records could be
      // read.
      AddRecord(*record, records == 1);
      at = record->end;
    }
    tree_.Emit(archive_);
    // The lambda shares ownership of the slots and disks, which therefore outlive this reader and
    // last as long as the container's copy of the function.
    archive_.checked_reader = [slots = slots_, disks = disks_](const EntryPlace& place,
                                                               std::string_view bytes) {
      return ReadSlot(*slots, *disks, place, bytes);
    };
    return std::move(archive_);
  }

 private:
  static EntryBytes ReadSlot(const std::vector<Slot>& slots, const std::vector<HeldDisk>& disks,
                             const EntryPlace& place, std::string_view bytes) {
    if (place.start >= slots.size()) return {{}, "is outside the archive"};
    const Slot& slot = slots[static_cast<std::size_t>(place.start)];
    // A file of a held disk is read from the expanded image, and the archive's own bytes are not
    // needed for it.
    if (slot.disk != SIZE_MAX) {
      const HeldDisk& disk = disks[slot.disk];
      return {disk.image.reader(slot.inner, *disk.bytes), ""};
    }
    return ExpandThread(slot.thread, slot.thread.length, slot.check_crc, bytes);
  }

  void Problem(std::string path, std::string text) {
    archive_.problems.push_back({std::move(path), std::move(text)});
  }

  std::string RecordLabel(std::uint32_t number) const {
    // Records are numbered from 0 in the code and from 1 in messages.
    return "record " + base::WithThousands(number + 1);
  }

  std::optional<Record> ReadRecord(std::size_t at, std::uint32_t number);
  bool ReadThreads(std::size_t at, std::uint32_t count, std::uint32_t number, Record& record);
  // `alone`: the archive's only record, whose disk image is then the archive's folder itself.
  void AddRecord(const Record& record, bool alone);
  void AddFork(const std::vector<std::string>& components, const Record& record,
               const Thread& thread);
  void AddDisk(const std::vector<std::string>& components, const Record& record,
               const Thread& thread, bool alone);

  std::string_view bytes_;
  ArchiveBudget budget_;
  std::size_t held_disk_bytes_ = 0;
  std::shared_ptr<std::vector<Slot>> slots_;
  std::shared_ptr<std::vector<HeldDisk>> disks_;
  ArchiveEntryTree tree_;
  Container archive_;
};

// Reads the record at `at`, or returns nothing when its end cannot be known, since the next record
// could not be found either. Each length is checked against the archive before the field that
// depends on it is read.
std::optional<Record> NufxReader::ReadRecord(std::size_t at, std::uint32_t number) {
  const std::string where = RecordLabel(number);
  if (at + 8 > bytes_.size()) {
    Problem("", "the archive is cut short: it ends before " + where + " of its header's count");
    return std::nullopt;
  }
  if (bytes_.substr(at, kRecordMagic.size()) != kRecordMagic) {
    Problem("", where + " is not where the one before it ends: the rest is not read");
    return std::nullopt;
  }
  const std::size_t attrib_count = Word(bytes_, at + 6);
  if (attrib_count < kSmallestAttribCount || at + attrib_count > bytes_.size()) {
    Problem("", where + "'s header is cut short or gives a length it cannot have (" +
                    base::WithThousands(attrib_count) + " bytes): the rest is not read");
    return std::nullopt;
  }
  const std::string_view header = bytes_.substr(at, attrib_count);
  Record record;
  record.version = Word(header, 8);
  record.separator = static_cast<char>(At(header, 16));
  // The words at 26 and 30 are taken twice, as a file's facts here and as a disk's block count and
  // block size below; which reading counts depends on the kind of thread AddRecord meets.
  record.facts = {static_cast<std::uint8_t>(Long(header, 22)),
                  static_cast<std::uint16_t>(Long(header, 26)),
                  static_cast<std::uint8_t>(Word(header, 30))};
  record.blocks = Long(header, 26);
  record.block_bytes = Word(header, 30);
  // The name's length is the last word of the counted header, so it moves with the count: at byte
  // 56 when the count is 58.
  const std::size_t name_bytes = Word(header, attrib_count - 2);
  if (at + attrib_count + name_bytes > bytes_.size()) {
    Problem("", where + "'s name is cut short: the rest is not read");
    return std::nullopt;
  }
  record.own_name = bytes_.substr(at + attrib_count, name_bytes);
  if (!ReadThreads(at + attrib_count + name_bytes, Long(header, 10), number, record)) {
    return std::nullopt;
  }
  // The CRC covers everything from the byte after itself through the last thread header, so it can
  // be checked only once the threads are counted. A mismatch is reported without dropping the
  // record.
  const std::size_t header_end =
      at + attrib_count + name_bytes + record.threads.size() * kThreadHeaderBytes;
  if (Crc16(bytes_.substr(at + 6, header_end - at - 6), 0) != Word(header, 4)) {
    Problem("", where + "'s header CRC does not match it");
  }
  return record;
}

bool NufxReader::ReadThreads(std::size_t at, std::uint32_t count, std::uint32_t number,
                             Record& record) {
  const std::string where = RecordLabel(number);
  // Dividing what is left by the header size avoids multiplying an unchecked count, and keeps the
  // loop below within the archive. The caller has made sure that `at` is not past the end.
  if (count > (bytes_.size() - at) / kThreadHeaderBytes) {
    Problem("", where + " claims " + base::WithThousands(count) +
                    " threads, more than the archive holds: the rest is not read");
    return false;
  }
  // All thread headers come first, then all their data in the same order. Three threads at byte
  // 200 put the first data at 248, and if that takes 100 bytes the second begins at 348.
  std::size_t data = at + count * kThreadHeaderBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::string_view header = bytes_.substr(at + i * kThreadHeaderBytes, kThreadHeaderBytes);
    Thread thread{Word(header, 0), Word(header, 2), Word(header, 4),
                  Word(header, 6), Long(header, 8), data,
                  Long(header, 12)};
    // `data` never passes the end of the archive, so this subtraction cannot wrap around.
    if (thread.stored_bytes > bytes_.size() - data) {
      Problem("", "the archive is cut short: " + where + "'s threads end past its end (byte " +
                      base::WithThousands(bytes_.size()) + "): the rest is not read");
      return false;
    }
    data += thread.stored_bytes;
    record.threads.push_back(thread);
  }
  record.end = data;
  return true;
}

void NufxReader::AddRecord(const Record& record, bool alone) {
  std::string_view name = record.own_name;
  // The name is settled before any data thread is added, since a name thread may come after the
  // data it names. The first such thread replaces the name in the record's header.
  for (const Thread& thread : record.threads) {
    if (thread.thread_class == kFileName) {
      // The name's length can be less than the space stored for it, so the smaller is used: 9 of
      // 32 bytes gives a name of 9.
      name =
          bytes_.substr(thread.offset, std::min<std::size_t>(thread.length, thread.stored_bytes));
      break;
    }
  }
  const std::vector<std::string> components = NameComponents(name, record.separator);
  for (const Thread& thread : record.threads) {
    if (thread.thread_class != kData) continue;
    if (thread.kind == kDataFork) AddFork(components, record, thread);
    if (thread.kind == kDiskImage) AddDisk(components, record, thread, alone);
  }
}

void NufxReader::AddFork(const std::vector<std::string>& components, const Record& record,
                         const Thread& thread) {
  const std::string path = JoinedComponents(components);
  if (thread.format != kStored && thread.format != kLzw1 && thread.format != kLzw2) {
    Problem(path, "is compressed with " + MethodName(thread.format) +
                      ", which MELDIX does not read: not read");
    return;
  }
  // The budget is charged with the size the thread claims before anything is expanded, and a
  // refused fork gets neither slot nor entry.
  if (std::string refused = budget_.Take(thread.length, thread.stored_bytes); !refused.empty()) {
    Problem(path, std::move(refused));
    return;
  }
  // The data CRC is checked for records of version 3 and up. The slot goes in first so that the
  // member's place can hold its index.
  slots_->push_back({thread, record.version >= 3, SIZE_MAX, {}});
  ArchiveMember member{components, false, record.facts, std::nullopt,
                       EntryPlace{slots_->size() - 1, 0, 0, thread.length, 0}};
  tree_.Add(std::move(member));
}

// A disk image's files split into components below the record's folder.
std::vector<std::string> Below(const std::vector<std::string>& folder, std::string_view path) {
  std::vector<std::string> components = folder;
  // `end` is the next slash or the path's end, and stepping past the latter stops the loop: "A/B"
  // below the folder "D" gives "D", "A", "B".
  for (std::size_t begin = 0; begin <= path.size();) {
    const std::size_t end = std::min(path.find('/', begin), path.size());
    components.emplace_back(path.substr(begin, end - begin));
    begin = end + 1;
  }
  return components;
}

// Expands the image now, because its files cannot be listed without it, and adds each of them as a
// member with a slot of its own. Both the archive's budget and the limit on held disks must allow
// the size before memory is spent on it.
void NufxReader::AddDisk(const std::vector<std::string>& record_components, const Record& record,
                         const Thread& thread, bool alone) {
  // A .sdk's one disk is the archive's folder; the disks of an archive of many, folders of it.
  const std::vector<std::string> components =
      alone ? std::vector<std::string>{} : record_components;
  const std::string path = alone ? "" : JoinedComponents(components);
  if (thread.format != kStored && thread.format != kLzw1 && thread.format != kLzw2) {
    Problem(path, "its disk image is compressed with " + MethodName(thread.format) +
                      ", which MELDIX does not read: not read");
    return;
  }
  // The record's blocks tell a disk's size; some writers leave the thread's length 0.
  const std::uint64_t block_bytes = record.block_bytes == 0 ? kAppleBlockBytes : record.block_bytes;
  // 1,600 blocks of 512 bytes give 819,200 whatever the thread's length says. The product is made
  // in 64 bits, where a 32-bit count times a 16-bit size cannot overflow.
  const std::uint64_t length =
      record.blocks != 0 ? record.blocks * block_bytes : std::uint64_t{thread.length};
  if (length == 0 || length % kAppleBlockBytes != 0 || length > kLargestProdosBytes) {
    Problem(path, "its disk image of " + base::WithThousands(length) +
                      " bytes is no Apple II disk's size: not read");
    return;
  }
  if (std::string refused = budget_.Take(length, thread.stored_bytes); !refused.empty()) {
    Problem(path, std::move(refused));
    return;
  }
  if (held_disk_bytes_ + length > kHeldDiskBytes) {
    Problem(path, "its disk image would take the archive's disks past " +
                      base::WithThousands(kHeldDiskBytes) + " bytes: not read");
    return;
  }
  EntryBytes expanded =
      ExpandThread(thread, static_cast<std::size_t>(length), record.version >= 3, bytes_);
  // An image that expands with a problem is still tried, so the files that can be found in it are
  // listed. The full length is passed on below because the bytes may be fewer.
  if (!expanded.problem.empty()) Problem(path, std::move(expanded.problem));
  held_disk_bytes_ += static_cast<std::size_t>(length);
  auto held = std::make_shared<const std::string>(std::move(expanded.bytes));
  Container image = ReadAppleImage(*held, {}, static_cast<std::size_t>(length),
                                   {AppleOrder::kProdos, AppleOrder::kDos});
  if (alone) {
    archive_.volume_name = image.volume_name;
  } else {
    // The folder is added before the image is known to be readable, so a disk that cannot be read
    // still shows in the archive.
    tree_.Add({components, true, std::nullopt, std::nullopt, {}});
  }
  for (ContainerProblem& problem : image.problems) {
    Problem(problem.path.empty() ? path : JoinPath(path, problem.path), std::move(problem.text));
  }
  if (!image.read) return;
  // The index this disk will have once it is pushed at the end. Nothing may be added to the disks
  // in between, or the slots made here would point to another one.
  const std::size_t disk = disks_->size();
  for (const Entry& entry : image.entries) {
    ArchiveMember member{
        Below(components, entry.path), entry.folder, entry.prodos, entry.dos33, {}};
    if (!entry.folder) {
      // Folders have no data to read and get no slot. A file's slot keeps its place within the
      // image, while its member's place holds the slot number.
      slots_->push_back({{}, false, disk, entry.place});
      member.place = {slots_->size() - 1, 0, 0, entry.place.length, 0};
    }
    tree_.Add(std::move(member));
  }
  // Their texts were moved into the archive's problems above, so the emptied ones are not kept.
  image.problems.clear();
  disks_->push_back({std::move(held), std::move(image)});
}

}  // namespace

int TellShrinkIt(std::string_view bytes, std::string_view file_name) {
  // The signature outranks the name; the extension is tried when no signature is found, and 0
  // means neither matched.
  if (ArchiveStart(bytes)) return kByMagic;
  // ".sea" is told by its signature alone: most such files are the Mac's StuffIt programs.
  const std::string extension = base::FoldedExtension(file_name);
  return extension == "shk" || extension == "sdk" || extension == "bxy" ? kByName : 0;
}

Container OpenShrinkIt(std::string_view bytes, std::string_view /*file_name*/) {
  return OpenShrinkItWithLimits(bytes, kShrinkItLimits);
}

Container OpenShrinkItWithLimits(std::string_view bytes, const ArchiveLimits& limits) {
  return NufxReader(bytes, limits).Read();
}

}  // namespace meldix::containers
