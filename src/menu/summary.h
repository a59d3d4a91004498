#pragma once
// The one line that says what a conversion did, shown under its last screen while the menu
// waits for a key to come back (only where a person watches). Our own wording, made from the
// conversion's outcome alone. Depends on the catalogue's outcome type only.

#include <string>

#include "catalogue/outcome.h"

namespace meldix::menu {

// "12 graphics written to birth.sdr and birth.shp", "11 of 12 graphics written to grbirds.nam
// and grbirds.dat; 1 cannot be converted", "12 pictures written", "No library converted".
// REQUIRES: outcome.end is not kCancelled (a cancel returns at once, with nothing to say).
std::string SummaryLine(const catalogue::ConversionOutcome& outcome);

}  // namespace meldix::menu
