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
#include "cli/host_files.h"
#include "cli/jobs_option.h"
#include "cli/parallel.h"
#include "cli/report.h"
#include "cli/sources.h"
#include "cli/target_names.h"
#include "files/dos_name.h"
#include "files/host_name.h"
#include "formats/problem.h"

namespace meldix::cli {
namespace {

using formats::Graphic;

// Pictures written by one work item: enough to keep the threads' overhead small, few enough
// that a library of a few hundred graphics still spreads over every core.
constexpr std::size_t kPicturesPerItem = 16;

std::optional<SourceKind> KindFromText(std::string text) {
  text = files::FoldCase(text);
  if (text == "printshop" || text == "ps") return SourceKind::kPrintShop;
  if (text == "printmaster" || text == "pm" || text == "newsmaster")
    return SourceKind::kPrintMaster;
  if (text == "art" || text == "firstpublisher") return SourceKind::kArt;
  if (text == "png") return SourceKind::kPng;
  if (text == "pbm") return SourceKind::kPbm;
  return std::nullopt;
}

// A unit of the write step: a batch of pictures, or one library.
struct Item {
  std::size_t source = 0;  // reported with this source
  std::vector<PictureJob> pictures;
  std::unique_ptr<LibraryJob> library;
};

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
  bool Plan(const Environment& environment, Reporter& reporter);
  void PlanPictures(std::size_t source_index, const std::string& folder_host,
                    const std::string& folder_shown, int first_number);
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
  std::vector<Source> sources_;
  std::vector<LoadedSource> loaded_;
  std::vector<SourceLog> planning_logs_;
  std::vector<Item> items_;
  std::map<std::string, FolderNames> folder_names_;     // by host folder
  std::map<std::string, bool> folders_made_;            // by host folder
  std::map<std::string, std::size_t> library_targets_;  // folded host path -> source
};

void ConvertCommand::Define(CLI::App& app) {
  app.add_option("SOURCE", source_arguments_,
                 "libraries (either file, or the base name), pictures or folders")
      ->required();
  app.add_option("-t,--to", to_text_, "printshop (ps), printmaster (pm), art, png or pbm")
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
  AddJobsOption(app, jobs_, "convert on N threads (default: the processors)");
}

bool ConvertCommand::EnsureFolder(const std::string& host, const std::string& shown,
                                  std::size_t source) {
  auto [found, inserted] = folders_made_.emplace(host, true);
  if (inserted) {
    if (const int error = MakeFolders(host); error != 0) {
      found->second = false;
      planning_logs_[source].Problem(ShownPath(shown.empty() ? "." : shown) +
                                     ": the folder cannot be made: " + ErrorText(error));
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
  FolderNames& names = folder_names_[folder_host];
  const std::string shown_file =
      ShownPath(IsLibrary(source.kind) ? source.shown_data_path : source.shown_path);
  Item item;
  item.source = source_index;
  for (std::size_t i = 0; i < loaded.graphics.size(); ++i) {
    const Graphic& graphic = loaded.graphics[i];
    const int number = first_number + static_cast<int>(i);
    std::string file_name;
    if (settings_.to == SourceKind::kArt) {
      // As the menu program names files on the host: bytes 128-255 as their glyphs.
      file_name = files::HostFileName(names.Claim(ArtStem(graphic.name, number), ".ART", 8));
    } else {
      const std::string extension = settings_.to == SourceKind::kPng ? ".png" : ".pbm";
      const std::string stem =
          IsLibrary(source.kind) ? PictureStem(graphic.name, number) : source.base_name;
      file_name = names.Claim(stem, extension, 0);
    }
    PictureJob job;
    job.graphic = &graphic;
    job.label =
        IsLibrary(source.kind) ? GraphicLabel(shown_file, number, graphic.name) : shown_file + ":";
    job.path = JoinPath(folder_host, file_name);
    job.shown = ShownPath(JoinPath(folder_shown, file_name));
    item.pictures.push_back(std::move(job));
    if (item.pictures.size() == kPicturesPerItem) {
      items_.push_back(std::move(item));
      item = Item{};
      item.source = source_index;
    }
  }
  if (!item.pictures.empty()) items_.push_back(std::move(item));
}

bool ConvertCommand::Plan(const Environment& environment, Reporter& reporter) {
  const bool to_library = IsLibrary(settings_.to);
  const std::string out_shown = output_;
  const std::string out_host =
      output_.empty() ? environment.working_folder : JoinPath(environment.working_folder, output_);

  if (!to_library) {
    std::size_t libraries = 0;
    for (const Source& source : sources_) libraries += IsLibrary(source.kind);
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      const Source& source = sources_[i];
      std::string host = out_host;
      std::string shown = out_shown;
      if (!source.subfolder.empty()) {
        host = JoinPath(host, source.subfolder);
        shown = JoinPath(shown, source.subfolder);
      }
      if (IsLibrary(source.kind) && libraries > 1) {
        host = JoinPath(host, source.base_name);
        shown = JoinPath(shown, source.base_name);
      }
      PlanPictures(i, host, shown, 1);
    }
    return true;
  }

  // Library targets: each library converts to one of its own, the loose pictures make one.
  const bool to_print_shop = settings_.to == SourceKind::kPrintShop;
  const std::string name_extension = to_print_shop ? ".nam" : ".sdr";
  const std::string data_extension = to_print_shop ? ".dat" : ".shp";
  const bool output_is_folder =
      !output_.empty() && (output_.back() == '/' || TypeOf(out_host) == PathType::kFolder);
  std::size_t targets = 0;
  bool loose_pictures = false;
  for (const Source& source : sources_) {
    if (IsLibrary(source.kind)) {
      ++targets;
    } else {
      loose_pictures = true;
    }
  }
  targets += loose_pictures;
  if (!output_.empty() && !output_is_folder && targets > 1) {
    reporter.Problem(Usage("-o names one library, but " + formats::WithThousands(targets) +
                           " would be written; give a folder (ending in /) instead"));
    return false;
  }

  // The folder and base name of a library target; with -o NAME, those of NAME.
  auto place_library = [&](std::size_t source_index, std::string base, const std::string& subfolder,
                           std::unique_ptr<LibraryJob> job) {
    std::string host_folder = environment.working_folder;
    std::string shown_folder;
    if (!output_.empty() && !output_is_folder) {
      const std::size_t slash = output_.rfind('/');
      base = slash == std::string::npos ? output_ : output_.substr(slash + 1);
      shown_folder = slash == std::string::npos ? "" : output_.substr(0, slash + 1);
      host_folder = JoinPath(environment.working_folder, shown_folder.empty() ? "." : shown_folder);
    } else {
      if (output_is_folder) {
        host_folder = out_host;
        shown_folder = output_;
      }
      if (!subfolder.empty()) {
        host_folder = JoinPath(host_folder, subfolder);
        shown_folder = JoinPath(shown_folder, subfolder);
      }
    }
    SourceLog& log = planning_logs_[source_index];
    const std::string name_file = base + ExtensionFor(base, name_extension);
    const std::string data_file = base + ExtensionFor(base, data_extension);
    job->name_path = JoinPath(host_folder, name_file);
    job->data_path = JoinPath(host_folder, data_file);
    job->shown_name = ShownPath(JoinPath(shown_folder, name_file));
    job->shown_data = ShownPath(JoinPath(shown_folder, data_file));
    if (!library_targets_.emplace(files::FoldCase(job->name_path), source_index).second) {
      log.Problem(job->shown_name + ": another source of this run makes a library of that name;" +
                  " not written");
      return;
    }
    if (!EnsureFolder(host_folder, shown_folder, source_index)) return;
    if (base.size() > 8) {
      log.Warning(job->shown_name + ": the base name is longer than 8 characters, so DOS " +
                  "programs cannot open the library");
    }
    Item item;
    item.source = source_index;
    item.library = std::move(job);
    items_.push_back(std::move(item));
  };

  std::unique_ptr<LibraryJob> pictures_job;
  std::size_t last_picture = 0;
  std::string pictures_name;
  std::string pictures_subfolder;
  bool pictures_from_one_folder = true;
  std::optional<std::string> pictures_folder;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    LoadedSource& loaded = loaded_[i];
    const std::string shown_file =
        ShownPath(IsLibrary(source.kind) ? source.shown_data_path : source.shown_path);
    if (IsLibrary(source.kind)) {
      if (loaded.graphics.empty()) continue;
      auto job = std::make_unique<LibraryJob>();
      job->same_kind = source.kind == settings_.to;
      job->shown_files.reserve(1);
      job->shown_files.push_back(shown_file);
      job->origins.reserve(loaded.graphics.size());
      for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
        job->origins.push_back({&job->shown_files.front(), static_cast<int>(g) + 1});
      }
      job->graphics = std::move(loaded.graphics);
      place_library(i,
                    LibraryBaseFromLibrary(source.base_name, source.kind == SourceKind::kPrintShop,
                                           to_print_shop),
                    source.subfolder, std::move(job));
      continue;
    }
    if (!pictures_job) {
      pictures_job = std::make_unique<LibraryJob>();
      pictures_job->shown_files.reserve(sources_.size());
      pictures_name =
          source.in_folder && !source.folder_name.empty() ? source.folder_name : source.base_name;
      pictures_subfolder = source.subfolder;
    }
    const std::string folder_key = source.in_folder ? source.folder_name : std::string();
    if (pictures_folder && *pictures_folder != folder_key) pictures_from_one_folder = false;
    pictures_folder = folder_key;
    pictures_job->shown_files.push_back(shown_file);
    for (Graphic& graphic : loaded.graphics) {
      pictures_job->origins.push_back({&pictures_job->shown_files.back(), 0});
      pictures_job->graphics.push_back(std::move(graphic));
    }
    loaded.graphics.clear();
    last_picture = i;
  }
  if (pictures_job && !pictures_job->graphics.empty()) {
    if (!pictures_from_one_folder) pictures_subfolder.clear();
    place_library(last_picture, LibraryBaseFromPictures(pictures_name, to_print_shop),
                  pictures_subfolder, std::move(pictures_job));
  }
  return true;
}

int ConvertCommand::Run(const Environment& environment) {
  const std::optional<SourceKind> to = KindFromText(to_text_);
  if (!to) {
    *environment.error << Usage("--to " + ShownPath(to_text_) +
                                " is no kind; give printshop, printmaster, art, png or pbm")
                       << '\n';
    return static_cast<int>(ExitStatus::kUsage);
  }
  if (quiet_ && verbose_) {
    *environment.error << Usage("-q and -v exclude each other") << '\n';
    return static_cast<int>(ExitStatus::kUsage);
  }
  settings_.to = *to;
  settings_.fit = fit_text_ == "scale"  ? Fit::kScale
                  : fit_text_ == "crop" ? Fit::kCrop
                                        : Fit::kNone;
  settings_.threshold = threshold_;
  settings_.row_repeat = aspect_ && !IsLibrary(settings_.to) ? 2 : 1;
  settings_.placement = force_ ? files::Placement::kReplace : files::Placement::kNew;
  const unsigned jobs = jobs_ == 0 ? environment.processors : jobs_;
  settings_.jobs = jobs;

  const Verbosity verbosity = VerbosityOf(quiet_, verbose_);
  ProgressOptions progress;
  progress.enabled = environment.error_is_terminal && !quiet_;
  progress.columns = environment.error_columns;
  Reporter reporter(*environment.error, verbosity, progress);

  Resolution resolution = ResolveSources(source_arguments_, environment.working_folder, recursive_);
  for (const std::string& problem : resolution.problems) reporter.Problem(problem);
  sources_ = std::move(resolution.sources);

  // --aspect: pictures out get each row twice; pictures into a library lose the second of each.
  const InkOptions ink{threshold_, dither_, aspect_ && IsLibrary(settings_.to)};
  loaded_ = LoadSources(sources_, ink, jobs);
  std::uint64_t total_graphics = 0;
  std::uint64_t failed_sources = 0;
  planning_logs_.assign(sources_.size(), SourceLog{});
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    total_graphics += loaded_[i].graphics.size();
    failed_sources += !loaded_[i].problems.empty();
    for (std::string& problem : loaded_[i].problems) planning_logs_[i].Problem(std::move(problem));
  }

  if (!Plan(environment, reporter)) return static_cast<int>(ExitStatus::kUsage);

  // Each source's lines: its planning lines, then its items' lines in item order.
  std::vector<std::size_t> items_left(sources_.size(), 0);
  for (const Item& item : items_) ++items_left[item.source];
  std::vector<ItemResult> results(items_.size());
  std::vector<std::vector<std::size_t>> items_of(sources_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) items_of[items_[i].source].push_back(i);
  std::mutex completion;
  auto complete_source = [&](std::size_t source) {
    SourceLog log = std::move(planning_logs_[source]);
    for (std::size_t item : items_of[source]) {
      log.Append(std::move(results[item].log));
    }
    reporter.Complete(source, std::move(log));
  };

  reporter.BeginSources(sources_.size());
  for (std::size_t source = 0; source < sources_.size(); ++source) {
    if (items_left[source] == 0) complete_source(source);
  }
  reporter.BeginProgress(total_graphics);
  // Taken in turn from each source's items: the kernel serialises creates and renames within a
  // folder, so threads that work on the batches of one library after the other would queue
  // there while other libraries' folders stand idle.
  std::vector<std::size_t> order;
  order.reserve(items_.size());
  for (std::size_t round = 0; order.size() < items_.size(); ++round) {
    for (const std::vector<std::size_t>& source_items : items_of) {
      if (round < source_items.size()) order.push_back(source_items[round]);
    }
  }
  ForEachItem(
      order.size(), jobs,
      [&](std::size_t next) {
        const std::size_t i = order[next];
        Item& item = items_[i];
        if (item.library) {
          WriteLibrary(*item.library, settings_, reporter, &results[i]);
          item.library.reset();
        } else {
          WritePictures(item.pictures, settings_, reporter, &results[i]);
        }
        bool last;
        {
          std::lock_guard lock(completion);
          last = --items_left[item.source] == 0;
        }
        if (last) complete_source(item.source);
      },
      [&](std::size_t working, std::size_t asked, int error) {
        if (verbosity != Verbosity::kVerbose) return;
        reporter.Note("only " + formats::WithThousands(working) + " of the " +
                      formats::Counted(asked, "thread", "threads") + " asked for could be made (" +
                      ErrorText(error) + "); the work goes on on those");
      });
  reporter.EndProgress();

  ItemResult total;
  for (const ItemResult& result : results) {
    total.libraries += result.libraries;
    total.library_graphics += result.library_graphics;
    total.pictures += result.pictures;
    total.skipped += result.skipped;
    total.failed_files += result.failed_files;
  }
  auto counted = [](std::uint64_t count, std::string_view one, std::string_view many) {
    return formats::WithThousands(count) + " " + std::string(count == 1 ? one : many);
  };
  std::string summary = "Written: ";
  if (total.libraries == 0 && total.pictures == 0) {
    summary += "nothing";
  } else if (IsLibrary(settings_.to)) {
    summary += counted(total.libraries, "library", "libraries") + " (" +
               counted(total.library_graphics, "graphic", "graphics") + ")";
  } else {
    summary += counted(total.pictures, "picture", "pictures");
  }
  summary += ".";
  if (total.skipped > 0)
    summary += " Skipped: " + counted(total.skipped, "graphic", "graphics") + ".";
  if (failed_sources > 0 || total.failed_files > 0 || !resolution.problems.empty()) {
    summary += " Failed:";
    std::string parts;
    const std::uint64_t unresolved = resolution.problems.size();
    if (failed_sources + unresolved > 0) {
      parts += " " + counted(failed_sources + unresolved, "source", "sources");
    }
    if (total.failed_files > 0) {
      parts += (parts.empty() ? " " : ", ") + counted(total.failed_files, "target", "targets");
    }
    summary += parts + ".";
  }
  reporter.Note(summary);
  return static_cast<int>(reporter.status());
}

}  // namespace

std::unique_ptr<Command> MakeConvertCommand() { return std::make_unique<ConvertCommand>(); }

}  // namespace meldix::cli
