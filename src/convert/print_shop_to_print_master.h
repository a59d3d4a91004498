#pragma once
// Menu choice 1: a Print Shop library (.nam + .dat) becomes a PrintMaster/NewsMaster library
// (.sdr + .shp) in the working directory, every graphic as a standard shape record.

#include "catalogue/session.h"

namespace meldix::convert {

void ConvertPrintShopToPrintMaster(catalogue::Session& session);

}  // namespace meldix::convert
