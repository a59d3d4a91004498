#include "cli/convert_run.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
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
#include "files/host_files.h"
#include "imaging/raster.h"

namespace meldix::cli {
namespace {

// Pictures written by one work item: enough to keep the threads' overhead small, few enough
// that a library of a few hundred graphics still spreads over every core.
constexpr std::size_t kPicturesPerItem = 16;

// A unit of the write step: a batch of pictures, or one library.
struct Item {
  std::size_t source = 0;  // reported with this source
  std::vector<PictureJob> pictures;
  std::unique_ptr<LibraryJob> library;
};

// The items taken in turn from each source's: the kernel serialises creates and renames within
// a folder, so threads that work on the batches of one library after the other would queue
// there while other libraries' folders stand idle.
std::vector<std::size_t> RoundRobin(const std::vector<std::vector<std::size_t>>& items_of,
                                    std::size_t items) {
  std::vector<std::size_t> order;
  order.reserve(items);
  for (std::size_t round = 0; order.size() < items; ++round) {
    for (const std::vector<std::size_t>& source_items : items_of) {
      if (round < source_items.size()) order.push_back(source_items[round]);
    }
  }
  return order;
}

// What the plan asks of the file system, answered by the disk as it is when asked.
class DiskFacts final : public TargetFacts {
 public:
  bool IsFolder(const std::string& host_path) const override {
    return files::TypeOf(host_path) == files::PathType::kFolder;
  }
  std::string CanonicalPath(const std::string& host_path) const override {
    return files::CanonicalPath(host_path);
  }
  std::string NameAsFound(const std::string& host_folder, const std::string& name) const override {
    return files::NameAsFound(host_folder, name);
  }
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
  void Load();
  // The target on the sources' platform, when none is given (the first graphic's that has one).
  void SettlePlatform();
  // The plan made and its targets prepared; false (reported) when it is a usage error.
  bool Plan();
  void Prepare(ConvertPlan& plan);
  // A folder made for targets, once; false when it cannot be (reported in `log`), or when the
  // run is stopped (the source counted as not tried).
  bool EnsureFolder(const std::string& host, const std::string& shown, SourceLog& log);
  void AddPictures(std::size_t source, std::vector<PictureJob> pictures);
  void AddLibrary(std::size_t source, PlannedLibrary& planned);
  void Write();

  ConvertSettings settings_;  // the command's, with the target's platform settled
  const Environment& environment_;
  WriteSettings write_;  // the settings' own, with the run's stopped_by
  std::atomic<int> stopped_by_{0};
  Reporter reporter_;
  std::vector<Source> sources_;
  std::vector<LoadedSource> loaded_;
  std::vector<std::unique_ptr<CarriedSource>> carried_;  // by source; null: decoded
  std::vector<SourceLog> logs_;  // by source: what reading and planning it said
  std::vector<Item> items_;
  std::vector<ItemResult> results_;
  std::map<std::string, bool> folders_made_;  // by host folder
  std::uint64_t total_graphics_ = 0;
  std::uint64_t loaded_graphics_ = 0;  // the sources' graphics, before -g picks
  // Unresolved, unreadable, or dropped by the planning (no folder, a library name taken).
  std::uint64_t failed_sources_ = 0;
  std::uint64_t sources_not_tried_ = 0;  // by the planning, once the run was stopped
};

void ConvertRun::SettlePlatform() {
  for (const LoadedSource& loaded : loaded_) {
    for (const imaging::Graphic& graphic : loaded.graphics) {
      if (graphic.platform.empty()) continue;
      if (const formats::Format* on = table::FormatOnPlatform(*write_.to, graphic.platform)) {
        write_.to = on;
        settings_.write.to = on;
      }
      return;
    }
  }
}

void ConvertRun::Load() {
  Resolution resolution =
      ResolveSources(settings_.source_arguments, environment_.working_folder, settings_.walk);
  ReportResolution(resolution, reporter_);
  failed_sources_ += resolution.problems.size();
  sources_ = std::move(resolution.sources);
  loaded_ = LoadForConversion(sources_, settings_.load, write_, &carried_);
  logs_.assign(sources_.size(), SourceLog{});
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    LoadedSource& loaded = loaded_[i];
    if (!loaded.note.empty()) {
      logs_[i].Note(sources_[i].Shown() + ": " + loaded.note + "; not converted");
    }
    total_graphics_ += carried_[i] ? carried_[i]->library.graphics : loaded.graphics.size();
    failed_sources_ += !loaded.problems.empty();
    for (std::string& problem : loaded.problems) logs_[i].Problem(std::move(problem));
    if (loaded.left_out) logs_[i].Wrote(std::move(*loaded.left_out));
    if (loaded.tried) logs_[i].Wrote(std::move(*loaded.tried));
    // With -g, what a source may be is said once the plan has picked from it (Plan).
    if (settings_.graphic_words.empty()) {
      for (std::string& line : loaded.warnings) logs_[i].Warning(std::move(line));
    }
    for (std::string& note : loaded.notes) logs_[i].Note(std::move(note));
    if (settings_.invert) {
      for (imaging::Graphic& graphic : loaded.graphics) imaging::InvertInk(graphic);
    }
  }
}

bool ConvertRun::Plan() {
  if (!settings_.platform_given && !write_.to->platforms.empty()) SettlePlatform();
  PlanInput input;
  input.working_folder = environment_.working_folder;
  input.sources = &sources_;
  input.loaded = &loaded_;
  for (const std::unique_ptr<CarriedSource>& carried : carried_) {
    input.carried.push_back(carried != nullptr);
  }
  ConvertPlan plan = PlanConversion(input, settings_, DiskFacts{});
  loaded_graphics_ = total_graphics_;
  total_graphics_ -= plan.left_out;
  if (!settings_.graphic_words.empty()) {
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      const std::vector<bool>& picked = plan.picked[i];
      if (std::find(picked.begin(), picked.end(), true) == picked.end()) continue;
      for (std::string& line : loaded_[i].warnings) logs_[i].Warning(std::move(line));
    }
  }
  for (const std::string& line : plan.unmatched) reporter_.Problem(line);
  if (!plan.usage_error.empty()) {
    reporter_.Problem(plan.usage_error);
    return false;
  }
  Prepare(plan);
  return true;
}

// The plan's targets in its order: folders made, refusals and warnings logged, the rest made
// work items.
void ConvertRun::Prepare(ConvertPlan& plan) {
  for (PlannedTarget& target : plan.targets) {
    SourceLog& log = logs_[target.source];
    if (!target.refused.empty()) {
      log.Problem(std::move(target.refused));
      ++failed_sources_;
      continue;
    }
    if (!EnsureFolder(target.folder_host, target.folder_shown, log)) {
      if (stopped_by_.load(std::memory_order_relaxed) != 0) continue;
      if (!target.library) log.Problem(sources_[target.source].Shown() + ": not converted");
      continue;
    }
    for (std::string& warning : target.warnings) log.Warning(std::move(warning));
    if (target.library) {
      AddLibrary(target.source, *target.library);
    } else {
      AddPictures(target.source, std::move(target.pictures));
    }
  }
  // What libraries took has been moved into their jobs.
  if (write_.to->IsLibrary()) {
    for (LoadedSource& loaded : loaded_) loaded.graphics.clear();
  }
}

bool ConvertRun::EnsureFolder(const std::string& host, const std::string& shown, SourceLog& log) {
  if (stopped_by_.load(std::memory_order_relaxed) != 0) {
    ++sources_not_tried_;
    return false;
  }
  auto [found, inserted] = folders_made_.emplace(host, true);
  if (inserted) {
    if (const int error = files::MakeFolders(host); error != 0) {
      found->second = false;
      const bool stops = RepeatsForEveryTarget(error);
      if (stops) stopped_by_.store(error, std::memory_order_relaxed);
      log.Problem(ShownPath(shown.empty() ? "." : shown) + ": the folder cannot be made: " +
                  files::ErrorText(error) + std::string(stops ? kRunStops : ""));
    }
  }
  if (!found->second) ++failed_sources_;
  return found->second;
}

void ConvertRun::AddPictures(std::size_t source, std::vector<PictureJob> pictures) {
  Item item;
  item.source = source;
  for (PictureJob& job : pictures) {
    item.pictures.push_back(std::move(job));
    if (item.pictures.size() == kPicturesPerItem) {
      items_.push_back(std::move(item));
      item = Item{};
      item.source = source;
    }
  }
  if (!item.pictures.empty()) items_.push_back(std::move(item));
}

// The library's graphics moved out of the sources into its job, each with where it came from.
void ConvertRun::AddLibrary(std::size_t source, PlannedLibrary& planned) {
  auto job = std::make_unique<LibraryJob>();
  job->from = planned.from;
  if (planned.carried) job->carried = std::move(carried_[source]);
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
    job->graphics.push_back(std::move(loaded_[at.source].graphics[at.graphic]));
  }
  job->name_path = std::move(planned.name_path);
  job->data_path = std::move(planned.data_path);
  job->shown_name = std::move(planned.shown_name);
  job->shown_data = std::move(planned.shown_data);
  Item item;
  item.source = source;
  item.library = std::move(job);
  items_.push_back(std::move(item));
}

void ConvertRun::Write() {
  // Each source's lines: its planning lines, then its items' lines in item order.
  std::vector<std::size_t> items_left(sources_.size(), 0);
  for (const Item& item : items_) ++items_left[item.source];
  results_.assign(items_.size(), ItemResult{});
  std::vector<std::vector<std::size_t>> items_of(sources_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) items_of[items_[i].source].push_back(i);
  std::mutex completion;
  auto complete_source = [&](std::size_t source) {
    SourceLog log = std::move(logs_[source]);
    for (std::size_t item : items_of[source]) log.Append(std::move(results_[item].log));
    reporter_.Complete(source, std::move(log));
  };
  reporter_.BeginSources(sources_.size());
  for (std::size_t source = 0; source < sources_.size(); ++source) {
    if (items_left[source] == 0) complete_source(source);
  }
  reporter_.BeginProgress(total_graphics_);
  const std::vector<std::size_t> order = RoundRobin(items_of, items_.size());
  ForEachItem(
      order.size(), write_.jobs,
      [&](std::size_t next) {
        const std::size_t i = order[next];
        Item& item = items_[i];
        if (item.library) {
          WriteLibrary(*item.library, write_, reporter_, &results_[i]);
          item.library.reset();
        } else {
          WritePictures(item.pictures, write_, reporter_, &results_[i]);
        }
        bool last;
        {
          std::lock_guard lock(completion);
          last = --items_left[item.source] == 0;
        }
        if (last) complete_source(item.source);
      },
      [&](std::size_t working, std::size_t asked, int error) {
        if (settings_.verbosity != Verbosity::kVerbose) return;
        reporter_.Note("only " + base::WithThousands(working) + " of the " +
                       base::Counted(asked, "thread", "threads") + " asked for could be made (" +
                       files::ErrorText(error) + "); the work goes on on those");
      });
  reporter_.EndProgress();
}

int ConvertRun::Run() {
  Load();
  if (!Plan()) return static_cast<int>(ExitStatus::kUsage);
  Write();
  if (loaded_graphics_ == 0 && reporter_.status() == ExitStatus::kDone) {
    reporter_.Problem("nothing to convert: " + std::string(kNoGraphicInSources));
  }
  if (const std::uint64_t left_out = reporter_.RepeatedLeftOut(); left_out > 0) {
    reporter_.Warning("... and " + base::WithThousands(left_out) +
                      " more targets that exist already");
  }
  RunCounts counts = SumResults(results_);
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
