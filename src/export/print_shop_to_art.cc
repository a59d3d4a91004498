#include "export/print_shop_to_art.h"

namespace meldix::picture_export {

// Interim: shows the title line and returns to the menu until the conversion is built.
void ConvertPrintShopToArt(catalogue::Session& session) {
  session.console.ClearView();
  session.console.PrintLine("Print Shop Library to PFS: First Publisher .ART files");
}

}  // namespace meldix::picture_export
