// The resolver's walk (source_resolver.h): host folders and the folders inside disk images and
// archives walked alike, each folder listed once and indexed by folded name, so that finding a
// file, a library's partner or an entry of an image costs the same in a folder of twenty
// thousand files as in one of ten; containers inside containers opened to a bounded depth, and
// each container's pictures given an output folder of their own.

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path_pieces.h"
#include "base/problem.h"
#include "cli/display.h"
#include "cli/source_resolver.h"
#include "cli/sources.h"
#include "containers/container_table.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/mapped_file.h"

namespace meldix::cli::resolving {
namespace {

using base::FoldedExtension;
using base::WithoutExtension;
using formats::Format;

// The bytes of inner containers kept for the loading; past that, an inner one is read again
// through the one it is in for each of its sources.
constexpr std::size_t kHeldContainerBytes = 96U << 20;

}  // namespace

// Both maps hold positions in `entries`, so this runs once the entries are complete. try_emplace
// keeps the first of equal names: of "Clip.dsk" and "CLIP.DSK" the folded index finds the one
// listed first, while by_name finds both.
void Listing::Index() {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    by_name.try_emplace(entries[i].name, i);
    if (entries[i].type == files::PathType::kFile) file_by_folded.try_emplace(entries[i].folded, i);
  }
}

// Sorts the flat catalog into folders by each entry's parent path: "ART/BORIS" becomes the entry
// "BORIS" of the listing "ART". The bytes are only viewed, so their owner must outlive the result.
OpenImage ListedImage(std::shared_ptr<const ImageFile> file, std::string_view bytes) {
  OpenImage image{std::move(file), bytes, {}};
  const std::vector<containers::Entry>& entries = image.file->container.entries;
  // The root gets a listing even when the catalog is empty.
  image.folders[""];
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const containers::Entry& entry = entries[i];
    Listing& folder = image.folders[files::ParentOf(entry.path)];
    const std::string name = files::LastComponent(entry.path);
    folder.entries.push_back({name, files::FoldCase(name),
                              entry.folder ? files::PathType::kFolder : files::PathType::kFile});
    // Pushed in step with `entries`, folders included: CatalogIndex uses one position for both
    // vectors.
    folder.catalog_indices.push_back(i);
  }
  // Indexed only now, because the entries of one folder may lie scattered through the catalog.
  for (auto& [path, folder] : image.folders) folder.Index();
  return image;
}

// The result of OpenContainer is dereferenced directly, so the bytes must have been told as a
// container first; InsideImage and Image both do that. An outermost image has no parent and holds
// no bytes of its own.
std::shared_ptr<ImageFile> OutermostImage(const std::string& host, const struct stat& status,
                                          std::string_view bytes, std::string_view name) {
  return std::make_shared<ImageFile>(
      ImageFile{host, StampOfStatus(status), *containers::OpenContainer(bytes, name), {}, 0, {}});
}

// The host path and stamp are the outer image's, as the bytes come from the same host file in the
// end. `outer` and `entry` together say where to read them again when they are not kept.
std::shared_ptr<ImageFile> InnerImage(const std::shared_ptr<const ImageFile>& outer,
                                      std::size_t entry, std::string_view name,
                                      const std::shared_ptr<const std::string>& held, bool keep) {
  return std::make_shared<ImageFile>(ImageFile{outer->host_path, outer->stamp,
                                               *containers::OpenContainer(*held, name), outer,
                                               entry, keep ? held : nullptr});
}

// The outermost image has depth 1; in "cd.iso/DISK3.ZIP/CLIP.DSK" the last has depth 3.
int DepthOf(const ImageFile& file) {
  int depth = 1;
  for (const ImageFile* outer = file.parent.get(); outer != nullptr; outer = outer->parent.get())
    ++depth;
  return depth;
}

// An image told by its name or size only whose bytes are a picture's by their content ("BN.DO",
// a Newsroom banner called "DO") is the picture.
bool TellsAsImageBytes(std::string_view bytes, std::string_view name) {
  const int as_image = containers::TellContainerConfidence(bytes, name);
  if (as_image == 0) return false;
  // A disk whose pages are a library's (a Newsroom clip-art disk) is opened as that library.
  if (table::DiskLibraryFormat(bytes, name) != nullptr) return true;
  // Short of kByMagic, a picture wins only when its confidence reaches kByStructure and also
  // exceeds the container's; a tie goes to the container. Were kByStructure 60 and as_image 20, a
  // picture at 59 would lose and one at 60 would win.
  return as_image >= containers::kByMagic || table::IdentifyPicture(bytes, name).confidence <=
                                                 std::max(as_image, formats::kByStructure - 1);
}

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

// Gives "x.po: ART/BORIS: text" for a problem of one entry, and "x.po: text" for one of the whole
// container.
std::string ContainerProblemLine(const std::string& shown,
                                 const containers::ContainerProblem& problem) {
  return ShownPath(shown) + ": " + (problem.path.empty() ? "" : ShownPath(problem.path) + ": ") +
         problem.text;
}

// The first answer for a name is remembered and given again, whatever the case it is asked in.
// Folder relies on this: it asks for names that ClaimOutputFolders has already taken and must get
// the same ones. If an image took "clip" first, the folders wanting "clip" all get "clip-2".
std::string OutputFolders::ForFolder(const std::string& wanted) {
  const std::string folded = files::FoldCase(wanted);
  if (const auto given = folders_.find(folded); given != folders_.end()) return given->second;
  std::string own = Free(wanted, /*shared=*/true);
  folders_.emplace(folded, own);
  return own;
}

// The number last reached is kept for each wanted name, so many images of one name do not start
// over at 1. Three images wanting "clip" get "clip", "clip-2" and "clip-3", the third starting its
// search at 2.
std::string OutputFolders::Free(const std::string& wanted, bool shared) {
  int& number = next_number_.try_emplace(files::FoldCase(wanted), 1).first->second;
  for (;; ++number) {
    std::string name = number == 1 ? wanted : wanted + "-" + std::to_string(number);
    const auto [taken, free] = taken_.try_emplace(files::FoldCase(name), shared);
    // A taken name is given again only when both the asker and the earlier taker share. An image
    // therefore neither joins a folder's name nor lets a folder join its own.
    if (free || (shared && taken->second)) return name;
  }
}

// Host listings stay in a std::map, whose elements do not move when others are added, so Folder
// can hold a reference while it recurses. An image's listing lives only as long as its OpenImage.
const Listing& Resolver::ListingOf(const Place& place) {
  if (place.image != nullptr) {
    // A folder of an image with no entries below it has no listing of its own, and gets this one.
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

// `folded` must already be case-folded by the caller. Only files are found, and null means there
// is none.
const files::FolderEntry* Resolver::FindFolded(const Place& place, std::string_view folded) {
  const Listing& listing = ListingOf(place);
  const auto found = listing.file_by_folded.find(std::string(folded));
  return found == listing.file_by_folded.end() ? nullptr : &listing.entries[found->second];
}

// For places in an image only, since host listings have no catalog indices. The name must be the
// exact one from the listing: at() throws on any other.
std::size_t Resolver::CatalogIndex(const Place& place, const std::string& name) {
  const Listing& listing = ListingOf(place);
  return listing.catalog_indices[listing.by_name.at(name)];
}

// Files are compared by device and inode, so a skipped file is recognized under another path or
// through a link too. One whose status cannot be read is not skipped.
bool Resolver::Skipped(const Place& place, const std::string& name) const {
  if (place.image != nullptr || skip_files_.empty()) return false;
  struct stat status {};
  return ::stat(files::JoinPath(place.host_folder, name).c_str(), &status) == 0 &&
         skip_files_.contains({status.st_dev, status.st_ino});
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
    summary.problems.push_back(ContainerProblemLine(shown, problem));
    Problem(summary.problems.back());
  }
  // Marks where this image's sources will begin; Walk subtracts it from the later count.
  summary.first_source = result_.sources.size();
  result_.images.push_back(std::move(summary));
}

// True means that the name has been dealt with, which includes an image too large to read and one
// met before. False leaves the file to be taken as something else.
bool Resolver::Image(const Place& place, const std::string& name, bool named,
                     const Source& context) {
  const std::string host = files::JoinPath(place.host_folder, name);
  struct stat status {};
  if (::stat(host.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const std::size_t largest = containers::LargestContainerBytes(name);
  // Checked before mapping. A large file without a container's extension is simply no image, and
  // nothing is said of it.
  if (static_cast<std::size_t>(status.st_size) > largest) {
    if (!containers::HasContainerExtension(name)) return false;
    // Named as an image, but larger than any (a 40 MB ".hdv"): said, and not read.
    std::string line = ShownPath(files::JoinPath(place.shown_folder, name)) + ": holds " +
                       base::WithThousands(static_cast<std::uint64_t>(status.st_size)) +
                       " bytes, more than a disk image MELDIX reads (" +
                       base::WithThousands(largest) + "): not read";
    // A named file that is not read is a problem of the run; one merely met in a folder is only a
    // note.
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
  // The added NUL keeps this mark apart from the source paths in the same set, since no path
  // contains one. It is set only after the file was told as an image.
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
  // Walk finishes with the bytes before it returns, so the mapping may end with this function.
  Walk(host, shown, name, named, context, OutermostImage(host, status, mapped.bytes(), name),
       mapped.bytes());
  return true;
}

bool Resolver::NestedImage(const Place& place, const std::string& name, std::string bytes,
                           const Source& context) {
  const std::string key = files::JoinPath(place.host_folder, files::JoinPath(place.inside, name));
  const std::string shown = files::JoinPath(place.shown_folder, name);
  const std::shared_ptr<const ImageFile>& outer = place.image->file;
  // An outer container at depth 8 is the deepest whose entries are listed; a container in it is
  // reported and left closed.
  if (DepthOf(*outer) >= kDeepestContainer) {
    Problem(ShownPath(shown) + ": a container inside " + std::to_string(kDeepestContainer) +
            " others: not opened");
    return true;
  }
  auto held = std::make_shared<const std::string>(std::move(bytes));
  // The kept total never passes the limit of 96 MiB. With 90 MiB held, a container of 10 MiB is
  // not kept, but a later one of 5 MiB still is. The walk below reads from `held` either way.
  const bool keep = held_bytes_ + held->size() <= kHeldContainerBytes;
  if (keep) held_bytes_ += held->size();
  Walk(key, shown, name, /*named=*/false, context,
       InnerImage(outer, CatalogIndex(place, name), name, held, keep), *held);
  return true;
}

// Summarizes the image first, so that it comes before the images nested in it, then walks its root
// as a folder and fills in the count of sources afterwards.
void Resolver::Walk(const std::string& key, const std::string& shown, const std::string& name,
                    bool named, const Source& context, std::shared_ptr<const ImageFile> file,
                    std::string_view bytes) {
  Summarize(shown, file->container);
  // An index and not a reference: nested images are appended to the same vector during the walk
  // and may move its elements.
  const std::size_t index = result_.images.size() - 1;
  if (file->container.read) {
    // Its pictures go into a folder named after it without its extension (the image itself may
    // be in the folder they go to), below the subfolder it is in, and of its own.
    const std::string folder_name = named || !context.in_folder ? "" : context.folder_name;
    // With the subfolder "art", CLIP.DSK gets "art/CLIP", and a CLIP.PO beside it gets
    // "art/CLIP-2".
    const std::string subfolder =
        output_folders_.ForImage(files::JoinPath(context.subfolder, WithoutExtension(name)));
    OpenImage open = ListedImage(std::move(file), bytes);
    Folder({key, shown, &open, ""}, folder_name, subfolder);
    // Sources of nested images are counted too: with first_source 3 and 8 sources now, this image
    // has 5.
    result_.images[index].sources = result_.sources.size() - result_.images[index].first_source;
    if (named && !options_.recursive && options_.count_closed_folders) {
      result_.images[index].in_closed_folders = SourcesInFolders({key, shown, &open, ""});
    }
    return;
  }
  result_.images[index].sources = result_.sources.size() - result_.images[index].first_source;
}

// Borrows the ordinary walk: result_ is set aside, the folders are walked recursively into an
// empty one, and the old result is put back. Problems, notes and summaries from this walk are
// dropped with it. `root` must be an image's root, and recursion must be off beforehand, as it is
// switched off at the end.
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
  // Without this, the files found here would count as seen, and a later argument naming one of
  // them would add no source.
  for (const Source& source : below) seen_.erase(source.path);
  result_ = std::move(kept);
  return below;
}

// Runs before any file of the folder is handled, so the order of entries does not matter: with a
// subfolder CLIP and an image CLIP.DSK under -r, the subfolder gets "CLIP" and the image "CLIP-2".
// Of a library's pair only the name file claims, so each pair asks once.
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

// Handles the files of a folder first and its subfolders after them. Host folders are checked and
// listed here; an image's were listed when it was opened.
void Resolver::Folder(const Place& place, const std::string& folder_name,
                      const std::string& subfolder) {
  const std::string shown_here = place.shown_folder.empty() ? "." : place.shown_folder;
  if (place.image == nullptr) {
    if (!skip_folders_.empty() && skip_folders_.contains(files::CanonicalPath(place.host_folder))) {
      return;
    }
    struct stat status {};
    // Device and inode identify the folder, so a loop of followed links ends here, as does a
    // second argument that reaches the same folder by another path. If the status cannot be read,
    // the listing below reports the failure.
    if (::stat(place.host_folder.c_str(), &status) == 0 &&
        !folders_visited_.emplace(status.st_dev, status.st_ino).second) {
      result_.notes.push_back(ShownPath(shown_here) + ": a folder listed already; not again");
      return;
    }
    Listing listed;
    // Listed here and not through ListingOf, which would turn an unreadable folder into an empty
    // one without a word.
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
  if (!options_.recursive) {
    // Closed folders of an image are left out of this count; for a named image Walk can gather
    // their sources instead.
    if (place.image == nullptr) result_.unsearched_folders += subfolders.size();
    return;
  }
  for (const files::FolderEntry* entry : subfolders) {
    const std::string shown = files::JoinPath(place.shown_folder, entry->name);
    if (entry->link && !options_.follow_links) {
      result_.notes.push_back(ShownPath(shown) +
                              ": a symbolic link to a folder; not followed (-L follows links)");
      continue;
    }
    // A fresh copy for each subfolder, so that siblings all start from the same parent. Inside an
    // image host_folder stays as it is, being the image's key, and only `inside` grows.
    Place below = place;
    below.shown_folder = shown;
    if (place.image != nullptr) {
      below.inside = files::JoinPath(place.inside, entry->name);
    } else {
      below.host_folder = files::JoinPath(place.host_folder, entry->name);
    }
    // ForFolder returns the name claimed above for this subfolder. folder_name is passed on
    // unchanged, so pictures at any depth carry the name of the folder where the walk began.
    Folder(below, folder_name, output_folders_.ForFolder(files::JoinPath(subfolder, entry->name)));
  }
}

}  // namespace meldix::cli::resolving
