#include "convert/print_shop_to_print_master.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

constexpr std::string_view kTitle = "Print Shop Library to PrintMaster/NewsMaster Library";
const formats::Format& PrintMaster() {
  return formats::LibraryFormat(formats::LibraryLayout::kPrintMaster);
}
// The shape file of the pair whose name file is `sdr_path`.
std::string ShapePath(std::string_view sdr_path) {
  return naming::CompanionPath(sdr_path, PrintMaster().files.pair_extensions.front());
}
constexpr std::size_t kExtensionBytes = 4;  // the dot and three letters

// Asks for another name as long as either file of the pair is taken (readable or not), so that
// neither an existing name file nor an existing shape file is overwritten without a question.
// Returns the free name file path, or nullopt when the user gave an empty answer.
std::optional<std::string> FreeTargetPath(catalogue::Session& session, std::string sdr_path) {
  console::Console& console = session.console;
  files::WorkingDirectory& directory = session.directory;
  while (catalogue::PairTaken(directory, sdr_path, ShapePath(sdr_path))) {
    console.PrintItem("\a");
    console.PrintItem("PrintMaster/NewsMaster filename ");
    console.PrintItem(std::string_view(sdr_path).substr(0, sdr_path.size() - kExtensionBytes));
    console.PrintLine(" already exists.");
    console.PrintLine("Enter new filename");
    const std::string answer = console.InputLine();
    if (answer.empty()) return std::nullopt;
    console.PrintLine("");
    sdr_path = naming::TypedTargetPath(answer, naming::PairExtension(PrintMaster(), true),
                                       naming::PairExtension(PrintMaster(), false));
  }
  return sdr_path;
}

// Puts the pair in place. A name taken since it was tested gets the same question as any taken
// name, and the pair goes in under the answer. Returns the name file's path it went in under, or
// nullopt when an empty answer let it go.
std::optional<std::string> PlacePair(catalogue::Session& session, files::PendingTargets& targets,
                                     std::string sdr_path) {
  while (!targets.Keep()) {
    const std::optional<std::string> free_path = FreeTargetPath(session, sdr_path);
    if (!free_path) return std::nullopt;
    sdr_path = *free_path;
    targets.Rename(0, sdr_path);
    targets.Rename(1, ShapePath(sdr_path));
  }
  return sdr_path;
}

// The name file is written whole before any bitmap is read. A data file shorter than its
// names gets only the names of the records it holds whole, so that the pair written agrees.
// Returns how many names it holds.
int WriteNameFile(catalogue::Session& session, files::PendingTargets& targets,
                  const std::string& sdr_path, int count, files::InputFile& data_file) {
  const std::uint64_t whole_records = data_file.Length() / formats::kPrintShopRecordBytes;
  const int names_written =
      static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), whole_records));
  files::OutputFile& name_file = targets.Create(sdr_path);
  for (int index = 1; index <= names_written; ++index) {
    name_file.Write(session.name_table.Entry(index));
  }
  name_file.Close();
  return names_written;
}

}  // namespace

catalogue::ConversionOutcome ConvertPrintShopToPrintMaster(catalogue::Session& session) {
  console::Console& console = session.console;
  files::WorkingDirectory& directory = session.directory;
  const catalogue::Selection& selection = session.selection;

  console.ClearView();
  console.PrintLine(kTitle);
  const catalogue::SelectionEnd chosen = catalogue::SelectPrintShopLibrary(session);
  if (chosen != catalogue::SelectionEnd::kChosen) return catalogue::NotSelected(chosen);
  const int count = catalogue::LoadNameTable(session, formats::LibraryLayout::kPrintShop, kTitle,
                                             selection.PsNamPath,
                                             /*empty_row_after_reading=*/true);

  const std::optional<std::string> sdr_path = FreeTargetPath(
      session,
      naming::PairFileName(PrintMaster(), naming::PrintMasterTargetBase(selection.PrintShopBase),
                           /*name_file=*/true));
  if (!sdr_path) return {};
  const std::string shp_path = ShapePath(*sdr_path);

  // The source is opened before any target exists: a data file that vanished since the
  // selection fails with nothing written.
  files::InputFile data_file = directory.OpenForReading(selection.PsDatPath);
  files::PendingTargets targets(directory);

  const int names_written = WriteNameFile(session, targets, *sdr_path, count, data_file);

  files::OutputFile& shape_file = targets.Create(shp_path);
  catalogue::LibraryStream graphics(formats::LibraryLayout::kPrintShop,
                                    session.name_table.Records(), data_file);
  for (int index = 1; index <= count; ++index) {
    console.PrintItem("Converting Graphic # ");
    console.PrintNumber(index);
    console.PrintLine(session.name_table.Entry(index));
    // Records past the length measured at the start count as missing even if the file has
    // grown since, so that the shapes written never outnumber the names.
    const std::optional<imaging::Graphic> graphic =
        index <= names_written ? graphics.Next() : std::nullopt;
    if (!graphic) {
      // The pair holds exactly the whole records and is kept. A data file that shrank while it
      // was read would leave more names than shapes: then both files go.
      if (index == names_written + 1) PlacePair(session, targets, *sdr_path);
      throw base::Failure(base::ErrorNumber::kInputPastEndOfFile);
    }
    shape_file.Write(formats::StandardShapeRecord(graphic->rows));
  }
  const std::optional<std::string> placed_path = PlacePair(session, targets, *sdr_path);
  if (!placed_path) return {};
  return {.end = catalogue::ConversionOutcome::End::kLibrary,
          .graphic_count = count,
          .graphics_written = count,
          .name_path = *placed_path,
          .data_path = ShapePath(*placed_path)};
}

}  // namespace meldix::convert
