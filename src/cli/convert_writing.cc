#include "cli/convert_writing.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "base/problem.h"
#include "cli/display.h"
#include "cli/parallel.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "formats/libraries.h"
#include "imaging/colour.h"
#include "imaging/raster.h"
#include "imaging/trace_work.h"
#include "naming/target_naming.h"

namespace meldix::cli {
namespace {

using imaging::Graphic;

// A library is encoded in parts of at least this many graphics, one a thread.
constexpr std::size_t kGraphicsPerPart = 2048;

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Why a graphic is left out: the line's text, and whether it is only a warning (a shape of no
// pixels, which no reader opens, is nothing lost).
struct Unfit {
  std::string why;
  bool warning = false;
};

// Into a library: a picture whose rows are all doubled and that fits once each pair is taken
// once (a menu-made picture) is what --aspect is for.
bool FitsWithPairsOnce(const Graphic& graphic, const WriteSettings& settings) {
  return settings.to->IsLibrary() && imaging::EveryRowTwice(graphic) &&
         formats::FitsFormat(*settings.to, imaging::EachRowPairOnce(graphic), settings.row_repeat);
}

// The graphic as the target can hold it: `graphic` itself when it fits, else the version
// --fit makes of it in `*fitted`; nullptr with `*unfit` when it cannot be converted.
const Graphic* Fitted(const Graphic& graphic, const WriteSettings& settings,
                      std::optional<Graphic>* fitted, Unfit* unfit) {
  const int width = graphic.VisibleWidth();
  const int height = graphic.height_rows;
  if (width <= 0 || height <= 0) {
    *unfit = {"has no pixels: skipped", true};
    return nullptr;
  }
  if (formats::FitsFormat(*settings.to, graphic, settings.row_repeat)) return &graphic;
  const std::string_view target = settings.to->limits.stated;
  if (settings.fit == Fit::kNone) {
    unfit->why = "is " + SizeText(width, height) + ", which does not fit " + std::string(target) +
                 (FitsWithPairsOnce(graphic, settings)
                      ? ": skipped (its rows are doubled, as First Publisher pictures made from "
                        "libraries are: --aspect takes each pair once)"
                      : ": skipped (--fit scale or --fit crop converts it)");
    return nullptr;
  }
  const formats::FitBox box = settings.fit == Fit::kCrop
                                  ? formats::CropBoxFor(*settings.to, graphic, settings.row_repeat)
                                  : formats::FitBoxFor(*settings.to, graphic, settings.row_repeat);
  if (graphic.IsColour()) {
    *fitted = imaging::FitColour(graphic, box.width, box.height, settings.fit == Fit::kCrop);
    if (settings.colour_by_luminance) {
      const Graphic ink = imaging::InkByLuminance(**fitted, {settings.dither, settings.threshold});
      (*fitted)->rows = ink.rows;
      (*fitted)->row_bytes = ink.row_bytes;
    }
  } else if (settings.fit == Fit::kCrop) {
    *fitted = imaging::CropToFit(graphic, box.width, box.height);
  } else {
    *fitted = imaging::ScaleToInk(imaging::ToGrey(graphic), box.width, box.height,
                                  {settings.dither, settings.threshold});
  }
  (*fitted)->name = graphic.name;
  return &**fitted;
}

void LogUnfit(const std::string& label, const Unfit& unfit, SourceLog* log) {
  if (unfit.warning) {
    log->Warning(label + " " + unfit.why);
  } else {
    log->Problem(label + " " + unfit.why);
  }
}

// `path`: the host path of a single target, to tell a link to nothing (empty for a pair).
std::string PlaceProblem(const std::string& shown, int error, const std::string& path = {}) {
  if (error == EEXIST) {
    const std::string what = !path.empty() && files::IsDanglingLink(path)
                                 ? ": exists already, as a symbolic link to nothing"
                             : shown.find(" and ") == std::string::npos ? ": exists already"
                                                                        : ": exist already";
    return shown + what + "; not replaced (--force replaces it)";
  }
  return shown + ": cannot be written: " + files::ErrorText(error);
}

bool Stopped(const WriteSettings& settings) {
  return settings.stopped_by != nullptr &&
         settings.stopped_by->load(std::memory_order_relaxed) != 0;
}

// A target that could not be placed, as the run reports it: left alone with --skip-existing,
// one of the repeated "exists already" lines, the line of the failure that stops the run (the
// run tries no target after it, and counts those that another target's failure stopped) or a
// line of its own.
void LogPlaceFailure(const std::string& shown, const std::string& path, int error,
                     const WriteSettings& settings, ItemResult* result) {
  if (error == EEXIST && settings.skip_existing) {
    ++result->already_there;
    return;
  }
  const bool stops = RepeatsForEveryTarget(error) && settings.stopped_by != nullptr;
  int first = 0;
  if (stops && !settings.stopped_by->compare_exchange_strong(first, error)) {
    ++result->not_written;  // another target met it first and said so
    return;
  }
  ++result->failed_files;
  if (error == EEXIST) {
    result->log.RepeatedProblem(PlaceProblem(shown, error, path));
  } else {
    result->log.Problem(PlaceProblem(shown, error) + std::string(stops ? kRunStops : ""));
  }
}

// Writes `bytes` as the new file `path`, staged; 0 or the errno.
int WriteFile(const std::string& path, std::string_view bytes, files::Placement placement) {
  files::StagedGroup group;
  int fd = -1;
  if (const int error = group.Add(path, &fd); error != 0) return error;
  if (const int error = files::StagedGroup::WriteAll(fd, bytes); error != 0) return error;
  std::string failed_path;
  return group.Place(placement, &failed_path);
}

// How the picture of `graphic` is written, titled `title`: traced when asked, unless its
// outlines would take potrace too long or too much memory, when it keeps its pixels (exactly)
// with a warning.
formats::WriteOptions PictureOptions(const PictureJob& job, const Graphic& graphic,
                                     std::string_view title, const WriteSettings& settings,
                                     SourceLog* log) {
  formats::WriteOptions options;
  options.row_repeat = settings.row_repeat;
  options.title = title;
  options.trace = settings.trace;
  options.trace_options = settings.trace_options;
  options.own_flag = settings.own_flag;
  if (options.trace) {
    const std::string untraced =
        imaging::TraceBudgetProblem(graphic, settings.row_repeat, settings.trace_options);
    if (!untraced.empty()) {
      log->Warning(job.label + " written as its pixels: " + untraced);
      options.trace = false;
    }
  }
  return options;
}

// Why the targets after the one that stopped the run were not written.
std::string StoppedBecause(int error) {
  switch (error) {
    case ENOSPC:
      return "the disk being full";
    case EDQUOT:
      return "the disk quota being used up";
    case EROFS:
      return "the file system being read-only";
    default:
      return "writing there being refused (" + files::ErrorText(error) + ")";
  }
}

}  // namespace

bool RepeatsForEveryTarget(int error) {
  return error == ENOSPC || error == EDQUOT || error == EROFS || error == EACCES || error == EPERM;
}

bool WillBeSkipped(const Graphic& graphic, const WriteSettings& settings) {
  if (graphic.VisibleWidth() <= 0 || graphic.height_rows <= 0) return true;
  return settings.fit == Fit::kNone &&
         !formats::FitsFormat(*settings.to, graphic, settings.row_repeat);
}

void AddCounts(const ItemResult& result, ItemResult* total) {
  total->libraries += result.libraries;
  total->library_graphics += result.library_graphics;
  total->pictures += result.pictures;
  total->skipped += result.skipped;
  total->failed_files += result.failed_files;
  total->already_there += result.already_there;
  total->not_written += result.not_written;
  total->colours_merged += result.colours_merged;
}

RunCounts SumResults(const std::vector<ItemResult>& results) {
  RunCounts counts;
  for (const ItemResult& result : results) AddCounts(result, &counts.total);
  return counts;
}

std::string ConvertSummary(const RunCounts& counts, bool to_library) {
  const ItemResult& total = counts.total;
  auto counted = [](std::uint64_t count, std::string_view one, std::string_view many) {
    return base::WithThousands(count) + " " + std::string(count == 1 ? one : many);
  };
  std::string summary = "Written: ";
  if (total.libraries == 0 && total.pictures == 0) {
    summary += "nothing";
  } else if (to_library) {
    summary += counted(total.libraries, "library", "libraries") + " (" +
               counted(total.library_graphics, "graphic", "graphics") + ")";
  } else {
    summary += counted(total.pictures, "picture", "pictures");
  }
  summary += ".";
  if (total.already_there > 0) {
    summary += " Already there: " + counted(total.already_there, "target", "targets") + ".";
  }
  if (total.skipped > 0) {
    summary += " Skipped: " + counted(total.skipped, "graphic", "graphics") + ".";
  }
  if (total.colours_merged > 0) {
    summary += " Colours merged: " + counted(total.colours_merged, "graphic", "graphics") +
               " made black and white (every colour but white is ink; --threshold N or --dither "
               "go by luminance).";
  }
  if (counts.failed_sources > 0 || total.failed_files > 0) {
    std::string parts;
    if (counts.failed_sources > 0)
      parts += " " + counted(counts.failed_sources, "source", "sources");
    if (total.failed_files > 0) {
      parts += (parts.empty() ? " " : ", ") + counted(total.failed_files, "target", "targets");
    }
    summary += " Failed:" + parts + ".";
  }
  if (total.not_written > 0 || counts.sources_not_tried > 0) {
    std::string parts;
    if (counts.sources_not_tried > 0) {
      parts += " " + counted(counts.sources_not_tried, "source", "sources");
    }
    if (total.not_written > 0) {
      parts += (parts.empty() ? " " : ", ") + counted(total.not_written, "target", "targets");
    }
    summary += " Not written, " + StoppedBecause(counts.stopped_by) + ":" + parts + ".";
  }
  return summary;
}

// "SAMPLE.SHP: graphic 7 (BANNER)".
std::string GraphicLabel(const std::string& shown_file, int number, std::string_view name) {
  std::string label =
      shown_file + ": graphic " + base::WithThousands(static_cast<std::uint64_t>(number));
  const std::string shown_name = ShownName(name);
  if (!shown_name.empty()) label += " (" + shown_name + ")";
  return label;
}

std::string LibraryJob::Label(std::size_t i, std::string_view name) const {
  const Origin& origin = origins[i];
  return origin.number == 0 ? *origin.shown_file + ":"
                            : GraphicLabel(*origin.shown_file, origin.number, name);
}

void WritePictures(const std::vector<PictureJob>& jobs, const WriteSettings& run_settings,
                   Reporter& reporter, ItemResult* result) {
  WriteSettings settings = run_settings;
  for (const PictureJob& job : jobs) {
    settings.to = job.to != nullptr ? job.to : run_settings.to;
    if (Stopped(settings)) {
      ++result->not_written;
      reporter.Advance(1);
      continue;
    }
    std::optional<Graphic> fitted;
    Unfit unfit;
    const Graphic* graphic = Fitted(*job.graphic, settings, &fitted, &unfit);
    if (graphic == nullptr) {
      LogUnfit(job.label, unfit, &result->log);
      ++result->skipped;
      reporter.Advance(1);
      continue;
    }
    const std::string title = ShownName(graphic->name);
    const formats::WriteOptions options =
        PictureOptions(job, *graphic, title, settings, &result->log);
    const std::string bytes = settings.to->writer->picture(*graphic, options);
    if (const int error = WriteFile(job.path, bytes, settings.placement); error != 0) {
      LogPlaceFailure(job.shown, job.path, error, settings, result);
    } else {
      if (fitted) {
        result->log.Note(job.label + " is " +
                         SizeText(job.graphic->VisibleWidth(), job.graphic->height_rows) +
                         (settings.fit == Fit::kScale ? ": scaled to " : ": cropped to ") +
                         SizeText(graphic->VisibleWidth(), graphic->height_rows));
      }
      result->log.Wrote("wrote " + job.shown);
      ++result->pictures;
      result->colours_merged += graphic->IsColour() && !settings.to->KeepsColour();
    }
    reporter.Advance(1);
  }
}

namespace {

// The graphics of `job` as the target holds them, stored names made; each one left out
// reported. Moves the graphics out of `job`.
std::vector<Graphic> FitLibraryGraphics(LibraryJob& job, const WriteSettings& settings,
                                        ItemResult* result) {
  std::vector<Graphic> kept;
  kept.reserve(job.graphics.size());
  for (std::size_t i = 0; i < job.graphics.size(); ++i) {
    Graphic& graphic = job.graphics[i];
    std::optional<Graphic> fitted;
    Unfit unfit;
    const Graphic* usable = Fitted(graphic, settings, &fitted, &unfit);
    if (usable == nullptr) {
      LogUnfit(job.Label(i, graphic.name), unfit, &result->log);
      ++result->skipped;
      continue;
    }
    if (fitted) {
      result->log.Note(job.Label(i, graphic.name) + " is " +
                       SizeText(graphic.VisibleWidth(), graphic.height_rows) +
                       (settings.fit == Fit::kScale ? ": scaled to " : ": cropped to ") +
                       SizeText(fitted->VisibleWidth(), fitted->height_rows));
      kept.push_back(std::move(*fitted));
    } else {
      kept.push_back(std::move(graphic));
    }
    Graphic& written = kept.back();
    written.name = naming::StoredName(
        written.name_from_file_name ? naming::LibraryNameFromFileName(written.name) : written.name,
        job.from, *settings.to);
    result->colours_merged += kept.back().IsColour() && !settings.to->KeepsColour();
  }
  job.graphics.clear();
  return kept;
}

// The library's files, encoded in parts on several threads when it is large: both files are
// plain sequences of records, so the parts one after the other are the bytes of the whole.
std::vector<formats::WrittenFiles> EncodeLibrary(std::vector<Graphic> kept,
                                                 const WriteSettings& settings) {
  const std::size_t parts =
      kept.size() >= kGraphicsPerPart * 2
          ? std::min<std::size_t>(std::max(settings.jobs, 1u), kept.size() / kGraphicsPerPart)
          : 1;
  std::vector<std::vector<Graphic>> part_graphics(parts);
  for (std::size_t part = 0; part < parts; ++part) {
    const std::size_t begin = kept.size() * part / parts;
    const std::size_t end = kept.size() * (part + 1) / parts;
    part_graphics[part].assign(
        std::make_move_iterator(kept.begin() + static_cast<std::ptrdiff_t>(begin)),
        std::make_move_iterator(kept.begin() + static_cast<std::ptrdiff_t>(end)));
  }
  kept.clear();
  std::vector<formats::WrittenFiles> pieces(parts);
  ForEachItem(parts, settings.jobs, [&](std::size_t part) {
    pieces[part] = settings.to->writer->library(part_graphics[part], formats::WriteOptions{});
    part_graphics[part].clear();
  });
  return pieces;
}

// The bytes of pieces written between two lettings go of the source's pages.
constexpr std::size_t kWindowBytes = std::size_t{1} << 20;

// Writes `pieces` to `fd` a window at a time; the mapped pages of `source` (null: none) that
// lie wholly before the end of a window's last piece from it are let go after the window, so
// that a library written from its mapping holds only a window of it. 0 or the errno.
int WriteWindows(int fd, std::span<const std::string_view> pieces, files::MappedFile* source) {
  const auto begin = reinterpret_cast<std::uintptr_t>(source ? source->bytes().data() : nullptr);
  const std::uintptr_t end = begin + (source ? source->bytes().size() : 0);
  for (std::size_t at = 0; at < pieces.size();) {
    std::size_t count = 0;
    for (std::size_t bytes = 0; at + count < pieces.size() && bytes < kWindowBytes; ++count) {
      bytes += pieces[at + count].size();
    }
    const auto window = pieces.subspan(at, count);
    at += count;
    if (const int error = files::StagedGroup::WriteGathered(fd, window); error != 0) return error;
    for (std::size_t i = window.size(); source != nullptr && i-- > 0;) {
      const auto piece = reinterpret_cast<std::uintptr_t>(window[i].data());
      if (piece >= begin && piece < end) {
        source->DoneBefore(piece + window[i].size() - begin);
        break;
      }
    }
  }
  return 0;
}

// What the pair's two files are made of: pieces one after the other, or for the data file of a
// carried library (`carried`, not null) its pieces a window at a time from the mapped source
// (`source`), whose pages are let go as they are written.
struct PairPieces {
  std::vector<std::string_view> name_file;
  std::vector<std::string_view> data_file;
  const table::CarriedLibrary* carried = nullptr;
  files::MappedFile* source = nullptr;
};

// Writes the data file of `pieces` to `fd`; 0 or the errno.
int WriteDataFile(int fd, const PairPieces& pieces) {
  if (pieces.carried == nullptr) return WriteWindows(fd, pieces.data_file, nullptr);
  return table::ForEachDataWindow(*pieces.carried, table::kCarriedWindowRecords,
                                  [&](std::span<const std::string_view> window) {
                                    return WriteWindows(fd, window, pieces.source);
                                  });
}

// Writes the pieces as the pair of `job`, staged, and puts both in place; 0, or the errno with
// `*shown` the file (or files) it is about.
int PlaceLibraryFiles(const LibraryJob& job, const PairPieces& pieces, files::Placement placement,
                      std::string* shown) {
  files::StagedGroup group;
  int name_fd = -1;
  int data_fd = -1;
  // The file a failure is reported for: the one being written, or the pair's taken names.
  bool data_failed = false;
  int error = group.Add(job.name_path, &name_fd);
  if (error == 0) error = WriteWindows(name_fd, pieces.name_file, nullptr);
  if (error == 0) {
    data_failed = true;
    error = group.Add(job.data_path, &data_fd);
    if (error == 0) error = WriteDataFile(data_fd, pieces);
  }
  std::string failed_path;
  if (error == 0) {
    error = group.Place(placement, &failed_path);
    data_failed = failed_path == job.data_path;
  }
  *shown = data_failed ? job.shown_data : job.shown_name;
  if (error == EEXIST) {
    // Name every file of the pair that is there.
    const bool name_taken = files::TypeOf(job.name_path) != files::PathType::kMissing;
    const bool data_taken = files::TypeOf(job.data_path) != files::PathType::kMissing;
    if (name_taken && !data_taken) *shown = job.shown_name;
    if (data_taken && !name_taken) *shown = job.shown_data;
    if (data_taken && name_taken) *shown = job.shown_name + " and " + job.shown_data;
  }
  return error;
}

// Writes the library of `graphics` graphics made of `pieces` as the pair of `job` and reports
// it (a library of no graphic is not written).
void WriteLibraryPair(const LibraryJob& job, const PairPieces& pieces, std::size_t graphics,
                      const WriteSettings& settings, ItemResult* result) {
  if (graphics == 0) {
    result->log.Problem(job.shown_name + ": not written: no graphic to put in it");
    ++result->failed_files;
    return;
  }
  const std::size_t most = settings.to->limits.most_graphics;
  if (most > 0 && graphics > most) {
    const std::string limit = base::WithThousands(most);
    result->log.Warning(job.shown_name + ": " + base::WithThousands(graphics) +
                        " graphics, more than the " + limit +
                        " that the menu program and DOS programs can count (they end with "
                        "\"Overflow\" on it); --split " +
                        std::to_string(most) + " writes it in parts");
  }
  std::string shown;
  if (const int error = PlaceLibraryFiles(job, pieces, settings.placement, &shown); error != 0) {
    LogPlaceFailure(shown, {}, error, settings, result);
    return;
  }
  result->log.Wrote("wrote " + job.shown_name + " and " + job.shown_data + " (" +
                    base::WithThousands(graphics) + (graphics == 1 ? " graphic)" : " graphics)"));
  ++result->libraries;
  result->library_graphics += graphics;
}

// The path of volume `part` (1 the first) of the target `path`: "out/ART.dsk", "out/ART2.dsk",
// the number put in as --split numbers a library's parts.
std::string VolumePath(const std::string& path, std::size_t part) {
  const std::size_t slash = path.rfind('/') + 1;  // 0 when there is none
  const std::size_t dot = path.rfind('.');
  const std::size_t stem_end = dot == std::string::npos || dot < slash ? path.size() : dot;
  return path.substr(0, slash) +
         naming::LibraryPartBase(path.substr(slash, stem_end - slash), part) +
         path.substr(stem_end);
}

// Writes `graphics` as the volumes the target's writer makes of them (as many disks as they
// need), named after the target's file in capitals: the first at the job's path, the others
// beside it numbered, all put in place together or none, and reports them.
void WriteVolumes(const LibraryJob& job, const std::vector<Graphic>& graphics,
                  const WriteSettings& settings, ItemResult* result) {
  if (graphics.empty()) {
    result->log.Problem(job.shown_name + ": not written: no graphic to put in it");
    ++result->failed_files;
    return;
  }
  const std::string file = job.name_path.substr(job.name_path.rfind('/') + 1);
  const std::string title = files::UpperCase(file.substr(0, file.rfind('.')));
  formats::WriteOptions options;
  options.title = title;
  const std::vector<std::string> volumes = settings.to->writer->volumes(graphics, options);
  files::StagedGroup group;
  std::string failed_path;
  int error = 0;
  std::string written;
  for (std::size_t i = 0; i < volumes.size() && error == 0; ++i) {
    int fd = -1;
    failed_path = VolumePath(job.name_path, i + 1);
    error = group.Add(failed_path, &fd);
    if (error == 0) error = files::StagedGroup::WriteAll(fd, volumes[i]);
    written += (i == 0                    ? ""
                : i + 1 == volumes.size() ? " and "
                                          : ", ") +
               VolumePath(job.shown_name, i + 1);
  }
  if (error == 0) error = group.Place(settings.placement, &failed_path);
  if (error != 0) {
    const std::size_t slash = failed_path.rfind('/') + 1;
    const std::string shown_folder = job.shown_name.substr(0, job.shown_name.rfind('/') + 1);
    LogPlaceFailure(shown_folder + failed_path.substr(slash), {}, error, settings, result);
    return;
  }
  result->log.Wrote("wrote " + written + " (" + base::WithThousands(graphics.size()) +
                    (graphics.size() == 1 ? " graphic)" : " graphics)"));
  ++result->libraries;
  result->library_graphics += graphics.size();
}

}  // namespace

void WriteLibrary(LibraryJob& job, const WriteSettings& settings, Reporter& reporter,
                  ItemResult* result) {
  if (Stopped(settings)) {
    ++result->not_written;
    reporter.Advance(job.carried ? job.carried->library.graphics : job.graphics.size());
    job.carried.reset();
    return;
  }
  if (job.carried) {
    CarriedSource& carried = *job.carried;
    PairPieces pieces;
    pieces.name_file.push_back(carried.library.name_file);
    pieces.carried = &carried.library;
    pieces.source = &carried.data_file;
    WriteLibraryPair(job, pieces, carried.library.graphics, settings, result);
    reporter.Advance(carried.library.graphics);
    job.carried.reset();
    return;
  }
  const std::size_t graphics_read = job.graphics.size();
  std::vector<Graphic> kept = FitLibraryGraphics(job, settings, result);
  reporter.Advance(graphics_read);
  if (settings.to->writer->volumes != nullptr) {
    WriteVolumes(job, kept, settings, result);
    return;
  }
  const std::size_t graphics_written = kept.size();
  const std::vector<formats::WrittenFiles> parts = kept.empty()
                                                       ? std::vector<formats::WrittenFiles>{}
                                                       : EncodeLibrary(std::move(kept), settings);
  PairPieces pieces;
  for (const formats::WrittenFiles& part : parts) {
    pieces.name_file.push_back(part.first);
    pieces.data_file.push_back(part.second);
  }
  WriteLibraryPair(job, pieces, graphics_written, settings, result);
}

LoadedSource LoadForConversion(const Source& source, const LoadOptions& load,
                               const WriteSettings& settings,
                               std::unique_ptr<CarriedSource>* carried) {
  carried->reset();
  if (settings.carry && source.format != nullptr &&
      table::CarriesRecords(*source.format, *settings.to)) {
    // A source that cannot be mapped is read as any other, which says why it cannot be.
    auto mapped = std::make_unique<CarriedSource>();
    constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();
    if (mapped->name_file.Open(source.path, kAnySize) == 0 &&
        mapped->data_file.Open(source.data_path, kAnySize) == 0) {
      std::optional<table::CarriedLibrary> library = table::CarryLibrary(
          *source.format, *settings.to,
          {mapped->name_file.bytes(), mapped->data_file.bytes(), source.shown_path});
      // A library of no graphic is left to the reader, which says what is wrong with it.
      if (library && library->graphics > 0) {
        mapped->library = std::move(*library);
        LoadedSource loaded;
        loaded.format = source.format;
        for (const base::Problem& problem : mapped->library.problems) {
          loaded.problems.push_back(LibraryProblemLine(source, problem));
        }
        *carried = std::move(mapped);
        return loaded;
      }
    }
  }
  return LoadSource(source, load);
}

}  // namespace meldix::cli
