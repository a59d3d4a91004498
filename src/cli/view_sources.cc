#include "cli/view_sources.h"

#include "cli/display.h"
#include "cli/sources.h"
#include "table/format_table.h"
#include "view/labels.h"

namespace meldix::cli {

std::vector<view::SheetSection> LoadSections(const std::vector<std::string>& arguments,
                                             const SharedOptions& shared,
                                             const Environment& environment, Reporter& reporter) {
  Resolution resolution = ResolveSources(arguments, environment.working_folder, shared.Walk());
  ReportResolution(resolution, reporter);
  const std::vector<Source>& sources = resolution.sources;
  LoadOptions load;
  load.extent.parts = shared.pieces;
  const std::vector<LoadedSource> loaded = LoadSources(sources, load, shared.JobsOn(environment));

  std::vector<view::SheetSection> sections;
  bool last_was_folder_picture = false;
  std::string last_folder;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    for (const std::string& problem : loaded[i].problems) reporter.Problem(problem);
    for (const std::string& warning : loaded[i].warnings) reporter.Warning(warning);
    if (reporter.verbosity() == Verbosity::kVerbose) {
      if (loaded[i].left_out) reporter.Note(*loaded[i].left_out);
      if (loaded[i].tried) reporter.Note(*loaded[i].tried);
    }
    const Source& source = sources[i];
    const bool library = source.IsLibrary();
    // A picture that cannot be read has been reported; a library of no graphic keeps its title.
    if (!library && loaded[i].graphics.empty()) continue;
    const bool folder_picture = !library && source.in_folder;
    const std::string folder = source.folder_name + "/" + source.subfolder;
    if (!(folder_picture && last_was_folder_picture && folder == last_folder)) {
      view::SheetSection section;
      section.library_name = ShownPath(library          ? source.base_name
                                       : folder_picture ? source.folder_name
                                                        : source.shown_path);
      if (folder_picture && !source.subfolder.empty()) {
        if (!section.library_name.empty()) section.library_name += "/";
        section.library_name += ShownPath(source.subfolder);
      }
      sections.push_back(std::move(section));
    }
    last_was_folder_picture = folder_picture;
    last_folder = folder;
    view::SheetSection& section = sections.back();
    for (const imaging::Graphic& graphic : loaded[i].graphics) {
      const int number = static_cast<int>(section.items.size()) + 1;
      section.items.push_back(
          {graphic, view::GraphicLabel(number, graphic.name), loaded[i].format});
    }
  }
  return sections;
}

}  // namespace meldix::cli
