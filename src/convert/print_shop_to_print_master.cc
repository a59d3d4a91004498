#include "convert/print_shop_to_print_master.h"

namespace meldix::convert {

// Interim: shows the title line and returns to the menu until the conversion is built.
void ConvertPrintShopToPrintMaster(catalogue::Session& session) {
  session.console.ClearView();
  session.console.PrintLine("Print Shop Library to PrintMaster/NewsMaster Library");
}

}  // namespace meldix::convert
