// `meldix show SOURCE... [--graphic N|NAME]... [--mode braille|blocks|sixel|ascii] [--aspect]
// [--invert]`: graphics drawn on standard output, each with its number and name under it, as
// many side by side as the terminal's width allows. The default mode is sixel when the terminal
// says it draws sixel images, braille otherwise, and ASCII when the output is no terminal.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/ending_signals.h"
#include "base/problem.h"
#include "cli/command.h"
#include "cli/display.h"
#include "cli/report.h"
#include "cli/shared_options.h"
#include "cli/view_sources.h"
#include "terminal/stream_write.h"
#include "terminal/terminal_query.h"
#include "view/gallery.h"
#include "view/labels.h"

namespace meldix::cli {
namespace {

// Long enough for a terminal across a network link, short enough not to be noticed when a
// terminal does not answer at all.
constexpr int kQueryTimeoutMs = 300;

// A sixel image cut short by Ctrl-C would leave the terminal reading picture data: the string
// terminator goes out, unless the terminal takes nothing (Ctrl-S, nobody reading) within a
// moment: the program ends all the same.
void EndSixelAndExit(int signal_number) {
  base::MarkProgramEnding();
  base::RemovePendingTargetsOnSignal();
  terminal::WriteWithin(STDOUT_FILENO, "\x1b\\\r\n", terminal::kHandBackWaitMs);
  ::_exit(128 + signal_number);
}

// True when both descriptors are the one terminal: the answer to a question sent on one comes
// back on the other.
bool SameTerminal(int input_fd, int output_fd) {
  struct stat input {};
  struct stat output {};
  return ::fstat(input_fd, &input) == 0 && ::fstat(output_fd, &output) == 0 &&
         input.st_rdev == output.st_rdev;
}

class ShowCommand : public Command {
 public:
  std::string_view name() const override { return "show"; }
  std::string_view summary() const override {
    return "draw graphics in the terminal, with their numbers and names";
  }
  void Define(CLI::App& app) override {
    app.add_option("SOURCE", arguments_, "libraries, pictures or folders")->required();
    app.add_option("-g,--graphic", graphics_,
                   "only the graphic of this number or name (repeatable)")
        ->type_name("N|NAME");
    app.add_option("--mode", mode_text_,
                   "how graphics are drawn (default: sixel when the terminal draws it, else "
                   "braille; ascii when not a terminal)")
        ->type_name("braille|blocks|sixel|ascii")
        ->check(CLI::IsMember({"braille", "blocks", "sixel", "ascii"}, CLI::ignore_case)
                    .description(""));
    app.add_flag("--aspect", aspect_, "each row twice, for the look the art had on paper");
    AddPrintedOption(app, printed_);
    app.add_flag("--invert", invert_, "swap ink and paper");
    AddWalkOptions(app, shared_, "also the subfolders of each folder");
    AddPiecesOption(app, shared_);
    AddKindOption(app, shared_);
    AddVerbosityOptions(app, shared_, "report only problems", "");
  }
  int Run(const Environment& environment) override;

 private:
  // The steps of Run: settle how to draw (asking the terminal); draw each section. Options()
  // gives nullopt when a signal interrupted the question.
  std::optional<view::ShowOptions> Options(const Environment& environment) const;
  void Draw(const std::vector<view::SheetSection>& sections, const view::ShowOptions& options,
            std::ostream& out, Reporter& reporter) const;

  std::vector<std::string> arguments_;
  std::vector<std::string> graphics_;
  std::string mode_text_;
  std::optional<view::ShowMode> mode_;
  bool aspect_ = false;
  bool printed_ = false;
  bool invert_ = false;
  SharedOptions shared_;
};

std::optional<view::ShowOptions> ShowCommand::Options(const Environment& environment) const {
  view::ShowOptions options;
  options.row_repeat = aspect_ ? 2 : 1;
  options.invert = invert_;
  const bool terminal_out = environment.output_is_terminal;
  options.colour = terminal_out && !environment.no_color;
  options.mode = mode_.value_or(terminal_out ? view::ShowMode::kBraille : view::ShowMode::kAscii);
  if (terminal_out) {
    options.columns = environment.output_columns;
    const terminal::TerminalSize size = terminal::SizeOfTerminal(environment.output_fd);
    if (size.columns > 0) options.columns = size.columns;
    options.cell_width_pixels = size.cell_width_pixels;
  }
  const bool may_ask = terminal_out && environment.input_is_terminal && environment.input_fd >= 0 &&
                       environment.output_fd >= 0 &&
                       SameTerminal(environment.input_fd, environment.output_fd);
  if (may_ask && (!mode_ || *mode_ == view::ShowMode::kSixel)) {
    const terminal::TerminalQuery query =
        terminal::QueryTerminal(environment.input_fd, environment.output_fd, kQueryTimeoutMs);
    if (query.interrupted) return std::nullopt;
    if (!mode_ && query.answers.sixel) options.mode = view::ShowMode::kSixel;
    if (query.answers.foreground) {
      const auto& rgb = *query.answers.foreground;
      options.ink = view::Rgb{rgb[0], rgb[1], rgb[2]};
    }
  }
  return options;
}

void ShowCommand::Draw(const std::vector<view::SheetSection>& sections,
                       const view::ShowOptions& options, std::ostream& out,
                       Reporter& reporter) const {
  bool first = true;
  for (const view::SheetSection& section : sections) {
    if (section.items.empty() && !graphics_.empty()) continue;
    if (!first) out << '\n';
    first = false;
    if (sections.size() > 1 || section.items.empty()) {
      out << section.library_name << " (" << base::WithThousands(section.items.size())
          << (section.items.size() == 1 ? " graphic)\n" : " graphics)\n");
    }
    view::StreamGallery(
        section.items, options,
        [&](std::size_t index) {
          const imaging::Graphic& graphic = section.items[index].graphic;
          reporter.Warning(section.library_name + ": graphic " + section.items[index].label + " (" +
                           std::to_string(graphic.VisibleWidth()) +
                           " pixels wide) is scaled down to fit " +
                           std::to_string(options.columns) + " columns");
        },
        [&](std::string_view text) { out << text; });
    out.flush();
  }
}

int ShowCommand::Run(const Environment& environment) {
  if (!mode_text_.empty()) {
    static const std::map<std::string, view::ShowMode> kModes = {
        {"braille", view::ShowMode::kBraille},
        {"blocks", view::ShowMode::kBlocks},
        {"sixel", view::ShowMode::kSixel},
        {"ascii", view::ShowMode::kAscii}};
    std::string folded = mode_text_;
    for (char& c : folded) c = base::AsciiLower(c);
    mode_ = kModes.at(folded);
  }
  Reporter reporter(*environment.error, shared_.verbosity());
  std::vector<view::SheetSection> sections =
      LoadSections(arguments_, graphics_, shared_, environment, reporter);
  if (printed_) ToPrintedShapes(sections);
  std::size_t graphics = 0;
  for (const view::SheetSection& section : sections) graphics += section.items.size();
  if (graphics == 0 && reporter.status() == ExitStatus::kDone) {
    reporter.Problem("nothing to show: " + std::string(kNoGraphicInSources));
  }
  const std::optional<view::ShowOptions> options = Options(environment);
  if (!options) return 128 + SIGINT;
  const bool sixel_to_terminal = options->mode == view::ShowMode::kSixel &&
                                 environment.output_is_terminal &&
                                 environment.output_fd == STDOUT_FILENO;
  if (sixel_to_terminal) {
    struct sigaction action {};
    action.sa_handler = &EndSixelAndExit;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      ::sigaction(signal_number, &action, nullptr);
    }
  }
  Draw(sections, *options, *environment.out, reporter);
  return static_cast<int>(reporter.status());
}

}  // namespace

std::unique_ptr<Command> MakeShowCommand() { return std::make_unique<ShowCommand>(); }

}  // namespace meldix::cli
