// `meldix list [PATH...]`: the clip-art in each folder or file, as a table or, with --json, as
// one JSON document, on standard output. Problems of the files are part of what is listed; an
// argument that names nothing, and a disk image's damage, are reported on standard error
// (status 1). A disk image is a row of its own (its kind, volume name and problems), followed by
// the clip-art inside it as rows of their own.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/problem.h"
#include "cli/command.h"
#include "cli/display.h"
#include "cli/report.h"
#include "cli/shared_options.h"
#include "cli/sources.h"

namespace meldix::cli {
namespace {

// A size as a reader sees it: the visible width (a PrintMaster shape whose stored width in
// pixels is more than its bytes hold is as wide as its bytes), and the width stored.
struct SizeCount {
  int width = 0;
  int height = 0;
  std::size_t count = 0;
  int stored_width = 0;
};

// The sizes of the graphics in order of first appearance, with how many have each.
std::vector<SizeCount> Sizes(const std::vector<imaging::Graphic>& graphics) {
  std::vector<SizeCount> sizes;
  for (const imaging::Graphic& graphic : graphics) {
    const int width = graphic.VisibleWidth();
    auto same = [&](const SizeCount& size) {
      return size.width == width && size.height == graphic.height_rows &&
             size.stored_width == graphic.width_pixels;
    };
    auto found = std::find_if(sizes.begin(), sizes.end(), same);
    if (found == sizes.end()) {
      sizes.push_back({width, graphic.height_rows, 1, graphic.width_pixels});
    } else {
      ++found->count;
    }
  }
  return sizes;
}

// "12 x 88x52", or "13: 12 x 88x52, 1 x 160x40"; "none" for no graphic. With `stored`, a
// stored width other than the visible one is given too: "1 x 2040x255 (stored 65535x255)".
std::string SizesText(const std::vector<SizeCount>& sizes, std::size_t graphics, bool stored) {
  if (sizes.empty()) return "none";
  std::string text = sizes.size() > 1 ? base::WithThousands(graphics) + ": " : "";
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (i > 0) text += ", ";
    text += base::WithThousands(sizes[i].count) + " x " + std::to_string(sizes[i].width) + "x" +
            std::to_string(sizes[i].height);
    if (stored && sizes[i].stored_width != sizes[i].width) {
      text += " (stored " + std::to_string(sizes[i].stored_width) + "x" +
              std::to_string(sizes[i].height) + ")";
    }
  }
  return text;
}

// Characters shown, for the columns: UTF-8 lead bytes.
std::size_t ShownWidth(std::string_view text) {
  std::size_t width = 0;
  for (char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return width;
}

class ListCommand : public Command {
 public:
  std::string_view name() const override { return "list"; }
  std::string_view summary() const override {
    return "list the libraries and pictures in folders or files";
  }
  void Define(CLI::App& app) override {
    app.add_option("PATH", paths_, "folders, libraries or pictures (default: the current folder)");
    AddWalkOptions(app, shared_,
                   "also list the subfolders of each folder, and the disk images in it");
    AddKindOption(app, shared_);
    AddVerbosityOptions(app, shared_, "",
                        "also stored widths, and what is left out (folder links, sheets)");
    app.add_flag("--json", json_, "one JSON document: an array of objects, one a file or pair");
    AddJobsOption(app, shared_, "read N files at once (default: the processors)");
  }
  int Run(const Environment& environment) override;

 private:
  std::vector<std::string> paths_;
  SharedOptions shared_;
  bool json_ = false;
};

bool HasColour(const std::vector<imaging::Graphic>& graphics) {
  return std::any_of(graphics.begin(), graphics.end(),
                     [](const imaging::Graphic& graphic) { return graphic.IsColour(); });
}

// The platform the files were made for, as --platform names it ("c64"), for kinds that have
// platforms; empty otherwise.
std::string_view PlatformOf(const std::vector<imaging::Graphic>& graphics) {
  for (const imaging::Graphic& graphic : graphics) {
    if (!graphic.platform.empty()) return graphic.platform;
  }
  return {};
}

// How the table names a platform.
std::string PlatformTitle(std::string_view platform) {
  if (platform == "apple2") return "Apple II";
  if (platform == "c64") return "C64";
  return std::string(platform);
}

// The graphics of the sources inside `image`, in its directories that only -r lists too.
std::size_t ImageGraphics(const ImageSummary& image, const std::vector<LoadedSource>& loaded) {
  std::size_t graphics = image.closed_graphics;
  for (std::size_t i = 0; i < image.sources; ++i) {
    graphics += loaded[image.first_source + i].graphics.size();
  }
  return graphics;
}

// `image` as a JSON object: its kind, volume name and problems.
void WriteJsonImage(std::ostream& out, const ImageSummary& image,
                    const std::vector<LoadedSource>& loaded) {
  out << "\"path\": " << JsonString(image.shown_path) << ", \"files\": ["
      << JsonString(image.shown_path) << "], \"kind\": " << JsonString(image.kind)
      << ", \"image\": true, \"container\": " << JsonString(image.container)
      << ", \"volume\": " << JsonString(ShownPath(image.volume_name))
      << ", \"read\": " << (image.read ? "true" : "false")
      << ", \"graphics\": " << ImageGraphics(image, loaded);
  if (image.closed_graphics > 0) out << ", \"unlisted_graphics\": " << image.closed_graphics;
  out << ", \"problems\": [";
  for (std::size_t p = 0; p < image.problems.size(); ++p) {
    out << (p == 0 ? "" : ", ") << JsonString(image.problems[p]);
  }
  out << "]}";
}

// A source's own facts: `"volume": {"name": ..., "side": 1}, "parts": [[{"x1": ...}, ...], ...]`,
// the parts a graphic each, in the order of "names".
void WriteJsonFacts(std::ostream& out, const formats::SourceFacts& facts) {
  out << ", \"volume\": {\"name\": " << JsonString(ShownPath(facts.volume))
      << ", \"side\": " << facts.side << "}, \"parts\": [";
  for (std::size_t g = 0; g < facts.parts.size(); ++g) {
    out << (g == 0 ? "[" : ", [");
    for (std::size_t p = 0; p < facts.parts[g].size(); ++p) {
      const formats::PartRect& rect = facts.parts[g][p];
      out << (p == 0 ? "" : ", ") << "{\"x1\": " << rect.x1 << ", \"y1\": " << rect.y1
          << ", \"x2\": " << rect.x2 << ", \"y2\": " << rect.y2 << "}";
    }
    out << "]";
  }
  out << "]";
}

// The listing as one JSON document: an array of objects, one a file or pair, and one a disk
// image before the files inside it.
void WriteJson(std::ostream& out, const Resolution& resolution,
               const std::vector<LoadedSource>& loaded) {
  const std::vector<Source>& sources = resolution.sources;
  out << "[";
  std::size_t next_image = 0;
  bool first = true;
  for (std::size_t i = 0; i <= sources.size(); ++i) {
    while (next_image < resolution.images.size() &&
           resolution.images[next_image].first_source == i) {
      out << (first ? "\n  {" : ",\n  {");
      first = false;
      WriteJsonImage(out, resolution.images[next_image++], loaded);
    }
    if (i == sources.size()) break;
    if (loaded[i].left_out) continue;
    const Source& source = sources[i];
    const LoadedSource& contents = loaded[i];
    out << (first ? "\n  {" : ",\n  {") << "\"path\": " << JsonString(ShownPath(source.shown_path));
    first = false;
    out << ", \"files\": [" << JsonString(ShownPath(source.shown_path));
    if (source.IsLibrary()) out << ", " << JsonString(ShownPath(source.shown_data_path));
    out << "], \"kind\": "
        << (contents.format != nullptr ? JsonString(contents.format->key) : std::string("null"))
        << ", \"graphics\": " << contents.graphics.size() << ", \"sizes\": [";
    const std::vector<SizeCount> sizes = Sizes(contents.graphics);
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      out << (s == 0 ? "" : ", ") << "{\"width\": " << sizes[s].width
          << ", \"height\": " << sizes[s].height << ", \"count\": " << sizes[s].count;
      if (sizes[s].stored_width != sizes[s].width) {
        out << ", \"stored_width\": " << sizes[s].stored_width;
      }
      out << "}";
    }
    out << "], \"names\": [";
    for (std::size_t g = 0; g < contents.graphics.size(); ++g) {
      out << (g == 0 ? "" : ", ") << JsonString(ShownName(contents.graphics[g].name));
    }
    out << "], \"problems\": [";
    for (std::size_t p = 0; p < contents.problems.size(); ++p) {
      out << (p == 0 ? "" : ", ") << JsonString(contents.problems[p]);
    }
    out << "]";
    if (contents.facts) WriteJsonFacts(out, *contents.facts);
    // Only where they apply: colour graphics, and what a file that holds no clip art is.
    if (HasColour(contents.graphics)) out << ", \"colour\": true";
    if (const std::string_view platform = PlatformOf(contents.graphics); !platform.empty()) {
      out << ", \"platform\": " << JsonString(std::string(platform));
    }
    if (!contents.note.empty()) out << ", \"note\": " << JsonString(contents.note);
    out << "}";
  }
  out << (first ? "]\n" : "\n]\n");
}

// `rows` in columns two blanks apart, the third (numbers) to the right.
void WriteColumns(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths(rows.empty() ? 0 : rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], ShownWidth(row[c]));
    }
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::size_t pad = widths[c] - ShownWidth(row[c]);
      if (c == 2) line += std::string(pad, ' ');  // numbers to the right
      line += row[c];
      if (c + 1 < row.size()) {
        if (c != 2) line += std::string(pad, ' ');
        line += "  ";
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

// "; "-joined.
std::string Joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += (text.empty() ? "" : "; ") + problem;
  return text;
}

// The listing as a table: a file or pair a row, and a disk image a row before its files. What
// is worth knowing but no problem (what a file of no clip art is) has a NOTES column, shown
// when a row has a note.
void WriteTable(std::ostream& out, const Resolution& resolution,
                const std::vector<LoadedSource>& loaded, bool stored) {
  const std::vector<Source>& sources = resolution.sources;
  const bool notes = std::any_of(loaded.begin(), loaded.end(), [](const LoadedSource& contents) {
    return !contents.left_out && !contents.note.empty();
  });
  std::vector<std::vector<std::string>> rows;
  auto add_row = [&rows, notes](std::vector<std::string> row, std::string note) {
    if (notes) row.insert(row.end() - 1, std::move(note));
    rows.push_back(std::move(row));
  };
  add_row({"FILE", "KIND", "GRAPHICS", "SIZES", "PROBLEMS"}, "NOTES");
  std::size_t next_image = 0;
  for (std::size_t i = 0; i <= sources.size(); ++i) {
    while (next_image < resolution.images.size() &&
           resolution.images[next_image].first_source == i) {
      const ImageSummary& image = resolution.images[next_image++];
      std::string volume;
      if (!image.volume_name.empty()) volume = "volume " + ShownPath(image.volume_name);
      if (image.closed_graphics > 0) {
        volume += (volume.empty() ? "" : ", ") + base::WithThousands(image.closed_graphics) +
                  " in its folders (-r lists them)";
      }
      add_row({image.shown_path, image.title,
               image.read ? base::WithThousands(ImageGraphics(image, loaded)) : "-", volume,
               Joined(image.problems)},
              "");
    }
    if (i == sources.size()) break;
    const LoadedSource& contents = loaded[i];
    if (contents.left_out) continue;
    std::string sizes = SizesText(Sizes(contents.graphics), contents.graphics.size(), stored);
    if (HasColour(contents.graphics)) sizes += ", colour";
    if (contents.facts) {
      sizes += ", disk " + ShownPath(contents.facts->volume) + " side " +
               std::to_string(contents.facts->side);
    }
    std::string kind = contents.format != nullptr ? std::string(contents.format->title) : "unknown";
    if (const std::string_view platform = PlatformOf(contents.graphics); !platform.empty()) {
      kind += " (" + PlatformTitle(platform) + ")";
    }
    add_row({sources[i].Shown(), std::move(kind), base::WithThousands(contents.graphics.size()),
             std::move(sizes), Joined(contents.problems)},
            contents.note);
  }
  WriteColumns(out, rows);
}

int ListCommand::Run(const Environment& environment) {
  Reporter reporter(*environment.error, shared_.verbosity());
  if (paths_.empty()) paths_.push_back(".");
  ResolveOptions walk = shared_.Walk();
  walk.count_closed_folders = true;
  Resolution resolution = ResolveSources(paths_, environment.working_folder, walk);
  ReportResolution(resolution, reporter);
  const std::vector<Source>& sources = resolution.sources;
  LoadOptions headers;
  headers.extent.headers_only =
      true;  // sizes and names: no picture decoded where headers tell them
  const std::vector<LoadedSource> loaded =
      LoadSources(sources, headers, shared_.JobsOn(environment));
  for (ImageSummary& image : resolution.images) {
    for (const LoadedSource& below :
         LoadSources(image.in_closed_folders, headers, shared_.JobsOn(environment))) {
      if (!below.left_out) image.closed_graphics += below.graphics.size();
    }
  }
  // A file that is no source (a contact sheet MELDIX wrote) is not listed; -v says so, and what
  // a file no kind claims was tried as. What a file may be is always said.
  for (const LoadedSource& contents : loaded) {
    for (const std::string& warning : contents.warnings) reporter.Warning(warning);
    if (!shared_.verbose) continue;
    if (contents.left_out) reporter.Note(*contents.left_out);
    if (contents.tried) reporter.Note(*contents.tried);
  }
  std::ostream& out = *environment.out;
  if (json_) {
    WriteJson(out, resolution, loaded);
  } else {
    WriteTable(out, resolution, loaded, shared_.verbose);
  }
  out.flush();
  // A damaged file is listed with its problems, and counts as the other commands count it.
  bool damaged = false;
  std::size_t graphics = 0;
  for (const LoadedSource& contents : loaded) {
    damaged = damaged || !contents.problems.empty();
    graphics += contents.graphics.size();
  }
  for (const ImageSummary& image : resolution.images) damaged = damaged || !image.problems.empty();
  if (damaged) return static_cast<int>(ExitStatus::kSomethingFailed);
  std::size_t closed_graphics = 0;
  for (const ImageSummary& image : resolution.images) closed_graphics += image.closed_graphics;
  if (graphics == 0 && closed_graphics > 0) {
    // They hold graphics, counted on the images' rows: nothing is missing.
    reporter.Note("the images' graphics are in their folders: -r lists them");
  } else if (graphics == 0 && reporter.status() == ExitStatus::kDone) {
    reporter.Problem("nothing listed: " + std::string(kNoGraphicInSources));
  }
  return static_cast<int>(reporter.status());
}

}  // namespace

std::unique_ptr<Command> MakeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace meldix::cli
