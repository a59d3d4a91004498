#pragma once
// What a command tells people, on standard error: one line a problem, the files written with
// -v, a progress bar while a long run works (only on a terminal), and the summary at the end;
// and the exit status that follows from it. Lines of the sources worked on in parallel are
// written in the order of the sources, not of completion. Safe to use from several threads.
// Depends on the standard library only.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace meldix::cli {

enum class Verbosity { kQuiet, kNormal, kVerbose };

// The verbosity that -q and -v ask for; -q wins when both are given.
constexpr Verbosity VerbosityOf(bool quiet, bool verbose) {
  return quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal;
}

// One rule for every command: 0 when everything the sources hold was done; 1 when anything
// was skipped or failed (a damaged file, listed or not, included) or when the sources given
// hold no graphic at all; 2 for a usage error.
enum class ExitStatus : int { kDone = 0, kSomethingFailed = 1, kUsage = 2 };

// What each command says, once, of sources that hold no graphic and gave no other problem.
inline constexpr std::string_view kNoGraphicInSources = "the sources given hold no graphic";

// The lines one source gives, kept until the sources before it are reported.
class SourceLog {
 public:
  // Something skipped or failed: always shown, and the run ends with status 1.
  void Problem(std::string line);
  // A problem of a kind that may come once a target, thousands of times in a run (a target
  // that exists already): the first kShownRepeated of a run are shown, in source order, and
  // the rest counted (Reporter::RepeatedLeftOut).
  void RepeatedProblem(std::string line);
  // Worth knowing but nothing lost (a name DOS programs cannot open): always shown.
  void Warning(std::string line);
  // Worth a line unless quiet (a graphic scaled to fit).
  void Note(std::string line);
  // A file written: shown with -v only.
  void Wrote(std::string line);
  // The lines of `other` after these.
  void Append(SourceLog other);

 private:
  friend class Reporter;
  struct Line {
    Verbosity least;  // shown at this verbosity and above
    std::string text;
    bool repeated = false;
  };
  std::vector<Line> lines_;
  bool failed_ = false;
};

struct ProgressOptions {
  bool enabled = false;  // standard error is a terminal and the run is not quiet
  int columns = 80;
  // Shown only once the run has lasted this long.
  std::chrono::milliseconds delay{500};
};

class Reporter {
 public:
  Reporter(std::ostream& error, Verbosity verbosity, ProgressOptions progress = {});
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;
  ~Reporter();

  Verbosity verbosity() const { return verbosity_; }

  // A problem that belongs to no source (a usage slip found late, a target folder that cannot
  // be made): written at once, and the status becomes 1.
  void Problem(const std::string& line);
  void Warning(const std::string& line);
  // Written unless quiet (the summary).
  void Note(const std::string& line);

  // Reports `count` sources in order: `Complete(i, log)` hands over source i's lines, which are
  // written once every source before it is complete.
  void BeginSources(std::size_t count);
  void Complete(std::size_t index, SourceLog log);

  // The progress bar: `total` units of work (graphics); Advance as they are done; the bar is
  // drawn by a thread of its own a few times a second and removed by EndProgress.
  void BeginProgress(std::uint64_t total);
  void Advance(std::uint64_t done);
  void EndProgress();

  ExitStatus status() const;
  // The repeated problems not shown (after the first kShownRepeated).
  std::uint64_t RepeatedLeftOut() const;
  static constexpr std::uint64_t kShownRepeated = 10;

 private:
  void WriteLocked(const std::string& line);
  void DrawBarLocked();
  void ClearBarLocked();
  void ProgressLoop();

  std::ostream& error_;
  const Verbosity verbosity_;
  const ProgressOptions progress_options_;
  mutable std::mutex mutex_;
  bool failed_ = false;

  std::vector<SourceLog> pending_;
  std::vector<bool> complete_;
  std::size_t next_to_report_ = 0;
  std::uint64_t repeated_ = 0;

  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  bool bar_shown_ = false;
  bool progress_running_ = false;
  std::chrono::steady_clock::time_point progress_start_;
  std::condition_variable progress_wake_;
  std::thread progress_thread_;
};

}  // namespace meldix::cli
