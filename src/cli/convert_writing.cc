#include "cli/convert_writing.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>
#include <utility>

#include "cli/display.h"
#include "cli/host_files.h"
#include "cli/parallel.h"
#include "cli/target_names.h"
#include "formats/libraries.h"
#include "formats/pictures.h"
#include "formats/problem.h"
#include "formats/raster.h"

namespace meldix::cli {
namespace {

using formats::Graphic;

// A library is encoded in parts of at least this many graphics, one a thread.
constexpr std::size_t kGraphicsPerPart = 2048;

constexpr int kPrintShopWidth = 88;
constexpr int kPrintShopHeight = 52;
constexpr int kPrintMasterWidestPixels = 255 * 8;
constexpr int kPrintMasterTallestRows = 255;
constexpr int kLargestArtSide = 65535;

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// The graphic as the target can hold it: `graphic` itself when it fits, else the version
// --fit makes of it in `*fitted`; nullptr with `*why` when it cannot be converted.
const Graphic* Fitted(const Graphic& graphic, const Settings& settings,
                      std::optional<Graphic>* fitted, std::string* why) {
  const int width = graphic.VisibleWidth();
  const int height = graphic.height_rows;
  if (width <= 0 || height <= 0) {
    *why = "has no pixels: skipped";
    return nullptr;
  }
  int box_width = 0;
  int box_height = 0;
  std::string target;
  switch (settings.to) {
    case SourceKind::kPrintShop:
      if (formats::FitsPrintShop(graphic)) return &graphic;
      box_width = kPrintShopWidth;
      box_height = kPrintShopHeight;
      target = "a Print Shop graphic (88 x 52)";
      break;
    case SourceKind::kPrintMaster:
      if (formats::FitsPrintMaster(graphic)) return &graphic;
      box_width = std::min(width, kPrintMasterWidestPixels);
      box_height = std::min(height, kPrintMasterTallestRows);
      target = "a PrintMaster graphic (at most 2,040 x 255)";
      break;
    case SourceKind::kArt:
      if (width <= kLargestArtSide && height * settings.row_repeat <= kLargestArtSide) {
        return &graphic;
      }
      box_width = std::min(width, kLargestArtSide);
      box_height = std::min(height, kLargestArtSide / settings.row_repeat);
      target = "a First Publisher picture";
      break;
    case SourceKind::kPng:
    case SourceKind::kPbm:
      return &graphic;
  }
  if (settings.fit == Fit::kNone) {
    *why = "is " + SizeText(width, height) + ", which does not fit " + target +
           ": skipped (--fit scale or --fit crop converts it)";
    return nullptr;
  }
  if (settings.fit == Fit::kCrop) {
    *fitted = formats::CropToFit(graphic, box_width, box_height);
  } else {
    *fitted = formats::Threshold(
        formats::ScaleToFit(formats::ToGrey(graphic), box_width, box_height), settings.threshold);
  }
  (*fitted)->name = graphic.name;
  return &**fitted;
}

std::string PlaceProblem(const std::string& shown, int error) {
  if (error == EEXIST) {
    return shown + (shown.find(" and ") == std::string::npos ? ": exists" : ": exist") +
           " already; not replaced (--force replaces it)";
  }
  return shown + ": cannot be written: " + ErrorText(error);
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

}  // namespace

// "SAMPLE.SHP: graphic 7 (BANNER)".
std::string GraphicLabel(const std::string& shown_file, int number, std::string_view name) {
  std::string label =
      shown_file + ": graphic " + formats::WithThousands(static_cast<std::uint64_t>(number));
  const std::string shown_name = ShownName(name);
  if (!shown_name.empty()) label += " (" + shown_name + ")";
  return label;
}

std::string LibraryJob::Label(std::size_t i, std::string_view name) const {
  const Origin& origin = origins[i];
  return origin.number == 0 ? *origin.shown_file + ":"
                            : GraphicLabel(*origin.shown_file, origin.number, name);
}

void WritePictures(const std::vector<PictureJob>& jobs, const Settings& settings,
                   Reporter& reporter, ItemResult* result) {
  for (const PictureJob& job : jobs) {
    std::optional<Graphic> fitted;
    std::string why;
    const Graphic* graphic = Fitted(*job.graphic, settings, &fitted, &why);
    if (graphic == nullptr) {
      result->log.Problem(job.label + " " + why);
      ++result->skipped;
      reporter.Advance(1);
      continue;
    }
    std::string bytes;
    switch (settings.to) {
      case SourceKind::kArt:
        bytes = formats::WriteArtPicture(*graphic, settings.row_repeat);
        break;
      case SourceKind::kPng:
        bytes = formats::WritePng(*graphic, settings.row_repeat, ShownName(graphic->name));
        break;
      default:
        bytes = formats::WritePbm(*graphic, settings.row_repeat);
        break;
    }
    if (const int error = WriteFile(job.path, bytes, settings.placement); error != 0) {
      result->log.Problem(PlaceProblem(job.shown, error));
      ++result->failed_files;
    } else {
      if (fitted) {
        result->log.Note(job.label + " is " +
                         SizeText(job.graphic->VisibleWidth(), job.graphic->height_rows) +
                         (settings.fit == Fit::kScale ? ": scaled to " : ": cropped to ") +
                         SizeText(graphic->VisibleWidth(), graphic->height_rows));
      }
      result->log.Wrote("wrote " + job.shown);
      ++result->pictures;
    }
    reporter.Advance(1);
  }
}

void WriteLibrary(LibraryJob& job, const Settings& settings, Reporter& reporter,
                  ItemResult* result) {
  const bool to_print_shop = settings.to == SourceKind::kPrintShop;
  std::vector<Graphic> kept;
  kept.reserve(job.graphics.size());
  for (std::size_t i = 0; i < job.graphics.size(); ++i) {
    Graphic& graphic = job.graphics[i];
    std::optional<Graphic> fitted;
    std::string why;
    const Graphic* usable = Fitted(graphic, settings, &fitted, &why);
    if (usable == nullptr) {
      result->log.Problem(job.Label(i, graphic.name) + " " + why);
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
    kept.back().name = StoredName(kept.back().name, job.same_kind, to_print_shop);
  }
  reporter.Advance(job.graphics.size());
  job.graphics.clear();
  if (kept.empty()) {
    result->log.Problem(job.shown_name + ": not written: no graphic to put in it");
    ++result->failed_files;
    return;
  }
  // A large library is encoded in parts on several threads: both files are plain sequences of
  // records, so the parts one after the other are the bytes of the whole.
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
  const std::size_t graphics_written = kept.size();
  kept.clear();
  std::vector<formats::LibraryFiles> pieces(parts);
  ForEachItem(parts, settings.jobs, [&](std::size_t part) {
    pieces[part] = to_print_shop ? formats::WritePrintShopLibrary(part_graphics[part])
                                 : formats::WritePrintMasterLibrary(part_graphics[part]);
    part_graphics[part].clear();
  });
  files::StagedGroup group;
  int name_fd = -1;
  int data_fd = -1;
  // The file a failure is reported for: the one being written, or the pair's taken names.
  bool data_failed = false;
  int error = group.Add(job.name_path, &name_fd);
  for (std::size_t part = 0; error == 0 && part < parts; ++part) {
    error = files::StagedGroup::WriteAll(name_fd, pieces[part].name_file);
  }
  if (error == 0) {
    data_failed = true;
    error = group.Add(job.data_path, &data_fd);
    for (std::size_t part = 0; error == 0 && part < parts; ++part) {
      error = files::StagedGroup::WriteAll(data_fd, pieces[part].data_file);
    }
  }
  std::string failed_path;
  if (error == 0) {
    error = group.Place(settings.placement, &failed_path);
    data_failed = failed_path == job.data_path;
  }
  if (error != 0) {
    std::string shown = data_failed ? job.shown_data : job.shown_name;
    if (error == EEXIST) {
      // Name every file of the pair that is there.
      const bool name_taken = TypeOf(job.name_path) != PathType::kMissing;
      const bool data_taken = TypeOf(job.data_path) != PathType::kMissing;
      if (name_taken && !data_taken) shown = job.shown_name;
      if (data_taken && !name_taken) shown = job.shown_data;
      if (data_taken && name_taken) shown = job.shown_name + " and " + job.shown_data;
    }
    result->log.Problem(PlaceProblem(shown, error));
    ++result->failed_files;
    return;
  }
  result->log.Wrote("wrote " + job.shown_name + " and " + job.shown_data + " (" +
                    formats::WithThousands(graphics_written) +
                    (graphics_written == 1 ? " graphic)" : " graphics)"));
  ++result->libraries;
  result->library_graphics += graphics_written;
}

}  // namespace meldix::cli
