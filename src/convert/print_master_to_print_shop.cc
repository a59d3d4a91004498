#include "convert/print_master_to_print_shop.h"

namespace meldix::convert {

// Interim: shows the title line and returns to the menu until the conversion is built.
void ConvertPrintMasterToPrintShop(catalogue::Session& session) {
  session.console.ClearView();
  session.console.PrintLine("PrintMaster/NewsMaster Library to Print Shop Library");
}

}  // namespace meldix::convert
