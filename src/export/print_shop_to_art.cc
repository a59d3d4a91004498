#include "export/print_shop_to_art.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/name_table.h"
#include "catalogue/selection.h"
#include "convert/library_format.h"
#include "export/art_file.h"
#include "platform/error.h"
#include "platform/working_directory.h"

namespace meldix::picture_export {
namespace {

constexpr std::string_view kTitle = "Print Shop Library to PFS: First Publisher .ART files";
constexpr std::uint16_t kPrintShopWidthPixels = 88;

}  // namespace

void ConvertPrintShopToArt(catalogue::Session& session) {
  session.console.ClearView();
  session.console.PrintLine(kTitle);
  catalogue::SelectPrintShopLibrary(session);
  if (session.selection.PrintShopBase.empty()) return;
  const int graphic_count =
      catalogue::LoadNameTable(session, catalogue::LibraryKind::kPrintShop, kTitle,
                               session.selection.PsNamPath, /*empty_row_after_reading=*/false);

  // The source is opened before any picture is created: a data file that vanished after the
  // selection fails before anything is written.
  platform::InputFile data_file = session.directory.OpenForReading(session.selection.PsDatPath);
  for (int number = 1; number <= graphic_count; ++number) {
    const std::string_view entry = session.name_table.Entry(number);
    const std::optional<std::string> name =
        ChooseArtName(session, number, entry, DefaultArtName(entry, number),
                      /*blank_line_after_answer=*/true);
    if (!name) return;
    // A record the data file does not hold whole gets no picture; the earlier ones stay.
    const std::optional<std::string> bitmap = convert::ReadPrintShopRecord(data_file);
    if (!bitmap) throw platform::Failure(platform::ErrorNumber::kInputPastEndOfFile);
    WriteArtFile(session.directory, *name, kPrintShopWidthPixels, convert::kPrintShopRowBytes,
                 convert::kPrintShopRows, *bitmap);
  }
}

}  // namespace meldix::picture_export
