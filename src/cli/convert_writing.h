#pragma once
// The write step of `convert`: each graphic made to fit its target (or skipped, with the reason),
// encoded, and written as a staged file that is put in place only when complete; a library's
// two files together. A library into a library format that takes its records as they are
// (table::CarriesRecords) is not decoded at all: its files are mapped and the target written
// from them (CarriedSource). What each step did is kept for the report. Depends on formats/,
// files/ (staged and mapped files) and the command line's report and sources.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report.h"
#include "cli/sources.h"
#include "files/mapped_file.h"
#include "files/staged_file.h"
#include "imaging/graphic.h"
#include "table/carried_library.h"
#include "table/format_table.h"

namespace meldix::cli {

enum class Fit { kNone, kScale, kCrop };

// How the write step makes each graphic fit its target, encodes it and puts the file in place.
struct WriteSettings {
  const formats::Format* to = nullptr;
  Fit fit = Fit::kNone;
  int threshold = 128;
  bool dither = false;  // --fit scale: diffused at the target size, else the threshold
  // --threshold or --dither given: the ink of a colour graphic fitted goes by luminance as
  // well; else every colour but white is ink.
  bool colour_by_luminance = false;
  int row_repeat = 1;
  files::Placement placement = files::Placement::kNew;
  bool skip_existing = false;  // a target that exists is left alone quietly, and counted
  unsigned jobs = 1;           // threads for the parts of one large library
  // The error of the first target (or folder) that met a failure every target after it would
  // meet too (RepeatsForEveryTarget): the targets after it are not tried, only counted; 0 until
  // then (owned by the run; null: every target is tried).
  std::atomic<int>* stopped_by = nullptr;
  bool trace = false;  // vector targets: outlines traced (Format::traces)
  imaging::TraceOptions trace_options;
  bool own_flag = false;  // the target's own switch (formats::Writer::flag) was given
  // No option selects, fits or changes graphics: a library whose records the target takes as
  // they are is carried (CarriedSource) instead of decoded. An option that needs the pixels
  // or picks graphics (--fit, --split, --invert, --graphic) clears it.
  bool carry = true;
};

// A library source mapped and carried into the target format without decoding
// (formats/carried_library.h): what it gives instead of graphics.
struct CarriedSource {
  files::MappedFile name_file;
  files::MappedFile data_file;
  table::CarriedLibrary library;  // views into data_file
};

// `source` loaded for a conversion by `settings`: a library that carries into the target
// (table::CarriesRecords, and settings.carry) is mapped and its records surveyed, `*carried`
// holding it and the result its problems and no graphics; any other source is LoadSource's,
// with `*carried` null.
LoadedSource LoadForConversion(const Source& source, const LoadOptions& load,
                               const WriteSettings& settings,
                               std::unique_ptr<CarriedSource>* carried);

// "SAMPLE.SHP: graphic 7 (BANNER)", the name left out when it is empty.
std::string GraphicLabel(const std::string& shown_file, int number, std::string_view name);

// What one work item did, reported with its source.
struct ItemResult {
  SourceLog log;
  std::uint64_t libraries = 0;
  std::uint64_t library_graphics = 0;
  std::uint64_t pictures = 0;
  std::uint64_t skipped = 0;
  std::uint64_t failed_files = 0;
  std::uint64_t already_there = 0;   // --skip-existing: targets that exist, left alone
  std::uint64_t not_written = 0;     // targets not tried once the run was stopped
  std::uint64_t colours_merged = 0;  // colour graphics written as black and white
};

// Whether a failure to write (an errno) would repeat for every target after it: a full disk or
// quota, a read-only file system, no permission to write in the output. The first one stops the
// run (WriteSettings::stopped_by), with one line.
bool RepeatsForEveryTarget(int error);
// The end of the line that reports the failure that stopped the run.
inline constexpr std::string_view kRunStops = "; nothing more is written";

// True when WritePictures and WriteLibrary leave `graphic` out: it has no pixels, or it does
// not fit the target and no --fit is given.
bool WillBeSkipped(const imaging::Graphic& graphic, const WriteSettings& settings);

struct PictureJob {
  const imaging::Graphic* graphic = nullptr;
  // The kind written when it is not the run's (a banner --to newsroom stays a banner); null:
  // the run's.
  const formats::Format* to = nullptr;
  std::string label;  // for messages: "GRSAMPLE.DAT: graphic 3 (CAT)"
  std::string path;   // host path
  std::string shown;  // as messages show it
};

struct LibraryJob {
  std::vector<imaging::Graphic> graphics;
  // Where each graphic came from, for messages: the file shown and the graphic's number in it
  // (0 for a picture file).
  struct Origin {
    const std::string* shown_file;
    int number;
  };
  std::vector<Origin> origins;
  std::vector<std::string> shown_files;   // stable: reserved for every source
  const formats::Format* from = nullptr;  // the library the graphics come from; null: pictures
  // A library carried without decoding: `graphics` and `origins` stay empty.
  std::unique_ptr<CarriedSource> carried;
  std::string name_path, data_path, shown_name, shown_data;

  // "SAMPLE.SHP: graphic 7 (BANNER)", or "cat.png:" for a picture file.
  std::string Label(std::size_t i, std::string_view name) const;
};

// The totals of a run's results, and the line that sums them up ("Written: 3 pictures.
// Already there: 2 targets. Skipped: 1 graphic. Failed: 1 source."): what was written, left
// alone, skipped and failed, every count that is not 0.
struct RunCounts {
  ItemResult total;
  std::uint64_t failed_sources = 0;     // unreadable, unresolved, or dropped by the planning
  std::uint64_t sources_not_tried = 0;  // left out by the planning once the run was stopped
  int stopped_by = 0;                   // the errno that stopped the run, or 0
};
RunCounts SumResults(const std::vector<ItemResult>& results);
// The counts of `result` added to `*total`'s (its log left alone).
void AddCounts(const ItemResult& result, ItemResult* total);
std::string ConvertSummary(const RunCounts& counts, bool to_library);

// Writes each picture of `jobs` in turn; lines and counts go to `*result`, and each picture
// done (or skipped) advances the progress bar.
void WritePictures(const std::vector<PictureJob>& jobs, const WriteSettings& settings,
                   Reporter& reporter, ItemResult* result);
// Fits the graphics of `job` (moving them out of it), or takes its carried records, writes the
// library and reports. A library of more graphics than its format's programs count
// (Limits::most_graphics) is written with a warning that names the limit.
void WriteLibrary(LibraryJob& job, const WriteSettings& settings, Reporter& reporter,
                  ItemResult* result);

}  // namespace meldix::cli
