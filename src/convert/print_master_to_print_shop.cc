#include "convert/print_master_to_print_shop.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "catalogue/library_stream.h"
#include "catalogue/name_table.h"
#include "catalogue/selection.h"
#include "catalogue/session.h"
#include "console/console.h"
#include "files/input_file.h"
#include "files/pending_targets.h"
#include "files/working_directory.h"
#include "formats/libraries.h"
#include "formats/library_format.h"
#include "formats/library_reader.h"
#include "imaging/graphic.h"
#include "naming/target_naming.h"
#include "table/format_table.h"

namespace meldix::convert {
namespace {

constexpr std::string_view kTitle = "PrintMaster/NewsMaster Library to Print Shop Library";
const formats::Format& PrintShop() {
  return formats::LibraryFormat(formats::LibraryLayout::kPrintShop);
}
// The data file of the pair whose name file is `nam_path`.
std::string DataPath(std::string_view nam_path) {
  return naming::CompanionPath(nam_path, PrintShop().files.pair_extensions.front());
}

// Asks for another name as long as either file of the pair is taken (readable or not). An empty
// answer is no way out here: it names the library "gr" like any other answer.
std::string FreeTargetPath(catalogue::Session& session, std::string nam_path) {
  console::Console& console = session.console;
  files::WorkingDirectory& directory = session.directory;
  while (catalogue::PairTaken(directory, nam_path, DataPath(nam_path))) {
    console.PrintItem("Print Shop Library ");
    console.PrintItem(nam_path);
    console.PrintLine(" already exists.");
    console.PrintLine("Enter new filename");
    nam_path = naming::TypedTargetPath(
        console.InputLine(), naming::PairExtension(PrintShop(), true),
        naming::PairExtension(PrintShop(), false), PrintShop().naming.library_prefix);
  }
  return nam_path;
}

// Puts the pair in place. A name taken since it was tested gets the same question as any taken
// name, and the pair goes in under the answer.
void PlacePair(catalogue::Session& session, files::PendingTargets& targets) {
  catalogue::Selection& selection = session.selection;
  while (!targets.Keep()) {
    selection.NewNamPath = FreeTargetPath(session, selection.NewNamPath);
    selection.NewDatPath = DataPath(selection.NewNamPath);
    targets.Rename(0, selection.NewNamPath);
    targets.Rename(1, selection.NewDatPath);
  }
}

}  // namespace

catalogue::ConversionOutcome ConvertPrintMasterToPrintShop(catalogue::Session& session) {
  console::Console& console = session.console;
  files::WorkingDirectory& directory = session.directory;
  catalogue::Selection& selection = session.selection;

  console.ClearView();
  console.PrintLine(kTitle);
  const catalogue::SelectionEnd chosen = catalogue::SelectPrintMasterForPrintShop(session);
  if (chosen != catalogue::SelectionEnd::kChosen) return catalogue::NotSelected(chosen);
  const int count = catalogue::LoadNameTable(session, formats::LibraryLayout::kPrintMaster, kTitle,
                                             selection.PmSdrPath,
                                             /*empty_row_after_reading=*/true);

  // Tested once more: a file of that name may have come into being since the selection.
  selection.NewNamPath = FreeTargetPath(
      session,
      naming::PairFileName(PrintShop(), catalogue::PrintShopTargetBase(selection.PrintMasterBase),
                           /*name_file=*/true));
  selection.NewDatPath = DataPath(selection.NewNamPath);

  // The source is opened before any target exists: a shape file that vanished since the
  // selection fails with nothing written.
  files::InputFile shape_file = directory.OpenForReading(selection.PmShpPath);
  files::PendingTargets targets(directory);
  files::OutputFile& name_file = targets.Create(selection.NewNamPath);
  files::OutputFile& data_file = targets.Create(selection.NewDatPath);
  catalogue::LibraryStream shapes(formats::LibraryLayout::kPrintMaster,
                                  session.name_table.Records(), shape_file);
  int written = 0;

  for (int index = 1; index <= count; ++index) {
    const std::string_view name = session.name_table.Entry(index);
    console.PrintItem("Converting Graphic # ");
    console.PrintNumber(index);
    console.PrintItem(name);
    const std::optional<imaging::Graphic> shape = shapes.Next();
    if (!shape) {
      // Every whole record before this one is converted; the pair is kept as it stands,
      // names and data agreeing.
      PlacePair(session, targets);
      throw base::Failure(base::ErrorNumber::kInputPastEndOfFile);
    }
    // A standard shape is an 88 x 52 graphic of 11 bytes a row.
    if (formats::FitsPrintShop(*shape)) {
      data_file.Write(shape->rows);
      name_file.Write(name);
      ++written;
    } else {
      console.PrintItem("cannot be converted.");
    }
    console.PrintLine("");
  }
  PlacePair(session, targets);
  return {.end = catalogue::ConversionOutcome::End::kLibrary,
          .graphic_count = count,
          .graphics_written = written,
          .name_path = selection.NewNamPath,
          .data_path = selection.NewDatPath};
}

}  // namespace meldix::convert
