// `meldix convert SOURCE... --to KIND [-o TARGET] [options]`: every kind to every kind. The run
// has three steps: every source is read and decoded (in parallel); the targets are planned in
// the order of the sources (names, folders), so that they never depend on which thread is
// quicker; then the targets are encoded and written (in parallel, a large library's pictures in
// batches), each file staged and put in place only when complete. Lines are reported in the
// order of the sources.

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdlib>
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
#include "cli/graphic_picks.h"
#include "cli/jobs_option.h"
#include "cli/parallel.h"
#include "cli/report.h"
#include "cli/sources.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/host_name.h"
#include "formats/format_table.h"
#include "formats/problem.h"
#include "formats/raster.h"
#include "formats/target_naming.h"
#include "view/labels.h"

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
  void DefineTraceOptions(CLI::App& app);
  int Run(const Environment& environment) override;

 private:
  // The steps of a run; see the top of the file.
  bool Configure(const Environment& environment);
  const formats::Format* TargetFormat(const Environment& environment) const;
  bool OptionsAgree(const Environment& environment, const formats::Format& to) const;
  void Load(const Environment& environment, Reporter& reporter);
  // --graphic and --invert on what Load read.
  void Select(Reporter& reporter);
  bool Picked(std::size_t source, std::size_t graphic) const {
    return picked_[source].empty() || picked_[source][graphic];
  }
  bool Plan(const Environment& environment, Reporter& reporter);
  void Write(Reporter& reporter);
  // Planning: pictures out (the folder each source's pictures go to), and libraries out.
  bool PlanPictureTargets(const Environment& environment, Reporter& reporter);
  void PlanPictures(std::size_t source_index, const std::string& folder_host,
                    const std::string& folder_shown, int first_number);
  bool PlanLibraryTargets(const Environment& environment, Reporter& reporter);
  // Where the library target made from `base` goes (with -o NAME, NAME), once per name.
  // With --split, a library of more graphics is made in parts: `base`, base + "2", ...
  void PlaceLibrary(const Environment& environment, std::size_t source_index,
                    const std::string& base, const std::string& subfolder,
                    std::unique_ptr<LibraryJob> job);
  void PlaceLibraryPart(const Environment& environment, std::size_t source_index,
                        const std::string& base, std::size_t part, const std::string& subfolder,
                        std::unique_ptr<LibraryJob> job);
  void PlanLooseLibrary(const Environment& environment);
  std::string Usage(const std::string& what) const {
    return "meldix convert: " + what + " (see 'meldix convert --help')";
  }
  // By source: the folder a library's targets go into below the output (and its subfolder), so
  // that same-named libraries from different folders never mix: "" for most, the name of its
  // own folder for a library whose base name another source of the run shares ("d1", "d2").
  std::vector<std::string> DistinctFolders(const Environment& environment) const;
  // A folder made for the targets, once; false when it cannot be, the source then counted as
  // dropped (the folder reported under `source`) or, once the run is stopped, as not tried.
  bool EnsureFolder(const std::string& host, const std::string& shown, std::size_t source);

  std::vector<std::string> source_arguments_;
  std::vector<std::string> graphic_words_;
  bool invert_ = false;
  std::string to_text_;
  std::string output_;
  bool recursive_ = false;
  bool follow_ = false;
  bool force_ = false;
  bool skip_existing_ = false;
  bool flat_ = false;
  bool aspect_ = false;
  int threshold_ = 128;
  bool dither_ = false;
  std::string fit_text_;
  std::string platform_;
  bool quiet_ = false;
  bool verbose_ = false;
  unsigned jobs_ = 0;
  // Vector targets traced: --trace and potrace's knobs (given or not).
  bool trace_ = false;
  formats::TraceOptions trace_options_;
  std::vector<CLI::Option*> trace_knobs_;
  std::size_t split_ = 0;

  Settings settings_;
  bool output_is_folder_ = false;
  std::uint64_t total_graphics_ = 0;
  std::uint64_t failed_sources_ = 0;
  std::uint64_t unresolved_ = 0;
  std::uint64_t dropped_sources_ = 0;  // by the planning: no folder, a library name taken
  std::atomic<int> stopped_by_{0};
  std::uint64_t sources_not_tried_ = 0;  // by the planning, once the run was stopped
  std::vector<ItemResult> results_;
  std::vector<Source> sources_;
  std::vector<LoadedSource> loaded_;
  // By source, by graphic: whether --graphic picks it (empty: every graphic).
  std::vector<std::vector<bool>> picked_;
  std::vector<std::unique_ptr<CarriedSource>> carried_;  // by source; null: decoded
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
  app.add_option("-t,--to", to_text_, "the kind written (KINDS below)")
      ->type_name("KIND")
      ->required();
  app.add_option("-o,--output", output_,
                 "pictures: the folder; a library: its base name, or a folder/")
      ->type_name("TARGET");
  app.add_option("-g,--graphic", graphic_words_,
                 "only the graphic of this number or name (repeatable)")
      ->type_name("N|NAME");
  app.add_flag("--flat", flat_,
               "one library's pictures in the folder itself, not in one of its own");
  app.add_flag("-r,--recursive", recursive_, "also convert what the subfolders of folders hold");
  app.add_flag("-L,--follow", follow_, "-r follows symbolic links to folders");
  app.add_flag("-f,--force", force_, "replace files that exist (never otherwise)");
  app.add_flag("--skip-existing", skip_existing_,
               "leave files that exist alone, quietly (counted in the summary)");
  app.add_flag("--aspect", aspect_,
               "each row twice in pictures out; once from pictures into a library");
  app.add_option("--threshold", threshold_, "grey pictures in: ink below this luminance (128)")
      ->type_name("0-255")
      ->check(CLI::Range(0, 255).description(""));
  app.add_flag("--dither", dither_, "grey pictures in: Floyd-Steinberg error diffusion");
  app.add_flag("--invert", invert_, "swap ink and paper");
  app.add_option("--fit", fit_text_, "too large for the target: scale or crop (else skipped)")
      ->type_name("scale|crop")
      ->check(CLI::IsMember({"scale", "crop"}).description(""));
  app.add_option("--platform", platform_,
                 "the machine written for: " + formats::FormatsWithPlatforms() + " only")
      ->type_name("apple2|c64");
  app.footer("KINDS: " + formats::WritableFormatNames() +
             "\n--aspect: not for apple2 and printshop-gs (88 x 52, as Print Shop); --platform: " +
             formats::FormatsWithPlatforms() +
             " (default apple2)\n"
             "Print size (pdf): a pixel is a point, 1/72 inch, a side (an 88 x 52 graphic is\n"
             "31 x 18 mm); in an svg it is a unit. --aspect makes each row twice as high.");
  app.add_option("--split", split_, "a library out: parts of at most N graphics (NAME, NAME2, ...)")
      ->type_name("N")
      ->check(CLI::PositiveNumber.description(""));
  app.add_flag("-q,--quiet", quiet_, "print only problems");
  app.add_flag("-v,--verbose", verbose_, "also print every file written");
  AddJobsOption(app, jobs_, "convert on N threads (default: the processors)");
  DefineTraceOptions(app);
}

// Vector targets: --trace and its knobs (what their pixels measure is in the footer).
void ConvertCommand::DefineTraceOptions(CLI::App& app) {
  app.add_flag("--trace", trace_,
               formats::TracingFormatNames() + ": smooth outlines traced by potrace, not pixels");
  const CLI::Validator specks(
      [](std::string& value) -> std::string {
        bool whole = !value.empty() && value.size() <= 9;
        for (const char c : value) whole = whole && c >= '0' && c <= '9';
        return whole ? ""
                     : "a whole number of pixels from 0 to 999,999,999 is needed, not " +
                           ShownPath(value);
      },
      "");
  const CLI::Validator corners(
      [](std::string& value) -> std::string {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        const bool plain = !value.empty() && value.find_first_not_of("0123456789.") == value.npos;
        return plain && *end == '\0' && number >= 0 && number <= 1.334
                   ? ""
                   : "a number from 0 to 1.334 is needed, not " + ShownPath(value);
      },
      "");
  std::string alphamax_default;
  formats::AppendDecimal(alphamax_default, trace_options_.alphamax);
  trace_knobs_ = {
      app.add_option("--turdsize", trace_options_.turdsize,
                     "--trace: specks of up to N pixels dropped (" +
                         std::to_string(trace_options_.turdsize) + ")")
          ->type_name("N")
          ->check(specks),
      app.add_option("--alphamax", trace_options_.alphamax,
                     "--trace: corners, 0 sharp to 1.334 round (" + alphamax_default + ")")
          ->type_name("X")
          ->check(corners)};
}

bool ConvertCommand::EnsureFolder(const std::string& host, const std::string& shown,
                                  std::size_t source) {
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
      planning_logs_[source].Problem(ShownPath(shown.empty() ? "." : shown) +
                                     ": the folder cannot be made: " + files::ErrorText(error) +
                                     std::string(stops ? kRunStops : ""));
    }
  }
  if (!found->second) ++dropped_sources_;
  return found->second;
}

void ConvertCommand::PlanPictures(std::size_t source_index, const std::string& folder_host,
                                  const std::string& folder_shown, int first_number) {
  const Source& source = sources_[source_index];
  const LoadedSource& loaded = loaded_[source_index];
  if (loaded.graphics.empty()) return;
  if (!EnsureFolder(folder_host, folder_shown, source_index)) {
    if (stopped_by_.load(std::memory_order_relaxed) == 0) {
      planning_logs_[source_index].Problem(source.Shown() + ": not converted");
    }
    return;
  }
  formats::FolderNames& names =
      folder_names_.try_emplace(folder_host, &files::FoldCase).first->second;
  const bool library = loaded.format->IsLibrary();
  const std::string shown_file = ShownPath(library ? source.shown_data_path : source.shown_path);
  Item item;
  item.source = source_index;
  for (std::size_t i = 0; i < loaded.graphics.size(); ++i) {
    if (!Picked(source_index, i)) continue;
    const Graphic& graphic = loaded.graphics[i];
    const int number = first_number + static_cast<int>(i);
    PictureJob job;
    job.graphic = &graphic;
    job.label = library ? GraphicLabel(shown_file, number, graphic.name) : shown_file + ":";
    // A graphic that will be skipped takes no name.
    if (!WillBeSkipped(graphic, settings_)) {
      // As the menu program names files on the host: bytes 128-255 as their glyphs.
      const std::string file_name =
          files::HostFileName(library || settings_.to->naming.dos_picture_names ||
                                      settings_.to->naming.file_name != nullptr
                                  ? formats::ClaimPictureName(names, *loaded.format, *settings_.to,
                                                              graphic.name, number)
                                  : names.Claim(PictureBaseName(source, *loaded.format),
                                                settings_.to->naming.written_extension, 0));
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

std::vector<std::string> ConvertCommand::DistinctFolders(const Environment& environment) const {
  std::vector<std::string> parents(sources_.size());
  std::map<std::string, std::vector<std::size_t>> by_name;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    if (!source.format->IsLibrary()) continue;
    by_name[files::FoldCase(source.subfolder + "/" + source.base_name)].push_back(i);
  }
  for (const auto& [name, indices] : by_name) {
    if (indices.size() < 2) continue;
    std::map<std::string, int> used;  // folded parent name -> times used
    for (const std::size_t i : indices) {
      const std::string folder = files::CanonicalPath(files::JoinPath(
          environment.working_folder, sources_[i].path.substr(0, sources_[i].path.rfind('/') + 1)));
      std::string parent = folder.substr(folder.rfind('/') + 1);
      if (parent.empty()) parent = "root";
      const int times = ++used[files::FoldCase(parent)];
      parents[i] = times == 1 ? parent : parent + "-" + std::to_string(times);
    }
  }
  return parents;
}

bool ConvertCommand::PlanPictureTargets(const Environment& environment, Reporter& reporter) {
  const std::string out_host = output_.empty()
                                   ? environment.working_folder
                                   : files::JoinPath(environment.working_folder, output_);
  std::size_t libraries = 0;
  for (const Source& source : sources_) libraries += source.format->IsLibrary();
  if (flat_ && libraries > 1) {
    reporter.Problem(Usage("--flat puts the pictures of one library into the folder, but " +
                           formats::WithThousands(libraries) + " libraries are given"));
    return false;
  }
  const std::vector<std::string> distinct = DistinctFolders(environment);
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    std::string host = out_host;
    std::string shown = output_;
    for (const std::string& below : {source.subfolder, distinct[i]}) {
      if (below.empty()) continue;
      host = files::JoinPath(host, below);
      shown = files::JoinPath(shown, below);
    }
    // Each library's pictures in a folder of its name, whatever the number of libraries, unless
    // --flat (one library) puts them straight into the output folder.
    if (source.format->IsLibrary() && !flat_) {
      host = files::JoinPath(host, source.base_name);
      shown = files::JoinPath(shown, source.base_name);
    }
    PlanPictures(i, host, shown, 1);
  }
  return true;
}

void ConvertCommand::PlaceLibrary(const Environment& environment, std::size_t source_index,
                                  const std::string& base, const std::string& subfolder,
                                  std::unique_ptr<LibraryJob> job) {
  const std::size_t graphics = job->graphics.size();
  if (split_ == 0 || graphics <= split_) {
    PlaceLibraryPart(environment, source_index, base, 1, subfolder, std::move(job));
    return;
  }
  for (std::size_t first = 0, part = 1; first < graphics; first += split_, ++part) {
    auto piece = std::make_unique<LibraryJob>();
    piece->from = job->from;
    piece->shown_files = job->shown_files;
    const std::size_t end = std::min(graphics, first + split_);
    for (std::size_t g = first; g < end; ++g) {
      const LibraryJob::Origin& origin = job->origins[g];
      piece->origins.push_back({&piece->shown_files[static_cast<std::size_t>(
                                    origin.shown_file - job->shown_files.data())],
                                origin.number});
      piece->graphics.push_back(std::move(job->graphics[g]));
    }
    PlaceLibraryPart(environment, source_index, base, part, subfolder, std::move(piece));
  }
}

void ConvertCommand::PlaceLibraryPart(const Environment& environment, std::size_t source_index,
                                      const std::string& base, std::size_t part,
                                      const std::string& subfolder,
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
  target_base = formats::LibraryPartBase(target_base, part);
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
  const auto [taken, inserted] =
      library_targets_.emplace(files::FoldCase(job->name_path), source_index);
  if (!inserted) {
    log.Problem(job->shown_name + ": " + sources_[taken->second].Shown() +
                " makes a library of that name in this run, so " + sources_[source_index].Shown() +
                " is not converted");
    ++dropped_sources_;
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
      name = source.in_folder && !source.folder_name.empty()
                 ? source.folder_name
                 : PictureBaseName(source, *loaded.format);
      subfolder = source.subfolder;
    }
    const std::string folder_key = source.in_folder ? source.folder_name : std::string();
    if (folder && *folder != folder_key) from_one_folder = false;
    folder = folder_key;
    job->shown_files.push_back(ShownPath(source.shown_path));
    for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
      if (!Picked(i, g)) continue;
      job->origins.push_back({&job->shown_files.back(), 0});
      job->graphics.push_back(std::move(loaded.graphics[g]));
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
  const std::vector<std::string> distinct = DistinctFolders(environment);
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    LoadedSource& loaded = loaded_[i];
    if (!source.format->IsLibrary() || (loaded.graphics.empty() && !carried_[i])) continue;
    auto job = std::make_unique<LibraryJob>();
    job->from = source.format;
    job->carried = std::move(carried_[i]);
    job->shown_files.push_back(ShownPath(source.shown_data_path));
    job->origins.reserve(loaded.graphics.size());
    job->graphics.reserve(loaded.graphics.size());
    for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
      if (!Picked(i, g)) continue;
      job->origins.push_back({&job->shown_files.front(), static_cast<int>(g) + 1});
      job->graphics.push_back(std::move(loaded.graphics[g]));
    }
    loaded.graphics.clear();
    if (job->graphics.empty() && !job->carried) continue;
    PlaceLibrary(environment, i,
                 formats::LibraryTargetBase(source.format, *settings_.to, source.base_name),
                 distinct[i].empty()        ? source.subfolder
                 : source.subfolder.empty() ? distinct[i]
                                            : source.subfolder + "/" + distinct[i],
                 std::move(job));
  }
  PlanLooseLibrary(environment);
  return true;
}

bool ConvertCommand::Plan(const Environment& environment, Reporter& reporter) {
  if (settings_.to->IsLibrary()) return PlanLibraryTargets(environment, reporter);
  return PlanPictureTargets(environment, reporter);
}

// The format --to (and --platform) name; null (reported) when they name none that is written.
const formats::Format* ConvertCommand::TargetFormat(const Environment& environment) const {
  const formats::Format* to = formats::FormatNamed(to_text_);
  if (to != nullptr && !to->Writable() && !to->not_written.empty()) {
    *environment.error << Usage("--to " + std::string(to->key) + ": " +
                                std::string(to->not_written))
                       << '\n';
    return nullptr;
  }
  if (to == nullptr || !to->Writable()) {
    *environment.error << Usage("--to " + ShownPath(to_text_) + " is no kind; give " +
                                formats::WritableFormatNames())
                       << '\n';
    return nullptr;
  }
  if (platform_.empty()) return to;
  const formats::Format* on_platform = formats::FormatOnPlatform(*to, platform_);
  if (to->platforms.empty() || on_platform == nullptr) {
    *environment.error << Usage(to->platforms.empty()
                                    ? "--platform applies to " + formats::FormatsWithPlatforms() +
                                          " only"
                                    : "--platform " + ShownPath(platform_) +
                                          " is no platform; give apple2 or c64")
                       << '\n';
    return nullptr;
  }
  return on_platform;
}

// The options that exclude each other or need another; false (reported) when they do.
bool ConvertCommand::OptionsAgree(const Environment& environment, const formats::Format& to) const {
  std::string problem;
  const bool knob_given = trace_knobs_[0]->count() > 0 || trace_knobs_[1]->count() > 0;
  if (!output_.empty() && NamesDiskImage(environment.working_folder, output_)) {
    problem = ShownPath(output_) + " is a disk image or inside one; images are never written";
  } else if (quiet_ && verbose_) {
    problem = "-q and -v exclude each other";
  } else if ((trace_ || knob_given) && !to.traces) {
    problem = "--trace and its options are for --to " + formats::TracingFormatNames() + ", not " +
              ShownPath(to_text_);
  } else if (knob_given && !trace_) {
    problem = "--turdsize and --alphamax need --trace";
  } else if (force_ && skip_existing_) {
    problem = "--force and --skip-existing exclude each other";
  }
  if (problem.empty()) return true;
  *environment.error << Usage(problem) << '\n';
  return false;
}

// Checks the options and fills settings_; false (reported) when they make no run.
bool ConvertCommand::Configure(const Environment& environment) {
  const formats::Format* to = TargetFormat(environment);
  if (to == nullptr || !OptionsAgree(environment, *to)) return false;
  settings_.trace = trace_;
  settings_.trace_options = trace_options_;
  settings_.to = to;
  settings_.fit = fit_text_ == "scale"  ? Fit::kScale
                  : fit_text_ == "crop" ? Fit::kCrop
                                        : Fit::kNone;
  settings_.threshold = threshold_;
  settings_.dither = dither_;
  settings_.row_repeat = aspect_ && !to->IsLibrary() ? 2 : 1;
  settings_.placement = force_ ? files::Placement::kReplace : files::Placement::kNew;
  settings_.skip_existing = skip_existing_;
  settings_.stopped_by = &stopped_by_;
  settings_.jobs = jobs_ == 0 ? environment.processors : jobs_;
  // Carried records are the source's own bytes: nothing may select, fit, invert or split them.
  settings_.carry =
      settings_.fit == Fit::kNone && split_ == 0 && !invert_ && graphic_words_.empty();
  return true;
}

void ConvertCommand::Load(const Environment& environment, Reporter& reporter) {
  // The folder this run writes into is never walked for sources.
  ResolveOptions resolve;
  resolve.recursive = recursive_;
  resolve.follow_links = follow_;
  if (!output_.empty() && (!settings_.to->IsLibrary() || output_.back() == '/')) {
    resolve.skip_folders.push_back(files::JoinPath(environment.working_folder, output_));
  }
  Resolution resolution = ResolveSources(source_arguments_, environment.working_folder, resolve);
  ReportResolution(resolution, reporter);
  unresolved_ = resolution.problems.size();
  sources_ = std::move(resolution.sources);
  // --aspect: pictures out get each row twice; pictures into a library lose the second of each.
  InkOptions ink;
  ink.threshold = threshold_;
  ink.dither = dither_;
  ink.rows_doubled = aspect_ && settings_.to->IsLibrary();
  // Grey pictures are scaled to the target before they become ink; pictures whose row pairs
  // are taken once are scaled after that, as graphics.
  if (settings_.fit == Fit::kScale && !ink.rows_doubled) ink.scale_for = settings_.to;
  ink.row_repeat = settings_.row_repeat;
  ink.palette = settings_.to->palette;
  loaded_ = LoadForConversion(sources_, ink, settings_, &carried_);
  planning_logs_.assign(sources_.size(), SourceLog{});
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (!loaded_[i].note.empty()) {
      planning_logs_[i].Note(sources_[i].Shown() + ": " + loaded_[i].note + "; not converted");
    }
    total_graphics_ += carried_[i] ? carried_[i]->library.graphics : loaded_[i].graphics.size();
    failed_sources_ += !loaded_[i].problems.empty();
    for (std::string& problem : loaded_[i].problems) planning_logs_[i].Problem(std::move(problem));
    if (loaded_[i].left_out) planning_logs_[i].Wrote(std::move(*loaded_[i].left_out));
    for (std::string& line : loaded_[i].warnings) planning_logs_[i].Warning(std::move(line));
    for (std::string& note : loaded_[i].notes) planning_logs_[i].Note(std::move(note));
  }
}

void ConvertCommand::Select(Reporter& reporter) {
  picked_.assign(sources_.size(), {});
  GraphicPicks picks(graphic_words_);
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    LoadedSource& loaded = loaded_[i];
    if (invert_) {
      for (Graphic& graphic : loaded.graphics) formats::InvertInk(graphic);
    }
    if (picks.Empty()) continue;
    // A library's graphics by their numbers in it; a picture file's one is graphic 1.
    picked_[i].assign(loaded.graphics.size(), false);
    for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
      const std::string label = view::GraphicLabel(
          static_cast<int>(g) + 1, formats::ListedName(*loaded.format, loaded.graphics[g].name));
      picked_[i][g] = picks.Picks(static_cast<int>(g) + 1, label);
      total_graphics_ -= !picked_[i][g];
    }
  }
  for (const std::string& line : picks.Unmatched()) reporter.Problem(line);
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
  ForEachItem(
      order.size(), settings_.jobs,
      [&](std::size_t next) {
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
      },
      [&](std::size_t working, std::size_t asked, int error) {
        if (!verbose_) return;
        reporter.Note("only " + formats::WithThousands(working) + " of the " +
                      formats::Counted(asked, "thread", "threads") + " asked for could be made (" +
                      files::ErrorText(error) + "); the work goes on on those");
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
  Select(reporter);
  if (!Plan(environment, reporter)) return static_cast<int>(ExitStatus::kUsage);
  Write(reporter);
  if (const std::uint64_t left_out = reporter.RepeatedLeftOut(); left_out > 0) {
    reporter.Warning("... and " + formats::WithThousands(left_out) +
                     " more targets that exist already");
  }
  RunCounts counts = SumResults(results_);
  counts.failed_sources = failed_sources_ + unresolved_ + dropped_sources_;
  counts.sources_not_tried = sources_not_tried_;
  counts.stopped_by = stopped_by_.load();
  reporter.Note(ConvertSummary(counts, settings_.to->IsLibrary()));
  return static_cast<int>(reporter.status());
}

}  // namespace

std::unique_ptr<Command> MakeConvertCommand() { return std::make_unique<ConvertCommand>(); }

}  // namespace meldix::cli
