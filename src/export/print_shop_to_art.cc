#include "export/print_shop_to_art.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "catalogue/name_table.h"
#include "catalogue/selection.h"
#include "formats/library_format.h"
#include "export/art_file.h"
#include "base/error.h"
#include "files/working_directory.h"

namespace meldix::picture_export {
namespace {

constexpr std::string_view kTitle = "Print Shop Library to PFS: First Publisher .ART files";
constexpr std::uint16_t kPrintShopWidthPixels = 88;

}  // namespace

catalogue::ConversionOutcome ConvertPrintShopToArt(catalogue::Session& session) {
  session.console.ClearView();
  session.console.PrintLine(kTitle);
  const catalogue::SelectionEnd chosen = catalogue::SelectPrintShopLibrary(session);
  if (chosen != catalogue::SelectionEnd::kChosen) return catalogue::NotSelected(chosen);
  const int graphic_count =
      catalogue::LoadNameTable(session, catalogue::LibraryKind::kPrintShop, kTitle,
                               session.selection.PsNamPath, /*empty_row_after_reading=*/false);

  // The source is opened before any picture is created: a data file that vanished after the
  // selection fails before anything is written.
  files::InputFile data_file = session.directory.OpenForReading(session.selection.PsDatPath);
  return ExportPictures(session, graphic_count, /*blank_line_after_answer=*/true,
                        [&data_file]() -> std::optional<SourcePicture> {
                          std::optional<std::string> bitmap =
                              formats::ReadPrintShopRecord(data_file);
                          if (!bitmap) return std::nullopt;
                          return SourcePicture{kPrintShopWidthPixels, formats::kPrintShopRowBytes,
                                               formats::kPrintShopRows, std::move(*bitmap)};
                        });
}

}  // namespace meldix::picture_export
