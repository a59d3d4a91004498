/*
 * Runs one menu conversion in a straight sequence: show the title, have a library selected, load
 * its name table, then open the data file and give ExportPictures a callback that fetches the next
 * graphic from it at each call.
 */
#include "export/print_shop_to_art.h"

#include <cstdint>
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

constexpr std::string_view kTitle = "Print Shop Library to PFS: First Publisher .ART files";

}  // namespace

catalogue::ConversionOutcome ConvertPrintShopToArt(catalogue::Session& session) {
  session.console.ClearView();
  session.console.PrintLine(kTitle);
  const catalogue::SelectionEnd chosen = catalogue::SelectPrintShopLibrary(session);
  if (chosen != catalogue::SelectionEnd::kChosen) return catalogue::NotSelected(chosen);
  // This has to come before the LibraryStream below, which is built on the records in
  // session.name_table.
  const int graphic_count =
      catalogue::LoadNameTable(session, formats::LibraryLayout::kPrintShop, kTitle,
                               session.selection.PsNamPath, /*empty_row_after_reading=*/false);

  // The source is opened before any picture is created: a data file that vanished after the
  // selection fails before anything is written.
  files::InputFile data_file = session.directory.OpenForReading(session.selection.PsDatPath);
  catalogue::LibraryStream graphics(formats::LibraryLayout::kPrintShop,
                                    session.name_table.Records(), data_file);
  // The callback refers to graphics, and graphics was built on data_file, so both locals must stay
  // in scope until ExportPictures returns.
  return ExportPictures(session, graphic_count, /*blank_line_after_answer=*/true,
                        [&graphics] { return graphics.Next(); });
}

}  // namespace meldix::picture_export
