#pragma once
// The options that the commands share, defined once: -r and -L (which folders are walked for
// sources), -q and -v (what is reported), -j (how many threads). A command adds the ones it
// takes, where its help lists them, each with its own line of help. Depends on CLI11 (declared
// only), the command's environment, the report and the source resolver.

#include <string>

#include "cli/command.h"
#include "cli/report.h"
#include "cli/sources.h"

namespace CLI {
class App;
}

namespace meldix::cli {

// Far beyond the processors of any machine the program meets; more only costs memory.
inline constexpr unsigned kMostJobs = 1024;

struct SharedOptions {
  bool recursive = false;     // -r
  bool follow_links = false;  // -L
  bool quiet = false;         // -q
  bool verbose = false;       // -v
  unsigned jobs = 0;          // -j; 0 when not given
  bool pieces = false;        // --pieces
  std::string kind;           // --kind; empty when not given

  // -q wins when both are given (a command that refuses the pair checks it itself).
  Verbosity verbosity() const { return VerbosityOf(quiet, verbose); }
  // -j, else the processors.
  unsigned JobsOn(const Environment& environment) const {
    return jobs == 0 ? environment.processors : jobs;
  }
  // -r and -L as the source resolver takes them.
  ResolveOptions Walk() const {
    ResolveOptions walk;
    walk.recursive = recursive;
    walk.follow_links = follow_links;
    walk.kind = kind.empty() ? nullptr : table::PictureKindNamed(kind);
    return walk;
  }
};

// -r,--recursive, described by `recursive_help`, and -L,--follow after it.
void AddWalkOptions(CLI::App& app, SharedOptions& options, const std::string& recursive_help);
// -q,--quiet and then -v,--verbose, each only where its line of help is not empty.
void AddVerbosityOptions(CLI::App& app, SharedOptions& options, const std::string& quiet_help,
                         const std::string& verbose_help);
// --pieces: a Newsroom clip-art page's pieces as graphics of their own (ReadExtent::parts).
void AddPiecesOption(CLI::App& app, SharedOptions& options);
// --kind KIND: the files the arguments name read as that picture kind (table::PictureKindNamed);
// any other word is a usage error that lists the kinds.
void AddKindOption(CLI::App& app, SharedOptions& options);
// -j,--jobs N. A value that is not a whole number from 1 to kMostJobs is a usage error:
// "--jobs: a whole number from 1 to 1,024 is needed, not 0".
void AddJobsOption(CLI::App& app, SharedOptions& options, const std::string& help);

}  // namespace meldix::cli
