// `meldix sheet SOURCE... -o FILE.png|FILE.svg [--scale N] [--columns N] [--aspect]`: a contact
// sheet of every graphic of the sources, written as every target is (under a temporary name,
// put in place when complete, never over a file without --force).

#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/display.h"
#include "cli/report.h"
#include "cli/sources.h"
#include "cli/view_sources.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/staged_file.h"
#include "formats/problem.h"
#include "view/contact_sheet.h"

namespace meldix::cli {
namespace {

// The largest PNG page drawn: 2^30 pixels, a bitmap of 128 MB (a library of 2,000 graphics of
// 88 x 52 at scale 2 is about 55 million). PrintMaster graphics of 2,040 x 255 pixels at a large
// scale would otherwise ask for gigabytes.
constexpr std::int64_t kMostSheetPixels = std::int64_t{1} << 30;

enum class SheetKind { kPng, kSvg, kOther };

SheetKind KindOfTarget(std::string_view path) {
  return files::EndsWithExtension(path, ".png")   ? SheetKind::kPng
         : files::EndsWithExtension(path, ".svg") ? SheetKind::kSvg
                                                  : SheetKind::kOther;
}

class SheetCommand : public Command {
 public:
  std::string_view name() const override { return "sheet"; }
  std::string_view summary() const override {
    return "write a contact sheet of every graphic (PNG or SVG)";
  }
  void Define(CLI::App& app) override {
    app.add_option("SOURCE", arguments_, "libraries, pictures or folders")->required();
    app.add_option("-o,--output", target_, "the sheet to write: FILE.png or FILE.svg")
        ->type_name("FILE")
        ->required();
    app.add_option("--scale", options_.scale, "each pixel N x N (default: 2)")
        ->type_name("N")
        ->check(CLI::Range(1, 16));
    app.add_option("--columns", options_.columns,
                   "graphics a row (default: the shape of a printed page)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    app.add_flag("--aspect", aspect_, "each row twice, for the look the art had on paper");
    app.add_flag("-r,--recursive", recursive_, "also the subfolders of each folder");
    app.add_flag("-L,--follow", follow_, "-r follows symbolic links to folders");
    app.add_flag("-f,--force", force_, "replace the sheet if it exists (never otherwise)");
    app.add_flag("-q,--quiet", quiet_, "report only problems");
    app.add_flag("-v,--verbose", verbose_, "also name the file written");
  }
  int Run(const Environment& environment) override;

 private:
  std::vector<std::string> arguments_;
  std::string target_;
  view::SheetOptions options_;
  bool aspect_ = false;
  bool recursive_ = false;
  bool follow_ = false;
  bool force_ = false;
  bool quiet_ = false;
  bool verbose_ = false;
};

int SheetCommand::Run(const Environment& environment) {
  const SheetKind kind = KindOfTarget(target_);
  if (kind == SheetKind::kOther) {
    *environment.error << "meldix sheet: " << ShownPath(target_)
                       << ": the sheet is a .png or .svg file (see 'meldix sheet --help')\n";
    return static_cast<int>(ExitStatus::kUsage);
  }
  if (NamesDiskImage(environment.working_folder, target_)) {
    *environment.error << "meldix sheet: " << ShownPath(target_)
                       << ": is inside a disk image, and images are never written (see 'meldix "
                          "sheet --help')\n";
    return static_cast<int>(ExitStatus::kUsage);
  }
  Reporter reporter(*environment.error, VerbosityOf(quiet_, verbose_));
  const std::vector<view::SheetSection> sections = LoadSections(
      {arguments_, recursive_, environment.processors, follow_}, environment, reporter);
  if (sections.empty()) {
    reporter.Problem(ShownPath(target_) + ": not written: the sources hold no graphic");
    return static_cast<int>(reporter.status());
  }
  options_.row_repeat = aspect_ ? 2 : 1;
  if (kind == SheetKind::kPng) {
    const view::SheetLayout layout = view::LayOutSheet(sections, options_);
    if (static_cast<std::int64_t>(layout.width) * layout.height > kMostSheetPixels) {
      reporter.Problem(ShownPath(target_) + ": not written: the sheet would be " +
                       formats::WithThousands(static_cast<std::uint64_t>(layout.width)) + " x " +
                       formats::WithThousands(static_cast<std::uint64_t>(layout.height)) +
                       " pixels, more than a PNG sheet may be (a smaller --scale, fewer "
                       "sources, or an SVG sheet)");
      return static_cast<int>(reporter.status());
    }
  }
  const std::string bytes = kind == SheetKind::kPng ? view::WriteSheetPng(sections, options_)
                                                    : view::WriteSheetSvg(sections, options_);

  const std::string path = files::JoinPath(environment.working_folder, target_);
  files::StagedGroup group;
  int fd = -1;
  int error = group.Add(path, &fd);
  if (error == 0) error = files::StagedGroup::WriteAll(fd, bytes);
  std::string failed_path;
  if (error == 0) {
    error = group.Place(force_ ? files::Placement::kReplace : files::Placement::kNew, &failed_path);
  }
  if (error == EEXIST) {
    reporter.Problem(ShownPath(target_) + ": exists already; not replaced (--force replaces it)");
  } else if (error != 0) {
    reporter.Problem(ShownPath(target_) + ": cannot be written: " + files::ErrorText(error));
  } else {
    std::size_t graphics = 0;
    for (const view::SheetSection& section : sections) graphics += section.items.size();
    if (verbose_) reporter.Note("wrote " + ShownPath(target_));
    reporter.Note("sheet of " + formats::WithThousands(graphics) +
                  (graphics == 1 ? " graphic" : " graphics") + " written to " + ShownPath(target_));
  }
  return static_cast<int>(reporter.status());
}

}  // namespace

std::unique_ptr<Command> MakeSheetCommand() { return std::make_unique<SheetCommand>(); }

}  // namespace meldix::cli
