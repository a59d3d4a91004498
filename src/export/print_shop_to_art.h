#pragma once
// Menu choice 2: every graphic of a Print Shop library becomes a First Publisher picture (.ART).
// (The folder's namespace is picture_export: `export` is a C++ keyword.)

#include "catalogue/outcome.h"
#include "catalogue/session.h"

namespace meldix::picture_export {

// How it ended: cancelled, no library, or what was written.
catalogue::ConversionOutcome ConvertPrintShopToArt(catalogue::Session& session);

}  // namespace meldix::picture_export
