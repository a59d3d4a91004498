#pragma once
// A `convert` run carried out: every source is read and decoded (in parallel); the targets are
// planned (convert_plan.h) and their folders made, in the order of the sources; then the
// targets are encoded and written (in parallel, a large library's pictures in batches), each
// file staged and put in place only when complete. Lines are reported in the order of the
// sources, then the counts of what was done. Depends on the plan, the write step and the
// report.

#include "cli/command.h"
#include "cli/convert_settings.h"

namespace meldix::cli {

// Carries out a run of `settings`, checked by the command; the exit status.
int RunConversion(const ConvertSettings& settings, const Environment& environment);

}  // namespace meldix::cli
