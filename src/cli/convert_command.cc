// `meldix convert SOURCE... --to KIND [-o TARGET] [options]`: every kind to every kind. The run
// has three steps: every source is read and decoded (in parallel); the targets are planned in
// the order of the sources (names, folders), so that they never depend on which thread is
// quicker; then the targets are encoded and written (in parallel, a large library's pictures in
// batches), each file staged and put in place only when complete. Lines are reported in the
// order of the sources.

#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/convert_writing.h"
#include "cli/display.h"
#include "cli/parallel.h"
#include "cli/report.h"
#include "cli/sources.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/host_name.h"
#include "formats/format_table.h"
#include "formats/problem.h"
#include "formats/target_naming.h"

namespace meldix::cli {
namespace {

using formats::Graphic;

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

class ConvertCommand : public Command {
 public:
  std::string_view name() const override { return "convert"; }
  std::string_view summary() const override {
    return "convert libraries and pictures to another kind";
  }
  void Define(CLI::App& app) override;
  int Run(const Environment& environment) override;

 private:
  // The steps of a run; see the top of the file.
  bool Configure(const Environment& environment);
  void Load(const Environment& environment, Reporter& reporter);
  bool Plan(const Environment& environment, Reporter& reporter);
  void Write(Reporter& reporter);
  // Planning: pictures out (the folder each source's pictures go to), and libraries out.
  void PlanPictureTargets(const Environment& environment);
  void PlanPictures(std::size_t source_index, const std::string& folder_host,
                    const std::string& folder_shown, int first_number);
  bool PlanLibraryTargets(const Environment& environment, Reporter& reporter);
  // Where the library target made from `base` goes (with -o NAME, NAME), once per name.
  void PlaceLibrary(const Environment& environment, std::size_t source_index,
                    const std::string& base, const std::string& subfolder,
                    std::unique_ptr<LibraryJob> job);
  void PlanLooseLibrary(const Environment& environment);
  std::string Usage(const std::string& what) const {
    return "meldix convert: " + what + " (see 'meldix convert --help')";
  }
  // A folder made for the pictures, once; false (reported under `source`) when it cannot be.
  bool EnsureFolder(const std::string& host, const std::string& shown, std::size_t source);

  std::vector<std::string> source_arguments_;
  std::string to_text_;
  std::string output_;
  bool recursive_ = false;
  bool force_ = false;
  bool aspect_ = false;
  int threshold_ = 128;
  bool dither_ = false;
  std::string fit_text_;
  bool quiet_ = false;
  bool verbose_ = false;
  unsigned jobs_ = 0;

  Settings settings_;
  bool output_is_folder_ = false;
  std::uint64_t total_graphics_ = 0;
  std::uint64_t failed_sources_ = 0;
  std::uint64_t unresolved_ = 0;
  std::vector<ItemResult> results_;
  std::vector<Source> sources_;
  std::vector<LoadedSource> loaded_;
  std::vector<SourceLog> planning_logs_;
  std::vector<Item> items_;
  std::map<std::string, formats::FolderNames> folder_names_;  // by host folder
  std::map<std::string, bool> folders_made_;                  // by host folder
  std::map<std::string, std::size_t> library_targets_;        // folded host path -> source
};

void ConvertCommand::Define(CLI::App& app) {
  app.add_option("SOURCE", source_arguments_,
                 "libraries (either file, or the base name), pictures or folders")
      ->required();
  app.add_option("-t,--to", to_text_, formats::WritableFormatNames())
      ->type_name("KIND")
      ->required();
  app.add_option("-o,--output", output_,
                 "pictures: the folder; a library: its base name, or a folder/")
      ->type_name("TARGET");
  app.add_flag("-r,--recursive", recursive_, "also convert what the subfolders of folders hold");
  app.add_flag("-f,--force", force_, "replace files that exist (never otherwise)");
  app.add_flag("--aspect", aspect_,
               "each row twice in pictures out; once from pictures into a library");
  app.add_option("--threshold", threshold_, "grey pictures in: ink below this luminance (128)")
      ->type_name("0-255")
      ->check(CLI::Range(0, 255).description(""));
  app.add_flag("--dither", dither_, "grey pictures in: Floyd-Steinberg error diffusion");
  app.add_option("--fit", fit_text_, "too large for the target: scale or crop (else skipped)")
      ->type_name("scale|crop")
      ->check(CLI::IsMember({"scale", "crop"}).description(""));
  app.add_flag("-q,--quiet", quiet_, "print only problems");
  app.add_flag("-v,--verbose", verbose_, "also print every file written");
  app.add_option("-j,--jobs", jobs_, "convert on N threads (default: the processors)")
      ->type_name("N")
      ->check(CLI::PositiveNumber.description(""));
}

bool ConvertCommand::EnsureFolder(const std::string& host, const std::string& shown,
                                  std::size_t source) {
  auto [found, inserted] = folders_made_.emplace(host, true);
  if (inserted) {
    if (const int error = files::MakeFolders(host); error != 0) {
      found->second = false;
      planning_logs_[source].Problem(ShownPath(shown.empty() ? "." : shown) +
                                     ": the folder cannot be made: " + files::ErrorText(error));
    }
  }
  return found->second;
}

void ConvertCommand::PlanPictures(std::size_t source_index, const std::string& folder_host,
                                  const std::string& folder_shown, int first_number) {
  const Source& source = sources_[source_index];
  const LoadedSource& loaded = loaded_[source_index];
  if (loaded.graphics.empty()) return;
  if (!EnsureFolder(folder_host, folder_shown, source_index)) {
    planning_logs_[source_index].Problem(source.Shown() + ": not converted");
    return;
  }
  formats::FolderNames& names =
      folder_names_.try_emplace(folder_host, &files::FoldCase).first->second;
  const bool library = loaded.format->IsLibrary();
  const std::string shown_file = ShownPath(library ? source.shown_data_path : source.shown_path);
  Item item;
  item.source = source_index;
  for (std::size_t i = 0; i < loaded.graphics.size(); ++i) {
    const Graphic& graphic = loaded.graphics[i];
    const int number = first_number + static_cast<int>(i);
    PictureJob job;
    job.graphic = &graphic;
    job.label = library ? GraphicLabel(shown_file, number, graphic.name) : shown_file + ":";
    // A graphic that will be skipped takes no name.
    if (!WillBeSkipped(graphic, settings_)) {
      // As the menu program names files on the host: bytes 128-255 as their glyphs.
      const std::string file_name = files::HostFileName(
          library || settings_.to->naming.dos_picture_names
              ? formats::ClaimPictureName(names, *loaded.format, *settings_.to, graphic.name,
                                          number)
              : names.Claim(source.base_name, settings_.to->naming.written_extension, 0));
      job.path = files::JoinPath(folder_host, file_name);
      job.shown = ShownPath(files::JoinPath(folder_shown, file_name));
    }
    item.pictures.push_back(std::move(job));
    if (item.pictures.size() == kPicturesPerItem) {
      items_.push_back(std::move(item));
      item = Item{};
      item.source = source_index;
    }
  }
  if (!item.pictures.empty()) items_.push_back(std::move(item));
}

void ConvertCommand::PlanPictureTargets(const Environment& environment) {
  const std::string out_host = output_.empty()
                                   ? environment.working_folder
                                   : files::JoinPath(environment.working_folder, output_);
  std::size_t libraries = 0;
  for (const Source& source : sources_) libraries += source.format->IsLibrary();
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    std::string host = out_host;
    std::string shown = output_;
    if (!source.subfolder.empty()) {
      host = files::JoinPath(host, source.subfolder);
      shown = files::JoinPath(shown, source.subfolder);
    }
    // Several libraries: each one's pictures in a folder of its name.
    if (source.format->IsLibrary() && libraries > 1) {
      host = files::JoinPath(host, source.base_name);
      shown = files::JoinPath(shown, source.base_name);
    }
    PlanPictures(i, host, shown, 1);
  }
}

void ConvertCommand::PlaceLibrary(const Environment& environment, std::size_t source_index,
                                  const std::string& base, const std::string& subfolder,
                                  std::unique_ptr<LibraryJob> job) {
  std::string host_folder = environment.working_folder;
  std::string shown_folder;
  std::string target_base = base;
  if (!output_.empty() && !output_is_folder_) {
    // -o NAME: NAME's folder and base name, an extension of the pair naming that pair.
    const std::size_t slash = output_.rfind('/');
    target_base = std::string(formats::TypedPairBase(
        slash == std::string::npos ? output_ : output_.substr(slash + 1), *settings_.to));
    shown_folder = slash == std::string::npos ? "" : output_.substr(0, slash + 1);
    host_folder =
        files::JoinPath(environment.working_folder, shown_folder.empty() ? "." : shown_folder);
  } else {
    if (output_is_folder_) {
      host_folder = files::JoinPath(environment.working_folder, output_);
      shown_folder = output_;
    }
    if (!subfolder.empty()) {
      host_folder = files::JoinPath(host_folder, subfolder);
      shown_folder = files::JoinPath(shown_folder, subfolder);
    }
  }
  SourceLog& log = planning_logs_[source_index];
  // A pair file that exists in another case is that file ("GRSAMPLE.NAM" for "grSAMPLE.nam").
  const std::string name_file = files::NameAsFound(
      host_folder, files::HostFileName(formats::PairFileName(*settings_.to, target_base, true)));
  const std::string data_file = files::NameAsFound(
      host_folder, files::HostFileName(formats::PairFileName(*settings_.to, target_base, false)));
  job->name_path = files::JoinPath(host_folder, name_file);
  job->data_path = files::JoinPath(host_folder, data_file);
  job->shown_name = ShownPath(files::JoinPath(shown_folder, name_file));
  job->shown_data = ShownPath(files::JoinPath(shown_folder, data_file));
  if (!library_targets_.emplace(files::FoldCase(job->name_path), source_index).second) {
    log.Problem(job->shown_name + ": another source of this run makes a library of that name;" +
                " not written");
    return;
  }
  if (!EnsureFolder(host_folder, shown_folder, source_index)) return;
  if (target_base.size() > formats::kDosStemBytes) {
    log.Warning(job->shown_name + ": the base name is longer than 8 characters, so DOS " +
                "programs cannot open the library");
  }
  Item item;
  item.source = source_index;
  item.library = std::move(job);
  items_.push_back(std::move(item));
}

// The loose pictures of the run, into one library named after their folder or the first.
void ConvertCommand::PlanLooseLibrary(const Environment& environment) {
  std::unique_ptr<LibraryJob> job;
  std::size_t last_picture = 0;
  std::string name;
  std::string subfolder;
  bool from_one_folder = true;
  std::optional<std::string> folder;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    LoadedSource& loaded = loaded_[i];
    if (source.format->IsLibrary()) continue;
    if (!job) {
      job = std::make_unique<LibraryJob>();
      job->shown_files.reserve(sources_.size());
      name =
          source.in_folder && !source.folder_name.empty() ? source.folder_name : source.base_name;
      subfolder = source.subfolder;
    }
    const std::string folder_key = source.in_folder ? source.folder_name : std::string();
    if (folder && *folder != folder_key) from_one_folder = false;
    folder = folder_key;
    job->shown_files.push_back(ShownPath(source.shown_path));
    for (Graphic& graphic : loaded.graphics) {
      job->origins.push_back({&job->shown_files.back(), 0});
      job->graphics.push_back(std::move(graphic));
    }
    loaded.graphics.clear();
    last_picture = i;
  }
  if (!job || job->graphics.empty()) return;
  if (!from_one_folder) subfolder.clear();
  PlaceLibrary(environment, last_picture, formats::LibraryTargetBase(nullptr, *settings_.to, name),
               subfolder, std::move(job));
}

bool ConvertCommand::PlanLibraryTargets(const Environment& environment, Reporter& reporter) {
  // Each library converts to one of its own, the loose pictures make one.
  output_is_folder_ =
      !output_.empty() && (output_.back() == '/' ||
                           files::TypeOf(files::JoinPath(environment.working_folder, output_)) ==
                               files::PathType::kFolder);
  std::size_t targets = 0;
  bool loose_pictures = false;
  for (const Source& source : sources_) {
    if (source.format->IsLibrary()) {
      ++targets;
    } else {
      loose_pictures = true;
    }
  }
  targets += loose_pictures;
  if (!output_.empty() && !output_is_folder_ && targets > 1) {
    reporter.Problem(Usage("-o names one library, but " + formats::WithThousands(targets) +
                           " would be written; give a folder (ending in /) instead"));
    return false;
  }
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    LoadedSource& loaded = loaded_[i];
    if (!source.format->IsLibrary() || loaded.graphics.empty()) continue;
    auto job = std::make_unique<LibraryJob>();
    job->from = source.format;
    job->shown_files.push_back(ShownPath(source.shown_data_path));
    job->origins.reserve(loaded.graphics.size());
    for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
      job->origins.push_back({&job->shown_files.front(), static_cast<int>(g) + 1});
    }
    job->graphics = std::move(loaded.graphics);
    PlaceLibrary(environment, i,
                 formats::LibraryTargetBase(source.format, *settings_.to, source.base_name),
                 source.subfolder, std::move(job));
  }
  PlanLooseLibrary(environment);
  return true;
}

bool ConvertCommand::Plan(const Environment& environment, Reporter& reporter) {
  if (settings_.to->IsLibrary()) return PlanLibraryTargets(environment, reporter);
  PlanPictureTargets(environment);
  return true;
}

// Checks the options and fills settings_; false (reported) when they make no run.
bool ConvertCommand::Configure(const Environment& environment) {
  const formats::Format* to = formats::FormatNamed(to_text_);
  if (to == nullptr || !to->Writable()) {
    *environment.error << Usage("--to " + ShownPath(to_text_) + " is no kind; give " +
                                formats::WritableFormatNames())
                       << '\n';
    return false;
  }
  if (quiet_ && verbose_) {
    *environment.error << Usage("-q and -v exclude each other") << '\n';
    return false;
  }
  settings_.to = to;
  settings_.fit = fit_text_ == "scale"  ? Fit::kScale
                  : fit_text_ == "crop" ? Fit::kCrop
                                        : Fit::kNone;
  settings_.threshold = threshold_;
  settings_.row_repeat = aspect_ && !to->IsLibrary() ? 2 : 1;
  settings_.placement = force_ ? files::Placement::kReplace : files::Placement::kNew;
  settings_.jobs = jobs_ == 0 ? environment.processors : jobs_;
  return true;
}

void ConvertCommand::Load(const Environment& environment, Reporter& reporter) {
  Resolution resolution = ResolveSources(source_arguments_, environment.working_folder, recursive_);
  for (const std::string& problem : resolution.problems) reporter.Problem(problem);
  unresolved_ = resolution.problems.size();
  sources_ = std::move(resolution.sources);
  // --aspect: pictures out get each row twice; pictures into a library lose the second of each.
  const InkOptions ink{threshold_, dither_, aspect_ && settings_.to->IsLibrary()};
  loaded_ = LoadSources(sources_, ink, settings_.jobs);
  planning_logs_.assign(sources_.size(), SourceLog{});
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    total_graphics_ += loaded_[i].graphics.size();
    failed_sources_ += !loaded_[i].problems.empty();
    for (std::string& problem : loaded_[i].problems) planning_logs_[i].Problem(std::move(problem));
  }
}

void ConvertCommand::Write(Reporter& reporter) {
  // Each source's lines: its planning lines, then its items' lines in item order.
  std::vector<std::size_t> items_left(sources_.size(), 0);
  for (const Item& item : items_) ++items_left[item.source];
  results_.assign(items_.size(), ItemResult{});
  std::vector<std::vector<std::size_t>> items_of(sources_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) items_of[items_[i].source].push_back(i);
  std::mutex completion;
  auto complete_source = [&](std::size_t source) {
    SourceLog log = std::move(planning_logs_[source]);
    for (std::size_t item : items_of[source]) log.Append(std::move(results_[item].log));
    reporter.Complete(source, std::move(log));
  };
  reporter.BeginSources(sources_.size());
  for (std::size_t source = 0; source < sources_.size(); ++source) {
    if (items_left[source] == 0) complete_source(source);
  }
  reporter.BeginProgress(total_graphics_);
  const std::vector<std::size_t> order = RoundRobin(items_of, items_.size());
  ForEachItem(order.size(), settings_.jobs, [&](std::size_t next) {
    const std::size_t i = order[next];
    Item& item = items_[i];
    if (item.library) {
      WriteLibrary(*item.library, settings_, reporter, &results_[i]);
      item.library.reset();
    } else {
      WritePictures(item.pictures, settings_, reporter, &results_[i]);
    }
    bool last;
    {
      std::lock_guard lock(completion);
      last = --items_left[item.source] == 0;
    }
    if (last) complete_source(item.source);
  });
  reporter.EndProgress();
}

int ConvertCommand::Run(const Environment& environment) {
  if (!Configure(environment)) return static_cast<int>(ExitStatus::kUsage);
  ProgressOptions progress;
  progress.enabled = environment.error_is_terminal && !quiet_;
  progress.columns = environment.error_columns;
  Reporter reporter(*environment.error, VerbosityOf(quiet_, verbose_), progress);
  Load(environment, reporter);
  if (!Plan(environment, reporter)) return static_cast<int>(ExitStatus::kUsage);
  Write(reporter);
  RunCounts counts = SumResults(results_);
  counts.failed_sources = failed_sources_ + unresolved_;
  reporter.Note(ConvertSummary(counts, settings_.to->IsLibrary()));
  return static_cast<int>(reporter.status());
}

}  // namespace

std::unique_ptr<Command> MakeConvertCommand() { return std::make_unique<ConvertCommand>(); }

}  // namespace meldix::cli
