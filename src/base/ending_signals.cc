#include "base/ending_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace meldix::base {
namespace {

// A library pair or one picture is pending at a time; the room is far beyond that.
constexpr std::size_t kRegistrySlots = 64;
constexpr std::size_t kRegistryPathBytes = PATH_MAX;

enum SlotState : int { kFree = 0, kFilling = 1, kPending = 2 };

struct RegistrySlot {
  std::atomic<int> state{kFree};
  char path[kRegistryPathBytes] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads slot states");

// Zeros from the start (constinit: no code at start-up), so that its 256 KB of pages are not
// touched, nor given memory, before a target is registered.
constinit RegistrySlot registry[kRegistrySlots];

// The holds of every thread, and whether a handler is ending the program. A thread's own hold
// keeps signals from that thread only; in a program of several threads the handler runs on
// another one, so it waits here for every hold to end (a create and its registration take
// microseconds), and a thread that starts a hold after that waits for the end of the program.
std::atomic<int> g_holds{0};
std::atomic<bool> g_ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler reads the holds");
// Bounded, should the hold belong to the thread the handler interrupts (a crash inside one).
constexpr long kMostWaitForHoldsNanoseconds = 200'000'000;

long NanosecondsSince(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1'000'000'000L + (now.tv_nsec - start.tv_nsec);
}

// The scratch folder: its path, and whether it is to be removed.
constinit char g_scratch_path[kRegistryPathBytes] = {};
std::atomic<bool> g_scratch_registered{false};

// How deep below the scratch folder the handler goes (the converted files are a copy of the
// sources' folders), and how often it reads a directory again for names a removal made it skip.
constexpr int kMostScratchDepth = 16;
constexpr int kMostScratchPasses = 64;
constexpr std::size_t kDirectoryBufferBytes = 4096;
// The layout getdents64 fills in.
struct DirectoryRecord {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// One buffer a level: a handler takes nothing from the heap, and little from the stack.
alignas(DirectoryRecord) constinit char g_directory_buffers[kMostScratchDepth + 1]
                                                           [kDirectoryBufferBytes] = {};

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void RemoveTreeAt(int parent, const char* name, int depth) noexcept;

// Removes what `folder` holds, reading it with getdents64 into the buffer of `depth`: files
// and links unlinked, folders below entered while `depth` allows. True when a pass found
// nothing left to remove.
bool EmptyFolderPass(int folder, int depth) noexcept {
  char* buffer = g_directory_buffers[depth];
  bool found = false;
  for (;;) {
    const long got = ::syscall(SYS_getdents64, folder, buffer, kDirectoryBufferBytes);
    if (got <= 0) return !found;
    for (long at = 0; at < got;) {
      const auto* record = reinterpret_cast<const DirectoryRecord*>(buffer + at);
      at += record->length;
      if (IsDotOrDotDot(record->name)) continue;
      found = true;
      if (record->type != DT_DIR && ::unlinkat(folder, record->name, 0) == 0) continue;
      if (depth < kMostScratchDepth) RemoveTreeAt(folder, record->name, depth + 1);
    }
  }
}

// Removes the folder `name` of `parent` (AT_FDCWD for a full path) and what it holds, never
// following a link. Async-signal-safe.
void RemoveTreeAt(int parent, const char* name, int depth) noexcept {
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  for (int pass = 0; pass < kMostScratchPasses; ++pass) {
    if (EmptyFolderPass(folder, depth)) break;
    ::lseek(folder, 0, SEEK_SET);
  }
  ::close(folder);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

bool RegisterScratchFolder(const std::string& host_path) {
  g_scratch_registered.store(false);
  if (host_path.size() >= kRegistryPathBytes) return false;
  std::memcpy(g_scratch_path, host_path.c_str(), host_path.size() + 1);
  g_scratch_registered.store(true, std::memory_order_release);
  return true;
}

void UnregisterScratchFolder() noexcept { g_scratch_registered.store(false); }

int RegisterPendingTarget(const std::string& host_path) {
  if (host_path.size() >= kRegistryPathBytes) return -1;
  for (std::size_t slot = 0; slot < kRegistrySlots; ++slot) {
    int expected = kFree;
    if (!registry[slot].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(registry[slot].path, host_path.c_str(), host_path.size() + 1);
    registry[slot].state.store(kPending, std::memory_order_release);
    return static_cast<int>(slot);
  }
  return -1;
}

void UnregisterPendingTarget(int slot) noexcept {
  if (slot >= 0) registry[slot].state.store(kFree, std::memory_order_release);
}

void MarkProgramEnding() noexcept { g_ending.store(true); }

void RemovePendingTargetsOnSignal() noexcept {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (g_holds.load() > 0 && NanosecondsSince(start) < kMostWaitForHoldsNanoseconds) {
  }
  for (RegistrySlot& slot : registry) {
    if (slot.state.load(std::memory_order_acquire) == kPending) ::unlink(slot.path);
  }
  if (g_scratch_registered.load(std::memory_order_acquire)) {
    RemoveTreeAt(AT_FDCWD, g_scratch_path, 0);
  }
}

namespace {

HandBack g_hand_back = nullptr;

sigset_t EndingAndCrashSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : kEndingSignals) sigaddset(&signals, signal_number);
  for (int signal_number : kCrashSignals) sigaddset(&signals, signal_number);
  return signals;
}

void OnEndingSignal(int signal_number) {
  // The targets first: unlink cannot block, while a terminal that is not read may take nothing.
  MarkProgramEnding();
  RemovePendingTargetsOnSignal();
  if (g_hand_back != nullptr) g_hand_back();
  ::_exit(128 + signal_number);
}

void OnCrashSignal(int signal_number) {
  MarkProgramEnding();
  RemovePendingTargetsOnSignal();
  if (g_hand_back != nullptr) g_hand_back();
  // SA_RESETHAND has put the default action back; the signal raised again is held until this
  // handler returns and then takes that action.
  ::raise(signal_number);
}

void Install(int signal_number, void (*handler)(int), int flags, const sigset_t& held) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Every other ending signal waits while the first does its work.
  action.sa_mask = held;
  action.sa_flags = flags;
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t held = EndingAndCrashSignals();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
  g_holds.fetch_add(1);
  // A handler on another thread is ending the program and may be past the registry already:
  // nothing more is created; the end comes from that thread.
  while (g_ending.load()) ::pause();
}

EndingSignalsHeld::~EndingSignalsHeld() {
  g_holds.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

sigset_t SignalsHeldByHandlers() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : kEndingSignals) sigaddset(&signals, signal_number);
  sigaddset(&signals, SIGTTOU);
  return signals;
}

void InstallEndingSignalHandlers(HandBack hand_back) {
  g_hand_back = hand_back;
  const sigset_t held = SignalsHeldByHandlers();
  for (int signal_number : kEndingSignals) Install(signal_number, OnEndingSignal, 0, held);
  for (int signal_number : kCrashSignals) {
    Install(signal_number, OnCrashSignal, static_cast<int>(SA_RESETHAND), held);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace meldix::base
