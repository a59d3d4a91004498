// The SOURCE arguments resolved (sources.h): host folders and the folders inside containers
// walked alike, each folder listed once and indexed by folded name, so that finding a file, a
// library's partner or an entry of an image costs the same in a folder of twenty thousand
// files as in one of ten.

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/path_pieces.h"
#include "base/problem.h"
#include "cli/display.h"
#include "cli/report.h"
#include "cli/sources.h"
#include "containers/container_table.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/mapped_file.h"

namespace meldix::cli {
namespace {

using base::FoldedExtension;
using base::WithoutExtension;
using formats::Format;

// The largest file of a name that says nothing that is read to be told (clip art of every kind
// told by content alone is far smaller): a folder of large files of other programs costs
// nothing to walk.
constexpr std::size_t kMostUntoldBytes = 64 * 1024;

// The first (written) extension of a file of `format`: the name file's or the data file's.
std::string_view FirstExtension(const Format& format, bool name_file) {
  return name_file ? format.files.extensions.front() : format.files.pair_extensions.front();
}

std::string ParentOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string LastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A folder's entries, listed once, and found by name without a scan.
struct Listing {
  std::vector<files::FolderEntry> entries;
  // Inside an image: the index in its catalog of each of `entries`.
  std::vector<std::size_t> catalog_indices;
  std::unordered_map<std::string, std::size_t> file_by_folded;  // the first file of that name
  std::unordered_map<std::string, std::size_t> by_name;

  void Index() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      by_name.try_emplace(entries[i].name, i);
      if (entries[i].type == files::PathType::kFile)
        file_by_folded.try_emplace(entries[i].folded, i);
    }
  }
};

// An image being walked: its catalog, its bytes (mapped for the walk only) and its folders'
// listings, made in one pass over the catalog.
struct OpenImage {
  std::shared_ptr<const ImageFile> file;
  std::string_view bytes;
  std::unordered_map<std::string, Listing> folders;  // by path inside ("" the root)
};

void ListCatalog(OpenImage& image) {
  const std::vector<containers::Entry>& entries = image.file->container.entries;
  image.folders[""];
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const containers::Entry& entry = entries[i];
    Listing& folder = image.folders[ParentOf(entry.path)];
    const std::string name = LastComponent(entry.path);
    folder.entries.push_back({name, files::FoldCase(name),
                              entry.folder ? files::PathType::kFolder : files::PathType::kFile});
    folder.catalog_indices.push_back(i);
  }
  for (auto& [path, folder] : image.folders) folder.Index();
}

// Where a name was looked for: the host folder and the folder as the argument shows it; inside
// a disk image, the image (host_folder its host path) and the directory inside ("" the root).
struct Place {
  std::string host_folder;
  std::string shown_folder;
  OpenImage* image = nullptr;
  std::string inside;
};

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

// The subfolders below the output that the run's sources give their pictures to. An image's is
// its own: one that another source already gives is numbered ("clip-2"). Folders of the host
// share theirs, as two arguments' subfolders of one name always have, unless an image took the
// name first. A library's is its base name (the convert command's): it is taken here so that
// images met after it yield.
class OutputFolders {
 public:
  std::string ForImage(const std::string& wanted) { return Free(wanted, /*shared=*/false); }
  std::string ForFolder(const std::string& wanted) {
    const std::string folded = files::FoldCase(wanted);
    if (const auto given = folders_.find(folded); given != folders_.end()) return given->second;
    std::string own = Free(wanted, /*shared=*/true);
    folders_.emplace(folded, own);
    return own;
  }

 private:
  // `wanted` or the first of "wanted-2", "wanted-3", ... that is free (or, `shared`, given to
  // sources that share it), taken.
  std::string Free(const std::string& wanted, bool shared) {
    int& number = next_number_.try_emplace(files::FoldCase(wanted), 1).first->second;
    for (;; ++number) {
      std::string name = number == 1 ? wanted : wanted + "-" + std::to_string(number);
      const auto [taken, free] = taken_.try_emplace(files::FoldCase(name), shared);
      if (free || (shared && taken->second)) return name;
    }
  }

  std::unordered_map<std::string, bool> taken_;           // folded -> shared
  std::unordered_map<std::string, std::string> folders_;  // folded as wanted -> given
  std::unordered_map<std::string, int> next_number_;      // folded as wanted -> first to try
};

// True when `bytes` named `name` are told as a container, and not rather as a picture: an image
// told by its name or size only whose bytes are a picture's by their content ("BN.DO", a
// Newsroom banner called "DO") is the picture.
bool TellsAsImageBytes(std::string_view bytes, std::string_view name) {
  const int as_image = containers::TellContainerConfidence(bytes, name);
  if (as_image == 0) return false;
  // A disk whose pages are a library's (a Newsroom clip-art disk) is opened as that library.
  if (table::DiskLibraryFormat(bytes, name) != nullptr) return true;
  return as_image >= containers::kByMagic || table::IdentifyPicture(bytes, name).confidence <=
                                                 std::max(as_image, formats::kByStructure - 1);
}

// True when the regular file at `host` named `name` is told as a container.
bool TellsAsImage(const std::string& host, std::string_view name) {
  if (files::TypeOf(host) != files::PathType::kFile) return false;
  files::MappedFile mapped;
  return mapped.Open(host, containers::LargestContainerBytes(name)) == 0 &&
         TellsAsImageBytes(mapped.bytes(), name);
}

ImageStamp StampOfStatus(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_size), status.st_mtim.tv_sec, status.st_mtim.tv_nsec,
          status.st_dev, status.st_ino};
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
    for (const std::string& file : options.skip_files) {
      struct stat status {};
      if (::stat(file.c_str(), &status) == 0) skip_files_.emplace(status.st_dev, status.st_ino);
    }
  }

  void Argument(const std::string& argument);
  // True for a host file of `skip_files`.
  bool Skipped(const Place& place, const std::string& name) const {
    if (place.image != nullptr || skip_files_.empty()) return false;
    struct stat status {};
    return ::stat(files::JoinPath(place.host_folder, name).c_str(), &status) == 0 &&
           skip_files_.contains({status.st_dev, status.st_ino});
  }
  Resolution Take() { return std::move(result_); }

 private:
  const Listing& ListingOf(const Place& place);
  const files::FolderEntry* FindFolded(const Place& place, std::string_view folded);
  // The index in its image's catalog of the entry `name` in `place`.
  std::size_t CatalogIndex(const Place& place, const std::string& name);
  // A file found under its real name `name` in `place`; `named` when the user named it.
  void File(const Place& place, const std::string& name, bool named, const Source& context);
  // File's two cases: a file of a library pair, and a picture (inside an image, told by content).
  void Pair(const Place& place, const std::string& name, bool named, const Format& pair,
            bool is_name_file, Source source);
  void Picture(const Place& place, const std::string& name, bool named, Source source);
  // The identification of the file `name` in `place` by its bytes; unclaimed when it holds more
  // than `most_bytes` or cannot be read.
  table::Identified IdentifyFile(const Place& place, const std::string& name,
                                 std::size_t most_bytes);
  void Folder(const Place& place, const std::string& folder_name, const std::string& subfolder);
  // `name` in `place` (a host folder) opened as a disk image; false when it is none.
  bool Image(const Place& place, const std::string& name, bool named, const Source& context);
  // The entry `name` of `place` (an image), whose `bytes` were read, opened as a container
  // inside it; false when it is none.
  bool NestedImage(const Place& place, const std::string& name, std::string bytes,
                   const Source& context);
  // The sources below the directories of `root` (an image's) that -r would list, apart from
  // the run's.
  std::vector<Source> SourcesInFolders(const Place& root);
  // An opened image or archive `file` (read from `bytes`) summarized and walked as a folder.
  void Walk(const std::string& key, const std::string& shown, const std::string& name, bool named,
            const Source& context, std::shared_ptr<const ImageFile> file, std::string_view bytes);
  void Summarize(const std::string& shown, const containers::Container& container);
  void BaseName(const Place& place, const std::string& argument, const std::string& folded,
                const std::string& shown_folder);
  // `argument` when it names a place inside a disk image or archive of the host, as `list`
  // shows it ("disks/x.po/ART/BORIS"): that folder, file or library of the image, as named.
  // False when no file above it is one.
  bool InsideImage(const std::string& argument);
  void PlaceInside(Place place, std::string_view inside, const std::string& argument);
  // The entry `name` of `place` (an image) opened as a container, and `inside` found in it.
  void OpenInside(const Place& place, const std::string& name, std::string_view inside,
                  const std::string& argument);
  // The output folders of `listing`'s subfolders (with -r) and libraries, below `subfolder`,
  // taken before its images take theirs.
  void ClaimOutputFolders(const Listing& listing, const std::string& subfolder);
  // A source once, unless `again` (a picture named once more is a source once more).
  void Add(Source source, bool again = false);
  void Problem(std::string line) { result_.problems.push_back(std::move(line)); }

  std::string working_folder_;
  ResolveOptions options_;
  std::map<std::string, Listing> host_listings_;
  std::set<std::string> seen_;
  std::set<std::pair<dev_t, ino_t>> folders_visited_;
  std::set<std::string> skip_folders_;  // canonical
  std::set<std::pair<dev_t, ino_t>> skip_files_;
  OutputFolders output_folders_;
  // The bytes of containers inside containers kept for the loading, together.
  std::size_t held_bytes_ = 0;
  Resolution result_;
};

// How deep containers are opened inside each other ("cd.iso/DISK3.ZIP/CLIP.DSK/..."), and the
// bytes of inner ones kept for the loading; past that, an inner one is read again through the
// one it is in for each of its sources.
constexpr int kDeepestContainer = 8;
constexpr std::size_t kHeldContainerBytes = 96U << 20;

int DepthOf(const ImageFile& file) {
  int depth = 1;
  for (const ImageFile* outer = file.parent.get(); outer != nullptr; outer = outer->parent.get())
    ++depth;
  return depth;
}

const Listing& Resolver::ListingOf(const Place& place) {
  if (place.image != nullptr) {
    static const Listing kEmpty;
    const auto found = place.image->folders.find(place.inside);
    return found == place.image->folders.end() ? kEmpty : found->second;
  }
  auto found = host_listings_.find(place.host_folder);
  if (found == host_listings_.end()) {
    Listing listing;
    files::ListFolder(place.host_folder, &listing.entries);  // an unreadable folder lists nothing
    listing.Index();
    found = host_listings_.emplace(place.host_folder, std::move(listing)).first;
  }
  return found->second;
}

const files::FolderEntry* Resolver::FindFolded(const Place& place, std::string_view folded) {
  const Listing& listing = ListingOf(place);
  const auto found = listing.file_by_folded.find(std::string(folded));
  return found == listing.file_by_folded.end() ? nullptr : &listing.entries[found->second];
}

std::size_t Resolver::CatalogIndex(const Place& place, const std::string& name) {
  const Listing& listing = ListingOf(place);
  return listing.catalog_indices[listing.by_name.at(name)];
}

void Resolver::Add(Source source, bool again) {
  if (!seen_.insert(source.path).second && !again) return;
  result_.sources.push_back(std::move(source));
}

void Resolver::File(const Place& place, const std::string& name, bool named,
                    const Source& context) {
  if (named && options_.kind != nullptr) {
    // --kind: a picture of that kind, whatever its name says.
    Source source = context;
    source.base_name = std::string(WithoutExtension(name));
    source.kind = options_.kind;
    Picture(place, name, named, std::move(source));
    return;
  }
  if (place.image == nullptr && containers::MayBeContainer(name)) {
    if ((named || options_.recursive) && Image(place, name, named, context)) return;
    if (!named && !options_.recursive && containers::HasContainerExtension(name)) {
      // A disk image by its name alone, not read to tell; a name that pictures have too
      // (".img") is told by the bytes, which cost no catalog.
      const bool picture_name = table::PictureFormatOfName(name) != nullptr;
      if (!picture_name || TellsAsImage(files::JoinPath(place.host_folder, name), name)) {
        result_.notes.push_back(ShownPath(files::JoinPath(place.shown_folder, name)) +
                                ": disk images in a folder are opened with -r");
        ++result_.closed_containers;
        return;
      }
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
  if (partner == nullptr &&
      IdentifyFile(place, name, kMostUntoldBytes).confidence >= formats::kByStructure) {
    // No partner, and the bytes are a picture's ("GRCAT.DAT" a First Publisher picture).
    Picture(place, name, named, std::move(source));
    return;
  }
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
  if (place.image != nullptr) {
    source.image = place.image->file;
    source.entry = CatalogIndex(place, name_file);
    source.data_entry = CatalogIndex(place, data_file);
  }
  source.shown_path = files::JoinPath(place.shown_folder, name_file);
  source.shown_data_path = files::JoinPath(place.shown_folder, data_file);
  source.base_name = std::string(WithoutExtension(name_file));
  Add(std::move(source));
}

void Resolver::Picture(const Place& place, const std::string& name, bool named, Source source) {
  const Format* picture = table::PictureFormatOfName(name);
  if (place.image != nullptr) {
    // Names inside an image seldom carry an extension ("BORIS", "PS.MR.SUN"), and an extension
    // may lie: every file is told by its content and the type the file system records, read
    // here once and not kept (the source holds its place in the image).
    const containers::Container& catalog = place.image->file->container;
    const std::size_t index = CatalogIndex(place, name);
    source.told_name = containers::TypedName(catalog.entries[index]);
    std::string bytes = catalog.ReadEntry(index, place.image->bytes);
    if (picture == nullptr && containers::MayBeContainer(name) && TellsAsImageBytes(bytes, name)) {
      if (options_.recursive || named) {
        NestedImage(place, name, std::move(bytes), source);
      } else {
        result_.notes.push_back(ShownPath(files::JoinPath(place.shown_folder, name)) +
                                ": containers inside containers are opened with -r");
        ++result_.closed_containers;
      }
      return;
    }
    const table::Identified identified = table::IdentifyPicture(bytes, source.told_name);
    // Kept when a reader claims it, or the guess of a format without a signature agrees with
    // what its name says ("CAT.ART").
    const bool claimed =
        source.kind != nullptr ||
        (identified.format != nullptr &&
         (identified.confidence >= formats::kByExtension || identified.format == picture));
    if (!claimed) {
      if (picture != nullptr) {
        Problem(ShownPath(files::JoinPath(place.shown_folder, name)) + ": its name says " +
                std::string(picture->title) + ", but its content is not one: left out");
      } else if (named) {
        Problem(ShownPath(files::JoinPath(place.shown_folder, name)) +
                ": no kind MELDIX reads (--kind KIND reads it as one)");
      }
      return;
    }
    if (picture == nullptr) source.base_name = name;  // "PS.MR.SUN": the dot is no extension's
    picture = source.kind != nullptr ? source.kind : identified.format;
    source.path = files::JoinPath(place.host_folder, files::JoinPath(place.inside, name));
    source.image = place.image->file;
    source.entry = index;
  } else {
    if (!named && picture == nullptr) {
      // A name that says nothing ("SCORPIO", "WIZARD.BIN"): a small file is told by its bytes,
      // and one a kind claims is taken (with what it may be said when it is read).
      const table::Identified identified = IdentifyFile(place, name, kMostUntoldBytes);
      if (!identified.Claimed() || identified.format->HoldsNoClipArt()) return;
      picture = identified.format;
      source.base_name = name;
    }
    // Named: its bytes tell when it is read; the format its name suggests until then, if any.
    if (picture == nullptr) picture = table::IdentifyPicture({}, name).format;
    source.path = files::JoinPath(place.host_folder, name);
  }
  // Named pictures of any extension are told by content when loaded.
  source.format = picture;
  source.shown_path = files::JoinPath(place.shown_folder, name);
  // Every picture given is one graphic, in the order given: one named twice is two.
  Add(std::move(source), named);
}

table::Identified Resolver::IdentifyFile(const Place& place, const std::string& name,
                                         std::size_t most_bytes) {
  if (place.image != nullptr) {
    const std::size_t index = CatalogIndex(place, name);
    const containers::Entry& entry = place.image->file->container.entries[index];
    return table::IdentifyPicture(place.image->file->container.ReadEntry(index, place.image->bytes),
                                  containers::TypedName(entry));
  }
  files::MappedFile mapped;
  if (mapped.Open(files::JoinPath(place.host_folder, name), most_bytes) != 0) return {};
  return table::IdentifyPicture(mapped.bytes(), name);
}

void Resolver::Summarize(const std::string& shown, const containers::Container& container) {
  ImageSummary summary;
  summary.shown_path = ShownPath(shown);
  summary.kind = container.format->key;
  summary.title = container.format->title;
  summary.container = container.wrapper != nullptr ? container.wrapper->key : "";
  summary.volume_name = container.volume_name;
  summary.read = container.read;
  for (const containers::ContainerProblem& problem : container.problems) {
    summary.problems.push_back(summary.shown_path + ": " +
                               (problem.path.empty() ? "" : ShownPath(problem.path) + ": ") +
                               problem.text);
    Problem(summary.problems.back());
  }
  summary.first_source = result_.sources.size();
  result_.images.push_back(std::move(summary));
}

bool Resolver::Image(const Place& place, const std::string& name, bool named,
                     const Source& context) {
  const std::string host = files::JoinPath(place.host_folder, name);
  struct stat status {};
  if (::stat(host.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const std::size_t largest = containers::LargestContainerBytes(name);
  if (static_cast<std::size_t>(status.st_size) > largest) {
    if (!containers::HasContainerExtension(name)) return false;
    // Named as an image, but larger than any (a 40 MB ".hdv"): said, and not read.
    std::string line = ShownPath(files::JoinPath(place.shown_folder, name)) + ": holds " +
                       base::WithThousands(static_cast<std::uint64_t>(status.st_size)) +
                       " bytes, more than a disk image MELDIX reads (" +
                       base::WithThousands(largest) + "): not read";
    if (named) {
      Problem(std::move(line));
    } else {
      result_.notes.push_back(std::move(line));
    }
    return true;
  }
  // Named twice (or met again in a folder): opened and listed once, as a folder's files are.
  if (seen_.contains(host + '\0')) return true;
  files::MappedFile mapped;
  if (mapped.Open(host, largest) != 0 || !TellsAsImageBytes(mapped.bytes(), name)) {
    return false;
  }
  seen_.insert(host + '\0');
  const std::string shown = files::JoinPath(place.shown_folder, name);
  if (const Format* disk_library = table::DiskLibraryFormat(mapped.bytes(), name)) {
    // A disk that holds no files but the pages of a library: one source, read whole.
    Source source = context;
    source.format = disk_library;
    source.base_name = std::string(WithoutExtension(name));
    source.path = source.data_path = host;
    source.shown_path = source.shown_data_path = shown;
    Add(std::move(source));
    return true;
  }
  auto file = std::make_shared<ImageFile>(ImageFile{
      host, StampOfStatus(status), *containers::OpenContainer(mapped.bytes(), name), {}, 0, {}});
  Walk(host, shown, name, named, context, std::move(file), mapped.bytes());
  return true;
}

bool Resolver::NestedImage(const Place& place, const std::string& name, std::string bytes,
                           const Source& context) {
  const std::string key = files::JoinPath(place.host_folder, files::JoinPath(place.inside, name));
  const std::string shown = files::JoinPath(place.shown_folder, name);
  const std::shared_ptr<const ImageFile>& outer = place.image->file;
  if (DepthOf(*outer) >= kDeepestContainer) {
    Problem(ShownPath(shown) + ": a container inside " + std::to_string(kDeepestContainer) +
            " others: not opened");
    return true;
  }
  auto held = std::make_shared<const std::string>(std::move(bytes));
  const bool keep = held_bytes_ + held->size() <= kHeldContainerBytes;
  if (keep) held_bytes_ += held->size();
  auto file = std::make_shared<ImageFile>(
      ImageFile{outer->host_path, outer->stamp, *containers::OpenContainer(*held, name), outer,
                CatalogIndex(place, name), keep ? held : nullptr});
  Walk(key, shown, name, /*named=*/false, context, std::move(file), *held);
  return true;
}

void Resolver::Walk(const std::string& key, const std::string& shown, const std::string& name,
                    bool named, const Source& context, std::shared_ptr<const ImageFile> file,
                    std::string_view bytes) {
  Summarize(shown, file->container);
  const std::size_t index = result_.images.size() - 1;
  if (file->container.read) {
    // Its pictures go into a folder named after it without its extension (the image itself may
    // be in the folder they go to), below the subfolder it is in, and of its own.
    const std::string folder_name = named || !context.in_folder ? "" : context.folder_name;
    const std::string subfolder =
        output_folders_.ForImage(files::JoinPath(context.subfolder, WithoutExtension(name)));
    OpenImage open{std::move(file), bytes, {}};
    ListCatalog(open);
    Folder({key, shown, &open, ""}, folder_name, subfolder);
    result_.images[index].sources = result_.sources.size() - result_.images[index].first_source;
    if (named && !options_.recursive && options_.count_closed_folders) {
      result_.images[index].in_closed_folders = SourcesInFolders({key, shown, &open, ""});
    }
    return;
  }
  result_.images[index].sources = result_.sources.size() - result_.images[index].first_source;
}

std::vector<Source> Resolver::SourcesInFolders(const Place& root) {
  Resolution kept = std::move(result_);
  result_ = Resolution{};
  options_.recursive = true;
  for (const files::FolderEntry& entry : ListingOf(root).entries) {
    if (entry.type != files::PathType::kFolder) continue;
    Place folder = root;
    folder.shown_folder = files::JoinPath(root.shown_folder, entry.name);
    folder.inside = entry.name;
    Folder(folder, "", "");
  }
  options_.recursive = false;
  std::vector<Source> below = std::move(result_.sources);
  for (const Source& source : below) seen_.erase(source.path);
  result_ = std::move(kept);
  return below;
}

void Resolver::ClaimOutputFolders(const Listing& listing, const std::string& subfolder) {
  for (const files::FolderEntry& entry : listing.entries) {
    bool is_name_file = false;
    if (entry.type == files::PathType::kFolder && options_.recursive) {
      output_folders_.ForFolder(files::JoinPath(subfolder, entry.name));
    } else if (entry.type == files::PathType::kFile &&
               table::PairFormatOfExtension(FoldedExtension(entry.name), &is_name_file) &&
               is_name_file) {
      output_folders_.ForFolder(files::JoinPath(subfolder, WithoutExtension(entry.name)));
    }
  }
}

void Resolver::Folder(const Place& place, const std::string& folder_name,
                      const std::string& subfolder) {
  const std::string shown_here = place.shown_folder.empty() ? "." : place.shown_folder;
  if (place.image == nullptr) {
    if (!skip_folders_.empty() && skip_folders_.contains(files::CanonicalPath(place.host_folder))) {
      return;
    }
    struct stat status {};
    if (::stat(place.host_folder.c_str(), &status) == 0 &&
        !folders_visited_.emplace(status.st_dev, status.st_ino).second) {
      result_.notes.push_back(ShownPath(shown_here) + ": a folder listed already; not again");
      return;
    }
    Listing listed;
    if (const int error = files::ListFolder(place.host_folder, &listed.entries); error != 0) {
      Problem(ShownPath(shown_here) + ": the folder cannot be read: " + files::ErrorText(error));
      return;
    }
    listed.Index();
    host_listings_[place.host_folder] = std::move(listed);
  }
  const Listing& listing = ListingOf(place);
  ClaimOutputFolders(listing, subfolder);
  Source context;
  context.in_folder = true;
  context.folder_name = folder_name;
  context.subfolder = subfolder;
  std::vector<const files::FolderEntry*> subfolders;
  for (const files::FolderEntry& entry : listing.entries) {
    if (place.image == nullptr && entry.name.front() == '.') continue;  // hidden, as ours are
    if (entry.type == files::PathType::kFolder) {
      subfolders.push_back(&entry);
    } else if (entry.type == files::PathType::kFile && !Skipped(place, entry.name)) {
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
    if (place.image != nullptr) {
      below.inside = files::JoinPath(place.inside, entry->name);
    } else {
      below.host_folder = files::JoinPath(place.host_folder, entry->name);
    }
    Folder(below, folder_name, output_folders_.ForFolder(files::JoinPath(subfolder, entry->name)));
  }
}

// `argument`, which names no file, as a base name: the libraries whose name file or data file
// it names, else a folder whose name differs in case only.
void Resolver::BaseName(const Place& place, const std::string& argument, const std::string& folded,
                        const std::string& shown_folder) {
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
    for (const files::FolderEntry& entry : ListingOf(place).entries) {
      if (entry.folded == folded && entry.type == files::PathType::kFolder) {
        Folder({files::JoinPath(place.host_folder, entry.name),
                files::JoinPath(shown_folder, entry.name),
                nullptr,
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

bool Resolver::InsideImage(const std::string& argument) {
  std::size_t slash = argument.find('/', 1);
  while (slash != std::string::npos &&
         files::TypeOf(files::JoinPath(working_folder_, argument.substr(0, slash))) ==
             files::PathType::kFolder) {
    slash = argument.find('/', slash + 1);
  }
  if (slash == std::string::npos) return false;
  const std::string shown_image = argument.substr(0, slash);
  const std::string host = files::JoinPath(working_folder_, shown_image);
  struct stat status {};
  if (::stat(host.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  files::MappedFile mapped;
  if (mapped.Open(host, containers::LargestContainerBytes(shown_image)) != 0 ||
      !TellsAsImageBytes(mapped.bytes(), shown_image) ||
      table::DiskLibraryFormat(mapped.bytes(), shown_image) != nullptr) {
    return false;
  }
  auto file =
      std::make_shared<ImageFile>(ImageFile{host,
                                            StampOfStatus(status),
                                            *containers::OpenContainer(mapped.bytes(), shown_image),
                                            {},
                                            0,
                                            {}});
  for (const containers::ContainerProblem& problem : file->container.problems) {
    Problem(ShownPath(shown_image) + ": " +
            (problem.path.empty() ? "" : ShownPath(problem.path) + ": ") + problem.text);
  }
  if (!file->container.read) return true;
  OpenImage open{std::move(file), mapped.bytes(), {}};
  ListCatalog(open);
  PlaceInside({host, shown_image, &open, ""}, std::string_view(argument).substr(slash + 1),
              argument);
  return true;
}

void Resolver::PlaceInside(Place place, std::string_view inside, const std::string& argument) {
  while (!inside.empty() && inside.back() == '/') inside.remove_suffix(1);
  while (!inside.empty()) {
    const std::size_t slash = inside.find('/');
    const std::string folded = files::FoldCase(inside.substr(0, slash));
    const files::FolderEntry* folder = nullptr;
    for (const files::FolderEntry& entry : ListingOf(place).entries) {
      if (entry.type == files::PathType::kFolder && entry.folded == folded) folder = &entry;
    }
    if (folder == nullptr && slash != std::string_view::npos) {
      // A container inside this one ("cd.iso/DISK3.ZIP/ART"): opened, and the rest looked for in
      // it.
      if (const files::FolderEntry* file = FindFolded(place, folded)) {
        OpenInside(place, file->name, inside.substr(slash + 1), argument);
        return;
      }
      break;
    }
    if (folder == nullptr) {
      if (const files::FolderEntry* found = FindFolded(place, folded)) {
        File(place, found->name, /*named=*/true, Source{});
      } else {
        BaseName(place, argument, folded, place.shown_folder);
      }
      return;
    }
    place.inside = files::JoinPath(place.inside, folder->name);
    place.shown_folder = files::JoinPath(place.shown_folder, folder->name);
    inside = slash == std::string_view::npos ? std::string_view() : inside.substr(slash + 1);
  }
  if (!inside.empty()) {
    Problem(ShownPath(argument) + ": no such folder in " + ShownPath(place.shown_folder));
    return;
  }
  Folder(place, LastComponent(place.shown_folder), "");
}

void Resolver::OpenInside(const Place& place, const std::string& name, std::string_view inside,
                          const std::string& argument) {
  const std::size_t index = CatalogIndex(place, name);
  const std::shared_ptr<const ImageFile>& outer = place.image->file;
  auto held =
      std::make_shared<const std::string>(outer->container.ReadEntry(index, place.image->bytes));
  if (!containers::MayBeContainer(name) || !TellsAsImageBytes(*held, name) ||
      DepthOf(*outer) >= kDeepestContainer) {
    Problem(ShownPath(argument) + ": " + ShownPath(files::JoinPath(place.shown_folder, name)) +
            " is no folder, disk image or archive");
    return;
  }
  auto file = std::make_shared<ImageFile>(ImageFile{
      outer->host_path, outer->stamp, *containers::OpenContainer(*held, name), outer, index, held});
  const std::string shown = files::JoinPath(place.shown_folder, name);
  for (const containers::ContainerProblem& problem : file->container.problems) {
    Problem(ShownPath(shown) + ": " + (problem.path.empty() ? "" : ShownPath(problem.path) + ": ") +
            problem.text);
  }
  if (!file->container.read) return;
  OpenImage open{std::move(file), *held, {}};
  ListCatalog(open);
  const std::string key = files::JoinPath(place.host_folder, files::JoinPath(place.inside, name));
  PlaceInside({key, shown, &open, ""}, inside, argument);
}

void Resolver::Argument(const std::string& argument) {
  const std::string host = files::JoinPath(working_folder_, argument);
  const files::PathType type = files::TypeOf(host);
  std::string shown_argument = argument;
  if (type == files::PathType::kFolder) {
    while (shown_argument.size() > 1 && shown_argument.back() == '/') shown_argument.pop_back();
    const std::string shown_folder = shown_argument == "." ? "" : shown_argument;
    Folder({host, shown_folder, nullptr, {}}, FolderName(host), "");
    return;
  }
  if (type == files::PathType::kOther) {
    // It exists: never opened (a pipe would wait for a writer), and said what it is.
    Problem(ShownPath(argument) + ": " + files::OtherTypeName(host) + ", not a file: not read");
    return;
  }
  if (type == files::PathType::kMissing && InsideImage(argument)) return;
  const std::size_t slash = argument.rfind('/');
  const std::string shown_folder = slash == std::string::npos ? "" : argument.substr(0, slash + 1);
  const std::string file_part = slash == std::string::npos ? argument : argument.substr(slash + 1);
  const Place place{files::JoinPath(working_folder_, shown_folder.empty() ? "." : shown_folder),
                    shown_folder,
                    nullptr,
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

}  // namespace

std::optional<ImageStamp> StampOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return StampOfStatus(status);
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
  if (reporter.verbosity() != Verbosity::kVerbose) {
    if (resolution.closed_containers > 0) {
      reporter.Note(std::to_string(resolution.closed_containers) +
                    (resolution.closed_containers == 1 ? " disk image or archive"
                                                       : " disk images or archives") +
                    " in the folders given left closed: -r opens them (-v names them)");
    }
    return;
  }
  for (const std::string& note : resolution.notes) reporter.Note(note);
}

bool NamesDiskImage(const std::string& working_folder, const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (containers::HasContainerExtension(LastComponent(trimmed))) return true;
  // A place inside an image: a file among the folders above the target.
  for (std::size_t slash = trimmed.find('/', 1); slash != std::string::npos;
       slash = trimmed.find('/', slash + 1)) {
    if (TellsAsImage(files::JoinPath(working_folder, trimmed.substr(0, slash)),
                     trimmed.substr(0, slash))) {
      return true;
    }
  }
  return false;
}

}  // namespace meldix::cli
