/*
 * Carries a conversion's output into a disk image. ImageOptionsProblem vets the options, and
 * FreshImage relies on that having happened. RunIntoImage gets an ImageWriter from FreshImage or
 * ExistingImage, runs the conversion into a scratch folder and reads the resulting tree into
 * memory. ImageFilling then offers the writer one file at a time and counts the outcomes in Added.
 * The writer's bytes reach the host's disk only through PlaceImage, and only if at least one file
 * went in.
 */
#include "cli/image_target.h"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/path_pieces.h"
#include "base/problem.h"
#include "cli/display.h"
#include "cli/report.h"
#include "containers/container_table.h"
#include "containers/d64_writer.h"
#include "containers/dos33_writer.h"
#include "containers/fat_writer.h"
#include "containers/prodos_writer.h"
#include "files/host_files.h"
#include "files/mapped_file.h"
#include "files/scratch_folder.h"
#include "files/staged_file.h"
#include "formats/prodos_type.h"

namespace meldix::cli {
namespace {

using containers::AddOutcome;
using containers::AppleImageShape;
using containers::AppleOrder;

// The file system a fresh image of this name holds by default.
std::string KindOfExtension(std::string_view extension) {
  // The comparisons are in lower case, so callers pass a folded extension. These are only
  // defaults: a .2mg can hold DOS 3.3 when --image-kind says so.
  if (extension == "po" || extension == "2mg" || extension == "2img") return "prodos";
  if (extension == "do" || extension == "dsk") return "dos33";
  if (extension == "d64") return "d64";
  if (extension == "img" || extension == "ima" || extension == "vfd") return "fat";
  // Empty also means "not an image name": ImageOptionsProblem refuses such a path.
  return "";
}

// The extensions a PC floppy image may have: its own, and .dsk when --image-kind fat says so.
bool TakesFat(std::string_view extension) {
  return extension == "dsk" || KindOfExtension(extension) == "fat";
}

// A PC floppy of an --image-size ("" the default, 1.44M), as the summary names it.
std::optional<std::pair<containers::FatFloppy, std::string_view>> FatFloppyOf(
    std::string_view size) {
  using containers::FatFloppy;
  if (size == "360k") return std::pair{FatFloppy::k360K, "360K"};
  if (size == "720k") return std::pair{FatFloppy::k720K, "720K"};
  if (size == "1.2m" || size == "1200k") return std::pair{FatFloppy::k1200K, "1.2M"};
  if (size.empty() || size == "1.44m" || size == "1440k") {
    return std::pair{FatFloppy::k1440K, "1.44M"};
  }
  return std::nullopt;
}

// An explicit --image-kind wins over the extension: "a.dsk" is dos33 by itself, but prodos when
// the option says prodos.
std::string KindOf(const ImageOptions& options) {
  return options.kind.empty() ? KindOfExtension(base::FoldedExtension(options.path)) : options.kind;
}

containers::ImageDate Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2 and leaves as
  // 2024 and 3.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// What the image's file system is, as the summary names it.
struct OpenedImage {
  std::unique_ptr<containers::ImageWriter> writer;
  std::string title;  // "ProDOS disk, 140K"
  // Tells PlaceImage whether to replace a file or put a new one where none was.
  bool existed = false;
};

// A fresh image as the options ask.
OpenedImage FreshImage(const ImageOptions& options) {
  const std::string extension = base::FoldedExtension(options.path);
  const std::string stem(base::WithoutExtension(base::FileNamePart(options.path)));
  const std::string kind = KindOf(options);
  const bool two_img = extension == "2mg" || extension == "2img";
  // The sector order follows the name first and the file system second: a .po is in ProDOS order
  // even with DOS 3.3 inside, a .dsk or .do is in DOS order even with ProDOS inside, and a .2mg
  // takes the order of its file system.
  const AppleOrder order =
      extension == "po" || (two_img && kind == "prodos") ? AppleOrder::kProdos : AppleOrder::kDos;
  if (kind == "d64") {
    const int tracks = options.size == "40" ? 40 : 35;
    return {std::make_unique<containers::D64Writer>(tracks, stem),
            "C64 disk, " + std::to_string(tracks) + " tracks", false};
  }
  if (kind == "fat") {
    // The dereference needs a size FatFloppyOf knows; ImageOptionsProblem has refused the others
    // by now. An empty size gives 1.44M.
    const auto [floppy, shown_size] = *FatFloppyOf(options.size);
    return {std::make_unique<containers::FatWriter>(floppy, stem, Now()),
            "PC disk, " + std::string(shown_size), false};
  }
  if (kind == "dos33") {
    return {std::make_unique<containers::Dos33Writer>(AppleImageShape{order, two_img}),
            "DOS 3.3 disk, 140K", false};
  }
  // An empty size falls to 140K here. ImageOptionsProblem lets 800k through only for names other
  // than .dsk and .do.
  const bool large = options.size == "800k";
  return {std::make_unique<containers::ProdosWriter>(
              large ? containers::kProdos35Blocks : containers::kProdos525Blocks, stem, Now(),
              AppleImageShape{order, two_img}),
          std::string("ProDOS disk, ") + (large ? "800K" : "140K"), false};
}

// The image already at `host_path` read whole; nothing, with `why`, when it cannot be added to.
std::optional<OpenedImage> ExistingImage(const std::string& host_path, std::string& why) {
  files::MappedFile file;
  if (const int error =
          file.Open(host_path, containers::LargestContainerBytes(), files::MappedFile::Way::kRead);
      error != 0) {
    why = "it cannot be read: " + files::ErrorText(error);
    return std::nullopt;
  }
  const std::string_view bytes = file.bytes();
  const std::string name(base::FileNamePart(host_path));
  const std::optional<containers::Container> opened = containers::OpenContainer(bytes, name);
  // Formats are told apart by the address of their one shared description, so the branches below
  // compare pointers. Null means that no container was recognised.
  const containers::ContainerFormat* format = opened ? opened->format : nullptr;
  // In each writable branch a failed FromImage leaves its reason in `why`, and control falls
  // through to the empty result at the end.
  if (format == &containers::kProdosDisk) {
    if (auto writer = containers::ProdosWriter::FromImage(bytes, name, Now(), why)) {
      return OpenedImage{std::make_unique<containers::ProdosWriter>(std::move(*writer)),
                         "ProDOS disk", true};
    }
  } else if (format == &containers::kDos33Disk) {
    if (auto writer = containers::Dos33Writer::FromImage(bytes, name, why)) {
      return OpenedImage{std::make_unique<containers::Dos33Writer>(std::move(*writer)),
                         "DOS 3.3 disk", true};
    }
  } else if (format == &containers::kC64Disk) {
    if (auto writer = containers::D64Writer::FromImage(bytes, why)) {
      return OpenedImage{std::make_unique<containers::D64Writer>(std::move(*writer)), "C64 disk",
                         true};
    }
  } else if (format == &containers::kFatImage) {
    if (auto writer = containers::FatWriter::FromImage(bytes, name, Now(), why)) {
      return OpenedImage{std::make_unique<containers::FatWriter>(std::move(*writer)), "PC disk",
                         true};
    }
  } else if (format == nullptr) {
    why = "it is no disk image MELDIX writes to";
  } else {
    // A known format without a writer: the first problem found while opening it is told in
    // preference to the general sentence.
    why = !opened->problems.empty()
              ? opened->problems.front().text
              : "it is a " + std::string(format->title) + ", which MELDIX does not write to";
  }
  return std::nullopt;
}

// The files the conversion wrote, added to the image in the order of their paths. Lines for
// every name shortened, every file there already and every file refused; a full image stops
// the adding with a line that names what went in and what did not.
struct Added {
  std::uint64_t written = 0;
  std::uint64_t shortened = 0;
  std::uint64_t already_there = 0;
  // Set by a refusal, by a full image, and by an existing file unless those are to be skipped. It
  // turns the exit status to failure even though the other files went in and the image was placed.
  bool failed = false;
};

// "A, B and C", at most ten names and then how many more.
std::string NameList(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 10;
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
    // " and " comes only before the very last name. Three names give "A, B and C"; with twelve,
    // the ten shown are joined by commas and the tail adds " and 2 more".
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += ShownPath(names[i]);
  }
  if (names.size() > kShown) list += " and " + base::WithThousands(names.size() - kShown) + " more";
  return list;
}

// "CLIPART.po (ProDOS disk, 140K): 3 files written, 1 name shortened, 2 there already."
std::string ImageRunSummary(const std::string& shown, const std::string& title,
                            const Added& added) {
  std::string line =
      shown + " (" + title + "): " +
      (added.written == 0 ? "nothing written"
                          : base::Counted(added.written, "file", "files") + " written");
  if (added.shortened > 0)
    line += ", " + base::Counted(added.shortened, "name", "names") + " shortened";
  if (added.already_there > 0)
    line += ", " + base::WithThousands(added.already_there) + " there already";
  return line + ".";
}

// A file refused for a reason told this many times already is only counted.
constexpr std::uint64_t kRefusalsShown = 3;

// Good for one Fill: the counts, names and refusals gather in the members and are not reset. It
// holds references, so the settings, writer, shown path and stream must outlive it.
class ImageFilling {
 public:
  ImageFilling(const ConvertSettings& settings, containers::ImageWriter& writer,
               const std::string& shown, std::ostream& out)
      : settings_(settings), writer_(writer), shown_(shown), out_(out) {}

  Added Fill(std::vector<files::TreeFile>& tree) {
    for (std::size_t i = 0; i < tree.size(); ++i) {
      // The bytes are moved out of the tree, which is therefore spent afterwards; the paths stay,
      // because TellFull still names files by them.
      const containers::NewImageFile file =
          ImageFileFor(tree[i].relative_path, std::move(tree[i].bytes));
      const bool replace = settings_.write.placement == files::Placement::kReplace;
      const containers::AddResult result = writer_.Add(file, replace);
      // The first file that finds the image full ends the adding, so smaller files after it are
      // not tried. It counts among those not written, hence the index `i` passed on.
      if (result.outcome == AddOutcome::kFull) {
        TellFull(tree, i, result.why);
        break;
      }
      Tell(file, result);
    }
    // Runs after a full image too. With five files refused for one reason, three had their own
    // line and this one says "2 files more not written".
    for (const auto& [why, count] : refusals_) {
      if (count > kRefusalsShown) {
        out_ << shown_ << ": " << base::Counted(count - kRefusalsShown, "file", "files")
             << " more not written: " << why << '\n';
      }
    }
    return added_;
  }

 private:
  // Existing and refused files return early, so only a file that was stored reaches the shortened
  // and written counts.
  void Tell(const containers::NewImageFile& file, const containers::AddResult& result) {
    if (result.outcome == AddOutcome::kExists) {
      // Without skip_existing, a file already there is an error with a line of its own; with it,
      // the file is only counted for the summary.
      if (!settings_.write.skip_existing) {
        out_ << shown_ << ": " << ShownPath(result.stored_name)
             << " exists in the image (--force replaces it)\n";
        added_.failed = true;
      }
      ++added_.already_there;
      return;
    }
    if (result.outcome == AddOutcome::kRefused) {
      // A new reason starts at 0 and is raised before the test, so refusals 1 to 3 are told and
      // the fourth is the first that is only counted.
      if (++refusals_[result.why] <= kRefusalsShown) {
        out_ << shown_ << ": " << ShownPath(file.name) << ": " << result.why << "; not written\n";
      }
      added_.failed = true;
      return;
    }
    // A change of case alone is no shortening: "clip.txt" stored as "CLIP.TXT" passes without a
    // line.
    if (!base::EqualNoCase(result.stored_name, file.name)) {
      ++added_.shortened;
      if (settings_.verbosity != Verbosity::kQuiet) {
        out_ << shown_ << ": " << ShownPath(file.name) << " is stored as "
             << ShownPath(result.stored_name) << " (the names its file system keeps)\n";
      }
    }
    if (settings_.verbosity == Verbosity::kVerbose) {
      out_ << shown_ << ": wrote " << ShownPath(result.stored_name) << '\n';
    }
    written_.push_back(result.stored_name);
    ++added_.written;
  }

  void TellFull(const std::vector<files::TreeFile>& tree, std::size_t first_left,
                const std::string& why) {
    std::vector<std::string> not_written;
    for (std::size_t k = first_left; k < tree.size(); ++k) {
      // Only the name is wanted, so no bytes are given. Going through ImageFileFor drops a type
      // suffix, as in the lines about other files.
      not_written.push_back(ImageFileFor(tree[k].relative_path, "").name);
    }
    out_ << shown_ << ": the image is full (" << why
         << "): " << (written_.empty() ? "nothing written" : "written " + NameList(written_))
         << "; not written: " << NameList(not_written) << '\n';
    added_.failed = true;
  }

  const ConvertSettings& settings_;
  containers::ImageWriter& writer_;
  const std::string& shown_;
  std::ostream& out_;
  Added added_;
  // Names as stored in the image, in the order added, for TellFull's list.
  std::vector<std::string> written_;
  // Keyed by the text of the reason, not by file, so that equal reasons share one count.
  std::map<std::string, std::uint64_t> refusals_;
};

// The new image staged and put in place whole: over the old one, or where nothing was; 0 or
// the errno, told on `out`.
int PlaceImage(const std::string& host_path, const std::string& shown, std::string_view bytes,
               bool replace, std::ostream& out) {
  files::StagedGroup group;
  int fd = -1;
  // Each step runs only if the one before it succeeded, so `error` keeps the first failure and
  // nothing is placed after an incomplete write.
  int error = group.Add(host_path, &fd);
  if (error == 0) error = files::StagedGroup::WriteAll(fd, bytes);
  std::string failed;
  if (error == 0)
    error = group.Place(replace ? files::Placement::kReplace : files::Placement::kNew, &failed);
  if (error != 0) {
    out << shown << ": the image cannot be written: " << files::ErrorText(error)
        << (replace ? "; it is left as it was" : "") << '\n';
  }
  return error;
}

}  // namespace

std::string ImageOptionsProblem(const ImageOptions& options, bool output_given) {
  // Without --image, the other two options are the only thing that can be wrong, and
  // `output_given` does not matter.
  if (!options.Given()) {
    return options.kind.empty() && options.size.empty()
               ? ""
               : "--image-kind and --image-size need --image";
  }
  if (output_given) return "-o and --image exclude each other";
  const std::string extension = base::FoldedExtension(options.path);
  if (KindOfExtension(extension).empty()) {
    return "--image " + ShownPath(options.path) +
           ": give an image named .po, .dsk, .do, .2mg (ProDOS or DOS 3.3), .d64 (C64) or "
           ".img, .ima, .vfd (PC)";
  }
  const std::string kind = KindOf(options);
  // d64 and .d64 need each other, so d64 in a .dsk and prodos in a .d64 both fail. The second half
  // lets fat into .dsk but not .po, and keeps the Apple kinds out of names that default to fat,
  // such as .img.
  if ((kind == "d64") != (extension == "d64") ||
      (kind == "fat" ? !TakesFat(extension) : KindOfExtension(extension) == "fat")) {
    return "--image-kind " + kind + " does not go in a ." + extension + " image";
  }
  if (options.size.empty()) return "";
  const bool fits = kind == "d64"   ? options.size == "35" || options.size == "40"
                    : kind == "fat" ? FatFloppyOf(options.size).has_value()
                    : kind == "dos33"
                        ? options.size == "140k"
                        : options.size == "140k" ||
                              (options.size == "800k" && extension != "dsk" && extension != "do");
  if (fits) return "";
  return "--image-size " + ShownPath(options.size) + " is no size of " +
         (kind == "d64"     ? "a C64 disk (35 or 40 tracks)"
          : kind == "fat"   ? "a PC floppy (360k, 720k, 1.2m or 1.44m)"
          : kind == "dos33" ? "a DOS 3.3 disk (140k)"
                            : "a ProDOS disk here (140k, or 800k in a .po or .2mg)");
}

containers::NewImageFile ImageFileFor(std::string_view relative_path, std::string bytes) {
  containers::NewImageFile file;
  const std::size_t slash = relative_path.rfind('/');
  // Cut at the last slash: "a/b/c.txt" gives folder "a/b". A path without a slash leaves the
  // folder at its default.
  if (slash != std::string_view::npos) file.folder = std::string(relative_path.substr(0, slash));
  const formats::ProdosName split = formats::SplitProdosName(relative_path);
  file.name = std::string(split.name);
  file.data = std::move(bytes);
  // An explicit type suffix wins; the beginning of the name and the .txt extension are looked at
  // only without one.
  if (split.type) {
    file.prodos_type = split.type->file_type;
    file.aux_type = split.type->aux_type;
  } else if (base::StartsWithNoCase(file.name, "PH.") || base::StartsWithNoCase(file.name, "BN.")) {
    file.aux_type = 0x4000;
  } else if (base::FoldedExtension(file.name) == "txt") {
    file.prodos_type = 0x04;
  }
  return file;
}

int RunIntoImage(const ConvertSettings& settings, const Environment& environment,
                 const std::function<int(const ConvertSettings&)>& convert) {
  std::ostream& out = *environment.error;
  const std::string host_path = files::JoinPath(environment.working_folder, settings.image.path);
  const std::string shown = ShownPath(settings.image.path);
  std::optional<OpenedImage> image;
  if (files::TypeOf(host_path) == files::PathType::kMissing) {
    // So far the fresh image exists only in memory, so a failure before PlaceImage leaves no file
    // at the path.
    image = FreshImage(settings.image);
  } else {
    std::string why;
    image = ExistingImage(host_path, why);
    if (!image) {
      out << shown << ": not written to: " << why << "; the image is left as it was\n";
      return static_cast<int>(ExitStatus::kSomethingFailed);
    }
  }
  // An optional, so that the folder can be ended by the reset below, ahead of the function's
  // return.
  std::optional<files::ScratchFolder> scratch(std::in_place);
  if (const int error = scratch->Make(); error != 0) {
    out << shown << ": no folder for the converted files can be made: " << files::ErrorText(error)
        << '\n';
    return static_cast<int>(ExitStatus::kSomethingFailed);
  }
  // The copy describes an ordinary run into a folder. Its shown output is still the image's path,
  // so that messages name what the user asked for and not the scratch folder.
  ConvertSettings into_scratch = settings;
  into_scratch.output = scratch->path() + "/";
  into_scratch.output_shown = settings.image.path + "/";
  into_scratch.image = {};
  // The user's choices about existing files concern those in the image; ImageFilling applies them
  // from the untouched `settings`.
  into_scratch.write.placement = files::Placement::kNew;
  into_scratch.write.skip_existing = false;
  // A failing status does not stop the run: whatever was converted is still gathered, and the
  // status is returned at the end.
  int status = convert(into_scratch);
  std::vector<files::TreeFile> tree;
  if (const int error = files::ReadTree(scratch->path(), &tree); error != 0) {
    out << shown << ": the converted files cannot be read back: " << files::ErrorText(error)
        << '\n';
    return static_cast<int>(ExitStatus::kSomethingFailed);
  }
  scratch.reset();  // the converted files are in memory: their folder goes before the image is
                    // written, so that an ending signal meanwhile leaves nothing of it
  const Added added = ImageFilling(settings, *image->writer, shown, out).Fill(tree);
  // With nothing added, the old image is not rewritten and no empty new one appears.
  if (added.written > 0 &&
      PlaceImage(host_path, shown, image->writer->Bytes(), image->existed, out) != 0) {
    return static_cast<int>(ExitStatus::kSomethingFailed);
  }
  if (settings.verbosity != Verbosity::kQuiet)
    out << ImageRunSummary(shown, image->title, added) << '\n';
  // Only ever worsens the result: a failure reported by `convert` stays when the filling went
  // well.
  if (added.failed) status = static_cast<int>(ExitStatus::kSomethingFailed);
  return status;
}

}  // namespace meldix::cli
