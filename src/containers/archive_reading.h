#pragma once
// Reading archives through libarchive, below archive_file.cc: a reading of an archive's bytes,
// a member's data read as far as its header's size, and the cursors that read the members of
// kinds found only by walking their headers (a compressed tar, ISO 9660, 7z, CAB). Members are
// asked for in about the order they are stored, so an archive keeps one reading that moves
// forward, and the members it passes on the way are kept a while for their turn (a library's
// name file asked for before the data file stored ahead of it; several threads' sources taken
// a little out of order); only a member asked for behind it opens the archive again. Internal
// to archive_file.cc. Depends on container.h and archive_library.h.

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "containers/archive_library.h"
#include "containers/container.h"

namespace meldix::containers {

class ArchiveReading;

struct ArchiveFreeing {
  const ArchiveLibrary* library = nullptr;
  void operator()(struct archive* reading) const { library->archive_read_free(reading); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveFreeing>;

// libarchive's message for the last failure of `reading`, or "unreadable".
std::string ErrorOf(const ArchiveLibrary& library, struct archive* reading);

// Up to `length` bytes of the member `reading` is at, and what was wrong with them: damage
// met in decompressing, data longer or shorter than `length` (its header's size).
EntryBytes ReadData(const ArchiveLibrary& library, struct archive* reading, std::uint64_t length);

// The members of one archive by their number in header order, each read by a reading that
// moves forward. Safe to call from several threads at once: one walks the reading at a time,
// and those waiting take their turns in the order the members are stored (from the reading's
// place on, then those behind it), so that threads that took their sources a little out of
// order still read them in one pass; a member kept is taken without waiting.
class MemberCursors {
 public:
  // `lengths`: for the number of each member the archive's container holds, the bytes it is
  // read to (the others are passed over and never kept).
  MemberCursors(const ArchiveLibrary& library,
                std::unordered_map<std::uint64_t, std::uint64_t> lengths);
  ~MemberCursors();
  MemberCursors(const MemberCursors&) = delete;
  MemberCursors& operator=(const MemberCursors&) = delete;

  // The member `number` of the archive whose bytes are `bytes` (those it was opened from; of
  // another size, the archive is read again from its start). `bytes` are used during the call
  // only. REQUIRES: `number` is one of the lengths given.
  EntryBytes Read(std::uint64_t number, std::string_view bytes);

  // Lets go of the reading and the members kept, unless a read is under way; true when done.
  bool TryForget();

 private:
  // True when the member `number` of `bytes` was passed on the way and kept.
  bool Kept(std::uint64_t number, std::string_view bytes) const;
  // The member waited for whose turn it is.
  std::uint64_t NextTurn() const;
  // A new reading of `bytes` at its first header; else why not.
  std::string Open(std::string_view bytes);
  // Walks the reading to `number` (a new one when it is past it) and reads it, keeping the
  // members it passes when `keep_passed`.
  EntryBytes Walk(std::uint64_t number, std::string_view bytes, bool keep_passed);
  void Keep(std::uint64_t number, EntryBytes read);
  void ForgetLocked();

  const ArchiveLibrary& library_;
  const std::unordered_map<std::uint64_t, std::uint64_t> lengths_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::multiset<std::uint64_t> waiting_;  // the members asked for, not yet read
  // While a thread walks the reading, only it uses the reading and the damage below.
  bool busy_ = false;
  std::unique_ptr<ArchiveReading> reading_;
  std::uint64_t archive_bytes_ = 0;
  std::map<std::uint64_t, EntryBytes> passed_;  // by number: members passed, for their turn
  std::uint64_t passed_bytes_ = 0;
  // The headers cannot be read from this number on (its message): no walk past it again.
  static constexpr std::uint64_t kUndamaged = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t damaged_from_ = kUndamaged;
  std::string damage_;
};

// What the cursors did since the program started: archives opened to read members, and
// headers read on the way (tests).
struct ArchiveReadingCounts {
  std::uint64_t openings = 0;
  std::uint64_t headers = 0;
};
ArchiveReadingCounts ArchiveReadingCountsForTesting();

}  // namespace meldix::containers
