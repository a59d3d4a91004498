#pragma once
// Work spread over threads: items taken in order by up to `jobs` threads, the calling thread
// one of them. Results go where the work function puts them (by index), so what is made does
// not depend on the number of threads. Depends on the standard library only.

#include <cstddef>
#include <functional>

namespace meldix::cli {

// Calls work(i) once for every i in [0, count), on up to `jobs` threads (at least one, the
// caller's). Returns when every call has returned. REQUIRES: `work` is safe to call from
// several threads at once for different items.
void ForEachItem(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work);

}  // namespace meldix::cli
