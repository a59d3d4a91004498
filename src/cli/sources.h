#pragma once
// The SOURCE arguments of the commands: which libraries and pictures they name, and each one
// loaded into graphics. A source is a library of a pair format of the format table (Print Shop,
// PrintMaster/NewsMaster: named by either file or by its base name), a picture file of any
// readable picture format (First Publisher, PNG, PBM, XBM, ...), or a folder: every library and
// picture in it, in name order (with `recursive`, its subfolders' too, after its own files). Names
// are matched without case. Formats are told by the format table: by the pair of files and by
// content, not by the extension alone. Depends on formats/ and files/.

#include <string>
#include <string_view>
#include <vector>

#include "formats/format_table.h"
#include "formats/graphic.h"
#include "formats/problem.h"

namespace meldix::cli {

struct Source {
  // Its row in the format table: for a picture the one its extension suggests until the
  // content is read (LoadedSource has the one the content showed).
  const formats::Format* format = nullptr;
  // Host paths (relative ones start from the working folder): the picture, or the library's
  // name file and its data or shape file.
  std::string path;
  std::string data_path;
  // The same as messages show them: as the argument named them, the file names as found.
  std::string shown_path;
  std::string shown_data_path;
  // The file name without its extension, as found ("GRBIRTH").
  std::string base_name;
  // Found in a folder argument: that folder's own name ("clips"), and the subfolder below it
  // the source is in ("", or "birds/sea" with -r).
  bool in_folder = false;
  std::string folder_name;
  std::string subfolder;

  // "GRBIRTH.NAM + .DAT" for a library, the shown path for a picture.
  std::string Shown() const;
};

struct Resolution {
  std::vector<Source> sources;
  // One line each: "grbirth: names both the Print Shop library ... and the PrintMaster ...".
  std::vector<std::string> problems;
};

// The sources `arguments` name, in the order given. `working_folder` is where relative
// arguments start. An argument that names nothing, a base name that names libraries of both
// kinds, a library file without its partner: a problem each; the other arguments still count.
Resolution ResolveSources(const std::vector<std::string>& arguments,
                          const std::string& working_folder, bool recursive);

// How a greyscale picture (PNG) becomes ink.
struct InkOptions {
  int threshold = 128;  // ink below this luminance
  bool dither = false;  // Floyd-Steinberg instead of the threshold
  // Pictures whose every row is there twice (written with --aspect, or by the menu program's
  // picture conversions): each pair taken once. A picture whose rows are not all pairs is
  // kept as it is, with a problem that says so.
  bool rows_doubled = false;
};

struct LoadedSource {
  // The format the content showed (a .ART file that holds a PNG is a PNG).
  const formats::Format* format = nullptr;
  // In library order. Library graphics keep their 16-byte stored names; a picture's graphic is
  // named by its PNG Title (code page 437 bytes), else by its file name (capitals, cut to 16,
  // only the characters 0-9, A-Z and :;<=>?@ kept); a picture's name is not padded.
  std::vector<formats::Graphic> graphics;
  // One line a problem, naming the file: "GRBIRTH.DAT: record 13 is cut short: ...".
  std::vector<std::string> problems;
};

// Reads and decodes `source` whole. A damaged library gives the graphics it holds whole and
// says what is wrong; a picture that cannot be read gives no graphic and a problem.
LoadedSource LoadSource(const Source& source, const InkOptions& ink);
// A library reader's `problem` of `source` as a line that names its file.
std::string LibraryProblemLine(const Source& source, const formats::Problem& problem);
// LoadSource of each of `sources`, on up to `jobs` threads; in the order of `sources`.
std::vector<LoadedSource> LoadSources(const std::vector<Source>& sources, const InkOptions& ink,
                                      unsigned jobs);

// The graphic name a picture file gets when it has no Title: see LoadedSource.
std::string NameFromFileName(std::string_view base_name);

// `title` (UTF-8, or Latin-1 when it is not UTF-8) as code page 437 bytes, characters without
// a code page 437 glyph left out.
std::string TitleToCp437(std::string_view title);

}  // namespace meldix::cli
