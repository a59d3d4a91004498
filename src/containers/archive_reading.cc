#include "containers/archive_reading.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/problem.h"

namespace meldix::containers {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kBlockBytes = 64 * 1024;
// Members passed on the way are kept up to this much together; a larger one is passed over.
constexpr std::uint64_t kMostPassedBytes = 16ULL << 20;
// Archives whose reading and passed members are kept: the last ones read (with several threads,
// the sources of two or three archives meet where one ends and the next begins).
constexpr std::size_t kArchivesKept = 3;

std::atomic<std::uint64_t> openings{0};
std::atomic<std::uint64_t> headers{0};

// What libarchive reads through, from the bytes of the current call, a block at a time into a
// buffer of its own: the block libarchive holds between two calls is never the caller's memory,
// which may be a mapping let go since.
struct BlockSource {
  std::string_view bytes;
  std::uint64_t offset = 0;
  std::vector<char> block = std::vector<char>(kBlockBytes);

  std::uint64_t Left() const {
    return bytes.size() - std::min<std::uint64_t>(offset, bytes.size());
  }
};

la_ssize_t ReadBlock(struct archive* /*reading*/, void* data, const void** buffer) {
  auto& source = *static_cast<BlockSource*>(data);
  const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(source.Left(), kBlockBytes));
  if (length > 0) std::memcpy(source.block.data(), source.bytes.data() + source.offset, length);
  source.offset += length;
  *buffer = source.block.data();
  return static_cast<la_ssize_t>(length);
}

la_int64_t SkipBytes(struct archive* /*reading*/, void* data, la_int64_t request) {
  auto& source = *static_cast<BlockSource*>(data);
  const std::uint64_t length = std::min<std::uint64_t>(
      source.Left(), static_cast<std::uint64_t>(std::max<la_int64_t>(request, 0)));
  source.offset += length;
  return static_cast<la_int64_t>(length);
}

la_int64_t SeekTo(struct archive* /*reading*/, void* data, la_int64_t offset, int whence) {
  auto& source = *static_cast<BlockSource*>(data);
  la_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<la_int64_t>(source.offset);
  if (whence == SEEK_END) base = static_cast<la_int64_t>(source.bytes.size());
  const la_int64_t target = base + offset;
  if (target < 0 || static_cast<std::uint64_t>(target) > source.bytes.size()) return ARCHIVE_FATAL;
  source.offset = static_cast<std::uint64_t>(target);
  return target;
}

// The archives whose cursors keep a reading, the one read last at the back. An archive read
// before them lets go of its memory (read again, it opens again), so a run over many archives
// holds the readings of a few.
class KeptArchives {
 public:
  static KeptArchives& Instance() {
    // Never destroyed: cursors may outlive the program's static objects.
    static KeptArchives& kept = *new KeptArchives;  // NOLINT(cppcoreguidelines-owning-memory)
    return kept;
  }

  // `cursors` were read; the oldest beyond kArchivesKept forget, unless busy (then next time).
  void Read(MemberCursors* cursors) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::erase(recent_, cursors);
    recent_.push_back(cursors);
    while (recent_.size() > kArchivesKept && recent_.front()->TryForget()) {
      recent_.erase(recent_.begin());
    }
  }

  void Forget(MemberCursors* cursors) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::erase(recent_, cursors);
  }

 private:
  std::mutex mutex_;
  std::vector<MemberCursors*> recent_;
};

}  // namespace

// One reading of an archive, at the header numbered `next`.
class ArchiveReading {
 public:
  explicit ArchiveReading(const ArchiveLibrary& library)
      : reading(library.archive_read_new(), ArchiveFreeing{&library}) {}

  ArchivePtr reading;
  BlockSource source;
  std::uint64_t next = 0;
};

std::string ErrorOf(const ArchiveLibrary& library, struct archive* reading) {
  const char* text = library.archive_error_string(reading);
  return text != nullptr && *text != '\0' ? std::string(text) : "unreadable";
}

EntryBytes ReadData(const ArchiveLibrary& library, struct archive* reading, std::uint64_t length) {
  EntryBytes read;
  read.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, 1ULL << 24)));
  char chunk[kChunkBytes];
  for (;;) {
    const std::uint64_t wanted =
        std::min<std::uint64_t>(length + 1 - read.bytes.size(), kChunkBytes);
    const la_ssize_t got =
        library.archive_read_data(reading, chunk, static_cast<std::size_t>(wanted));
    if (got < 0) {
      read.problem = "is damaged (" + ErrorOf(library, reading) + "): read as far as it is sound";
      return read;
    }
    if (got == 0) break;
    read.bytes.append(chunk, static_cast<std::size_t>(got));
    if (read.bytes.size() > length) {
      read.bytes.resize(static_cast<std::size_t>(length));
      read.problem = "holds more than the " + base::WithThousands(length) +
                     " bytes its header gives: read as far as that";
      return read;
    }
  }
  if (read.bytes.size() < length) {
    read.problem = "ends after " + base::WithThousands(read.bytes.size()) + " of the " +
                   base::WithThousands(length) + " bytes its header gives";
  }
  return read;
}

MemberCursors::MemberCursors(const ArchiveLibrary& library,
                             std::unordered_map<std::uint64_t, std::uint64_t> lengths)
    : library_(library), lengths_(std::move(lengths)) {}

MemberCursors::~MemberCursors() { KeptArchives::Instance().Forget(this); }

EntryBytes MemberCursors::Read(std::uint64_t number, std::string_view bytes) {
  EntryBytes read;
  std::unique_lock<std::mutex> lock(mutex_);
  waiting_.insert(number);
  turn_.wait(lock, [&] { return Kept(number, bytes) || (!busy_ && NextTurn() == number); });
  waiting_.erase(waiting_.find(number));
  if (Kept(number, bytes)) {
    const auto found = passed_.find(number);
    read = std::move(found->second);
    passed_bytes_ -= read.bytes.size();
    passed_.erase(found);
  } else {
    busy_ = true;
    if (bytes.size() != archive_bytes_) {
      // Not the bytes it was read from: nothing read before counts.
      ForgetLocked();
      archive_bytes_ = bytes.size();
      damaged_from_ = kUndamaged;
    }
    lock.unlock();
    read = number >= damaged_from_ ? EntryBytes{{}, damage_}
                                   : Walk(number, bytes, /*keep_passed=*/true);
    if (reading_ != nullptr) reading_->source.bytes = {};
    lock.lock();
    busy_ = false;
  }
  lock.unlock();
  turn_.notify_all();
  KeptArchives::Instance().Read(this);
  return read;
}

bool MemberCursors::Kept(std::uint64_t number, std::string_view bytes) const {
  return bytes.size() == archive_bytes_ && passed_.contains(number);
}

std::uint64_t MemberCursors::NextTurn() const {
  // The members ahead of the reading in their order, then (from the start again) those behind.
  const auto ahead = waiting_.lower_bound(reading_ != nullptr ? reading_->next : 0);
  return ahead != waiting_.end() ? *ahead : *waiting_.begin();
}

bool MemberCursors::TryForget() {
  const std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || busy_) return false;
  ForgetLocked();
  return true;
}

void MemberCursors::ForgetLocked() {
  reading_.reset();
  passed_.clear();
  passed_bytes_ = 0;
}

std::string MemberCursors::Open(std::string_view bytes) {
  openings.fetch_add(1, std::memory_order_relaxed);
  reading_ = std::make_unique<ArchiveReading>(library_);
  struct archive* reading = reading_->reading.get();
  reading_->source.bytes = bytes;
  library_.archive_read_support_filter_all(reading);
  library_.archive_read_support_format_all(reading);
  library_.archive_read_set_callback_data(reading, &reading_->source);
  library_.archive_read_set_read_callback(reading, ReadBlock);
  library_.archive_read_set_skip_callback(reading, SkipBytes);
  library_.archive_read_set_seek_callback(reading, SeekTo);
  if (library_.archive_read_open1(reading) == ARCHIVE_OK) return {};
  std::string problem = "cannot be read: " + ErrorOf(library_, reading);
  reading_.reset();
  return problem;
}

EntryBytes MemberCursors::Walk(std::uint64_t number, std::string_view bytes, bool keep_passed) {
  if (reading_ == nullptr || reading_->next > number) {
    if (std::string problem = Open(bytes); !problem.empty()) return {{}, std::move(problem)};
  }
  reading_->source.bytes = bytes;
  for (;;) {
    struct archive* reading = reading_->reading.get();
    struct archive_entry* header = nullptr;
    headers.fetch_add(1, std::memory_order_relaxed);
    const int result = library_.archive_read_next_header(reading, &header);
    if (result == ARCHIVE_EOF || result < ARCHIVE_WARN) {
      damaged_from_ = reading_->next;
      damage_ =
          "cannot be read: " + (result == ARCHIVE_EOF ? std::string("the archive ends before it")
                                                      : ErrorOf(library_, reading));
      reading_.reset();
      return {{}, damage_};
    }
    const std::uint64_t here = reading_->next++;
    const auto length = lengths_.find(here);
    if (here == number) {
      EntryBytes read = ReadData(library_, reading, length != lengths_.end() ? length->second : 0);
      // Damage may leave the reading unable to go on: the next member is found afresh.
      if (!read.problem.empty()) reading_.reset();
      return read;
    }
    if (!keep_passed || length == lengths_.end() || length->second > kMostPassedBytes) continue;
    EntryBytes passed = ReadData(library_, reading, length->second);
    if (!passed.problem.empty()) {
      // Passed over unread, as a walk to a member does, damage may not stop it.
      reading_.reset();
      return Walk(number, bytes, /*keep_passed=*/false);
    }
    Keep(here, std::move(passed));
  }
}

void MemberCursors::Keep(std::uint64_t number, EntryBytes read) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    while (!passed_.empty() && passed_bytes_ + read.bytes.size() > kMostPassedBytes) {
      passed_bytes_ -= passed_.begin()->second.bytes.size();
      passed_.erase(passed_.begin());
    }
    passed_bytes_ += read.bytes.size();
    passed_.emplace(number, std::move(read));
  }
  turn_.notify_all();
}

ArchiveReadingCounts ArchiveReadingCountsForTesting() {
  return {openings.load(std::memory_order_relaxed), headers.load(std::memory_order_relaxed)};
}

}  // namespace meldix::containers
