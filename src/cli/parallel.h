#pragma once
// Work spread over threads: items taken in order by up to `jobs` threads, the calling thread
// one of them. Results go where the work function puts them (by index), so what is made does
// not depend on the number of threads. Depends on the standard library only.

#include <cstddef>
#include <functional>

namespace meldix::cli {

// Told when fewer threads could be made than were asked for (the system's limit of processes
// reached): how many work, the calling thread included, how many were asked for, and the
// errno of the failure.
using ThreadShortfall = std::function<void(std::size_t working, std::size_t asked, int error)>;

// Calls work(i) once for every i in [0, count), on up to `jobs` threads (at least one, the
// caller's). A thread that cannot be made leaves its share to those that could (at worst the
// caller's alone), and `shortfall` (when set) is told once. Returns when every call has
// returned. REQUIRES: `work` is safe to call from several threads at once for different items.
void ForEachItem(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                 const ThreadShortfall& shortfall = {});

// For tests: after `threads` more threads have been made by ForEachItem, making one fails as it
// does at the system's limit (EAGAIN); a negative number puts the system's own behaviour back.
void FailThreadsAfterForTesting(int threads);

}  // namespace meldix::cli
