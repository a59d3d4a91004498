#pragma once
// The resolver behind ResolveSources (sources.h), internal to cli/ and made of three files by
// job: source_resolver.cc takes each argument (a file, a library by its base name, a picture,
// what a name says or hides) and says what was left out; source_resolver_walk.cc walks host
// folders and the folders of disk images and archives, nested ones included, each folder
// listed once and indexed by folded name; source_resolver_places.cc finds a place named inside
// an image or archive ("disks/x.po/ART/BORIS"). Depends on sources.h, table/, containers/ and
// files/.

#include <sys/stat.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/sources.h"
#include "containers/container.h"
#include "files/host_files.h"
#include "table/format_table.h"

namespace meldix::cli::resolving {

// `path` without the slashes that end it ("/" stays "/").
std::string WithoutTrailingSlashes(std::string path);

// A folder's entries, listed once, and found by name without a scan.
struct Listing {
  std::vector<files::FolderEntry> entries;
  // Inside an image: the index in its catalog of each of `entries`.
  std::vector<std::size_t> catalog_indices;
  std::unordered_map<std::string, std::size_t> file_by_folded;  // the first file of that name
  std::unordered_map<std::string, std::size_t> by_name;

  void Index();
};

// An image being walked: its catalog, its bytes (mapped for the walk only) and its folders'
// listings, made in one pass over the catalog.
struct OpenImage {
  std::shared_ptr<const ImageFile> file;
  std::string_view bytes;
  std::unordered_map<std::string, Listing> folders;  // by path inside ("" the root)
};
// `file`, opened from `bytes`, with its folders listed.
OpenImage ListedImage(std::shared_ptr<const ImageFile> file, std::string_view bytes);

// An image of the host, opened from its `bytes`, which TellsAsImageBytes tells as one.
std::shared_ptr<ImageFile> OutermostImage(const std::string& host, const struct stat& status,
                                          std::string_view bytes, std::string_view name);
// The entry `entry` (named `name`) of `outer`, whose bytes are `*held`, opened as a container;
// the bytes kept for the loading when `keep`.
std::shared_ptr<ImageFile> InnerImage(const std::shared_ptr<const ImageFile>& outer,
                                      std::size_t entry, std::string_view name,
                                      const std::shared_ptr<const std::string>& held, bool keep);
// How many containers `file` is in, itself counted.
int DepthOf(const ImageFile& file);
// How deep containers are opened inside each other ("cd.iso/DISK3.ZIP/CLIP.DSK/...").
constexpr int kDeepestContainer = 8;

// True when `bytes` named `name` are told as a container, and not rather as a picture.
bool TellsAsImageBytes(std::string_view bytes, std::string_view name);
// True when the regular file at `host` named `name` is told as a container.
bool TellsAsImage(const std::string& host, std::string_view name);
ImageStamp StampOfStatus(const struct stat& status);

// A container's `problem` as a line of the container shown as `shown`.
std::string ContainerProblemLine(const std::string& shown,
                                 const containers::ContainerProblem& problem);

// Where a name was looked for: the host folder and the folder as the argument shows it; inside
// a disk image, the image (host_folder its host path) and the directory inside ("" the root).
struct Place {
  std::string host_folder;
  std::string shown_folder;
  OpenImage* image = nullptr;
  std::string inside;
};

// The subfolders below the output that the run's sources give their pictures to. An image's is
// its own: one that another source already gives is numbered ("clip-2"). Folders of the host
// share theirs, as two arguments' subfolders of one name always have, unless an image took the
// name first. A library's is its base name (the convert command's): it is taken here so that
// images met after it yield.
class OutputFolders {
 public:
  std::string ForImage(const std::string& wanted) { return Free(wanted, /*shared=*/false); }
  std::string ForFolder(const std::string& wanted);

 private:
  // `wanted` or the first of "wanted-2", "wanted-3", ... that is free (or, `shared`, given to
  // sources that share it), taken.
  std::string Free(const std::string& wanted, bool shared);

  std::unordered_map<std::string, bool> taken_;           // folded -> shared
  std::unordered_map<std::string, std::string> folders_;  // folded as wanted -> given
  std::unordered_map<std::string, int> next_number_;      // folded as wanted -> first to try
};

class Resolver {
 public:
  Resolver(const std::string& working_folder, const ResolveOptions& options);

  void Argument(const std::string& argument);
  Resolution Take() { return std::move(result_); }

 private:
  // Folders and their listings (source_resolver_walk.cc).
  const Listing& ListingOf(const Place& place);
  const files::FolderEntry* FindFolded(const Place& place, std::string_view folded);
  // The index in its image's catalog of the entry `name` in `place`.
  std::size_t CatalogIndex(const Place& place, const std::string& name);
  // True for a host file of `skip_files`.
  bool Skipped(const Place& place, const std::string& name) const;
  void Folder(const Place& place, const std::string& folder_name, const std::string& subfolder);
  // The output folders of `listing`'s subfolders (with -r) and libraries, below `subfolder`,
  // taken before its images take theirs.
  void ClaimOutputFolders(const Listing& listing, const std::string& subfolder);

  // Files (source_resolver.cc). A file found under its real name `name` in `place`; `named`
  // when the user named it.
  void File(const Place& place, const std::string& name, bool named, const Source& context);
  // File's two cases: a file of a library pair, and a picture (inside an image, told by content).
  void Pair(const Place& place, const std::string& name, bool named, const formats::Format& pair,
            bool is_name_file, Source source);
  void Picture(const Place& place, const std::string& name, bool named, Source source);
  // The identification of the file `name` in `place` by its bytes; unclaimed when it holds more
  // than `most_bytes` or cannot be read.
  table::Identified IdentifyFile(const Place& place, const std::string& name,
                                 std::size_t most_bytes);
  void BaseName(const Place& place, const std::string& argument, const std::string& folded,
                const std::string& shown_folder);

  // Disk images and archives walked (source_resolver_walk.cc). `name` in `place` (a host
  // folder) opened as a disk image; false when it is none.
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

  // Places inside an image (source_resolver_places.cc). `argument` when it names a place
  // inside a disk image or archive of the host, as `list` shows it ("disks/x.po/ART/BORIS"):
  // that folder, file or library of the image, as named. False when no file above it is one.
  bool InsideImage(const std::string& argument);
  void PlaceInside(Place place, std::string_view inside, const std::string& argument);
  // The entry `name` of `place` (an image) opened as a container, and `inside` found in it.
  void OpenInside(const Place& place, const std::string& name, std::string_view inside,
                  const std::string& argument);
  // The opened `file` (from `bytes`), shown as `shown` and keyed `key`: its problems said and,
  // when it was read, `inside` found in it.
  void PlaceInsideOpened(const std::string& key, const std::string& shown,
                         std::shared_ptr<const ImageFile> file, std::string_view bytes,
                         std::string_view inside, const std::string& argument);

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

}  // namespace meldix::cli::resolving
