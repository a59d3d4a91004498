#include "export/print_master_to_art.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "catalogue/library_stream.h"
#include "catalogue/name_table.h"
#include "catalogue/selection.h"
#include "export/art_file.h"
#include "files/working_directory.h"
#include "formats/library_reader.h"
#include "imaging/graphic.h"

namespace meldix::picture_export {
namespace {

constexpr std::string_view kTitle =
    "PrintMaster/NewsMaster Library to PFS: First Publisher .ART files";

}  // namespace

catalogue::ConversionOutcome ConvertPrintMasterToArt(catalogue::Session& session) {
  session.console.ClearView();
  session.console.PrintLine(kTitle);
  const catalogue::SelectionEnd chosen = catalogue::SelectPrintMasterLibrary(session);
  if (chosen != catalogue::SelectionEnd::kChosen) return catalogue::NotSelected(chosen);
  const int graphic_count =
      catalogue::LoadNameTable(session, formats::LibraryLayout::kPrintMaster, kTitle,
                               session.selection.PmSdrPath, /*empty_row_after_reading=*/false);

  // The source is opened before any picture is created: a shape file that vanished after the
  // selection fails before anything is written.
  files::InputFile shape_file = session.directory.OpenForReading(session.selection.PmShpPath);
  // The picture takes its size from the shape's header.
  catalogue::LibraryStream shapes(formats::LibraryLayout::kPrintMaster,
                                  session.name_table.Records(), shape_file);
  return ExportPictures(session, graphic_count, /*blank_line_after_answer=*/false,
                        [&shapes] { return shapes.Next(); });
}

}  // namespace meldix::picture_export
