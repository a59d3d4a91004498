// `meldix list [PATH...]`: the clip-art in each folder or file, as a table or, with --json, as
// one JSON document, on standard output. Problems of the files are part of what is listed; an
// argument that names nothing is reported on standard error (status 1).

#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/display.h"
#include "cli/report.h"
#include "cli/sources.h"
#include "formats/problem.h"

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
std::vector<SizeCount> Sizes(const std::vector<formats::Graphic>& graphics) {
  std::vector<SizeCount> sizes;
  for (const formats::Graphic& graphic : graphics) {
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
  std::string text = sizes.size() > 1 ? formats::WithThousands(graphics) + ": " : "";
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (i > 0) text += ", ";
    text += formats::WithThousands(sizes[i].count) + " x " + std::to_string(sizes[i].width) + "x" +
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
    app.add_flag("-r,--recursive", recursive_, "also list the subfolders of each folder");
    app.add_flag("--json", json_, "one JSON document: an array of objects, one a file or pair");
    app.add_flag("-v,--verbose", verbose_, "also stored widths that differ, and files left out");
    app.add_option("-j,--jobs", jobs_, "read N files at once (default: the processors)")
        ->type_name("N")
        ->check(CLI::PositiveNumber.description(""));
  }
  int Run(const Environment& environment) override;

 private:
  std::vector<std::string> paths_;
  bool recursive_ = false;
  bool json_ = false;
  bool verbose_ = false;
  unsigned jobs_ = 0;
};

// The listing as one JSON document: an array of objects, one a file or pair.
void WriteJson(std::ostream& out, const std::vector<Source>& sources,
               const std::vector<LoadedSource>& loaded) {
  out << "[";
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Source& source = sources[i];
    const LoadedSource& contents = loaded[i];
    out << (i == 0 ? "\n  {" : ",\n  {")
        << "\"path\": " << JsonString(ShownPath(source.shown_path));
    out << ", \"files\": [" << JsonString(ShownPath(source.shown_path));
    if (source.format->files.IsPair()) out << ", " << JsonString(ShownPath(source.shown_data_path));
    out << "], \"kind\": " << JsonString(contents.format->key)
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
    out << "]}";
  }
  out << (sources.empty() ? "]\n" : "\n]\n");
}

// `rows` in columns two blanks apart, the third (numbers) to the right.
void WriteColumns(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths(5, 0);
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

// The listing as a table: a file or pair a row.
void WriteTable(std::ostream& out, const std::vector<Source>& sources,
                const std::vector<LoadedSource>& loaded, bool stored) {
  std::vector<std::vector<std::string>> rows;
  rows.push_back({"FILE", "KIND", "GRAPHICS", "SIZES", "PROBLEMS"});
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const LoadedSource& contents = loaded[i];
    std::string problems;
    for (const std::string& problem : contents.problems) {
      problems += (problems.empty() ? "" : "; ") + problem;
    }
    rows.push_back({sources[i].Shown(), std::string(contents.format->title),
                    formats::WithThousands(contents.graphics.size()),
                    SizesText(Sizes(contents.graphics), contents.graphics.size(), stored),
                    problems});
  }
  WriteColumns(out, rows);
}

int ListCommand::Run(const Environment& environment) {
  Reporter reporter(*environment.error, Verbosity::kNormal);
  if (paths_.empty()) paths_.push_back(".");
  Resolution resolution = ResolveSources(paths_, environment.working_folder, recursive_);
  for (const std::string& problem : resolution.problems) reporter.Problem(problem);
  std::vector<LoadedSource> all_loaded =
      LoadSources(resolution.sources, InkOptions{}, jobs_ == 0 ? environment.processors : jobs_);
  // A file that is no source (a contact sheet) is not listed; -v says so.
  std::vector<Source> sources;
  std::vector<LoadedSource> loaded;
  for (std::size_t i = 0; i < all_loaded.size(); ++i) {
    if (all_loaded[i].left_out) {
      if (verbose_) reporter.Note(*all_loaded[i].left_out);
      continue;
    }
    sources.push_back(std::move(resolution.sources[i]));
    loaded.push_back(std::move(all_loaded[i]));
  }
  std::ostream& out = *environment.out;
  if (json_) {
    WriteJson(out, sources, loaded);
  } else {
    WriteTable(out, sources, loaded, verbose_);
  }
  out.flush();
  return static_cast<int>(reporter.status());
}

}  // namespace

std::unique_ptr<Command> MakeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace meldix::cli
