// `meldix convert SOURCE... --to KIND [-o TARGET] [options]`: every kind to every kind. The
// command defines the options and checks them; what they ask for becomes the settings of a run
// (convert_settings.h), which convert_run.h carries out.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/path_pieces.h"
#include "base/problem.h"
#include "cli/command.h"
#include "cli/convert_run.h"
#include "cli/convert_settings.h"
#include "cli/display.h"
#include "cli/image_target.h"
#include "cli/report.h"
#include "cli/shared_options.h"
#include "cli/sources.h"
#include "files/host_files.h"
#include "imaging/vector_art.h"
#include "table/format_table.h"

namespace meldix::cli {
namespace {

class ConvertCommand : public Command {
 public:
  std::string_view name() const override { return "convert"; }
  std::string_view summary() const override {
    return "convert libraries and pictures to another kind";
  }
  void Define(CLI::App& app) override;
  void DefineTraceOptions(CLI::App& app);
  void DefineWriterFlags(CLI::App& app);
  void DefineInkOptions(CLI::App& app);
  int Run(const Environment& environment) override;

 private:
  // From the options to the settings of a run: the target, the options checked against it
  // and each other, then what the write step and the reading of sources take.
  std::optional<ConvertSettings> Settings(const Environment& environment) const;
  const formats::Format* TargetFormat(const Environment& environment) const;
  bool OptionsAgree(const Environment& environment, const formats::Format& to) const;
  WriteSettings WriteSettingsFor(const formats::Format& to, const Environment& environment) const;
  LoadOptions LoadOptionsFor(const WriteSettings& write) const;

  // The options as parsed.
  std::vector<std::string> source_arguments_;
  std::vector<std::string> graphic_words_;
  bool invert_ = false;
  std::string to_text_;
  std::string output_;
  ImageOptions image_;  // --image, --image-kind, --image-size
  bool force_ = false;
  bool skip_existing_ = false;
  bool flat_ = false;
  std::size_t split_ = 0;
  bool aspect_ = false;
  int threshold_ = 128;
  CLI::Option* threshold_option_ = nullptr;  // given: colour goes to ink by luminance too
  bool dither_ = false;
  std::string fit_text_;
  std::string platform_;
  SharedOptions shared_;  // -r, -L, -q, -v, -j
  // Vector targets traced: --trace and potrace's knobs (given or not).
  bool trace_ = false;
  imaging::TraceOptions trace_options_;
  std::vector<CLI::Option*> trace_knobs_;
  // The writers' own switches (formats::Writer::flag), one option each, as the rows name them.
  struct WriterFlagOption {
    const formats::Format* format = nullptr;
    CLI::Option* option = nullptr;
  };
  std::vector<WriterFlagOption> writer_flags_;
};

void ConvertCommand::Define(CLI::App& app) {
  app.add_option("SOURCE", source_arguments_,
                 "libraries (either file, or the base name), pictures or folders")
      ->required();
  app.add_option("-t,--to", to_text_, "the kind written (KINDS below)")
      ->type_name("KIND")
      ->required();
  app.add_option("-o,--output", output_,
                 "pictures: the folder; a library: its base name, or a folder/")
      ->type_name("TARGET");
  app.add_option("--image", image_.path, "into this disk image, made or added to (IMAGES below)")
      ->type_name("IMAGE");
  app.add_option("--image-kind", image_.kind,
                 "a new image's file system: prodos dos33 d64 fat (IMAGES below)")
      ->type_name("KIND")
      ->check(CLI::IsMember({"prodos", "dos33", "d64", "fat"}).description(""));
  app.add_option("--image-size", image_.size, "a new image's size (IMAGES below)")
      ->type_name("SIZE")
      ->check(CLI::IsMember(
                  {"140k", "800k", "35", "40", "360k", "720k", "1.2m", "1200k", "1.44m", "1440k"})
                  .description(""));
  app.add_option("-g,--graphic", graphic_words_,
                 "only the graphic of this number or name (repeatable)")
      ->type_name("N|NAME");
  app.add_flag("--flat", flat_,
               "one library's pictures in the folder itself, not in one of its own");
  AddWalkOptions(app, shared_, "also convert what the subfolders of folders hold");
  AddPiecesOption(app, shared_);
  AddKindOption(app, shared_);
  app.add_flag("-f,--force", force_, "replace files that exist (never otherwise)");
  app.add_flag("--skip-existing", skip_existing_,
               "leave files that exist alone, quietly (counted in the summary)");
  app.add_flag("--aspect", aspect_,
               "each row twice in pictures out; once from pictures into a library");
  DefineInkOptions(app);
  app.add_option("--platform", platform_,
                 "the machine written for: " + table::FormatsWithPlatforms() + " only")
      ->type_name(table::PlatformNames("|"));
  app.footer("KINDS: " + table::WritableFormatNames() +
             "\n--platform: " + table::FormatsWithPlatforms() +
             " (default: the sources' own, else " + std::string(table::DefaultPlatform()) +
             ")\n"
             "IMAGES: .po .2mg ProDOS (140k, 800k), .dsk .do DOS 3.3 (140k), .d64 C64 (35, 40\n"
             "tracks), .img .ima .vfd PC (1.44m, 1.2m, 720k, 360k); the first size the default;\n"
             "--image-kind fat makes a .dsk a PC floppy, prodos a .dsk ProDOS in DOS order\n"
             "Print size (pdf): a pixel is a point, 1/72 inch, a side (an 88 x 52 graphic is\n"
             "31 x 18 mm); in an svg it is a unit. --aspect makes each row twice as high.");
  app.add_option("--split", split_, "a library out: parts of at most N graphics (NAME, NAME2, ...)")
      ->type_name("N")
      ->check(CLI::PositiveNumber.description(""));
  AddVerbosityOptions(app, shared_, "print only problems", "also print every file written");
  AddJobsOption(app, shared_, "convert on N threads (default: the processors)");
  DefineTraceOptions(app);
  DefineWriterFlags(app);
}

// The writers' own switches, one option each, as the rows name them (MacPaint's --macbinary).
void ConvertCommand::DefineWriterFlags(CLI::App& app) {
  for (const formats::Format& format : table::AllFormats()) {
    if (!format.Writable() || format.writer->flag.name.empty()) continue;
    CLI::Option* option = app.add_flag("--" + std::string(format.writer->flag.name))
                              ->description(std::string(format.writer->flag.help));
    writer_flags_.push_back({&format, option});
  }
}

// How pixels become ink and fit the target: --threshold, --dither, --invert, --fit.
void ConvertCommand::DefineInkOptions(CLI::App& app) {
  threshold_option_ = app.add_option("--threshold", threshold_,
                                     "ink below this luminance (grey 128; colour: all but white)");
  threshold_option_->type_name("0-255")->check(CLI::Range(0, 255).description(""));
  app.add_flag("--dither", dither_, "grey or colour in: Floyd-Steinberg error diffusion");
  app.add_flag("--invert", invert_, "swap ink and paper");
  app.add_option("--fit", fit_text_, "too large for the target: scale or crop (else skipped)")
      ->type_name("scale|crop")
      ->check(CLI::IsMember({"scale", "crop"}).description(""));
}

// Vector targets: --trace and its knobs (what their pixels measure is in the footer).
void ConvertCommand::DefineTraceOptions(CLI::App& app) {
  app.add_flag("--trace", trace_,
               table::TracingFormatNames() + ": smooth outlines traced by potrace, not pixels");
  const CLI::Validator specks(
      [](std::string& value) -> std::string {
        bool whole = !value.empty() && value.size() <= 9;
        for (const char c : value) whole = whole && c >= '0' && c <= '9';
        return whole ? ""
                     : "a whole number of pixels from 0 to 999,999,999 is needed, not " +
                           ShownPath(value);
      },
      "");
  const CLI::Validator corners(
      [](std::string& value) -> std::string {
        char* end = nullptr;
        const double number = std::strtod(value.c_str(), &end);
        const bool plain = !value.empty() && value.find_first_not_of("0123456789.") == value.npos;
        return plain && *end == '\0' && number >= 0 && number <= 1.334
                   ? ""
                   : "a number from 0 to 1.334 is needed, not " + ShownPath(value);
      },
      "");
  std::string alphamax_default;
  imaging::AppendDecimal(alphamax_default, trace_options_.alphamax);
  trace_knobs_ = {
      app.add_option("--turdsize", trace_options_.turdsize,
                     "--trace: specks of up to N pixels dropped (" +
                         std::to_string(trace_options_.turdsize) + ")")
          ->type_name("N")
          ->check(specks),
      app.add_option("--alphamax", trace_options_.alphamax,
                     "--trace: corners, 0 sharp to 1.334 round (" + alphamax_default + ")")
          ->type_name("X")
          ->check(corners)};
}

// The format --to (and --platform) name; null (reported) when they name none that is written.
const formats::Format* ConvertCommand::TargetFormat(const Environment& environment) const {
  const formats::Format* to = table::FormatNamed(to_text_);
  if (to != nullptr && !to->Writable() && !to->not_written.empty()) {
    *environment.error << ConvertUsage("--to " + std::string(to->key) + ": " +
                                       std::string(to->not_written))
                       << '\n';
    return nullptr;
  }
  if (to != nullptr && !to->Writable()) {
    *environment.error << ConvertUsage("--to " + std::string(to->key) + ": " +
                                       std::string(to->title) + " is read, not written; give " +
                                       table::WritableFormatNames())
                       << '\n';
    return nullptr;
  }
  if (to == nullptr) {
    *environment.error << ConvertUsage("--to " + ShownPath(to_text_) + " is no kind; give " +
                                       table::WritableFormatNames())
                       << '\n';
    return nullptr;
  }
  if (platform_.empty()) return to;
  const formats::Format* on_platform = table::FormatOnPlatform(*to, platform_);
  if (to->platforms.empty() || on_platform == nullptr) {
    *environment.error << ConvertUsage(to->platforms.empty()
                                           ? "--platform applies to " +
                                                 table::FormatsWithPlatforms() + " only"
                                           : "--platform " + ShownPath(platform_) +
                                                 " is no platform; give " + table::PlatformNames())
                       << '\n';
    return nullptr;
  }
  return on_platform;
}

// The options that exclude each other or need another; false (reported) when they do.
bool ConvertCommand::OptionsAgree(const Environment& environment, const formats::Format& to) const {
  std::string problem;
  const bool knob_given = trace_knobs_[0]->count() > 0 || trace_knobs_[1]->count() > 0;
  // A kind whose files are disk images may name one; never a place inside one.
  std::string output_place = output_;
  // So may a picture named with its kind's own extension (a GEM picture's .img is a neutral
  // image extension too): only the folders above it are looked at.
  const std::string output_extension = base::FoldedExtension(output_);
  const bool own_extension = !to.IsLibrary() && !output_extension.empty() &&
                             std::find(to.files.extensions.begin(), to.files.extensions.end(),
                                       output_extension) != to.files.extensions.end();
  if (to.writer->volumes != nullptr || own_extension) {
    const std::size_t slash = output_.rfind('/');
    output_place = slash == std::string::npos ? "" : output_.substr(0, slash);
  }
  if (!output_place.empty() && NamesDiskImage(environment.working_folder, output_place)) {
    problem = ShownPath(output_) + " is a disk image or inside one; write into images with --image";
  } else if (const std::string image = ImageOptionsProblem(image_, !output_.empty());
             !image.empty()) {
    problem = image;
  } else if (image_.Given() && to.writer->volumes != nullptr) {
    problem =
        "--to " + std::string(to.key) + " writes disk images of its own: give -o, not --image";
  } else if (shared_.quiet && shared_.verbose) {
    problem = "-q and -v exclude each other";
  } else if ((trace_ || knob_given) && !to.Traces()) {
    problem = "--trace and its options are for --to " + table::TracingFormatNames() + ", not " +
              ShownPath(to_text_);
  } else if (knob_given && !trace_) {
    problem = "--turdsize and --alphamax need --trace";
  } else if (force_ && skip_existing_) {
    problem = "--force and --skip-existing exclude each other";
  }
  for (const WriterFlagOption& flag : writer_flags_) {
    if (problem.empty() && flag.option->count() > 0 && flag.format->key != to.key) {
      problem = flag.option->get_name() + " is for --to " + std::string(flag.format->key) +
                ", not " + ShownPath(to_text_);
    }
  }
  if (problem.empty()) return true;
  *environment.error << ConvertUsage(problem) << '\n';
  return false;
}

// How the write step fits, encodes and places graphics into `to`.
WriteSettings ConvertCommand::WriteSettingsFor(const formats::Format& to,
                                               const Environment& environment) const {
  WriteSettings settings;
  settings.trace = trace_;
  settings.trace_options = trace_options_;
  for (const WriterFlagOption& flag : writer_flags_) {
    settings.own_flag =
        settings.own_flag || (flag.format->key == to.key && flag.option->count() > 0);
  }
  settings.to = &to;
  settings.fit = fit_text_ == "scale" ? Fit::kScale : fit_text_ == "crop" ? Fit::kCrop : Fit::kNone;
  settings.threshold = threshold_;
  settings.dither = dither_;
  settings.colour_by_luminance = dither_ || threshold_option_->count() > 0;
  settings.row_repeat = aspect_ && !to.IsLibrary() ? 2 : 1;
  settings.placement = force_ ? files::Placement::kReplace : files::Placement::kNew;
  settings.skip_existing = skip_existing_;
  settings.jobs = shared_.JobsOn(environment);
  // Carried records are the source's own bytes: nothing may select, fit, invert or split them.
  settings.carry = settings.fit == Fit::kNone && split_ == 0 && !invert_ && graphic_words_.empty();
  return settings;
}

// How sources are read and made ink for the target of `write`.
LoadOptions ConvertCommand::LoadOptionsFor(const WriteSettings& write) const {
  // --aspect: pictures out get each row twice; pictures into a library lose the second of each.
  LoadOptions load;
  load.pixels.threshold = threshold_;
  load.pixels.dither = dither_;
  load.pixels.by_luminance = dither_ || threshold_option_->count() > 0;
  load.pixels.rows_doubled = aspect_ && write.to->IsLibrary();
  // Grey pictures are scaled to the target before they become ink; pictures whose row pairs
  // are taken once are scaled after that, as graphics.
  if (write.fit == Fit::kScale && !load.pixels.rows_doubled) load.extent.scale_for = write.to;
  load.extent.row_repeat = write.row_repeat;
  load.extent.parts = shared_.pieces;
  load.pixels.palette = write.to->writer->palette;
  return load;
}

// The options checked and made the settings of a run; none (reported) when they make no run.
std::optional<ConvertSettings> ConvertCommand::Settings(const Environment& environment) const {
  const formats::Format* to = TargetFormat(environment);
  if (to == nullptr || !OptionsAgree(environment, *to)) return std::nullopt;
  ConvertSettings settings;
  settings.source_arguments = source_arguments_;
  settings.walk = shared_.Walk();
  // The folder this run writes into is never walked for sources.
  if (!output_.empty() && (!to->IsLibrary() || output_.back() == '/')) {
    settings.walk.skip_folders.push_back(files::JoinPath(environment.working_folder, output_));
  }
  // Nor is the image it writes into read back from a folder walked.
  if (image_.Given()) {
    settings.walk.skip_files.push_back(files::JoinPath(environment.working_folder, image_.path));
  }
  settings.graphic_words = graphic_words_;
  settings.invert = invert_;
  settings.output = output_;
  settings.flat = flat_;
  settings.split = split_;
  settings.write = WriteSettingsFor(*to, environment);
  settings.load = LoadOptionsFor(settings.write);
  settings.verbosity = shared_.verbosity();
  settings.platform_given = !platform_.empty();
  settings.image = image_;
  return settings;
}

int ConvertCommand::Run(const Environment& environment) {
  const std::optional<ConvertSettings> settings = Settings(environment);
  if (!settings) return static_cast<int>(ExitStatus::kUsage);
  return RunConversion(*settings, environment);
}

}  // namespace

std::unique_ptr<Command> MakeConvertCommand() { return std::make_unique<ConvertCommand>(); }

}  // namespace meldix::cli
