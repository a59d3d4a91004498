#pragma once
// Menu choice 4: every graphic of a PrintMaster/NewsMaster library, whatever its size, becomes
// a First Publisher picture (.ART).

#include "catalogue/outcome.h"
#include "catalogue/session.h"

namespace meldix::picture_export {

// How it ended: cancelled, no library, or what was written.
catalogue::ConversionOutcome ConvertPrintMasterToArt(catalogue::Session& session);

}  // namespace meldix::picture_export
