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

namespace {

using imaging::Graphic;

class Planner {
 public:
  Planner(const PlanInput& input, const ConvertSettings& settings, const TargetFacts& facts)
      : input_(input),
        sources_(*input.sources),
        loaded_(*input.loaded),
        settings_(settings),
        to_(*settings.write.to),
        facts_(facts) {}

  ConvertPlan Plan();

 private:
  // --graphic on what was read.
  void Pick();
  bool Picked(std::size_t source, std::size_t graphic) const {
    return plan_.picked[source].empty() || plan_.picked[source][graphic];
  }
  // By source: the folder a library's targets go into below the output (and its subfolder), so
  // that same-named libraries from different folders never mix: "" for most, the name of its
  // own folder for a library whose base name another source of the run shares ("d1", "d2").
  std::vector<std::string> DistinctFolders() const;
  // Pictures out: the folder each source's pictures go to, and their names.
  void PlanPictureTargets();
  // One picture out and an -o that ends in the target's extension: -o names the file itself.
  // False (nothing planned) otherwise.
  bool PlanOneNamedPicture();
  void PlanPictures(std::size_t source_index, const std::string& folder_host,
                    const std::string& folder_shown);
  // Libraries out: one a library source, one of the loose pictures.
  void PlanLibraryTargets();
  void PlanLooseLibrary();
  // Where the library target made from `base` goes (with -o NAME, NAME), once per name.
  // With --split, a library of more graphics is made in parts: `base`, base + "2", ...
  void PlaceLibrary(std::size_t source_index, const std::string& base, const std::string& subfolder,
                    PlannedLibrary library);
  void PlaceLibraryPart(std::size_t source_index, const std::string& base, std::size_t part,
                        const std::string& subfolder, PlannedLibrary library);
  // The sources a library target that is refused leaves out, with its verb: "sun.png is",
  // "6 pictures (a.png to f.png) are".
  std::string LeftOut(const PlannedLibrary& library, std::size_t source_index) const;

  const PlanInput& input_;
  const std::vector<Source>& sources_;
  const std::vector<LoadedSource>& loaded_;
  const ConvertSettings& settings_;
  const formats::Format& to_;
  const TargetFacts& facts_;
  bool output_is_folder_ = false;
  std::map<std::string, naming::FolderNames> folder_names_;  // by host folder
  std::map<std::string, std::size_t> library_targets_;       // folded host path -> source
  ConvertPlan plan_;
};

ConvertPlan Planner::Plan() {
  Pick();
  if (to_.IsLibrary()) {
    PlanLibraryTargets();
  } else {
    PlanPictureTargets();
  }
  return std::move(plan_);
}

void Planner::Pick() {
  plan_.picked.assign(sources_.size(), {});
  GraphicPicks picks(settings_.graphic_words);
  if (picks.Empty()) return;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const LoadedSource& loaded = loaded_[i];
    // A library's graphics by their numbers in it; a picture file's one is graphic 1.
    plan_.picked[i].assign(loaded.graphics.size(), false);
    for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
      plan_.picked[i][g] =
          picks.PicksGraphic(static_cast<int>(g) + 1, loaded.graphics[g].name, *loaded.format);
      plan_.left_out += !plan_.picked[i][g];
    }
  }
  plan_.unmatched = picks.Unmatched();
}

std::vector<std::string> Planner::DistinctFolders() const {
  std::vector<std::string> parents(sources_.size());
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

bool Planner::PlanOneNamedPicture() {
  const std::string& output = settings_.output;
  const std::string_view extension = to_.naming.written_extension;
  if (extension.empty() || output.size() <= extension.size() ||
      !base::EndsWithNoCase(output, extension) ||
      facts_.IsFolder(files::JoinPath(input_.working_folder, output))) {
    return false;
  }
  std::optional<std::pair<std::size_t, std::size_t>> only;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    for (std::size_t g = 0; g < loaded_[i].graphics.size(); ++g) {
      if (!Picked(i, g)) continue;
      if (only) return false;
      only.emplace(i, g);
    }
  }
  if (!only) return false;
  const auto [source_index, graphic_index] = *only;
  const Source& source = sources_[source_index];
  const bool library = loaded_[source_index].format->IsLibrary();
  const Graphic& graphic = loaded_[source_index].graphics[graphic_index];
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
  plan_.targets.push_back(std::move(target));
  return true;
}

void Planner::PlanPictureTargets() {
  if (PlanOneNamedPicture()) return;
  const std::string& output = settings_.output;
  const std::string out_host =
      output.empty() ? input_.working_folder : files::JoinPath(input_.working_folder, output);
  std::size_t libraries = 0;
  for (const Source& source : sources_) libraries += source.IsLibrary();
  if (settings_.flat && libraries > 1) {
    plan_.usage_error =
        ConvertUsage("--flat puts the pictures of one library into the folder, but " +
                     base::WithThousands(libraries) + " libraries are given");
    return;
  }
  const std::vector<std::string> distinct = DistinctFolders();
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    std::string host = out_host;
    std::string shown = output;
    for (const std::string& below : {source.subfolder, distinct[i]}) {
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
    PlanPictures(i, host, shown);
  }
}

void Planner::PlanPictures(std::size_t source_index, const std::string& folder_host,
                           const std::string& folder_shown) {
  const Source& source = sources_[source_index];
  const LoadedSource& loaded = loaded_[source_index];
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
    if (!Picked(source_index, i)) continue;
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
  plan_.targets.push_back(std::move(target));
}

void Planner::PlanLibraryTargets() {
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
    plan_.usage_error = ConvertUsage("-o names one library, but " + base::WithThousands(targets) +
                                     " would be written; give a folder (ending in /) instead");
    return;
  }
  const std::vector<std::string> distinct = DistinctFolders();
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    const LoadedSource& loaded = loaded_[i];
    const bool carried = input_.carried[i];
    if (!source.IsLibrary() || (loaded.graphics.empty() && !carried)) continue;
    PlannedLibrary library;
    library.from = source.format;
    library.carried = carried;
    library.graphics.reserve(loaded.graphics.size());
    for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
      if (Picked(i, g)) library.graphics.push_back({i, g});
    }
    if (library.graphics.empty() && !library.carried) continue;
    // The rules work on the name's own bytes (code page 437), from the name the user gave.
    const std::string& given = source.typed_base.empty() ? source.base_name : source.typed_base;
    PlaceLibrary(i, naming::LibraryTargetBase(source.format, to_, files::DosFileName(given)),
                 distinct[i].empty()        ? source.subfolder
                 : source.subfolder.empty() ? distinct[i]
                                            : source.subfolder + "/" + distinct[i],
                 std::move(library));
  }
  PlanLooseLibrary();
}

// The loose pictures of the run, into one library named after their folder or the first.
void Planner::PlanLooseLibrary() {
  std::optional<PlannedLibrary> library;
  std::size_t last_picture = 0;
  std::string name;
  std::string subfolder;
  bool from_one_folder = true;
  std::optional<std::string> folder;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Source& source = sources_[i];
    const LoadedSource& loaded = loaded_[i];
    if (source.IsLibrary()) continue;
    if (!library) {
      library.emplace();
      name =
          source.in_folder && !source.folder_name.empty()
              ? source.folder_name
              : PictureBaseName(source, loaded.format != nullptr ? *loaded.format : *source.format);
      subfolder = source.subfolder;
    }
    const std::string folder_key = source.in_folder ? source.folder_name : std::string();
    if (folder && *folder != folder_key) from_one_folder = false;
    folder = folder_key;
    for (std::size_t g = 0; g < loaded.graphics.size(); ++g) {
      if (Picked(i, g)) library->graphics.push_back({i, g});
    }
    last_picture = i;
  }
  if (!library || library->graphics.empty()) return;
  if (!from_one_folder) subfolder.clear();
  PlaceLibrary(last_picture, naming::LibraryTargetBase(nullptr, to_, files::DosFileName(name)),
               subfolder, std::move(*library));
}

void Planner::PlaceLibrary(std::size_t source_index, const std::string& base,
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

std::string Planner::LeftOut(const PlannedLibrary& library, std::size_t source_index) const {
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

void Planner::PlaceLibraryPart(std::size_t source_index, const std::string& base, std::size_t part,
                               const std::string& subfolder, PlannedLibrary library) {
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
      shown_folder = output;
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
    plan_.targets.push_back(std::move(target));
    return;
  }
  if (target_base.size() > naming::kDosStemBytes) {
    target.warnings.push_back(library.shown_name + ": the base name is longer than 8 " +
                              "characters, so DOS programs cannot open the library");
  }
  target.folder_host = std::move(host_folder);
  target.folder_shown = std::move(shown_folder);
  target.library = std::move(library);
  plan_.targets.push_back(std::move(target));
}

}  // namespace

ConvertPlan PlanConversion(const PlanInput& input, const ConvertSettings& settings,
                           const TargetFacts& facts) {
  return Planner(input, settings, facts).Plan();
}

}  // namespace meldix::cli
