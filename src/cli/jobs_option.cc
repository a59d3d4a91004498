/*
 * Registers the thread-count option with CLI11, with a validator that judges the raw text before
 * CLI11 converts it into `jobs`.
 */
#include "cli/jobs_option.h"

#include <CLI/CLI.hpp>
#include <cstdint>

#include "base/problem.h"
#include "cli/display.h"

namespace meldix::cli {

void AddJobsOption(CLI::App& app, unsigned& jobs, const std::string& description) {
  const CLI::Validator whole_number_in_range(
      [](std::string& value) -> std::string {
        // Four digits are enough for 1024 and keep std::stoul from overflowing. "-1" and "12345"
        // fail here, "0" at the range test.
        bool whole = !value.empty() && value.size() <= 4;
        for (const char c : value) whole = whole && c >= '0' && c <= '9';
        if (whole) {
          const unsigned number = static_cast<unsigned>(std::stoul(value));
          if (number >= 1 && number <= kMostJobs) return {};
        }
        return "a whole number from 1 to " + base::WithThousands(kMostJobs) + " is needed, not " +
               ShownPath(value);
      },
      "");
  app.add_option("-j,--jobs", jobs, description)->type_name("N")->check(whole_number_in_range);
}

}  // namespace meldix::cli
