// `meldix sheet SOURCE... -o FILE.png|FILE.svg|FILE.pdf|FILE.html [--scale N] [--columns N]
// [--aspect] [--per-page N] [--paper a4|letter] [--graphic-width LENGTH]`: a contact sheet of
// every graphic of the sources (PNG or SVG pages, FILE-1.png, FILE-2.png, ... when large), a
// catalogue of them on pages of paper (PDF), or a web page of them (HTML: FILE.html,
// FILE-2.html, ... when large), written as every target is (under a temporary name, put in
// place when complete, never over a file without --force; all pages or none).

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/path_pieces.h"
#include "base/problem.h"
#include "cli/command.h"
#include "cli/display.h"
#include "cli/report.h"
#include "cli/shared_options.h"
#include "cli/sources.h"
#include "cli/view_sources.h"
#include "files/host_files.h"
#include "files/staged_file.h"
#include "view/contact_sheet.h"
#include "view/html_catalogue.h"
#include "view/pdf_pages.h"

namespace meldix::cli {
namespace {

// The largest PNG page drawn: 2^30 pixels, a bitmap of 128 MB (a library of 2,000 graphics of
// 88 x 52 at scale 2 is about 55 million). PrintMaster graphics of 2,040 x 255 pixels at a large
// scale would otherwise ask for gigabytes.
constexpr std::int64_t kMostSheetPixels = std::int64_t{1} << 30;

// PNG and SVG sheets of more graphics than this are cut into pages, so that none is a picture
// too large to open.
constexpr std::size_t kDefaultGraphicsAPage = 300;

enum class SheetKind { kPng, kSvg, kPdf, kHtml, kOther };

// A name with none of these extensions gives kOther, which TakeOptions turns into a usage error.
SheetKind KindOfTarget(std::string_view path) {
  return base::HasExtension(path, "png")                                       ? SheetKind::kPng
         : base::HasExtension(path, "svg")                                     ? SheetKind::kSvg
         : base::HasExtension(path, "pdf")                                     ? SheetKind::kPdf
         : base::HasExtension(path, "html") || base::HasExtension(path, "htm") ? SheetKind::kHtml
                                                                               : SheetKind::kOther;
}

// "30mm", "3cm", "1.2in", "85pt" or a bare number of millimetres, in points; 0 when it is none.
double LengthInPoints(const std::string& text) {
  // stod leaves in `end` the place where the number stops, and the rest is the unit: "1.2in" gives
  // 1.2 and "in", so 86.4 points. The unit must follow directly and in lower case; "30 mm" leaves
  // " mm", which matches none and gives 0.
  std::size_t end = 0;
  double value = 0;
  try {
    value = std::stod(text, &end);
  } catch (const std::logic_error&) {
    // Both errors stod throws, for text that is no number and for one out of range, derive from
    // logic_error.
    return 0;
  }
  const std::string unit = text.substr(end);
  const double points_a_unit = unit.empty() || unit == "mm" ? view::kPointsAMillimetre
                               : unit == "cm"               ? 10 * view::kPointsAMillimetre
                               : unit == "in"               ? 72.0
                               : unit == "pt"               ? 1.0
                                                            : 0.0;
  // Zero and negative numbers end as 0 too, so the caller needs one range check to refuse them
  // along with unreadable text.
  return value > 0 ? value * points_a_unit : 0;
}

// "cat.png" as page 2: "cat-2.png".
std::string PagePath(const std::string& path, std::size_t page) {
  // REQUIRES: path contains a dot. The last one counts, so "a.b.png" as page 2 is "a.b-2.png".
  // Without a dot, the second substr would throw.
  const std::size_t dot = path.rfind('.');
  return path.substr(0, dot) + "-" + std::to_string(page) + path.substr(dot);
}

// Define binds the options to the fields, and Run then takes them through the steps below. The
// fields after shared_ are the state of a run, passed from step to step. The lists of pages only
// grow, so an object serves a single Run.
class SheetCommand : public Command {
 public:
  std::string_view name() const override { return "sheet"; }
  std::string_view summary() const override {
    return "write a contact sheet of every graphic (PNG, SVG, or a PDF or HTML catalogue)";
  }
  // CLI11 keeps references to these fields and fills them while parsing, so the command has to
  // stay alive until the parse is over.
  void Define(CLI::App& app) override {
    app.add_option("SOURCE", arguments_, "libraries, pictures or folders")->required();
    app.add_option("-o,--output", target_,
                   "the sheet to write: FILE.png, FILE.svg, FILE.pdf, or FILE.html (one web page "
                   "that loads nothing from outside, with a search by name)")
        ->type_name("FILE")
        ->required();
    app.add_option("-g,--graphic", graphics_,
                   "only the graphic of this number or name (repeatable)")
        ->type_name("N|NAME");
    app.add_option("--scale", options_.scale, "PNG, SVG and HTML: each pixel N x N (default: 2)")
        ->type_name("N")
        ->check(CLI::Range(1, 16));
    app.add_option("--columns", options_.columns,
                   "PNG and SVG: graphics a row (default: the shape of a printed page)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000));
    app.add_flag("--aspect", aspect_, "each row twice, for the look the art had on paper");
    AddPrintedOption(app, printed_);
    // The range starts at 1, which leaves 0 free to mean that the option was not given.
    app.add_option("--per-page", per_page_,
                   "PNG and SVG: graphics a page, FILE-1.png, FILE-2.png, ... (default: 300); "
                   "HTML: FILE.html, FILE-2.html, ... (default: 5,000, and about 20 MB a page)")
        ->type_name("N")
        ->check(CLI::Range(1, 1000000));
    // As a transform, IsMember puts the listed spelling in place of the one typed: "Letter" is
    // stored as "letter", which the exact comparison in TakeOptions relies on.
    app.add_option("--paper", paper_, "PDF: the paper, a4 or letter (default: a4)")
        ->type_name("a4|letter")
        ->transform(CLI::IsMember({"a4", "letter"}, CLI::ignore_case).description(""));
    app.add_option(
           "--graphic-width", graphic_width_,
           "PDF: the width of a graphic's cell, as 30mm, 3cm, 1.2in or 85pt (default: 30mm)")
        ->type_name("LENGTH");
    AddWalkOptions(app, shared_, "also the subfolders of each folder");
    AddPiecesOption(app, shared_);
    AddKindOption(app, shared_);
    app.add_flag("-f,--force", force_, "replace the sheet if it exists (never otherwise)");
    AddVerbosityOptions(app, shared_, "report only problems", "also name the file written");
  }
  int Run(const Environment& environment) override;

 private:
  // The steps of a run: the options checked, the graphics cut into pages, each page written
  // under a temporary name, then all of them placed (or none).
  bool TakeOptions(const Environment& environment);
  std::vector<std::vector<view::SheetSection>> Pages(
      std::vector<view::SheetSection> sections) const;
  // Draws `page` through `write`; a reason when the page cannot be drawn, else empty.
  std::string WritePage(const std::vector<view::SheetSection>& page,
                        const std::function<void(std::string_view)>& write) const;
  bool StagePages(const std::vector<std::vector<view::SheetSection>>& pages,
                  const Environment& environment, Reporter& reporter);
  bool StageHtmlPages(std::vector<view::SheetSection> sections, const Environment& environment,
                      Reporter& reporter);
  // Stages a page to be put at `target` (as shown) and `path` (on the host); an error number,
  // or 0 with the descriptor in *fd.
  int AddPage(const std::string& target, const std::string& path, int* fd);
  void PlacePages(std::size_t graphics, Reporter& reporter);

  std::vector<std::string> arguments_;
  std::vector<std::string> graphics_;
  std::string target_;
  view::SheetOptions options_;
  // 0 when not given: PNG and SVG then use kDefaultGraphicsAPage, and HTML keeps the default of
  // view::HtmlOptions.
  std::size_t per_page_ = 0;
  std::string paper_ = "a4";
  std::string graphic_width_;
  bool aspect_ = false;
  bool printed_ = false;
  bool force_ = false;
  SharedOptions shared_;

  // Set from the target's extension by TakeOptions, before any step that reads it.
  SheetKind kind_ = SheetKind::kOther;
  view::CatalogueOptions catalogue_;
  // The pages staged so far. Place is called on it only after the last page has been written and
  // closed, which is what makes it all pages or none.
  files::StagedGroup group_;
  // Runs parallel to page_paths_: the same index is the same page, here as the user named it and
  // there as the host knows it. PlacePages needs both to name a failed page in the user's words.
  std::vector<std::string> page_targets_;
  std::vector<std::string> page_paths_;
};

// Settles everything that can be refused before a source is read. It writes straight to the error
// stream because Run makes the Reporter only afterwards; false becomes the usage status, 2.
bool SheetCommand::TakeOptions(const Environment& environment) {
  kind_ = KindOfTarget(target_);
  if (kind_ == SheetKind::kOther) {
    *environment.error
        << "meldix sheet: " << ShownPath(target_)
        << ": the sheet is a .png, .svg, .pdf or .html file (see 'meldix sheet --help')\n";
    return false;
  }
  if (NamesDiskImage(environment.working_folder, target_)) {
    *environment.error << "meldix sheet: " << ShownPath(target_)
                       << ": is a disk image or inside one, and a sheet never goes into one "
                          "(only convert --image writes into images; see 'meldix sheet --help')\n";
    return false;
  }
  catalogue_.paper = paper_ == "letter" ? view::Paper::kLetter : view::Paper::kA4;
  if (!graphic_width_.empty()) {
    catalogue_.graphic_width_points = LengthInPoints(graphic_width_);
    const double widest = view::LargestGraphicWidthPoints(catalogue_.paper);
    // Also catches text that is no length, since LengthInPoints gives 0 for it. "5mm" and "abc"
    // are thus refused by the same test and with the same message, whose upper limit is cut down
    // to whole millimetres.
    if (catalogue_.graphic_width_points < 10 * view::kPointsAMillimetre ||
        catalogue_.graphic_width_points > widest) {
      *environment.error << "meldix sheet: --graphic-width: " << ShownPath(graphic_width_)
                         << " is no length from 10mm to the paper's width less its margins ("
                         << static_cast<int>(widest / view::kPointsAMillimetre) << "mm)\n";
      return false;
    }
  }
  // Kept in both option sets: options_ serves PNG and SVG and is copied for HTML, while catalogue_
  // serves PDF.
  options_.row_repeat = aspect_ ? 2 : 1;
  catalogue_.row_repeat = options_.row_repeat;
  return true;
}

// Cuts the graphics into one list of sections a file, for the kinds other than HTML, whose
// catalogue does its own cutting. By default 300 graphics stay on one sheet and 301 are split. A
// PDF stays whole here even with --per-page.
std::vector<std::vector<view::SheetSection>> SheetCommand::Pages(
    std::vector<view::SheetSection> sections) const {
  std::vector<std::vector<view::SheetSection>> pages;
  std::size_t graphics = 0;
  for (const view::SheetSection& section : sections) graphics += section.items.size();
  // A PDF is one file of pages of paper; PNG and SVG sheets a file a page.
  const std::size_t per_page = per_page_ != 0 ? per_page_ : kDefaultGraphicsAPage;
  if (kind_ != SheetKind::kPdf && graphics > per_page) {
    pages = view::SplitIntoPages(sections, per_page);
  } else {
    pages.push_back(std::move(sections));
  }
  return pages;
}

std::string SheetCommand::WritePage(const std::vector<view::SheetSection>& page,
                                    const std::function<void(std::string_view)>& write) const {
  if (kind_ == SheetKind::kPdf) {
    // The bytes are handed on even when there is a problem; the reason returned makes StagePages
    // give up, so they are not put in place.
    const view::WrittenFile written = view::WriteCataloguePdf(page, catalogue_);
    write(written.bytes);
    return written.problem;
  }
  if (kind_ == SheetKind::kSvg) {
    // Written as it is drawn: an SVG page is never held whole.
    view::WriteSheetSvg(page, options_, write);
    return {};
  }
  const view::SheetLayout layout = view::LayOutSheet(page, options_);
  const std::string size = base::WithThousands(static_cast<std::uint64_t>(layout.width)) + " x " +
                           base::WithThousands(static_cast<std::uint64_t>(layout.height));
  // Tested before the page is drawn, so that the bitmap is not allocated first. One side is
  // widened before multiplying: 50,000 x 50,000 is 2,500,000,000, more than a 32-bit int holds,
  // and over the limit of 1,073,741,824.
  if (static_cast<std::int64_t>(layout.width) * layout.height > kMostSheetPixels) {
    return "the sheet would be " + size +
           " pixels, more than a PNG sheet may be (a smaller --scale or --per-page, fewer "
           "sources, or an SVG sheet)";
  }
  const std::string bytes = view::WriteSheetPng(page, options_);
  // The limit on pixels does not cover this case: a sheet of 100 x 2,000,000 is only 200 million
  // pixels but has too many rows. An empty result stands for that refusal.
  if (bytes.empty()) {
    return "a PNG of " + size + " pixels is more than PNG readers open (1,000,000 rows or " +
           "columns; a smaller --per-page or an SVG sheet)";
  }
  write(bytes);
  return {};
}

// Writes the pages one after another under temporary names and stops at the first that fails, with
// a problem reported. On true, every page is written and closed, and PlacePages may follow.
bool SheetCommand::StagePages(const std::vector<std::vector<view::SheetSection>>& pages,
                              const Environment& environment, Reporter& reporter) {
  const std::string path = files::JoinPath(environment.working_folder, target_);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // A single page keeps the name as given. With more, the first is numbered too: three pages of
    // cat.png are cat-1.png, cat-2.png and cat-3.png. The host path gets the same number, so the
    // two names stay in step.
    const std::string page_target = pages.size() == 1 ? target_ : PagePath(target_, p + 1);
    int fd = -1;
    int error = AddPage(page_target, pages.size() == 1 ? path : PagePath(path, p + 1), &fd);
    // `error` carries over from AddPage into the writing: once it is set, later pieces are
    // dropped, so nothing goes to a descriptor that was not opened and the first error is the one
    // reported. The page is still drawn to its end.
    const std::string refused = WritePage(pages[p], [&](std::string_view piece) {
      if (error == 0) error = files::StagedGroup::WriteAll(fd, piece);
    });
    // Looked at before the file error, so when both happen the user reads why the page cannot be
    // drawn.
    if (!refused.empty()) {
      reporter.Problem(ShownPath(page_target) + ": not written: " + refused +
                       (pages.size() > 1 ? "; no page written" : ""));
      return false;
    }
    // Closing can fail as well, and counts as a failed write. After an earlier error it is
    // skipped, which keeps that error for the message.
    if (error == 0) error = group_.Close(fd);
    if (error != 0) {
      reporter.Problem(ShownPath(page_target) + ": cannot be written: " + files::ErrorText(error));
      return false;
    }
  }
  return true;
}

// The names are recorded before Add is tried, so the last entry is the page in hand even when Add
// fails; StageHtmlPages takes the name for its message from there.
int SheetCommand::AddPage(const std::string& target, const std::string& path, int* fd) {
  page_targets_.push_back(target);
  page_paths_.push_back(path);
  return group_.Add(path, fd);
}

// The HTML counterpart of StagePages. The catalogue takes all sections at once and decides the
// number of pages itself, and its WritePage gives no reason for refusal, so only errors from the
// files can stop it.
bool SheetCommand::StageHtmlPages(std::vector<view::SheetSection> sections,
                                  const Environment& environment, Reporter& reporter) {
  view::HtmlOptions options;
  options.scale = options_.scale;
  options.row_repeat = options_.row_repeat;
  if (per_page_ != 0) options.graphics_a_page = per_page_;
  // The pages link to each other by file name: they are all in the first one's folder.
  options.file_name = target_.substr(target_.rfind('/') + 1);
  const std::string path = files::JoinPath(environment.working_folder, target_);
  const view::HtmlCatalogue catalogue(std::move(sections), options);
  for (std::size_t p = 0; p < catalogue.PageCount(); ++p) {
    int fd = -1;
    int error =
        AddPage(view::HtmlPageFileName(target_, p + 1), view::HtmlPageFileName(path, p + 1), &fd);
    // Pieces after the first error are dropped here as well, so that error is the one reported.
    catalogue.WritePage(p, [&](std::string_view piece) {
      if (error == 0) error = files::StagedGroup::WriteAll(fd, piece);
    });
    if (error == 0) error = group_.Close(fd);
    if (error != 0) {
      reporter.Problem(ShownPath(page_targets_.back()) +
                       ": cannot be written: " + files::ErrorText(error));
      return false;
    }
  }
  return true;
}

// Puts the staged pages in place under their final names and reports the outcome. REQUIRES:
// staging returned true.
void SheetCommand::PlacePages(std::size_t graphics, Reporter& reporter) {
  std::string failed_path;
  const int error =
      group_.Place(force_ ? files::Placement::kReplace : files::Placement::kNew, &failed_path);
  // Place names the failed page by its host path, which the loop turns back into the name the user
  // knows. If the path matches no page, the target as given stands in.
  std::string failed_target = target_;
  for (std::size_t i = 0; i < page_paths_.size(); ++i) {
    if (page_paths_[i] == failed_path) failed_target = page_targets_[i];
  }
  // Told apart from other errors because the user can settle it with --force.
  if (error == EEXIST) {
    reporter.Problem(ShownPath(failed_target) +
                     ": exists already; not replaced (--force replaces it)");
    return;
  }
  if (error != 0) {
    reporter.Problem(ShownPath(failed_target) + ": cannot be written: " + files::ErrorText(error));
    return;
  }
  // With -q and -v together shared_.verbose is still true, but the Reporter is quiet and drops
  // these lines.
  if (shared_.verbose) {
    for (const std::string& page_target : page_targets_) {
      reporter.Note("wrote " + ShownPath(page_target));
    }
  }
  // For 700 graphics on three pages: "sheet of 700 graphics written to cat-1.png ... cat-3.png (3
  // pages)". A single page shows just its name.
  const std::size_t pages = page_targets_.size();
  reporter.Note(
      (kind_ == SheetKind::kPdf || kind_ == SheetKind::kHtml ? "catalogue of " : "sheet of ") +
      base::WithThousands(graphics) + (graphics == 1 ? " graphic" : " graphics") + " written to " +
      (pages == 1 ? ShownPath(target_)
                  : ShownPath(page_targets_.front()) + " ... " + ShownPath(page_targets_.back()) +
                        " (" + std::to_string(pages) + " pages)"));
}

// Options are checked first, then the sources are read, and files are touched only when there is a
// graphic to write. Returns 2 for refused options, otherwise the Reporter's status.
int SheetCommand::Run(const Environment& environment) {
  if (!TakeOptions(environment)) return static_cast<int>(ExitStatus::kUsage);
  Reporter reporter(*environment.error, shared_.verbosity());
  // A problem reported during loading does not end the run: the sheet is made of the graphics that
  // were read, and the status is still 1 at the end.
  std::vector<view::SheetSection> sections =
      LoadSections(arguments_, graphics_, shared_, environment, reporter);
  if (printed_) ToPrintedShapes(sections);
  // Counted now because the sections are moved into the staging step, and PlacePages needs the
  // number for its summary.
  std::size_t graphics = 0;
  for (const view::SheetSection& section : sections) graphics += section.items.size();
  // Stops before anything is staged, so an existing sheet is left as it is even with --force.
  if (graphics == 0) {
    reporter.Problem(ShownPath(target_) + ": not written: " +
                     (graphics_.empty() ? std::string(kNoGraphicInSources)
                                        : std::string("-g picks no graphic")));
    return static_cast<int>(reporter.status());
  }
  const bool staged = kind_ == SheetKind::kHtml
                          ? StageHtmlPages(std::move(sections), environment, reporter)
                          : StagePages(Pages(std::move(sections)), environment, reporter);
  // When staging fails it has already reported why, so nothing is placed and the status below is
  // 1.
  if (staged) {
    PlacePages(graphics, reporter);
  }
  return static_cast<int>(reporter.status());
}

}  // namespace

// SheetCommand is local to this file, so callers get it through the Command interface and own the
// result.
std::unique_ptr<Command> MakeSheetCommand() { return std::make_unique<SheetCommand>(); }

}  // namespace meldix::cli
