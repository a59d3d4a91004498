/*
 * Registers the shared command-line options on a CLI11 app, each bound to a field of the caller's
 * SharedOptions. CLI11 writes those fields while parsing, so the struct must outlive the parse,
 * and a field whose option is not given keeps its default. Values for --kind and --jobs pass
 * through validators, where an empty string means accepted and any other text is the error shown.
 */
#include "cli/shared_options.h"

#include <CLI/CLI.hpp>
#include <cstdint>

#include "base/problem.h"
#include "cli/display.h"
#include "table/format_table.h"

namespace meldix::cli {

void AddWalkOptions(CLI::App& app, SharedOptions& options, const std::string& recursive_help) {
  app.add_flag("-r,--recursive", options.recursive, recursive_help);
  app.add_flag("-L,--follow", options.follow_links, "-r follows symbolic links to folders");
}

void AddVerbosityOptions(CLI::App& app, SharedOptions& options, const std::string& quiet_help,
                         const std::string& verbose_help) {
  if (!quiet_help.empty()) app.add_flag("-q,--quiet", options.quiet, quiet_help);
  if (!verbose_help.empty()) app.add_flag("-v,--verbose", options.verbose, verbose_help);
}

void AddPiecesOption(CLI::App& app, SharedOptions& options) {
  app.add_flag("--pieces", options.pieces,
               "Newsroom clip-art disks: each page's pieces, not whole pages");
}

void AddKindOption(CLI::App& app, SharedOptions& options) {
  const CLI::Validator picture_kind(
      [](std::string& value) -> std::string {
        if (table::PictureKindNamed(value) != nullptr) return {};
        return ShownPath(value) + " is no picture kind MELDIX reads; one of " +
               table::PictureKindNames();
      },
      "");
  app.add_option("--kind", options.kind, "read the files named as KIND, whatever they seem")
      ->type_name("KIND")
      ->check(picture_kind);
}

void AddJobsOption(CLI::App& app, SharedOptions& options, const std::string& help) {
  const CLI::Validator whole_number_in_range(
      [](std::string& value) -> std::string {
        // At most four characters, all digits, so stoul below can neither fail nor overflow:
        // "1024" is converted and accepted, "1025" is converted and refused, and "99999", "-1" or
        // an empty value are refused without conversion.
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
  app.add_option("-j,--jobs", options.jobs, help)->type_name("N")->check(whole_number_in_range);
}

}  // namespace meldix::cli
