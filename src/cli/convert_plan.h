#pragma once
// The targets of a `convert` run, planned from its sources as read and its settings before
// anything is written, in the order of the sources so that they never depend on which thread
// is quicker: the graphics --graphic picks, the folder each source's targets go into, the name
// of every picture (none for a graphic that will be skipped), each library target and, with
// --split, its parts, and the targets refused because another source of the run makes one of
// the same name. A pure function: what it must know of the file system it asks of
// TargetFacts, so that it is planned alike from the disk and from a test's table. Depends on
// the settings, the sources, the write step's jobs and the naming rules.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/convert_settings.h"
#include "cli/convert_writing.h"
#include "cli/graphic_picks.h"
#include "cli/sources.h"

namespace meldix::cli {

// What the plan asks of the file system.
class TargetFacts {
 public:
  virtual ~TargetFacts() = default;
  // Whether `host_path` is a folder (links followed).
  virtual bool IsFolder(const std::string& host_path) const = 0;
  // `host_path` with links, "." and ".." resolved; empty when it cannot be.
  virtual std::string CanonicalPath(const std::string& host_path) const = 0;
  // `name` as a file of `host_folder` spells it, when one is there in another case; else
  // `name` itself.
  virtual std::string NameAsFound(const std::string& host_folder,
                                  const std::string& name) const = 0;
};

// What the plan is made from: the sources of the run as read, each with its LoadedSource and,
// for a library carried as it is (LoadForConversion), no graphics and `carried` set. The
// planner a source at a time (ConvertPlanner) takes only the working folder and the sources.
struct PlanInput {
  std::string working_folder;  // where relative paths start
  const std::vector<Source>* sources = nullptr;
  const std::vector<LoadedSource>* loaded = nullptr;
  std::vector<bool> carried;  // by source
};

// A graphic of the run: its source and its index among that source's graphics.
struct GraphicAt {
  std::size_t source = 0;
  std::size_t graphic = 0;
  friend bool operator==(const GraphicAt&, const GraphicAt&) = default;
};

// A library target: the graphics it is made of, in order (none when its source's records are
// carried as they are), and its pair of files.
struct PlannedLibrary {
  std::vector<GraphicAt> graphics;
  bool carried = false;
  const formats::Format* from = nullptr;  // the library the graphics come from; null: pictures
  std::string name_path, data_path;       // host paths
  std::string shown_name, shown_data;     // as messages show them
};

// What the run does for one source: a library target (one part of a split library), the
// pictures of a source, or a target refused.
struct PlannedTarget {
  std::size_t source = 0;  // its lines are reported with this source's
  // Not empty: the problem line of a library target that another source of the run makes
  // already; nothing else is set, and the source counts as failed.
  std::string refused;
  // The folder the target goes into, made before anything is written (host path, and as
  // messages show it).
  std::string folder_host;
  std::string folder_shown;
  // Pictures out: one a graphic picked, in order; a graphic that will be skipped has no path.
  std::vector<PictureJob> pictures;
  std::optional<PlannedLibrary> library;  // a library out
  // Shown once the folder is there ("the base name is longer than 8 characters").
  std::vector<std::string> warnings;
};

struct ConvertPlan {
  // Not empty: the options cannot be carried out on these sources (-o names one library but
  // several would be written, --flat for several libraries), a usage error's line; nothing is
  // planned.
  std::string usage_error;
  // --graphic: by source, by graphic, whether it is picked (empty: every graphic of it); the
  // graphics left out; the words that picked nothing, a problem line each.
  std::vector<std::vector<bool>> picked;
  std::uint64_t left_out = 0;
  std::vector<std::string> unmatched;
  // In the order of the sources, a library's parts in order, the library of the run's loose
  // pictures last.
  std::vector<PlannedTarget> targets;
};

// What --graphic picks over the whole run, told each source in turn: the graphics left out,
// the words that picked nothing, and the one graphic picked when there is only one.
class PickSurvey {
 public:
  explicit PickSurvey(const ConvertSettings& settings) : picks_(settings.graphic_words) {}
  // Source `source`'s graphics, by their number and name; `picked` (may be null) says which.
  void Add(std::size_t source, const LoadedSource& loaded, std::vector<bool>* picked = nullptr);
  std::uint64_t LeftOut() const { return left_out_; }
  std::vector<std::string> Unmatched() const { return picks_.Unmatched(); }
  std::optional<GraphicAt> OnlyPicked() const {
    return picked_ == 1 ? first_ : std::optional<GraphicAt>{};
  }

 private:
  GraphicPicks picks_;
  std::uint64_t left_out_ = 0;
  std::uint64_t picked_ = 0;
  std::optional<GraphicAt> first_;
};

// The plan of a run of `settings` on `input`, every source at once. Pictures keep pointers to
// the graphics of `input.loaded`, which must outlive them.
ConvertPlan PlanConversion(const PlanInput& input, const ConvertSettings& settings,
                           const TargetFacts& facts);

// The same plan made a source at a time, so that a run holds only the sources it is writing:
// Begin once, then Plan for each source in their order, then Finish. The targets come out
// exactly as PlanConversion orders them; what depends on every source at once (the one graphic
// that -o names, the words of --graphic that picked nothing) is known only from a pass over
// them all, which Begin is given.
class ConvertPlanner {
 public:
  // `facts` and the sources `input` points to must outlive the planner.
  ConvertPlanner(const PlanInput& input, const ConvertSettings& settings, const TargetFacts& facts);
  ~ConvertPlanner();
  ConvertPlanner(const ConvertPlanner&) = delete;
  ConvertPlanner& operator=(const ConvertPlanner&) = delete;

  // Whether -o may name the one picture of the run (a picture target, -o ending in its
  // extension and no folder): then Begin needs to know whether the run picks one graphic only.
  bool MayNameOnePicture() const;
  // Starts the plan; `only_picked` is the run's one picked graphic when it picks exactly one
  // (known only when MayNameOnePicture). The usage error of the options on these sources (see
  // ConvertPlan::usage_error), or empty.
  std::string Begin(std::optional<GraphicAt> only_picked);
  // The targets of source `source` read as `loaded` (no graphics and `carried` for a library
  // carried as it is), appended to `*targets`; which of its graphics --graphic picks in
  // `*picked` (empty: all). Pictures point into `loaded`; a library target refers to its
  // graphics by GraphicAt.
  void Plan(std::size_t source, const LoadedSource& loaded, bool carried,
            std::vector<PlannedTarget>* targets, std::vector<bool>* picked);
  // The library of the run's loose pictures, when the target is a library, appended.
  void Finish(std::vector<PlannedTarget>* targets);

 private:
  class Planner;
  std::unique_ptr<Planner> planner_;
};

}  // namespace meldix::cli
