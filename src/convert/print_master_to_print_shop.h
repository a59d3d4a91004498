#pragma once
// Menu choice 3: the standard (88 x 52) graphics of a PrintMaster/NewsMaster library become a
// Print Shop library in the working directory; every other graphic is reported and left out.

#include "catalogue/outcome.h"
#include "catalogue/session.h"

namespace meldix::convert {

// How it ended: cancelled, no library, or what was written.
catalogue::ConversionOutcome ConvertPrintMasterToPrintShop(catalogue::Session& session);

}  // namespace meldix::convert
