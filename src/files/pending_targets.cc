// PendingTargets of working_directory.h: each target is registered with the ending-signal
// registry while it is pending, so that a signal that ends the program removes it too.

#include "base/ending_signals.h"
#include "files/working_directory.h"

namespace meldix::files {

PendingTargets::PendingTargets(WorkingDirectory& directory) : directory_(directory) {}

PendingTargets::~PendingTargets() {
  for (Target& target : targets_) {
    target.file->Abandon();
    // Removed before it leaves the registry, so that a signal in between still removes it.
    directory_.Remove(target.file->host_path());
    base::UnregisterPendingTarget(target.registry_slot);
  }
}

OutputFile& PendingTargets::Create(std::string_view name) {
  targets_.reserve(targets_.size() + 1);
  const base::EndingSignalsHeld held;
  auto file = std::make_unique<OutputFile>(directory_.Create(name));
  const int slot = base::RegisterPendingTarget(file->host_path());
  targets_.push_back({std::move(file), slot});
  return *targets_.back().file;
}

void PendingTargets::Keep() {
  for (Target& target : targets_) target.file->Close();
  for (Target& target : targets_) {
    base::UnregisterPendingTarget(target.registry_slot);
    kept_.push_back(std::move(target.file));
  }
  targets_.clear();
}

}  // namespace meldix::files
