#pragma once
// The one line that says what a conversion did, shown under its last screen while the menu
// waits for a key to come back (only where a person watches). Our own wording, made from the
// conversion's outcome alone. Depends on the catalogue's outcome type only.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/outcome.h"

namespace meldix::menu {

// "12 graphics written to birth.sdr and birth.shp", "11 of 12 graphics written to grbirds.nam
// and grbirds.dat; 1 cannot be converted", "12 pictures written", "No library converted".
// REQUIRES: outcome.end is not kCancelled (a cancel returns at once, with nothing to say).
std::string SummaryLine(const catalogue::ConversionOutcome& outcome);

// `line` as rows of at most `width` bytes, broken at blanks (the blank dropped), so that a long
// summary (large counts, long names) never breaks a word. A word longer than `width` gets a row
// of its own, which the console then wraps. "" gives one empty row.
std::vector<std::string> BrokenAtBlanks(std::string_view line, std::size_t width);

}  // namespace meldix::menu
