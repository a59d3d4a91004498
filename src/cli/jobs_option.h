#pragma once
// The -j,--jobs option that every command working on several files at once takes: how many
// threads it may use, a whole number from 1 to kMostJobs, refused in words otherwise. Depends
// on CLI11 (declared only) and the standard library.

#include <string>

namespace CLI {
class App;
}

namespace meldix::cli {

// Far beyond the processors of any machine the program meets; more only costs memory.
inline constexpr unsigned kMostJobs = 1024;

// Adds -j,--jobs N to `app`, bound to `jobs` (left as it is when the option is not given), with
// `description` as its line of help. A value that is not a whole number from 1 to kMostJobs is
// a usage error: "--jobs: a whole number from 1 to 1,024 is needed, not 0".
void AddJobsOption(CLI::App& app, unsigned& jobs, const std::string& description);

}  // namespace meldix::cli
