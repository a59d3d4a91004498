#include "base/ending_signals.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

namespace meldix::base {
namespace {

// A library pair or one picture is pending at a time; the room is far beyond that.
constexpr std::size_t kRegistrySlots = 64;
constexpr std::size_t kRegistryPathBytes = PATH_MAX;

enum SlotState : int { kFree = 0, kFilling = 1, kPending = 2 };

struct RegistrySlot {
  std::atomic<int> state{kFree};
  char path[kRegistryPathBytes];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads slot states");

RegistrySlot registry[kRegistrySlots];

}  // namespace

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

void RemovePendingTargetsOnSignal() noexcept {
  for (RegistrySlot& slot : registry) {
    if (slot.state.load(std::memory_order_acquire) == kPending) ::unlink(slot.path);
  }
}

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) sigaddset(&ending, signal_number);
  pthread_sigmask(SIG_BLOCK, &ending, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace meldix::base
