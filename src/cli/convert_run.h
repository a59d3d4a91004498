#pragma once
// A `convert` run carried out, a few sources at a time so that its memory is set by its
// largest source, not by how many it has: the sources are resolved (and, when the plan needs to
// know them all first, read once and let go: --graphic, -o naming one picture, the target's
// platform, the progress bar's count); then each source is read (in parallel, within a window
// of bytes), planned in the order of the sources (convert_plan.h: its targets named, their
// folders made), written (in parallel, a library's pictures in batches, each file staged and
// put in place only when complete) and let go. The loose pictures going into one library are
// held for it until the last is read. Lines are reported in the order of the sources, then the
// counts of what was done. Depends on the plan, the write step and the report.

#include "cli/command.h"
#include "cli/convert_settings.h"

namespace meldix::cli {

// Carries out a run of `settings`, checked by the command; the exit status.
int RunConversion(const ConvertSettings& settings, const Environment& environment);

}  // namespace meldix::cli
