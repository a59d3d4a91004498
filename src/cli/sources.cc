#include "cli/sources.h"

#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/cp437.h"
#include "base/path_pieces.h"
#include "base/utf8.h"
#include "cli/display.h"
#include "cli/parallel.h"
#include "cli/report.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/host_name.h"
#include "formats/libraries.h"
#include "imaging/colour.h"
#include "imaging/raster.h"
#include "pictures/png_picture.h"

namespace meldix::cli {
namespace {

using base::FoldedExtension;
using base::WithoutExtension;
using formats::Format;

// The first (written) extension of a file of `format`: the name file's or the data file's.
std::string_view FirstExtension(const Format& format, bool name_file) {
  return name_file ? format.files.extensions.front() : format.files.pair_extensions.front();
}

// Where a name was looked for: the host folder and the folder as the argument shows it; inside
// a disk image, the image (host_folder its host path) and the directory inside ("" the root).
struct Place {
  std::string host_folder;
  std::string shown_folder;
  std::shared_ptr<const containers::DiskImage> image;
  std::string inside;
};

// The extensions under which a file is looked at as a disk image (and none): reading a file to
// tell it costs, so other files are never read for it.
constexpr std::string_view kImageExtensions[] = {"2mg", "2img",  "dsk", "do",  "po",  "hdv", "d64",
                                                 "img", "image", "nib", "woz", "shk", "sdk", "bxy"};
// The largest file read to be told as an image: a ProDOS volume of 65,535 blocks and a header.
constexpr std::size_t kLargestImageBytes = (std::size_t{65'535} * 512) + 64;

bool ImageCandidate(std::string_view name) {
  const std::string extension = FoldedExtension(name);
  if (extension.empty()) return true;
  for (std::string_view known : kImageExtensions) {
    if (extension == known) return true;
  }
  return false;
}

// How `list` names an image's kind.
std::string ImageTitle(std::string_view kind) {
  static constexpr std::pair<std::string_view, std::string_view> kTitles[] = {
      {"dos33", "DOS 3.3 disk"},       {"prodos", "ProDOS disk"}, {"d64", "C64 disk"},
      {"apple2", "Apple II disk"},     {"nib", "nibble image"},   {"woz", "WOZ image"},
      {"shrinkit", "ShrinkIt archive"}};
  for (const auto& [key, title] : kTitles) {
    if (key == kind) return std::string(title);
  }
  return std::string(kind) + " image";
}

// The name a file inside an image is told by: with its ProDOS type, or a DOS 3.3 B file's load
// address as the auxiliary type of a binary file, as tools that copy files off a disk keep them.
std::string ToldName(const containers::DiskEntry& entry) {
  if (entry.prodos) return entry.name + containers::ProdosTypeSuffix(*entry.prodos);
  if (entry.dos33 && entry.dos33->type == 'B' && entry.dos33->load_address) {
    return entry.name + containers::ProdosTypeSuffix({0x06, *entry.dos33->load_address, 1});
  }
  return entry.name;
}

std::string ParentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string LastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

class Resolver {
 public:
  Resolver(const std::string& working_folder, const ResolveOptions& options)
      : working_folder_(working_folder), options_(options) {
    for (const std::string& folder : options.skip_folders) {
      if (std::string canonical = files::CanonicalPath(folder); !canonical.empty()) {
        skip_folders_.insert(std::move(canonical));
      }
    }
  }

  void Argument(const std::string& argument);
  Resolution Take() { return std::move(result_); }

 private:
  const std::vector<files::FolderEntry>* Listing(const Place& place);
  const files::FolderEntry* FindFolded(const Place& place, std::string_view folded);
  // A file found under its real name `name` in `place`; `named` when the user named it.
  void File(const Place& place, const std::string& name, bool named, const Source& context);
  // File's two cases: a file of a library pair, and a picture (inside an image, told by content).
  void Pair(const Place& place, const std::string& name, bool named, const Format& pair,
            bool is_name_file, Source source);
  void Picture(const Place& place, const std::string& name, bool named, Source source);
  void Folder(const Place& place, const std::string& folder_name, const std::string& subfolder);
  // `name` in `place` (a host folder) opened as a disk image; false when it is none.
  bool Image(const Place& place, const std::string& name, bool named, const Source& context);
  void BaseName(const Place& place, const std::string& argument, const std::string& folded,
                const std::string& shown_folder);
  // A source once, unless `again` (a picture named once more is a source once more).
  void Add(Source source, bool again = false);
  void Problem(std::string line) { result_.problems.push_back(std::move(line)); }

  std::string working_folder_;
  ResolveOptions options_;
  std::map<std::string, std::vector<files::FolderEntry>> listings_;
  std::set<std::string> seen_;
  std::set<std::pair<dev_t, ino_t>> folders_visited_;
  std::set<std::string> skip_folders_;  // canonical
  Resolution result_;
};

// The key of a place's listing: a host folder, or an image's host path and the directory inside
// (no host path holds a zero byte).
std::string ListingKey(const Place& place) {
  return place.image ? place.host_folder + '\0' + place.inside : place.host_folder;
}

const std::vector<files::FolderEntry>* Resolver::Listing(const Place& place) {
  const std::string key = ListingKey(place);
  auto found = listings_.find(key);
  if (found == listings_.end()) {
    std::vector<files::FolderEntry> entries;
    if (place.image) {
      for (const containers::DiskEntry& entry : place.image->entries) {
        if (ParentOf(entry.path) != place.inside) continue;
        const std::string name = LastComponent(entry.path);
        entries.push_back({name, files::FoldCase(name),
                           entry.folder ? files::PathType::kFolder : files::PathType::kFile});
      }
    } else {
      files::ListFolder(place.host_folder, &entries);  // an unreadable folder lists nothing
    }
    found = listings_.emplace(key, std::move(entries)).first;
  }
  return &found->second;
}

const files::FolderEntry* Resolver::FindFolded(const Place& place, std::string_view folded) {
  for (const files::FolderEntry& entry : *Listing(place)) {
    if (entry.folded == folded && entry.type == files::PathType::kFile) return &entry;
  }
  return nullptr;
}

void Resolver::Add(Source source, bool again) {
  if (!seen_.insert(source.path).second && !again) return;
  result_.sources.push_back(std::move(source));
}

// The index of the entry `name` in `place`'s image.
std::size_t EntryIndex(const Place& place, const std::string& name) {
  const std::string path = place.inside.empty() ? name : place.inside + "/" + name;
  const std::vector<containers::DiskEntry>& entries = place.image->entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].path == path) return i;
  }
  return 0;
}

void Resolver::File(const Place& place, const std::string& name, bool named,
                    const Source& context) {
  if (!place.image && ImageCandidate(name)) {
    if ((named || options_.recursive) && Image(place, name, named, context)) return;
    if (!named && !options_.recursive && !FoldedExtension(name).empty()) {
      // Not read to tell: a disk image by its name alone.
      result_.notes.push_back(ShownPath(files::JoinPath(place.shown_folder, name)) +
                              ": disk images in a folder are opened with -r");
    }
  }
  Source source = context;
  source.base_name = std::string(WithoutExtension(name));
  bool is_name_file = false;
  if (const Format* pair = table::PairFormatOfExtension(FoldedExtension(name), &is_name_file)) {
    Pair(place, name, named, *pair, is_name_file, std::move(source));
  } else {
    Picture(place, name, named, std::move(source));
  }
}

void Resolver::Pair(const Place& place, const std::string& name, bool named, const Format& pair,
                    bool is_name_file, Source source) {
  const std::string partner_folded =
      files::FoldCase(source.base_name) + "." + std::string(FirstExtension(pair, !is_name_file));
  const files::FolderEntry* partner = FindFolded(place, partner_folded);
  if (partner == nullptr) {
    // In a folder, the data file of a pair is met beside its name file and then skipped.
    Problem(ShownPath(files::JoinPath(place.shown_folder, name)) + ": " +
            (is_name_file ? "its data file (." : "its name file (.") +
            files::UpperCase(FirstExtension(pair, !is_name_file)) +
            ") is missing, so it is no library");
    return;
  }
  if (!named && !is_name_file) return;
  const std::string& name_file = is_name_file ? name : partner->name;
  const std::string& data_file = is_name_file ? partner->name : name;
  source.format = &pair;
  source.path = files::JoinPath(place.host_folder, files::JoinPath(place.inside, name_file));
  source.data_path = files::JoinPath(place.host_folder, files::JoinPath(place.inside, data_file));
  if (place.image) {
    source.contents = std::make_shared<const std::string>(
        place.image->entries[EntryIndex(place, name_file)].bytes);
    source.data_contents = std::make_shared<const std::string>(
        place.image->entries[EntryIndex(place, data_file)].bytes);
  }
  source.shown_path = files::JoinPath(place.shown_folder, name_file);
  source.shown_data_path = files::JoinPath(place.shown_folder, data_file);
  source.base_name = std::string(WithoutExtension(name_file));
  Add(std::move(source));
}

void Resolver::Picture(const Place& place, const std::string& name, bool named, Source source) {
  const Format* picture = table::PictureFormatOfName(name);
  if (place.image) {
    // Names inside an image seldom carry an extension ("BORIS", "PS.MR.SUN"): told by content
    // and by the type the file system records.
    const containers::DiskEntry& entry = place.image->entries[EntryIndex(place, name)];
    source.told_name = ToldName(entry);
    if (picture == nullptr) {
      const table::Identified identified = table::IdentifyPicture(entry.bytes, source.told_name);
      if (identified.format == nullptr || identified.confidence < formats::kByExtension) return;
      picture = identified.format;
      source.base_name = name;  // "PS.MR.SUN": the dot is no extension's
    }
    source.path = files::JoinPath(place.host_folder, files::JoinPath(place.inside, name));
    source.contents = std::make_shared<const std::string>(entry.bytes);
  } else {
    if (!named && picture == nullptr) return;
    if (picture == nullptr) picture = table::IdentifyPicture({}, name).format;  // the last guess
    source.path = files::JoinPath(place.host_folder, name);
  }
  // Named pictures of any extension are told by content when loaded.
  source.format = picture;
  source.shown_path = files::JoinPath(place.shown_folder, name);
  // Every picture given is one graphic, in the order given: one named twice is two.
  Add(std::move(source), named);
}

bool Resolver::Image(const Place& place, const std::string& name, bool named,
                     const Source& context) {
  const std::string host = files::JoinPath(place.host_folder, name);
  struct stat status {};
  if (::stat(host.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<std::size_t>(status.st_size) > kLargestImageBytes) {
    return false;
  }
  // Named twice (or met again in a folder): opened and listed once, as a folder's files are.
  if (seen_.contains(host + '\0')) return true;
  files::FileBytes bytes;
  if (bytes.Read(host) != 0 || !containers::LooksLikeDiskImage(bytes.view(), name)) return false;
  std::optional<containers::DiskImage> opened = containers::OpenDiskImage(bytes.view(), name);
  if (!opened) return false;
  seen_.insert(host + '\0');
  auto image = std::make_shared<const containers::DiskImage>(std::move(*opened));
  const std::string shown = files::JoinPath(place.shown_folder, name);
  ImageSummary summary;
  summary.shown_path = ShownPath(shown);
  summary.kind = image->kind;
  summary.title = ImageTitle(image->kind);
  summary.container = image->container;
  summary.volume_name = image->volume_name;
  summary.read = image->read;
  for (const containers::DiskProblem& problem : image->problems) {
    summary.problems.push_back(summary.shown_path + ": " +
                               (problem.path.empty() ? "" : ShownPath(problem.path) + ": ") +
                               problem.text);
    Problem(summary.problems.back());
  }
  summary.first_source = result_.sources.size();
  const std::size_t index = result_.images.size();
  result_.images.push_back(std::move(summary));
  if (image->read) {
    // Its pictures go into a folder named after it without its extension (the image itself may
    // be in the folder they go to), below the subfolder it is in.
    const std::string folder_name = named || !context.in_folder ? "" : context.folder_name;
    const std::string subfolder = files::JoinPath(context.subfolder, WithoutExtension(name));
    Folder({host, shown, image, ""}, folder_name, subfolder);
  }
  result_.images[index].sources = result_.sources.size() - result_.images[index].first_source;
  return true;
}

void Resolver::Folder(const Place& place, const std::string& folder_name,
                      const std::string& subfolder) {
  const std::string shown_here = place.shown_folder.empty() ? "." : place.shown_folder;
  const std::vector<files::FolderEntry>* entries = nullptr;
  if (place.image) {
    entries = Listing(place);
  } else {
    if (!skip_folders_.empty() && skip_folders_.contains(files::CanonicalPath(place.host_folder))) {
      return;
    }
    struct stat status {};
    if (::stat(place.host_folder.c_str(), &status) == 0 &&
        !folders_visited_.emplace(status.st_dev, status.st_ino).second) {
      result_.notes.push_back(ShownPath(shown_here) + ": a folder listed already; not again");
      return;
    }
    std::vector<files::FolderEntry> listed;
    if (const int error = files::ListFolder(place.host_folder, &listed); error != 0) {
      Problem(ShownPath(shown_here) + ": the folder cannot be read: " + files::ErrorText(error));
      return;
    }
    listings_[place.host_folder] = std::move(listed);
    entries = &listings_[place.host_folder];
  }
  Source context;
  context.in_folder = true;
  context.folder_name = folder_name;
  context.subfolder = subfolder;
  std::vector<const files::FolderEntry*> subfolders;
  for (const files::FolderEntry& entry : *entries) {
    if (!place.image && entry.name.front() == '.') continue;  // hidden, as our own temporaries are
    if (entry.type == files::PathType::kFolder) {
      subfolders.push_back(&entry);
    } else if (entry.type == files::PathType::kFile) {
      File(place, entry.name, /*named=*/false, context);
    }
  }
  if (!options_.recursive) return;
  for (const files::FolderEntry* entry : subfolders) {
    const std::string shown = files::JoinPath(place.shown_folder, entry->name);
    if (entry->link && !options_.follow_links) {
      result_.notes.push_back(ShownPath(shown) +
                              ": a symbolic link to a folder; not followed (-L follows links)");
      continue;
    }
    Place below = place;
    below.shown_folder = shown;
    if (place.image) {
      below.inside = files::JoinPath(place.inside, entry->name);
    } else {
      below.host_folder = files::JoinPath(place.host_folder, entry->name);
    }
    Folder(below, folder_name, subfolder.empty() ? entry->name : subfolder + "/" + entry->name);
  }
}

// The base name of a folder: "clips" for "clips/", and for "." the working folder's own name.
std::string FolderName(std::string_view host_path) {
  std::string path(host_path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  while (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) {
    path.resize(path.size() - 2);
  }
  if (path == ".") return "";
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// `argument`, which names no file, as a base name: the libraries whose name file or data file
// it names, else a folder whose name differs in case only.
void Resolver::BaseName(const Place& place, const std::string& argument, const std::string& folded,
                        const std::string& shown_folder) {
  // A base name: the libraries whose name file or data file it names.
  std::vector<std::pair<const Format*, const files::FolderEntry*>> found;
  for (const Format& format : table::AllFormats()) {
    if (!format.files.IsPair() || !format.Readable()) continue;
    for (bool name_file : {true, false}) {
      if (const files::FolderEntry* entry =
              FindFolded(place, folded + "." + std::string(FirstExtension(format, name_file)))) {
        found.emplace_back(&format, entry);
        break;
      }
    }
  }
  if (found.empty()) {
    // Last, a folder whose name differs in case only.
    for (const files::FolderEntry& entry : *Listing(place)) {
      if (entry.folded == folded && entry.type == files::PathType::kFolder) {
        Folder({files::JoinPath(place.host_folder, entry.name),
                files::JoinPath(shown_folder, entry.name),
                {},
                {}},
               entry.name, "");
        return;
      }
    }
    Problem(ShownPath(argument) + ": no such file, folder or library");
  } else if (found.size() > 1) {
    Problem(ShownPath(argument) + ": names both the " + std::string(found[0].first->FullTitle()) +
            " library " + ShownPath(files::JoinPath(shown_folder, found[0].second->name)) +
            " and the " + std::string(found[1].first->FullTitle()) + " library " +
            ShownPath(files::JoinPath(shown_folder, found[1].second->name)) +
            "; give the extension (." + std::string(FirstExtension(*found[0].first, true)) +
            " or ." + std::string(FirstExtension(*found[1].first, true)) + ")");
  } else {
    Source typed;
    typed.typed_base = LastComponent(argument);
    File(place, found[0].second->name, /*named=*/true, typed);
  }
}

void Resolver::Argument(const std::string& argument) {
  const std::string host = files::JoinPath(working_folder_, argument);
  const files::PathType type = files::TypeOf(host);
  std::string shown_argument = argument;
  if (type == files::PathType::kFolder) {
    while (shown_argument.size() > 1 && shown_argument.back() == '/') shown_argument.pop_back();
    const std::string shown_folder = shown_argument == "." ? "" : shown_argument;
    Folder({host, shown_folder, {}, {}}, FolderName(host), "");
    return;
  }
  const std::size_t slash = argument.rfind('/');
  const std::string shown_folder = slash == std::string::npos ? "" : argument.substr(0, slash + 1);
  const std::string file_part = slash == std::string::npos ? argument : argument.substr(slash + 1);
  const Place place{files::JoinPath(working_folder_, shown_folder.empty() ? "." : shown_folder),
                    shown_folder,
                    {},
                    {}};
  if (type == files::PathType::kFile) {
    File(place, file_part, /*named=*/true, Source{});
    return;
  }
  if (file_part.empty()) {
    Problem(ShownPath(argument) + ": no such folder");
    return;
  }
  const std::string folded = files::FoldCase(file_part);
  if (const files::FolderEntry* entry = FindFolded(place, folded)) {
    File(place, entry->name, /*named=*/true, Source{});
    return;
  }
  BaseName(place, argument, folded, shown_folder);
}

// A file of a source: from the host, or from inside its disk image.
class SourceFile {
 public:
  // 0 or the errno. `data_file`: a library's data or shape file.
  int Read(const Source& source, bool data_file) {
    if (const std::string* held = (data_file ? source.data_contents : source.contents).get()) {
      view_ = *held;
      return 0;
    }
    const int error = host_.Read(data_file ? source.data_path : source.path);
    view_ = host_.view();
    return error;
  }
  std::string_view view() const { return view_; }

 private:
  files::FileBytes host_;
  std::string_view view_;
};

std::string ReadProblem(const std::string& shown_path, int error) {
  return ShownPath(shown_path) + ": cannot be read: " + files::ErrorText(error);
}

void LoadLibrary(const Source& source, const ReadExtent& extent, LoadedSource* loaded) {
  SourceFile name_file;
  SourceFile data_file;
  if (const int error = name_file.Read(source, false); error != 0) {
    loaded->problems.push_back(ReadProblem(source.shown_path, error));
    return;
  }
  if (const int error = data_file.Read(source, true); error != 0) {
    loaded->problems.push_back(ReadProblem(source.shown_data_path, error));
    return;
  }
  formats::CollectingSink found;
  const formats::SourceBytes bytes{name_file.view(), data_file.view(), source.shown_path};
  // Headers alone: each record's name and size told, its bitmap passed over.
  formats::ReadSource(*source.format, bytes, {.headers_only = extent.headers_only}, found);
  loaded->graphics.reserve(found.graphics.size());
  for (formats::ReadGraphic& read : found.graphics)
    loaded->graphics.push_back(std::move(read.graphic));
  for (const base::Problem& problem : found.problems) {
    loaded->problems.push_back(LibraryProblemLine(source, problem));
  }
}

// "is no library or picture that MELDIX reads (First Publisher, PNG, PBM)".
std::string NotReadable() {
  std::string titles;
  for (const Format& format : table::AllFormats()) {
    if (format.files.IsPair() || !format.Readable() || format.HoldsNoClipArt()) continue;
    titles += (titles.empty() ? "" : ", ") + std::string(format.title);
  }
  return "is no library or picture that MELDIX reads (" + titles + ")";
}

// The grey raster made ink as `load.pixels` says; scaled first (in grey) when --fit scale is
// given and it does not fit the target. A raster the reader scaled says what size it was read
// from.
imaging::Graphic GreyToInk(const imaging::GreyRaster& grey, const Source& source,
                           const LoadOptions& load, std::vector<std::string>* notes) {
  const imaging::InkRule rule{load.pixels.dither, load.pixels.threshold};
  auto scaled_note = [&](int from_width, int from_height, const imaging::Graphic& graphic) {
    notes->push_back(ShownPath(source.shown_path) + ": is " + std::to_string(from_width) + " x " +
                     std::to_string(from_height) + ": scaled to " +
                     std::to_string(graphic.VisibleWidth()) + " x " +
                     std::to_string(graphic.height_rows));
  };
  if (grey.source_width > 0) {
    imaging::Graphic graphic = imaging::ToInk(grey, rule);
    scaled_note(grey.source_width, grey.source_height, graphic);
    return graphic;
  }
  if (const ReadExtent& extent = load.extent; extent.scale_for != nullptr) {
    const formats::FitBox box =
        formats::FitBoxFor(*extent.scale_for, grey.width, grey.height, extent.row_repeat);
    if (box.width != grey.width || box.height != grey.height) {
      imaging::Graphic graphic = imaging::ScaleToInk(grey, box.width, box.height, rule);
      scaled_note(grey.width, grey.height, graphic);
      return graphic;
    }
  }
  return imaging::ToInk(grey, rule);
}

// The graphic a picture reader gave: colour pictures mapped onto a colour target's palette,
// grey sources and the ink of colour graphics made as `load.pixels` says, named by the
// picture's title or else its file name.
imaging::Graphic PictureGraphic(formats::ReadGraphic read, const Source& source,
                                const LoadOptions& load, std::vector<std::string>* notes) {
  const PixelOptions& ink = load.pixels;
  imaging::Graphic graphic = std::move(read.graphic);
  // Where the picture sat on its page stays with it when its pixels are made anew below.
  const std::optional<imaging::PagePlace> origin = graphic.origin;
  if (read.rgb && !ink.palette.empty()) {
    graphic = imaging::ToPalette(*read.rgb, ink.palette, ink.dither);
  } else if (read.grey) {
    graphic = GreyToInk(*read.grey, source, load, notes);
  } else if (graphic.IsColour() && ink.by_luminance) {
    // The colours stay for colour targets; monochrome ones take this ink of their luminance.
    const imaging::Graphic ink_of_colours = ink.dither
                                                ? imaging::Dither(imaging::LuminanceRaster(graphic))
                                                : imaging::ThresholdColour(graphic, ink.threshold);
    graphic.rows = ink_of_colours.rows;
    graphic.row_bytes = ink_of_colours.row_bytes;
  }
  std::string name = read.title ? TitleToCp437(*read.title) : std::move(graphic.name);
  if (NameText(name).empty()) name = NameFromFileName(source.base_name);
  graphic.name = std::move(name);
  if (!graphic.origin) graphic.origin = origin;
  return graphic;
}

void LoadPicture(const Source& source, const LoadOptions& load, LoadedSource* loaded) {
  SourceFile file;
  if (const int error = file.Read(source, false); error != 0) {
    loaded->problems.push_back(ReadProblem(source.shown_path, error));
    return;
  }
  if (pictures::IsMarkedSheet(file.view())) {
    loaded->left_out = ShownPath(source.shown_path) + ": a contact sheet MELDIX wrote; left out";
    return;
  }
  // The name in the program's own bytes (code page 437), as the readers take names: a host
  // name "CAFÉ#065800" names the graphic "CAF\x90".
  const std::string told_name = files::DosFileName(
      source.told_name.empty() ? std::string_view(source.shown_path) : source.told_name);
  const table::Identified identified = table::IdentifyPicture(file.view(), told_name);
  formats::CollectingSink found;
  if (identified.format != nullptr) {
    loaded->format = identified.format;
    const formats::SourceBytes bytes{file.view(), {}, told_name, !load.pixels.palette.empty()};
    // A colour target takes the colours whole; a monochrome one may scale the grey as it reads.
    formats::ReadRequest request{.headers_only = load.extent.headers_only};
    if (load.extent.scale_for != nullptr && load.pixels.palette.empty()) {
      request.scaled = formats::ScaleBoxFor(*load.extent.scale_for, load.extent.row_repeat);
    }
    formats::ReadSource(*identified.format, bytes, request, found);
  }
  if (identified.format != nullptr && identified.format->HoldsNoClipArt()) {
    loaded->note = found.problems.empty() ? "holds no clip art" : found.problems.front().text;
    return;
  }
  if (found.graphics.empty()) {
    // A last guess that failed says what MELDIX reads rather than why that guess failed.
    const bool guessed = identified.confidence < formats::kByExtension;
    std::string problem =
        found.problems.empty() || guessed ? NotReadable() : std::move(found.problems.front().text);
    loaded->problems.push_back(ShownPath(source.shown_path) + ": " + problem);
    // No reader claims it: its kind is unknown, whatever the last guess was.
    if (guessed) loaded->format = nullptr;
    return;
  }
  for (formats::ReadGraphic& read : found.graphics) {
    imaging::Graphic graphic = PictureGraphic(std::move(read), source, load, &loaded->notes);
    if (load.pixels.rows_doubled) {
      if (imaging::EveryRowTwice(graphic)) {
        graphic = imaging::EachRowPairOnce(graphic);
      } else {
        loaded->warnings.push_back(ShownPath(source.shown_path) +
                                   ": its rows are not each there twice; converted as they are");
      }
    }
    loaded->graphics.push_back(std::move(graphic));
  }
}

}  // namespace

std::string Source::Shown() const {
  if (!format->files.IsPair()) return ShownPath(shown_path);
  const std::size_t dot = shown_data_path.rfind('.');
  return ShownPath(shown_path) + " + " +
         ShownPath(dot == std::string::npos ? shown_data_path : shown_data_path.substr(dot));
}

Resolution ResolveSources(const std::vector<std::string>& arguments,
                          const std::string& working_folder, const ResolveOptions& options) {
  Resolver resolver(working_folder, options);
  for (const std::string& argument : arguments) resolver.Argument(argument);
  return resolver.Take();
}

Resolution ResolveSources(const std::vector<std::string>& arguments,
                          const std::string& working_folder, bool recursive) {
  ResolveOptions options;
  options.recursive = recursive;
  return ResolveSources(arguments, working_folder, options);
}

void ReportResolution(const Resolution& resolution, Reporter& reporter) {
  for (const std::string& problem : resolution.problems) reporter.Problem(problem);
  if (reporter.verbosity() != Verbosity::kVerbose) return;
  for (const std::string& note : resolution.notes) reporter.Note(note);
}

bool NamesDiskImage(const std::string& working_folder, const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string extension = FoldedExtension(LastComponent(trimmed));
  for (std::string_view known : kImageExtensions) {
    if (!extension.empty() && extension == known) return true;
  }
  // A place inside an image: a file among the folders above the target.
  for (std::size_t slash = trimmed.find('/', 1); slash != std::string::npos;
       slash = trimmed.find('/', slash + 1)) {
    const std::string above = files::JoinPath(working_folder, trimmed.substr(0, slash));
    if (files::TypeOf(above) != files::PathType::kFile) continue;
    files::FileBytes bytes;
    struct stat status {};
    if (::stat(above.c_str(), &status) == 0 &&
        static_cast<std::size_t>(status.st_size) <= kLargestImageBytes && bytes.Read(above) == 0 &&
        containers::LooksLikeDiskImage(bytes.view(), above)) {
      return true;
    }
  }
  return false;
}

std::string LibraryProblemLine(const Source& source, const base::Problem& problem) {
  return ShownPath(problem.in_name_file ? source.shown_path : source.shown_data_path) + ": " +
         problem.text;
}

LoadedSource LoadSource(const Source& source, const LoadOptions& load) {
  LoadedSource loaded;
  loaded.format = source.format;
  if (source.format != nullptr && source.format->files.IsPair()) {
    LoadLibrary(source, load.extent, &loaded);
  } else {
    LoadPicture(source, load, &loaded);
  }
  return loaded;
}

std::vector<LoadedSource> LoadSources(const std::vector<Source>& sources, const LoadOptions& load,
                                      unsigned jobs) {
  std::vector<LoadedSource> loaded(sources.size());
  ForEachItem(sources.size(), jobs,
              [&](std::size_t i) { loaded[i] = LoadSource(sources[i], load); });
  return loaded;
}

std::string PictureBaseName(const Source& source, const formats::Format& format) {
  if (format.naming.graphic_name_of_file == nullptr) return files::DosFileName(source.base_name);
  const std::size_t slash = source.shown_path.rfind('/');
  return format.naming.graphic_name_of_file(files::DosFileName(
      slash == std::string::npos ? source.shown_path : source.shown_path.substr(slash + 1)));
}

std::string NameFromFileName(std::string_view base_name) {
  const std::string upper = files::UpperCase(base_name.substr(0, 16));
  std::string name;
  for (char c : upper) {
    if (c >= '0' && c <= 'Z') name += c;
  }
  return name;
}

std::string TitleToCp437(std::string_view title) {
  std::string bytes;
  for (const char32_t code_point : base::Utf8OrLatin1CodePoints(title)) {
    if (const std::optional<std::uint8_t> byte = base::ByteForCodePoint(code_point)) {
      bytes.push_back(static_cast<char>(*byte));
    }
  }
  return bytes;
}

}  // namespace meldix::cli
