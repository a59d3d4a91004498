#pragma once
// The SOURCE arguments of the commands: which libraries and pictures they name, and each one
// loaded into graphics. A source is a library of a pair format of the format table (Print Shop,
// PrintMaster/NewsMaster: named by either file or by its base name), a picture file of any
// readable picture format (First Publisher, PNG, PBM, XBM, ...), or a folder: every library and
// picture in it, in name order (with `recursive`, its subfolders' too, after its own files), or a
// disk image (containers/container_table.h), read as a folder: its files are told by their
// content, with the file system's knowledge of them (a ProDOS type) added to the name they are
// told by, and each is held as its place in the image, read when its turn comes. Names are
// matched without case, through an index of each folder made once. Formats are told by the
// format table: by the pair of files and by content, not by the extension alone. Depends on
// table/, containers/ and files/. The resolving is source_resolver.h's, the loading sources.cc.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/problem.h"
#include "containers/container.h"
#include "imaging/graphic.h"
#include "table/format_table.h"

namespace meldix::cli {

// What tells that a host file changed: its size, its modification time and its identity.
struct ImageStamp {
  std::uint64_t size_bytes = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const ImageStamp&) const = default;
};
// The stamp of the file at `path` now; nothing (errno set) when it cannot be had.
std::optional<ImageStamp> StampOf(const std::string& path);

// A disk image or archive as it was opened while resolving: its catalog (every entry's place,
// no entry's bytes), shared by the sources inside it. One inside another ("cd.iso/DISK3.ZIP")
// has the outermost's host path and stamp, and is read from its entry in the one it is in, or
// from its bytes when the resolver kept them (which spares decompressing it again a source).
struct ImageFile {
  std::string host_path;
  ImageStamp stamp;
  containers::Container container;
  std::shared_ptr<const ImageFile> parent;
  std::size_t parent_entry = 0;
  std::shared_ptr<const std::string> held;
};

struct Source {
  // Its row in the format table: for a picture the one its extension suggests until the
  // content is read (LoadedSource has the one the content showed).
  const formats::Format* format = nullptr;
  // Host paths (relative ones start from the working folder): the picture, or the library's
  // name file and its data or shape file. For a file inside a disk image, the image's host path
  // with the path inside after it (a key, never opened).
  std::string path;
  std::string data_path;
  // The same as messages show them: as the argument named them, the file names as found.
  std::string shown_path;
  std::string shown_data_path;
  // The file name without its extension, as found ("GRBIRTH").
  std::string base_name;
  // A library named by its base name: that name as typed ("grbirth"), from which the menu
  // program's rules name its target too; empty otherwise.
  std::string typed_base;
  // Found in a folder argument: that folder's own name ("clips"), and the subfolder below it
  // the source is in ("", or "birds/sea" with -r). A file inside a disk image is in a folder
  // named after the image without its extension, below its own directories: "clip1/ART" for
  // clip1.po (with -r, the image's subfolder before it: "apple/clip1/ART").
  bool in_folder = false;
  std::string folder_name;
  std::string subfolder;
  // Inside a disk image: the image, and the indices in its catalog of the file (and of a pair's
  // data file), read from the image when the source is loaded, so that a run holds places and
  // not files. Null for a file of the host. An image that changed since it was opened is not
  // read (its places may be others').
  std::shared_ptr<const ImageFile> image;
  std::size_t entry = 0;
  std::size_t data_entry = 0;
  // The name the format table tells the file by: its name, and for a file inside an image the
  // type its file system records ("BORIS#f8c323"); empty: the shown path.
  std::string told_name;

  // The kind --kind gives a source named by an argument: read as that, not identified.
  const formats::Format* kind = nullptr;

  // "GRBIRTH.NAM + .DAT" for a library, the shown path for a picture.
  std::string Shown() const;
  // A library pair (a picture's format, null when no row claims its name, is never one).
  bool IsLibrary() const { return format != nullptr && format->IsLibrary(); }
};

// A disk image met while resolving: what `list` says of the image itself.
struct ImageSummary {
  std::string shown_path;  // "disks/clip1.po"
  // From the container table's rows: what was read or told, and its wrapper.
  std::string kind;       // "prodos", "dos33", "d64", "woz", ...
  std::string title;      // "ProDOS disk", "WOZ image"
  std::string container;  // "2mg" or empty
  std::string volume_name;
  bool read = false;
  std::vector<std::string> problems;  // each a line, as in Resolution::problems
  // Its sources are sources[first_source, first_source + sources).
  std::size_t first_source = 0;
  std::size_t sources = 0;
  // Given as a SOURCE without -r (ResolveOptions::count_closed_folders): the sources its
  // directories hold, which only -r lists, for their graphics to be counted.
  std::vector<Source> in_closed_folders;
  std::size_t closed_graphics = 0;  // their graphics, once a command counts them
};

struct Resolution {
  std::vector<Source> sources;
  // One line each: "grbirth: names both the Print Shop library ... and the PrintMaster ...";
  // "disks/clip1.po: ART/BORIS: its index block 900 is outside the image (280 blocks)".
  std::vector<std::string> problems;
  // For -v: what was left out on purpose ("t/a: a symbolic link to a folder; not followed").
  std::vector<std::string> notes;
  // In the order met.
  std::vector<ImageSummary> images;
  // Disk images and archives met in folders (or inside others) and left closed, as only -r
  // opens them.
  std::size_t closed_containers = 0;
  // Subfolders of the host folders given that were not searched, as only -r searches them.
  std::size_t unsearched_folders = 0;
};

struct ResolveOptions {
  bool recursive = false;
  // -L: symbolic links to folders followed (each folder visited once, by device and inode);
  // without it they are left out, so that -r stays within the tree given.
  bool follow_links = false;
  // Host paths of folders never walked: the folder a run writes into, so that a run does not
  // take what an earlier one wrote there for a source.
  std::vector<std::string> skip_folders;
  // Host paths of files never taken from a folder walked: the disk image a run writes into
  // (convert --image), so that a run does not read that image's files back in.
  std::vector<std::string> skip_files;
  // --kind: the files the arguments name are pictures of this single-file kind, whatever their
  // names say (no library pair, no disk image); the files of a folder are still told.
  const formats::Format* kind = nullptr;
  // Without `recursive`: the sources in the directories of each image given kept apart
  // (ImageSummary::in_closed_folders), not listed. Only for a command that makes no target, as
  // the walk that counts them takes output folders' names.
  bool count_closed_folders = false;
};

// The sources `arguments` name, in the order given. `working_folder` is where relative
// arguments start. An argument that names nothing, a base name that names libraries of both
// kinds, a library file without its partner, a disk image's damage (its other files still
// count) or an image of a kind not read (nibbles, archives): a problem each; the other
// arguments still count. A disk image given is read as a folder; one met in a folder only
// with `recursive`. An argument may name a place inside an image or archive (through others
// inside it) as sources show it, "disks/clip1.po/ART/BORIS": that file, library or folder.
// Images are only ever read here. A folder in `options.skip_folders` is never
// walked. Each image's pictures get a subfolder of their own, named after it without its
// extension and numbered ("clip-2") when another image, a host folder or a library already
// gives that name, so that the pictures of clip.po and clip.dsk never meet.
Resolution ResolveSources(const std::vector<std::string>& arguments,
                          const std::string& working_folder, const ResolveOptions& options);
Resolution ResolveSources(const std::vector<std::string>& arguments,
                          const std::string& working_folder, bool recursive);

class Reporter;
// The problems of `resolution` reported (status 1), and under -v its notes; without -v, one line
// on the containers left closed, if any, and how to open them.
void ReportResolution(const Resolution& resolution, Reporter& reporter);

// True when `path` (from `working_folder`) names a disk image or a place inside one: a target
// there is refused, as -o never writes into one (convert --image does).
bool NamesDiskImage(const std::string& working_folder, const std::string& path);

// How much of a source its reader decodes: the whole of it, unless a command asks for less
// (the reader is asked through formats::ReadSource).
struct ReadExtent {
  // What `list` shows only: a source whose format tells it from its headers (Reader::inspect)
  // is not decoded, and its graphics have sizes and a name but no rows.
  bool headers_only = false;
  // --fit scale: the target format. A grey picture too large for it is scaled in grey to the
  // target's box (FitBoxFor, each row written `row_repeat` times) and made ink only then, at
  // the size it is seen; a format that scales while it reads never holds the picture whole.
  const formats::Format* scale_for = nullptr;
  int row_repeat = 1;
  // --pieces: the parts a source's graphics are made of (a Newsroom clip-art page's pieces),
  // each a graphic of its own (formats::SourceBytes::parts).
  bool parts = false;
};

// How the pixels a reader gives become the graphics a command works on.
struct PixelOptions {
  // A greyscale picture (PNG, BMP, GIF, JPEG) becomes ink below this luminance, or by
  // Floyd-Steinberg error diffusion with `dither`.
  int threshold = 128;
  bool dither = false;
  // --threshold or --dither given: a colour graphic's ink goes by its luminance as well; else
  // every colour but white is ink.
  bool by_luminance = false;
  // Pictures whose every row is there twice (written with --aspect, or by the menu program's
  // picture conversions): each pair taken once. A picture whose rows are not all pairs is
  // kept as it is, with a problem that says so.
  bool rows_doubled = false;
  // A colour target's colours: colour pictures (PNG) are mapped onto them (with `dither`,
  // by error diffusion). Empty: a monochrome target.
  std::span<const imaging::PaletteColour> palette = {};
};

// How LoadSource reads a source and makes its graphics.
struct LoadOptions {
  ReadExtent extent;
  PixelOptions pixels;
};

struct LoadedSource {
  // The format the content showed (a .ART file that holds a PNG is a PNG); null for a file
  // no reader claims (its kind is unknown).
  const formats::Format* format = nullptr;
  // In library order. Library graphics keep their 16-byte stored names; a picture's graphic is
  // named by its PNG Title (code page 437 bytes), else by its file name as stored (without its
  // extension, in code page 437), as the Apple II kinds name theirs; a picture's name is not
  // padded. A target cleans a name as its own names are (naming/).
  std::vector<imaging::Graphic> graphics;
  // One line a problem, naming the file: "GRBIRTH.DAT: record 13 is cut short: ...".
  std::vector<std::string> problems;
  // A file of a format that holds no clip art: what it is ("a Newsroom text panel").
  std::string note;
  // A file that is no source although a reader opens it (a contact sheet MELDIX wrote): why it
  // is left out, a line for -v. It gives no graphic and no problem.
  std::optional<std::string> left_out;
  // Lines that lose nothing but are always shown ("its rows are not each there twice", "may be
  // First Publisher or Apple II Print Shop: given as ...").
  std::vector<std::string> warnings;
  // What the source says of itself (a clip-art disk's name, side and pieces), read for `list`
  // (ReadExtent::headers_only) from a format that tells it.
  std::optional<formats::SourceFacts> facts;
  // A file no kind claims: what it was tried as, a line for -v.
  std::optional<std::string> tried;
  // Lines worth a note (a grey picture scaled to the target: "cat.png: is 300 x 200: scaled
  // to 88 x 59").
  std::vector<std::string> notes;
};

// Reads and decodes `source` (whole, unless `load.extent` asks for less). A damaged library gives
// the graphics it holds whole and says what is wrong; a picture that cannot be read gives no
// graphic and a problem.
LoadedSource LoadSource(const Source& source, const LoadOptions& load);
// A library reader's `problem` of `source` as a line that names its file.
std::string LibraryProblemLine(const Source& source, const base::Problem& problem);
// LoadSource of each of `sources`, on up to `jobs` threads; in the order of `sources`.
std::vector<LoadedSource> LoadSources(const std::vector<Source>& sources, const LoadOptions& load,
                                      unsigned jobs);

// The base name of a picture source as `format` (the one its content showed) names files: the
// name without a type suffix or a `PH.` prefix ("PS.MR.SUN#065800" -> "PS.MR.SUN"), else
// Source::base_name; in the program's own bytes (code page 437), as the naming rules take names.
std::string PictureBaseName(const Source& source, const formats::Format& format);

// The graphic name a picture file gets when it has no Title: its base name as stored, in code
// page 437 (see LoadedSource).
std::string NameFromFileName(std::string_view base_name);

// `title` (UTF-8, or Latin-1 when it is not UTF-8) as code page 437 bytes, characters without
// a code page 437 glyph left out.
std::string TitleToCp437(std::string_view title);

}  // namespace meldix::cli
