/*
 * Holds back the lines of sources worked on in parallel and writes them to one stream in source
 * order, with a progress bar that makes way for them. Each source fills its own SourceLog without
 * a lock; Reporter::Complete takes it over, and the lines come out once all earlier sources are
 * in. One mutex covers the stream, the counts and the bar, and functions ending in Locked expect
 * the caller to hold it. A problem marks the run as failed even when its line is not shown.
 */
#include "cli/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/problem.h"

namespace meldix::cli {

void SourceLog::Problem(std::string line) {
  lines_.push_back({Verbosity::kQuiet, std::move(line)});
  failed_ = true;
}
// The true marks the line as repeated. It is not counted here but in Reporter::Complete, so that
// the limit holds over the whole run and follows source order.
void SourceLog::RepeatedProblem(std::string line) {
  lines_.push_back({Verbosity::kQuiet, std::move(line), true});
  failed_ = true;
}
void SourceLog::Warning(std::string line) {
  lines_.push_back({Verbosity::kQuiet, std::move(line)});
}
void SourceLog::Note(std::string line) { lines_.push_back({Verbosity::kNormal, std::move(line)}); }
void SourceLog::Wrote(std::string line) {
  lines_.push_back({Verbosity::kVerbose, std::move(line)});
}

void SourceLog::Append(SourceLog other) {
  for (Line& line : other.lines_) lines_.push_back(std::move(line));
  failed_ |= other.failed_;
}

Reporter::Reporter(std::ostream& error, Verbosity verbosity, ProgressOptions progress)
    : error_(error), verbosity_(verbosity), progress_options_(progress) {}

Reporter::~Reporter() { EndProgress(); }

void Reporter::Problem(const std::string& line) {
  std::lock_guard lock(mutex_);
  failed_ = true;
  WriteLocked(line);
}

void Reporter::Warning(const std::string& line) {
  std::lock_guard lock(mutex_);
  WriteLocked(line);
}

void Reporter::Note(const std::string& line) {
  if (verbosity_ == Verbosity::kQuiet) return;
  std::lock_guard lock(mutex_);
  WriteLocked(line);
}

void Reporter::BeginSources(std::size_t count) {
  std::lock_guard lock(mutex_);
  pending_.assign(count, SourceLog{});
  complete_.assign(count, false);
  next_to_report_ = 0;
}

// With three sources, if 2 completes first nothing is written; when 0 completes, its lines go out
// and the loop stops at 1, whose completion then releases both 1 and 2. REQUIRES: index is below
// the count given to BeginSources.
void Reporter::Complete(std::size_t index, SourceLog log) {
  std::lock_guard lock(mutex_);
  pending_[index] = std::move(log);
  complete_[index] = true;
  while (next_to_report_ < complete_.size() && complete_[next_to_report_]) {
    SourceLog& ready = pending_[next_to_report_];
    failed_ |= ready.failed_;
    for (const SourceLog::Line& line : ready.lines_) {
      // The count goes on past the limit: the 11th repeated line makes it 11, is skipped, and
      // RepeatedLeftOut gives 11 - 10 = 1.
      if (line.repeated && ++repeated_ > kShownRepeated) continue;
      if (verbosity_ >= line.least) WriteLocked(line.text);
    }
    // Frees the text already written, so a long run holds only the logs still waiting.
    ready = SourceLog{};
    ++next_to_report_;
  }
}

void Reporter::BeginProgress(std::uint64_t total) {
  if (!progress_options_.enabled) return;
  std::lock_guard lock(mutex_);
  total_ = total;
  done_ = 0;
  progress_start_ = std::chrono::steady_clock::now();
  // A run at the system's limit of processes goes on without its bar.
  try {
    // The new thread's loop first waits for the mutex held here, so it cannot see
    // progress_running_ before it is true. If the thread cannot be made, the flag stays false and
    // EndProgress has nothing to join.
    progress_thread_ = std::thread([this] { ProgressLoop(); });
    progress_running_ = true;
  } catch (const std::system_error&) {
  }
}

void Reporter::Advance(std::uint64_t done) {
  if (!progress_options_.enabled) return;
  std::lock_guard lock(mutex_);
  done_ += done;
}

void Reporter::EndProgress() {
  {
    std::lock_guard lock(mutex_);
    if (!progress_running_) return;
    progress_running_ = false;
    ClearBarLocked();
  }
  progress_wake_.notify_all();
  // Joined with the mutex released: the loop must take it again to leave its wait, and holding it
  // here would block both threads for good.
  progress_thread_.join();
}

std::uint64_t Reporter::RepeatedLeftOut() const {
  std::lock_guard lock(mutex_);
  return repeated_ > kShownRepeated ? repeated_ - kShownRepeated : 0;
}

ExitStatus Reporter::status() const {
  std::lock_guard lock(mutex_);
  return failed_ ? ExitStatus::kSomethingFailed : ExitStatus::kDone;
}

void Reporter::WriteLocked(const std::string& line) {
  const bool redraw = bar_shown_;
  ClearBarLocked();
  error_ << line << '\n';
  if (redraw) DrawBarLocked();
  error_.flush();
}

void Reporter::ClearBarLocked() {
  if (!bar_shown_) return;
  error_ << "\r\033[K";
  error_.flush();
  bar_shown_ = false;
}

// "[#########.........]  1,200 of 2,000 graphics  4,100/s  0:01 left", cut to the width.
void Reporter::DrawBarLocked() {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - progress_start_).count();
  // With 1,200 of 2,000 done after 4 seconds, the rate is 300 a second and the 800 left take 2.67
  // seconds, shown as 0:03. A rate of 0 gives 0:00 instead of a division by zero.
  const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
  const std::uint64_t left_units = total_ > done_ ? total_ - done_ : 0;
  const long left_seconds = rate > 0 ? std::lround(static_cast<double>(left_units) / rate) : 0;
  char time_left[32];
  std::snprintf(time_left, sizeof time_left, "%ld:%02ld left", left_seconds / 60,
                left_seconds % 60);
  std::string line =
      "  " + base::WithThousands(done_) + " of " + base::WithThousands(total_) + " graphics  " +
      base::WithThousands(static_cast<std::uint64_t>(std::lround(rate))) + "/s  " + time_left;
  // Keeps one column free at the edge and two for the brackets. At 80 columns, a text of 43
  // characters leaves 80 - 1 - 43 - 2 = 34 for the bar; at 1,200 of 2,000, 20 are '#' and 14 are
  // '.', 79 characters in all.
  const int room = progress_options_.columns - 1 - static_cast<int>(line.size()) - 2;
  if (room >= 10) {
    const int width = std::min(room, 40);
    const int filled =
        total_ == 0 ? width
                    : static_cast<int>(static_cast<double>(width) * static_cast<double>(done_) /
                                       static_cast<double>(total_));
    line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), '.') + "]" + line;
  }
  if (static_cast<int>(line.size()) >= progress_options_.columns) {
    line.resize(static_cast<std::size_t>(std::max(progress_options_.columns - 1, 0)));
  }
  error_ << '\r' << line << "\033[K";
  error_.flush();
  bar_shown_ = true;
}

void Reporter::ProgressLoop() {
  std::unique_lock lock(mutex_);
  const auto show_from = progress_start_ + progress_options_.delay;
  while (progress_running_) {
    progress_wake_.wait_for(lock, std::chrono::milliseconds(100));
    // The wait lets go of the mutex, so EndProgress may have cleared the bar meanwhile; without
    // this second look at the flag it would be drawn again after its removal.
    if (progress_running_ && std::chrono::steady_clock::now() >= show_from) DrawBarLocked();
  }
}

}  // namespace meldix::cli
