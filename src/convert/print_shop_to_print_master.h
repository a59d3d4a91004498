#pragma once
// Menu choice 1: a Print Shop library (.nam + .dat) becomes a PrintMaster/NewsMaster library
// (.sdr + .shp) in the working directory, every graphic as a standard shape record.

#include "catalogue/outcome.h"
#include "catalogue/session.h"

namespace meldix::convert {

// How it ended: cancelled, no library, or what was written.
catalogue::ConversionOutcome ConvertPrintShopToPrintMaster(catalogue::Session& session);

}  // namespace meldix::convert
