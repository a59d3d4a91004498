#include "cli/convert_plan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "base/bytes.h"
#include "base/problem.h"
#include "cli/display.h"
#include "cli/graphic_picks.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/host_name.h"
#include "naming/target_naming.h"
#include "table/format_table.h"
#include "view/labels.h"

namespace meldix::cli {

using imaging::Graphic;

namespace {

// The library of the loose pictures, gathered as their sources are planned.
struct LooseLibrary {
  PlannedLibrary library;
  std::size_t last_picture = 0;  // it is reported with this source
  std::string name;
  std::string subfolder;
  bool from_one_folder = true;
  std::optional<std::string> folder;  // the last picture's, "" for none
};

}  // namespace

class ConvertPlanner::Planner {
 public:
  Planner(const PlanInput& input, const ConvertSettings& settings, const TargetFacts& facts)
      : input_(input),
        sources_(*input.sources),
        settings_(settings),
        to_(*settings.write.to),
        facts_(facts),
        picks_(settings.graphic_words) {}

  bool MayNameOnePicture() const;
  // The output folder as messages name it (ConvertSettings::output_shown).
  const std::string& ShownOutput() const;
  std::string Begin(std::optional<GraphicAt> only_picked);
  void Plan(std::size_t source, const LoadedSource& loaded, bool carried,
            std::vector<PlannedTarget>* targets, std::vector<bool>* picked);
  void Finish(std::vector<PlannedTarget>* targets);

 private:
  bool Picked(std::size_t graphic) const { return picked_->empty() || (*picked_)[graphic]; }
  // By source: the folder a library's targets go into below the output (and its subfolder), so
  // that same-named libraries from different folders never mix: none for most, the name of its
  // own folder for a library whose base name another source of the run shares ("d1", "d2").
  std::map<std::size_t, std::string> DistinctFolders() const;
  std::string Distinct(std::size_t source) const {
    const auto found = distinct_.find(source);
    return found == distinct_.end() ? std::string() : found->second;
  }
  // Pictures out: the folder (host and shown) source `source`'s pictures go into.
  std::pair<std::string, std::string> PictureFolder(std::size_t source) const;
  std::string BeginPictures(std::optional<GraphicAt> only_picked);
  // -o names the one picture of the run: its target.
  void PlanOneNamedPicture(const LoadedSource& loaded);
  void PlanPictures(std::size_t source_index, const LoadedSource& loaded,
                    const std::string& folder_host, const std::string& folder_shown);
  // Libraries out: one a library source, one of the loose pictures.
  std::string BeginLibraries();
  void PlanLibrarySource(std::size_t source_index, const LoadedSource& loaded, bool carried);
  void AddLoosePictures(std::size_t source_index, const LoadedSource& loaded);
  // Where the library target made from `base` goes (with -o NAME, NAME), once per name.
  // With --split, a library of more graphics is made in parts: `base`, base + "2", ...
  void PlaceLibrary(std::size_t source_index, const std::string& base, const std::string& subfolder,
                    PlannedLibrary library);
  void PlaceLibraryPart(std::size_t source_index, const std::string& base, std::size_t part,
                        const std::string& subfolder, PlannedLibrary library);
  // The sources a library target that is refused leaves out, with its verb: "sun.png is",
  // "6 pictures (a.png to f.png) are".
  std::string LeftOut(const PlannedLibrary& library, std::size_t source_index) const;

  const PlanInput input_;  // a copy: the run's lives only as long as its call
  const std::vector<Source>& sources_;
  const ConvertSettings& settings_;
  const formats::Format& to_;
  const TargetFacts& facts_;
  GraphicPicks picks_;
  const std::vector<bool>* picked_ = nullptr;  // the source being planned's
  std::optional<GraphicAt> one_named_;         // -o names this graphic's picture
  bool output_is_folder_ = false;
  std::map<std::size_t, std::string> distinct_;
  // By host folder: the names taken in it, and the last source whose pictures go there (the
  // names are let go after it).
  std::map<std::string, naming::FolderNames> folder_names_;
  std::map<std::string, std::size_t> last_in_folder_;
  std::map<std::string, std::size_t> library_targets_;  // folded host path -> source
  std::vector<PlannedTarget>* targets_ = nullptr;       // being appended to
  std::optional<LooseLibrary> loose_;
};

const std::string& ConvertPlanner::Planner::ShownOutput() const {
  return settings_.output_shown.empty() ? settings_.output : settings_.output_shown;
}

bool ConvertPlanner::Planner::MayNameOnePicture() const {
  const std::string& output = settings_.output;
  const std::string_view extension = to_.naming.written_extension;
  return !to_.IsLibrary() && !extension.empty() && output.size() > extension.size() &&
         base::EndsWithNoCase(output, extension) &&
         !facts_.IsFolder(files::JoinPath(input_.working_folder, output));
}

std::string ConvertPlanner::Planner::Begin(std::optional<GraphicAt> only_picked) {
  return to_.IsLibrary() ? BeginLibraries() : BeginPictures(only_picked);
}

void ConvertPlanner::Planner::Plan(std::size_t source, const LoadedSource& loaded, bool carried,
                                   std::vector<PlannedTarget>* targets, std::vector<bool>* picked) {
  picked->clear();
  if (!picks_.Empty()) {
    // A library's graphics by their numbers in it; a picture file's one is graphic 1.
    picked->assign(loaded.graphics.size(), false);
    for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
      (*picked)[g] =
          picks_.PicksGraphic(static_cast<int>(g) + 1, loaded.graphics[g].name, *loaded.format);
    }
  }
  picked_ = picked;
  targets_ = targets;
  if (to_.IsLibrary()) {
    if (sources_[source].IsLibrary()) {
      PlanLibrarySource(source, loaded, carried);
    } else {
      AddLoosePictures(source, loaded);
    }
  } else if (one_named_) {
    if (one_named_->source == source) PlanOneNamedPicture(loaded);
  } else {
    const auto [host, shown] = PictureFolder(source);
    PlanPictures(source, loaded, host, shown);
    if (last_in_folder_[host] == source) folder_names_.erase(host);
  }
}

std::map<std::size_t, std::string> ConvertPlanner::Planner::DistinctFolders() const {
  std::map<std::size_t, std::string> parents;
  std::map<std::string, std::vector<std::size_t>> by_name;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    if (!source.IsLibrary()) continue;
    by_name[files::FoldCase(source.subfolder + "/" + source.base_name)].push_back(i);
  }
  for (const auto& [name, indices] : by_name) {
    if (indices.size() < 2) continue;
    std::map<std::string, int> used;  // folded parent name -> times used
    for (const std::size_t i : indices) {
      const std::string folder = facts_.CanonicalPath(files::JoinPath(
          input_.working_folder, sources_[i].path.substr(0, sources_[i].path.rfind('/') + 1)));
      std::string parent = folder.substr(folder.rfind('/') + 1);
      if (parent.empty()) parent = "root";
      const int times = ++used[files::FoldCase(parent)];
      parents[i] = times == 1 ? parent : parent + "-" + std::to_string(times);
    }
  }
  return parents;
}

void ConvertPlanner::Planner::PlanOneNamedPicture(const LoadedSource& loaded) {
  const std::string& output = settings_.output;
  const auto [source_index, graphic_index] = *one_named_;
  const Source& source = sources_[source_index];
  const bool library = loaded.format->IsLibrary();
  const Graphic& graphic = loaded.graphics[graphic_index];
  const std::size_t slash = output.rfind('/');
  PlannedTarget target;
  target.source = source_index;
  target.folder_shown = slash == std::string::npos ? "" : output.substr(0, slash);
  target.folder_host = files::JoinPath(input_.working_folder,
                                       target.folder_shown.empty() ? "." : target.folder_shown);
  const int number = 1 + static_cast<int>(graphic_index);
  PictureJob job;
  job.graphic = &graphic;
  job.label = library ? GraphicLabel(ShownPath(source.shown_data_path), number, graphic.name)
                      : ShownPath(source.shown_path) + ":";
  if (!WillBeSkipped(graphic, settings_.write)) {
    job.path = files::JoinPath(input_.working_folder, output);
    job.shown = ShownPath(output);
  }
  target.pictures.push_back(std::move(job));
  targets_->push_back(std::move(target));
}

std::string ConvertPlanner::Planner::BeginPictures(std::optional<GraphicAt> only_picked) {
  if (only_picked && MayNameOnePicture()) {
    one_named_ = only_picked;
    return {};
  }
  std::size_t libraries = 0;
  for (const Source& source : sources_) libraries += source.IsLibrary();
  if (settings_.flat && libraries > 1) {
    return ConvertUsage("--flat puts the pictures of one library into the folder, but " +
                        base::WithThousands(libraries) + " libraries are given");
  }
  distinct_ = DistinctFolders();
  for (std::size_t i = 0; i < sources_.size(); ++i) last_in_folder_[PictureFolder(i).first] = i;
  return {};
}

std::pair<std::string, std::string> ConvertPlanner::Planner::PictureFolder(
    std::size_t source_index) const {
  const std::string& output = settings_.output;
  const Source& source = sources_[source_index];
  std::string host =
      output.empty() ? input_.working_folder : files::JoinPath(input_.working_folder, output);
  std::string shown = ShownOutput();
  for (const std::string& below : {source.subfolder, Distinct(source_index)}) {
    if (below.empty()) continue;
    host = files::JoinPath(host, below);
    shown = files::JoinPath(shown, below);
  }
  // Each library's pictures in a folder of its name, whatever the number of libraries, unless
  // --flat (one library) puts them straight into the output folder.
  if (source.IsLibrary() && !settings_.flat) {
    host = files::JoinPath(host, source.base_name);
    shown = files::JoinPath(shown, source.base_name);
  }
  return {std::move(host), std::move(shown)};
}

void ConvertPlanner::Planner::PlanPictures(std::size_t source_index, const LoadedSource& loaded,
                                           const std::string& folder_host,
                                           const std::string& folder_shown) {
  const Source& source = sources_[source_index];
  if (loaded.graphics.empty()) return;
  PlannedTarget target;
  target.source = source_index;
  target.folder_host = folder_host;
  target.folder_shown = folder_shown;
  naming::FolderNames& names =
      folder_names_.try_emplace(folder_host, &files::FoldCase).first->second;
  const bool library = loaded.format->IsLibrary();
  const std::string shown_file = ShownPath(library ? source.shown_data_path : source.shown_path);
  // A source of the kind the target keeps is written as its own kind, on the target's platform.
  const formats::Format* kept = to_.keeps_kind == loaded.format
                                    ? table::FormatOnPlatform(*to_.keeps_kind, to_.platform)
                                    : nullptr;
  const formats::Format& to = kept != nullptr ? *kept : to_;
  WriteSettings write = settings_.write;
  write.to = &to;
  for (std::size_t i = 0; i < loaded.graphics.size(); ++i) {
    if (!Picked(i)) continue;
    const Graphic& graphic = loaded.graphics[i];
    const int number = 1 + static_cast<int>(i);
    PictureJob job;
    job.graphic = &graphic;
    job.to = kept;
    job.label = library ? GraphicLabel(shown_file, number, graphic.name) : shown_file + ":";
    // A graphic that will be skipped takes no name.
    if (!WillBeSkipped(graphic, write)) {
      // As the menu program names files on the host: bytes 128-255 as their glyphs.
      const std::string file_name = files::HostFileName(
          library || to.naming.dos_picture_names || to.naming.file_name != nullptr
              ? naming::ClaimPictureName(names, *loaded.format, to, graphic.name, number)
              : names.Claim(PictureBaseName(source, *loaded.format), to.naming.written_extension,
                            0));
      job.path = files::JoinPath(folder_host, file_name);
      job.shown = ShownPath(files::JoinPath(folder_shown, file_name));
    }
    target.pictures.push_back(std::move(job));
  }
  targets_->push_back(std::move(target));
}

std::string ConvertPlanner::Planner::BeginLibraries() {
  // Each library converts to one of its own, the loose pictures make one.
  const std::string& output = settings_.output;
  output_is_folder_ =
      !output.empty() &&
      (output.back() == '/' || facts_.IsFolder(files::JoinPath(input_.working_folder, output)));
  std::size_t targets = 0;
  bool loose_pictures = false;
  for (const Source& source : sources_) {
    if (source.IsLibrary()) {
      ++targets;
    } else {
      loose_pictures = true;
    }
  }
  targets += loose_pictures;
  if (!output.empty() && !output_is_folder_ && targets > 1) {
    return ConvertUsage("-o names one library, but " + base::WithThousands(targets) +
                        " would be written; give a folder (ending in /) instead");
  }
  distinct_ = DistinctFolders();
  return {};
}

void ConvertPlanner::Planner::PlanLibrarySource(std::size_t source_index,
                                                const LoadedSource& loaded, bool carried) {
  const Source& source = sources_[source_index];
  if (loaded.graphics.empty() && !carried) return;
  PlannedLibrary library;
  library.from = source.format;
  library.carried = carried;
  library.graphics.reserve(loaded.graphics.size());
  for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
    if (Picked(g)) library.graphics.push_back({source_index, g});
  }
  if (library.graphics.empty() && !library.carried) return;
  // The rules work on the name's own bytes (code page 437), from the name the user gave.
  const std::string& given = source.typed_base.empty() ? source.base_name : source.typed_base;
  const std::string distinct = Distinct(source_index);
  PlaceLibrary(source_index,
               naming::LibraryTargetBase(source.format, to_, files::DosFileName(given)),
               distinct.empty()           ? source.subfolder
               : source.subfolder.empty() ? distinct
                                          : source.subfolder + "/" + distinct,
               std::move(library));
}

// The loose pictures of the run make one library named after their folder or the first.
void ConvertPlanner::Planner::AddLoosePictures(std::size_t source_index,
                                               const LoadedSource& loaded) {
  const Source& source = sources_[source_index];
  if (!loose_) {
    loose_.emplace();
    loose_->name =
        source.in_folder && !source.folder_name.empty()
            ? source.folder_name
            : PictureBaseName(source, loaded.format != nullptr ? *loaded.format : *source.format);
    loose_->subfolder = source.subfolder;
  }
  const std::string folder_key = source.in_folder ? source.folder_name : std::string();
  if (loose_->folder && *loose_->folder != folder_key) loose_->from_one_folder = false;
  loose_->folder = folder_key;
  for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
    if (Picked(g)) loose_->library.graphics.push_back({source_index, g});
  }
  loose_->last_picture = source_index;
}

void ConvertPlanner::Planner::Finish(std::vector<PlannedTarget>* targets) {
  if (!to_.IsLibrary() || !loose_ || loose_->library.graphics.empty()) return;
  targets_ = targets;
  if (!loose_->from_one_folder) loose_->subfolder.clear();
  PlaceLibrary(loose_->last_picture,
               naming::LibraryTargetBase(nullptr, to_, files::DosFileName(loose_->name)),
               loose_->subfolder, std::move(loose_->library));
  loose_.reset();
}

void ConvertPlanner::Planner::PlaceLibrary(std::size_t source_index, const std::string& base,
                                           const std::string& subfolder, PlannedLibrary library) {
  const std::size_t graphics = library.graphics.size();
  const std::size_t split = settings_.split;
  if (split == 0 || graphics <= split) {
    PlaceLibraryPart(source_index, base, 1, subfolder, std::move(library));
    return;
  }
  for (std::size_t first = 0, part = 1; first < graphics; first += split, ++part) {
    PlannedLibrary piece;
    piece.from = library.from;
    const auto begin = library.graphics.begin() + static_cast<std::ptrdiff_t>(first);
    piece.graphics.assign(begin,
                          begin + static_cast<std::ptrdiff_t>(std::min(split, graphics - first)));
    PlaceLibraryPart(source_index, base, part, subfolder, std::move(piece));
  }
}

std::string ConvertPlanner::Planner::LeftOut(const PlannedLibrary& library,
                                             std::size_t source_index) const {
  // The loose pictures of a run make one library: each of them is left out, not the last.
  std::vector<std::size_t> left_out;
  for (const GraphicAt& at : library.graphics) {
    if (left_out.empty() || left_out.back() != at.source) left_out.push_back(at.source);
  }
  if (left_out.empty()) left_out.push_back(source_index);
  if (left_out.size() == 1) return sources_[left_out.front()].Shown() + " is";
  return base::WithThousands(left_out.size()) + " pictures (" + sources_[left_out.front()].Shown() +
         " to " + sources_[left_out.back()].Shown() + ") are";
}

void ConvertPlanner::Planner::PlaceLibraryPart(std::size_t source_index, const std::string& base,
                                               std::size_t part, const std::string& subfolder,
                                               PlannedLibrary library) {
  const std::string& output = settings_.output;
  std::string host_folder = input_.working_folder;
  std::string shown_folder;
  std::string target_base = base;
  if (!output.empty() && !output_is_folder_) {
    // -o NAME: NAME's folder and base name, an extension of the pair naming that pair.
    const std::size_t slash = output.rfind('/');
    target_base = files::DosFileName(
        naming::TypedPairBase(slash == std::string::npos ? output : output.substr(slash + 1), to_));
    shown_folder = slash == std::string::npos ? "" : output.substr(0, slash + 1);
    host_folder = files::JoinPath(input_.working_folder, shown_folder.empty() ? "." : shown_folder);
  } else {
    if (output_is_folder_) {
      host_folder = files::JoinPath(input_.working_folder, output);
      shown_folder = ShownOutput();
    }
    if (!subfolder.empty()) {
      host_folder = files::JoinPath(host_folder, subfolder);
      shown_folder = files::JoinPath(shown_folder, subfolder);
    }
  }
  target_base = naming::LibraryPartBase(target_base, part);
  // A pair file that exists in another case is that file ("GRSAMPLE.NAM" for "grSAMPLE.nam").
  const std::string name_file = facts_.NameAsFound(
      host_folder, files::HostFileName(naming::PairFileName(to_, target_base, true)));
  library.name_path = files::JoinPath(host_folder, name_file);
  library.shown_name = ShownPath(files::JoinPath(shown_folder, name_file));
  if (to_.files.IsPair()) {
    const std::string data_file = facts_.NameAsFound(
        host_folder, files::HostFileName(naming::PairFileName(to_, target_base, false)));
    library.data_path = files::JoinPath(host_folder, data_file);
    library.shown_data = ShownPath(files::JoinPath(shown_folder, data_file));
  }
  PlannedTarget target;
  target.source = source_index;
  const auto [taken, inserted] =
      library_targets_.emplace(files::FoldCase(library.name_path), source_index);
  if (!inserted) {
    target.refused = library.shown_name + ": " + sources_[taken->second].Shown() +
                     " makes a library of that name in this run, so " +
                     LeftOut(library, source_index) + " not converted";
    targets_->push_back(std::move(target));
    return;
  }
  if (target_base.size() > naming::kDosStemBytes) {
    target.warnings.push_back(library.shown_name + ": the base name is longer than 8 " +
                              "characters, so DOS programs cannot open the library");
  }
  target.folder_host = std::move(host_folder);
  target.folder_shown = std::move(shown_folder);
  target.library = std::move(library);
  targets_->push_back(std::move(target));
}

void PickSurvey::Add(std::size_t source, const LoadedSource& loaded, std::vector<bool>* picked) {
  if (picked != nullptr) picked->clear();
  for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
    // A library's graphics by their numbers in it; a picture file's one is graphic 1.
    const bool is_picked =
        picks_.Empty() ||
        picks_.PicksGraphic(static_cast<int>(g) + 1, loaded.graphics[g].name, *loaded.format);
    left_out_ += !is_picked;
    if (picked != nullptr && !picks_.Empty()) picked->push_back(is_picked);
    if (!is_picked) continue;
    if (++picked_ == 1) first_ = GraphicAt{source, g};
  }
}

ConvertPlanner::ConvertPlanner(const PlanInput& input, const ConvertSettings& settings,
                               const TargetFacts& facts)
    : planner_(std::make_unique<Planner>(input, settings, facts)) {}
ConvertPlanner::~ConvertPlanner() = default;
bool ConvertPlanner::MayNameOnePicture() const { return planner_->MayNameOnePicture(); }
std::string ConvertPlanner::Begin(std::optional<GraphicAt> only_picked) {
  return planner_->Begin(only_picked);
}
void ConvertPlanner::Plan(std::size_t source, const LoadedSource& loaded, bool carried,
                          std::vector<PlannedTarget>* targets, std::vector<bool>* picked) {
  planner_->Plan(source, loaded, carried, targets, picked);
}
void ConvertPlanner::Finish(std::vector<PlannedTarget>* targets) { planner_->Finish(targets); }

ConvertPlan PlanConversion(const PlanInput& input, const ConvertSettings& settings,
                           const TargetFacts& facts) {
  const std::vector<LoadedSource>& loaded = *input.loaded;
  ConvertPlan plan;
  PickSurvey survey(settings);
  plan.picked.resize(loaded.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) survey.Add(i, loaded[i], &plan.picked[i]);
  plan.left_out = survey.LeftOut();
  plan.unmatched = survey.Unmatched();
  ConvertPlanner planner(input, settings, facts);
  plan.usage_error = planner.Begin(survey.OnlyPicked());
  if (!plan.usage_error.empty()) return plan;
  std::vector<bool> picked;
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    planner.Plan(i, loaded[i], input.carried[i], &plan.targets, &picked);
  }
  planner.Finish(&plan.targets);
  return plan;
}

}  // namespace meldix::cli
