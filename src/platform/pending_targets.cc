// PendingTargets of working_directory.h, and the registry through which a signal that ends the
// program removes the targets still pending. The registry is fixed in size and never
// allocates, so that the signal handler may walk it.

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/working_directory.h"

namespace meldix::platform {
namespace {

// A library pair or one picture is pending at a time; the room is far beyond that. A target
// that finds no room is still removed on a failure, only not on a signal.
constexpr std::size_t kRegistrySlots = 64;
constexpr std::size_t kRegistryPathBytes = PATH_MAX;

enum SlotState : int { kFree = 0, kFilling = 1, kPending = 2 };

struct RegistrySlot {
  std::atomic<int> state{kFree};
  char path[kRegistryPathBytes];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads slot states");

RegistrySlot registry[kRegistrySlots];

int RegisterPending(const std::string& host_path) {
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

void Unregister(int slot) noexcept {
  if (slot >= 0) registry[slot].state.store(kFree, std::memory_order_release);
}

// Holds back the signals that end the program (they stay pending, and come when it is
// released) while a target is created and registered: one that came in between would find a
// file on disk that the registry does not name yet, and leave it behind.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) sigaddset(&ending, signal_number);
    pthread_sigmask(SIG_BLOCK, &ending, &previous_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

void RemovePendingTargetsOnSignal() noexcept {
  for (RegistrySlot& slot : registry) {
    if (slot.state.load(std::memory_order_acquire) == kPending) ::unlink(slot.path);
  }
}

PendingTargets::PendingTargets(WorkingDirectory& directory) : directory_(directory) {}

PendingTargets::~PendingTargets() {
  for (Target& target : targets_) {
    target.file->Abandon();
    // Removed before it leaves the registry, so that a signal in between still removes it.
    directory_.Remove(target.file->host_path());
    Unregister(target.registry_slot);
  }
}

OutputFile& PendingTargets::Create(std::string_view name) {
  targets_.reserve(targets_.size() + 1);
  const EndingSignalsHeld held;
  auto file = std::make_unique<OutputFile>(directory_.Create(name));
  const int slot = RegisterPending(file->host_path());
  targets_.push_back({std::move(file), slot});
  return *targets_.back().file;
}

void PendingTargets::Keep() {
  for (Target& target : targets_) target.file->Close();
  for (Target& target : targets_) {
    Unregister(target.registry_slot);
    kept_.push_back(std::move(target.file));
  }
  targets_.clear();
}

}  // namespace meldix::platform
