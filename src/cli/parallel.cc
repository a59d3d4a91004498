#include "cli/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

namespace meldix::cli {
namespace {

std::atomic<int> g_threads_before_failure{-1};

std::thread MakeThread(const std::function<void()>& run) {
  int left = g_threads_before_failure.load();
  while (left >= 0 && !g_threads_before_failure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    g_threads_before_failure.store(0);
    throw std::system_error(EAGAIN, std::generic_category(), "thread");
  }
  return std::thread(run);
}

}  // namespace

void ForEachItem(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                 const ThreadShortfall& shortfall) {
  std::atomic<std::size_t> next{0};
  const std::function<void()> worker = [&] {
    for (std::size_t item = next++; item < count; item = next++) work(item);
  };
  const std::size_t threads = std::min<std::size_t>(std::max(jobs, 1u), count);
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < threads; ++i) {
    // The one place a thread is made for the work: at the system's limit the threads made so
    // far (and the caller's) share the items instead of the run ending.
    try {
      helpers.push_back(MakeThread(worker));
    } catch (const std::system_error& error) {
      if (shortfall) shortfall(helpers.size() + 1, threads, error.code().value());
      break;
    }
  }
  worker();
  for (std::thread& helper : helpers) helper.join();
}

void FailThreadsAfterForTesting(int threads) { g_threads_before_failure.store(threads); }

}  // namespace meldix::cli
