#pragma once
// How long a test waits for a state before it gives up, and the one bounded polling loop for a
// state that no output announces. A deadline bounds a wait that ends as soon as its state is
// reached, so it costs nothing when the program is quick; a build that runs slower (the
// sanitizers) raises every deadline at once with MELDIX_TEST_DEADLINE_FACTOR, read here and
// nowhere else. Test code only; depends on the standard library.

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <string_view>
#include <thread>

namespace meldix::testing {

// The factor in MELDIX_TEST_DEADLINE_FACTOR: a number of at least 1 ("4", "2.5"); 1 when it is
// unset or anything else. Read from the environment the test started with, on first use.
inline double DeadlineFactor() {
  static const double kFactor = [] {
    constexpr std::string_view kName = "MELDIX_TEST_DEADLINE_FACTOR=";
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view setting(*entry);
      if (!setting.starts_with(kName)) continue;
      const std::string_view text = setting.substr(kName.size());
      double factor = 1;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
      return error == std::errc() && end == text.data() + text.size() && factor >= 1 ? factor : 1.0;
    }
    return 1.0;
  }();
  return kFactor;
}

// `nominal` times the deadline factor.
inline std::chrono::milliseconds Deadline(std::chrono::milliseconds nominal) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(nominal * DeadlineFactor());
}

// Checks `condition` every `interval` until it holds (true) or Deadline(`timeout`) has passed
// (false). For a state of a process or a file; output is waited for by reading it
// (ProgramProcess). A condition that costs a process of its own is checked less often.
template <typename Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(2)) {
  const auto deadline = std::chrono::steady_clock::now() + Deadline(timeout);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace meldix::testing
