#include "cli/view_sources.h"

#include <string>
#include <utility>
#include <vector>

#include "cli/display.h"
#include "cli/graphic_picks.h"
#include "cli/sources.h"
#include "files/host_files.h"
#include "table/format_table.h"
#include "view/labels.h"
#include "view/printed_shape.h"

namespace meldix::cli {

namespace {

// The section a source's graphics go into, begun when the source does not continue the last
// one: a library is a section of its own; pictures that follow each other from one folder
// share that folder's.
class Sections {
 public:
  view::SheetSection& For(const Source& source) {
    const bool library = source.IsLibrary();
    const bool folder_picture = !library && source.in_folder;
    const std::string folder = source.folder_name + "/" + source.subfolder;
    if (!(folder_picture && last_was_folder_picture_ && folder == last_folder_)) {
      view::SheetSection section;
      section.library_name = ShownPath(library          ? source.base_name
                                       : folder_picture ? source.folder_name
                                                        : source.shown_path);
      if (folder_picture && source.image != nullptr) {
        // Inside an image: its folder as `list` shows it, the image's extension kept.
        section.library_name = ShownPath(files::ParentOf(source.shown_path));
      } else if (folder_picture && !source.subfolder.empty()) {
        if (!section.library_name.empty()) section.library_name += "/";
        section.library_name += ShownPath(source.subfolder);
      }
      sections_.push_back(std::move(section));
      numbered_.push_back(0);
    }
    last_was_folder_picture_ = folder_picture;
    last_folder_ = folder;
    return sections_.back();
  }
  // The number of the next graphic of the last section, picked or not.
  int NextNumber() { return ++numbered_.back(); }
  // The sections, without those -g left empty.
  std::vector<view::SheetSection> Take(bool picking) {
    if (picking) {
      std::erase_if(sections_,
                    [](const view::SheetSection& section) { return section.items.empty(); });
    }
    return std::move(sections_);
  }

 private:
  std::vector<view::SheetSection> sections_;
  std::vector<int> numbered_;
  bool last_was_folder_picture_ = false;
  std::string last_folder_;
};

}  // namespace

std::vector<view::SheetSection> LoadSections(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& graphic_words,
                                             const SharedOptions& shared,
                                             const Environment& environment, Reporter& reporter) {
  Resolution resolution = ResolveSources(arguments, environment.working_folder, shared.Walk());
  ReportResolution(resolution, reporter);
  const std::vector<Source>& sources = resolution.sources;
  LoadOptions load;
  load.extent.parts = shared.pieces;
  std::vector<LoadedSource> loaded = LoadSources(sources, load, shared.JobsOn(environment));

  GraphicPicks picks(graphic_words);
  Sections sections;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    for (const std::string& problem : loaded[i].problems) reporter.Problem(problem);
    if (picks.Empty()) {
      for (const std::string& warning : loaded[i].warnings) reporter.Warning(warning);
    }
    if (reporter.verbosity() == Verbosity::kVerbose) {
      if (loaded[i].left_out) reporter.Note(*loaded[i].left_out);
      if (loaded[i].tried) reporter.Note(*loaded[i].tried);
    }
    const Source& source = sources[i];
    // A picture that cannot be read has been reported; a library of no graphic keeps its title.
    if (!source.IsLibrary() && loaded[i].graphics.empty()) continue;
    view::SheetSection& section = sections.For(source);
    bool kept = false;
    // Each graphic moves into its section, so that the pixels are held once.
    for (imaging::Graphic& graphic : loaded[i].graphics) {
      const int number = sections.NextNumber();
      const std::string label = view::GraphicLabel(number, graphic.name);
      if (!picks.Empty() && !(loaded[i].format != nullptr
                                  ? picks.PicksGraphic(number, graphic.name, *loaded[i].format)
                                  : picks.Picks(number, label))) {
        continue;
      }
      kept = true;
      section.items.push_back({std::move(graphic), label, loaded[i].format});
    }
    std::vector<imaging::Graphic>().swap(loaded[i].graphics);
    if (kept && !picks.Empty()) {
      for (const std::string& warning : loaded[i].warnings) reporter.Warning(warning);
    }
  }
  for (const std::string& line : picks.Unmatched()) reporter.Problem(line);
  return sections.Take(!picks.Empty());
}

void ToPrintedShapes(std::vector<view::SheetSection>& sections) {
  for (view::SheetSection& section : sections) {
    for (view::ShowItem& item : section.items) {
      if (item.format == nullptr || item.format->printed.Square()) continue;
      item.graphic = view::AtPrintedShape(item.graphic, item.format->printed);
    }
  }
}

void AddPrintedOption(CLI::App& app, bool& printed) {
  app.add_flag("--printed", printed,
               "each pixel at the shape it is printed where known, else square (dots wide x "
               "tall: " +
                   table::PrintedShapeNames() + ")");
}

}  // namespace meldix::cli
