#include "cli/convert_run.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/problem.h"
#include "cli/convert_plan.h"
#include "cli/convert_writing.h"
#include "cli/display.h"
#include "cli/image_target.h"
#include "cli/parallel.h"
#include "cli/report.h"
#include "cli/sources.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "imaging/raster.h"

namespace meldix::cli {
namespace {

// Pictures written by one work item: enough to keep the threads' overhead small, few enough
// that a library of a few hundred graphics still spreads over every core.
constexpr std::size_t kPicturesPerItem = 16;

// The bytes of graphics the sources being read and written hold together, about: a source is
// read only when the window has room for one more of the size they have had so far (the first
// is always read), and a picture's pixels are let go as soon as it is written, so that the next
// source is read while the last pictures of one are being written. A source larger than the
// window is read alone. 2 MiB holds a few libraries of 1,000 graphics at once, so the threads
// write into several folders (the kernel takes one folder's creations one at a time): 100,000
// graphics in libraries of 1,000 to PNG took 1.99 s at 1 MiB, 1.26 s at 2 MiB (1.20 s at 4),
// peaks 11.4, 12.9 and 15.9 MB.
constexpr std::size_t kWindowBytes = std::size_t{2} << 20;

// A unit of the write step: a batch of pictures, or one library; what it did.
struct Item {
  std::size_t source = 0;  // reported with this source
  std::vector<PictureJob> pictures;
  std::vector<std::size_t> graphics;  // the source's graphics they are of, let go once written
  std::unique_ptr<LibraryJob> library;
  ItemResult result;
};

// A source from when it is read until its lines are reported.
struct SourceWork {
  LoadedSource loaded;
  std::unique_ptr<CarriedSource> carried;  // null: decoded
  std::size_t bytes = 0;                   // what its graphics hold
  bool holds = true;                       // its graphics are still held (counted in live_)
  SourceLog log;                           // what reading and planning it said
  std::vector<std::unique_ptr<Item>> items;
  std::size_t next_item = 0;   // the next to write
  std::size_t items_left = 0;  // not yet written
};

// A source whose graphics hold at least this much is read on the first thread only: each
// thread allocates from an arena of its own, and an arena keeps the pages of the largest source
// it ever read, so that sources read on every thread would make the peak grow with the threads.
constexpr std::size_t kFirstThreadBytes = std::size_t{256} << 10;

// The allocator's arenas, at most: each thread otherwise gets one of its own, which keeps the
// pages of the most it ever held (a batch of pictures encoded, their lines), and the peak grows
// with the threads; a few serve the writing threads as well.
constexpr int kMostArenas = 4;

// What the heap holds for `graphics`.
std::size_t GraphicBytes(const std::vector<imaging::Graphic>& graphics) {
  std::size_t bytes = graphics.capacity() * sizeof(imaging::Graphic);
  for (const imaging::Graphic& graphic : graphics) {
    bytes += graphic.rows.capacity() + graphic.colours.capacity() + graphic.name.capacity();
  }
  return bytes;
}

// What the plan asks of the file system, answered by the disk as it was before the run wrote
// anything: a source is planned once those before it are written, and a file one of them wrote
// must not change how a later target is spelt (a library refused for a name taken says it as
// planned). Called under the run's lock.
class DiskFacts final : public TargetFacts {
 public:
  bool IsFolder(const std::string& host_path) const override {
    return files::TypeOf(host_path) == files::PathType::kFolder;
  }
  std::string CanonicalPath(const std::string& host_path) const override {
    return files::CanonicalPath(host_path);
  }
  std::string NameAsFound(const std::string& host_folder, const std::string& name) const override {
    // The first asked of a name is asked before any target of that name is written.
    const auto [found, first] =
        spelt_.try_emplace(files::FoldCase(files::JoinPath(host_folder, name)));
    if (first) {
      std::string as_found = files::NameAsFound(host_folder, name);
      if (files::TypeOf(files::JoinPath(host_folder, as_found)) != files::PathType::kMissing) {
        found->second = std::move(as_found);
      }
    }
    return found->second.empty() ? name : found->second;
  }

 private:
  // By the folded path asked: the file's name as the disk spelt it, empty when none was there.
  mutable std::map<std::string, std::string> spelt_;
};

ProgressOptions ProgressFor(const ConvertSettings& settings, const Environment& environment) {
  ProgressOptions progress;
  progress.enabled = environment.error_is_terminal && settings.verbosity != Verbosity::kQuiet;
  progress.columns = environment.error_columns;
  return progress;
}

class ConvertRun {
 public:
  ConvertRun(const ConvertSettings& settings, const Environment& environment)
      : settings_(settings),
        environment_(environment),
        write_(settings.write),
        reporter_(*environment.error, settings.verbosity, ProgressFor(settings, environment)) {
    write_.stopped_by = &stopped_by_;
  }

  int Run();

 private:
  // The steps of a run; see the top of convert_run.h.
  bool Begin();
  // What the plan must know of every source before the first is planned, from a pass that
  // reads each and lets it go: the target's platform, --graphic's picks, the progress bar's
  // count. Skipped when none of them is asked for.
  void Survey(std::optional<GraphicAt>* only_picked);
  void Stream();
  // One thread's share of Stream: items written, sources read and planned, until all is done.
  // Large sources are read by the first thread only (`first`).
  void Work(bool first);
  // Under the lock: whether another source may be read now, and the next item to write.
  bool MayRead(bool first) const;
  Item* TakeItem();
  SourceWork Read(std::size_t source) const;
  // Under the lock: the sources read, in order, planned and made items.
  void PlanReady();
  void PlanSource(std::size_t source, SourceWork& work);
  void TakeLoose(std::size_t source, SourceWork& work, const std::vector<bool>& picked);
  void Prepare(std::vector<PlannedTarget>& targets);
  // A folder made for targets, once; false when it cannot be (reported in `log`), or when the
  // run is stopped by a folder (the source counted as not tried).
  bool EnsureFolder(const std::string& host, const std::string& shown, SourceLog& log);
  void AddPictures(std::size_t source, SourceWork& work, std::vector<PictureJob> pictures);
  void AddLibrary(std::size_t source, SourceWork& work, PlannedLibrary& planned);
  void Queue(std::size_t source, SourceWork& work);
  // Under the lock: an item of `source` written; its graphics let go and its lines reported
  // once all are.
  void ItemDone(std::size_t source, std::size_t freed);
  // The pixels of the graphics `item` has written let go; the bytes they held.
  std::size_t LetGo(Item& item);
  void Release(std::size_t source);
  int Finish();

  ConvertSettings settings_;  // the command's, with the target's platform settled
  const Environment& environment_;
  WriteSettings write_;  // the settings' own, with the run's stopped_by
  std::atomic<int> stopped_by_{0};
  bool stopped_by_folder_ = false;  // a folder that cannot be made stopped it
  Reporter reporter_;
  std::vector<Source> sources_;
  DiskFacts disk_;
  std::unique_ptr<ConvertPlanner> planner_;
  std::map<std::string, bool> folders_made_;  // by host folder
  std::uint64_t total_graphics_ = 0;          // for the progress bar
  std::uint64_t loaded_graphics_ = 0;         // the sources' graphics, before -g picks
  // Unresolved, unreadable, or dropped by the planning (no folder, a library name taken).
  std::uint64_t failed_sources_ = 0;
  std::uint64_t sources_not_tried_ = 0;  // by the planning, once the run was stopped
  ItemResult counts_;

  // The stream, under `mutex_`.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::size_t, SourceWork> works_;  // by source: read and not yet reported
  std::deque<std::size_t> ready_;            // sources with items to write, taken in turn
  std::size_t next_to_read_ = 0;
  std::size_t next_to_plan_ = 0;
  std::size_t reading_ = 0;
  std::size_t live_ = 0;        // sources read or being read whose graphics are held
  std::size_t live_bytes_ = 0;  // what they hold
  std::size_t read_count_ = 0;  // sources read so far, and their bytes
  std::size_t read_bytes_ = 0;
  std::size_t most_live_ = 1;
  bool finished_ = false;  // every source planned, the loose pictures' library too
  // Into a library: the loose pictures' graphics, held for their library in planned order, and
  // the source its lines are reported with (reported last of all).
  std::vector<imaging::Graphic> loose_graphics_;
  std::size_t loose_taken_ = 0;
  std::optional<std::size_t> loose_source_;
};

int ConvertRun::Run() {
  if (!Begin()) return static_cast<int>(ExitStatus::kUsage);
  Stream();
  return Finish();
}

bool ConvertRun::Begin() {
  Resolution resolution =
      ResolveSources(settings_.source_arguments, environment_.working_folder, settings_.walk);
  ReportResolution(resolution, reporter_);
  failed_sources_ += resolution.problems.size();
  sources_ = std::move(resolution.sources);
  std::optional<GraphicAt> only_picked;
  Survey(&only_picked);
  PlanInput input;
  input.working_folder = environment_.working_folder;
  input.sources = &sources_;
  planner_ = std::make_unique<ConvertPlanner>(input, settings_, disk_);
  const std::string usage_error = planner_->Begin(only_picked);
  if (!usage_error.empty()) {
    reporter_.Problem(usage_error);
    return false;
  }
  if (write_.to->IsLibrary()) {
    for (std::size_t i = sources_.size(); i-- > 0;) {
      if (sources_[i].IsLibrary()) continue;
      loose_source_ = i;
      break;
    }
  }
  return true;
}

void ConvertRun::Survey(std::optional<GraphicAt>* only_picked) {
  const bool settle = !settings_.platform_given && !write_.to->platforms.empty();
  const bool progress = ProgressFor(settings_, environment_).enabled;
  PlanInput input;
  input.working_folder = environment_.working_folder;
  input.sources = &sources_;
  const bool one_picture = ConvertPlanner(input, settings_, disk_).MayNameOnePicture();
  if (!settle && !progress && !one_picture && settings_.graphic_words.empty()) return;
  PickSurvey picks(settings_);
  bool settled = false;
  // A window of sources read at a time, on the run's threads, and each let go once told.
  const std::size_t window = std::max<std::size_t>(write_.jobs, 1);
  for (std::size_t first = 0; first < sources_.size(); first += window) {
    const std::size_t count = std::min(window, sources_.size() - first);
    std::vector<SourceWork> read(count);
    ForEachItem(count, write_.jobs, [&](std::size_t i) { read[i] = Read(first + i); });
    for (std::size_t i = 0; i < count; ++i) {
      const SourceWork& work = read[i];
      picks.Add(first + i, work.loaded);
      total_graphics_ +=
          work.carried ? work.carried->library.graphics : work.loaded.graphics.size();
      for (const imaging::Graphic& graphic : work.loaded.graphics) {
        // The target on the sources' platform, when none is given (the first graphic's that
        // has one).
        if (!settle || settled || graphic.platform.empty()) continue;
        settled = true;
        if (const formats::Format* on = table::FormatOnPlatform(*write_.to, graphic.platform)) {
          write_.to = on;
          settings_.write.to = on;
        }
      }
    }
  }
  total_graphics_ -= picks.LeftOut();
  *only_picked = picks.OnlyPicked();
  for (const std::string& line : picks.Unmatched()) reporter_.Problem(line);
}

SourceWork ConvertRun::Read(std::size_t source) const {
  SourceWork work;
  work.loaded = LoadForConversion(sources_[source], settings_.load, write_, &work.carried);
  if (settings_.invert) {
    for (imaging::Graphic& graphic : work.loaded.graphics) imaging::InvertInk(graphic);
  }
  work.bytes = GraphicBytes(work.loaded.graphics);
  return work;
}

void ConvertRun::Stream() {
#if defined(__GLIBC__)
  // glibc's mallopt takes the allocator's own lock; it is set before the run's threads are made.
  // NOLINTNEXTLINE(concurrency-mt-unsafe)
  mallopt(M_ARENA_MAX, kMostArenas);
#endif
  most_live_ = 2 * std::max<std::size_t>(write_.jobs, 1) + 2;
  reporter_.BeginSources(sources_.size());
  reporter_.BeginProgress(total_graphics_);
  {
    std::lock_guard lock(mutex_);
    PlanReady();  // a run of no source is finished as it starts
  }
  const unsigned threads = std::max(write_.jobs, 1u);
  ForEachItem(
      threads, threads, [&](std::size_t thread) { Work(thread == 0); },
      [&](std::size_t working, std::size_t asked, int error) {
        if (settings_.verbosity != Verbosity::kVerbose) return;
        reporter_.Note("only " + base::WithThousands(working) + " of the " +
                       base::Counted(asked, "thread", "threads") + " asked for could be made (" +
                       files::ErrorText(error) + "); the work goes on on those");
      });
  reporter_.EndProgress();
}

void ConvertRun::Work(bool first) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (MayRead(first)) {
      const std::size_t source = next_to_read_++;
      ++reading_;
      ++live_;
      lock.unlock();
      SourceWork work = Read(source);
      lock.lock();
      --reading_;
      ++read_count_;
      read_bytes_ += work.bytes;
      live_bytes_ += work.bytes;
      works_.emplace(source, std::move(work));
      PlanReady();
      changed_.notify_all();
      continue;
    }
    if (Item* item = TakeItem()) {
      lock.unlock();
      if (item->library) {
        WriteLibrary(*item->library, write_, reporter_, &item->result);
        item->library.reset();
      } else {
        WritePictures(item->pictures, write_, reporter_, &item->result);
        item->pictures = {};
      }
      const std::size_t freed = LetGo(*item);
      lock.lock();
      ItemDone(item->source, freed);
      changed_.notify_all();
      continue;
    }
    if (finished_ && works_.empty()) return;
    changed_.wait(lock);
  }
}

bool ConvertRun::MayRead(bool first) const {
  if (next_to_read_ >= sources_.size()) return false;
  const std::size_t each = read_count_ == 0 ? kWindowBytes : read_bytes_ / read_count_;
  if (!first && each >= kFirstThreadBytes) return false;
  if (live_ == 0) return true;
  if (live_ >= most_live_) return false;
  return live_bytes_ + (reading_ + 1) * each <= kWindowBytes;
}

Item* ConvertRun::TakeItem() {
  if (ready_.empty()) return nullptr;
  // The sources' items in turn: the kernel serialises creates and renames within a folder, so
  // threads that all work on one library's batches would queue there while another library's
  // folder stands idle.
  const std::size_t source = ready_.front();
  ready_.pop_front();
  SourceWork& work = works_.at(source);
  Item* item = work.items[work.next_item++].get();
  if (work.next_item < work.items.size()) ready_.push_back(source);
  return item;
}

void ConvertRun::PlanReady() {
  while (next_to_plan_ < sources_.size()) {
    const auto found = works_.find(next_to_plan_);
    if (found == works_.end()) return;  // not read yet
    PlanSource(next_to_plan_++, found->second);
  }
  if (finished_) return;
  std::vector<PlannedTarget> targets;
  planner_->Finish(&targets);
  Prepare(targets);
  loose_graphics_ = {};
  finished_ = true;
  if (loose_source_) {
    SourceWork& work = works_.at(*loose_source_);
    Queue(*loose_source_, work);
    if (work.items_left == 0) Release(*loose_source_);
  }
}

void ConvertRun::PlanSource(std::size_t source, SourceWork& work) {
  LoadedSource& loaded = work.loaded;
  SourceLog& log = work.log;
  if (!loaded.note.empty()) {
    log.Note(sources_[source].Shown() + ": " + loaded.note + "; not converted");
  }
  loaded_graphics_ += work.carried ? work.carried->library.graphics : loaded.graphics.size();
  failed_sources_ += !loaded.problems.empty();
  for (std::string& problem : loaded.problems) log.Problem(std::move(problem));
  if (loaded.left_out) log.Wrote(std::move(*loaded.left_out));
  if (loaded.tried) log.Wrote(std::move(*loaded.tried));
  // With -g, what a source may be is said once the plan has picked from it.
  if (settings_.graphic_words.empty()) {
    for (std::string& line : loaded.warnings) log.Warning(std::move(line));
  }
  for (std::string& note : loaded.notes) log.Note(std::move(note));
  std::vector<PlannedTarget> targets;
  std::vector<bool> picked;
  planner_->Plan(source, loaded, work.carried != nullptr, &targets, &picked);
  if (std::find(picked.begin(), picked.end(), true) != picked.end()) {
    for (std::string& line : loaded.warnings) log.Warning(std::move(line));
  }
  if (loose_source_ && !sources_[source].IsLibrary()) TakeLoose(source, work, picked);
  Prepare(targets);
  Queue(source, work);
  if (work.items_left == 0) Release(source);
}

// Into a library, a loose picture's graphics picked are held for the library of them all.
void ConvertRun::TakeLoose(std::size_t /*source*/, SourceWork& work,
                           const std::vector<bool>& picked) {
  std::vector<imaging::Graphic>& graphics = work.loaded.graphics;
  for (std::size_t g = 0; g < graphics.size(); ++g) {
    if (picked.empty() || picked[g]) loose_graphics_.push_back(std::move(graphics[g]));
  }
}

// The plan's targets in its order: folders made, refusals and warnings logged, the rest made
// work items.
void ConvertRun::Prepare(std::vector<PlannedTarget>& targets) {
  for (PlannedTarget& target : targets) {
    SourceWork& work = works_.at(target.source);
    SourceLog& log = work.log;
    if (!target.refused.empty()) {
      log.Problem(std::move(target.refused));
      ++failed_sources_;
      continue;
    }
    if (!EnsureFolder(target.folder_host, target.folder_shown, log)) {
      if (stopped_by_folder_) continue;
      if (!target.library) log.Problem(sources_[target.source].Shown() + ": not converted");
      continue;
    }
    for (std::string& warning : target.warnings) log.Warning(std::move(warning));
    if (target.library) {
      AddLibrary(target.source, work, *target.library);
    } else {
      AddPictures(target.source, work, std::move(target.pictures));
    }
  }
}

bool ConvertRun::EnsureFolder(const std::string& host, const std::string& shown, SourceLog& log) {
  // Only a folder stops the planning: a failure to write stops what is written instead, so
  // that the targets planned are the same whenever it comes.
  if (stopped_by_folder_) {
    ++sources_not_tried_;
    return false;
  }
  auto [found, inserted] = folders_made_.emplace(host, true);
  if (inserted) {
    if (const int error = files::MakeFolders(host); error != 0) {
      found->second = false;
      const bool stops = RepeatsForEveryTarget(error);
      if (stops) {
        stopped_by_folder_ = true;
        stopped_by_.store(error, std::memory_order_relaxed);
      }
      log.Problem(ShownPath(shown.empty() ? "." : shown) + ": the folder cannot be made: " +
                  files::ErrorText(error) + std::string(stops ? kRunStops : ""));
    }
  }
  if (!found->second) ++failed_sources_;
  return found->second;
}

void ConvertRun::AddPictures(std::size_t source, SourceWork& work,
                             std::vector<PictureJob> pictures) {
  auto item = std::make_unique<Item>();
  item->source = source;
  const imaging::Graphic* first = work.loaded.graphics.data();
  for (PictureJob& job : pictures) {
    item->graphics.push_back(static_cast<std::size_t>(job.graphic - first));
    item->pictures.push_back(std::move(job));
    if (item->pictures.size() == kPicturesPerItem) {
      work.items.push_back(std::move(item));
      item = std::make_unique<Item>();
      item->source = source;
    }
  }
  if (!item->pictures.empty()) work.items.push_back(std::move(item));
}

// The library's graphics moved into its job, each with where it came from: a library source's
// from the source, the loose pictures' from those held for them.
void ConvertRun::AddLibrary(std::size_t source, SourceWork& work, PlannedLibrary& planned) {
  auto job = std::make_unique<LibraryJob>();
  job->from = planned.from;
  if (planned.carried) job->carried = std::move(work.carried);
  std::size_t files = 0;
  for (std::size_t i = 0; i < planned.graphics.size(); ++i) {
    files += i == 0 || planned.graphics[i].source != planned.graphics[i - 1].source;
  }
  job->shown_files.reserve(files);
  job->origins.reserve(planned.graphics.size());
  job->graphics.reserve(planned.graphics.size());
  for (std::size_t i = 0; i < planned.graphics.size(); ++i) {
    const GraphicAt at = planned.graphics[i];
    const Source& from = sources_[at.source];
    // A library's graphics by their numbers in its data file, a picture by its file.
    if (i == 0 || at.source != planned.graphics[i - 1].source) {
      job->shown_files.push_back(
          ShownPath(planned.from != nullptr ? from.shown_data_path : from.shown_path));
    }
    job->origins.push_back(
        {&job->shown_files.back(), planned.from != nullptr ? static_cast<int>(at.graphic) + 1 : 0});
    job->graphics.push_back(from.IsLibrary()
                                ? std::move(works_.at(at.source).loaded.graphics[at.graphic])
                                : std::move(loose_graphics_[loose_taken_++]));
  }
  job->name_path = std::move(planned.name_path);
  job->data_path = std::move(planned.data_path);
  job->shown_name = std::move(planned.shown_name);
  job->shown_data = std::move(planned.shown_data);
  auto item = std::make_unique<Item>();
  item->source = source;
  item->library = std::move(job);
  work.items.push_back(std::move(item));
}

void ConvertRun::Queue(std::size_t source, SourceWork& work) {
  work.items_left = work.items.size() - work.next_item;
  if (work.items_left > 0) ready_.push_back(source);
}

std::size_t ConvertRun::LetGo(Item& item) {
  if (item.graphics.empty()) return 0;
  // Each graphic is written by one item only; the source's vector stays as it is until its
  // last item is done.
  std::vector<imaging::Graphic>& graphics = [&]() -> std::vector<imaging::Graphic>& {
    std::lock_guard lock(mutex_);
    return works_.at(item.source).loaded.graphics;
  }();
  std::size_t freed = 0;
  for (const std::size_t i : item.graphics) {
    imaging::Graphic& graphic = graphics[i];
    freed += graphic.rows.capacity() + graphic.colours.capacity();
    std::string().swap(graphic.rows);
    std::vector<std::uint8_t>().swap(graphic.colours);
  }
  item.graphics = {};
  return freed;
}

void ConvertRun::ItemDone(std::size_t source, std::size_t freed) {
  SourceWork& work = works_.at(source);
  freed = std::min(freed, work.bytes);
  work.bytes -= freed;
  live_bytes_ -= freed;
  if (--work.items_left == 0) Release(source);
}

void ConvertRun::Release(std::size_t source) {
  SourceWork& work = works_.at(source);
  if (work.holds) {
    work.holds = false;
    --live_;
    live_bytes_ -= work.bytes;
    work.loaded.graphics = {};
    work.carried.reset();
  }
  // The loose pictures' library is reported with the last of them.
  if (loose_source_ == source && !finished_) return;
  SourceLog log = std::move(work.log);
  for (std::unique_ptr<Item>& item : work.items) {
    log.Append(std::move(item->result.log));
    AddCounts(item->result, &counts_);
  }
  reporter_.Complete(source, std::move(log));
  works_.erase(source);
}

int ConvertRun::Finish() {
  if (loaded_graphics_ == 0 && reporter_.status() == ExitStatus::kDone) {
    reporter_.Problem("nothing to convert: " + std::string(kNoGraphicInSources));
  }
  if (const std::uint64_t left_out = reporter_.RepeatedLeftOut(); left_out > 0) {
    reporter_.Warning("... and " + base::WithThousands(left_out) +
                      " more targets that exist already");
  }
  RunCounts counts;
  counts.total = counts_;
  counts.failed_sources = failed_sources_;
  counts.sources_not_tried = sources_not_tried_;
  counts.stopped_by = stopped_by_.load();
  reporter_.Note(ConvertSummary(counts, write_.to->IsLibrary()));
  return static_cast<int>(reporter_.status());
}

}  // namespace

int RunConversion(const ConvertSettings& settings, const Environment& environment) {
  if (settings.image.Given()) {
    return RunIntoImage(settings, environment, [&environment](const ConvertSettings& into_folder) {
      return ConvertRun(into_folder, environment).Run();
    });
  }
  return ConvertRun(settings, environment).Run();
}

}  // namespace meldix::cli
