// The resolver's places inside images (source_resolver.h): an argument that names a folder,
// file or library inside a disk image or archive of the host as `list` shows it
// ("disks/x.po/ART/BORIS", "cd.iso/DISK3.ZIP/ART"), found through the containers inside it,
// each component matched without case; and whether a target path names such a place.

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "cli/display.h"
#include "cli/source_resolver.h"
#include "cli/sources.h"
#include "containers/container_table.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/mapped_file.h"

namespace meldix::cli {
namespace resolving {

// Tries the argument's prefixes from the left and stops at the first that is no host folder. For
// "disks/x.po/ART/BORIS", "disks" is a folder and "disks/x.po" is not, so "disks/x.po" is opened
// and "ART/BORIS" is looked for in it.
bool Resolver::InsideImage(const std::string& argument) {
  // The search starts at 1 so that the leading slash of an absolute path does not give an empty
  // first prefix.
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
  // A disk that is itself a library has no places inside. TellsAsImageBytes is true for it too,
  // hence the separate test.
  if (mapped.Open(host, containers::LargestContainerBytes(shown_image)) != 0 ||
      !TellsAsImageBytes(mapped.bytes(), shown_image) ||
      table::DiskLibraryFormat(mapped.bytes(), shown_image) != nullptr) {
    return false;
  }
  // The image's listing only views the mapped bytes, so `mapped` must live until this call
  // returns. A place that is not found is reported in there, and the argument still counts as
  // dealt with.
  PlaceInsideOpened(host, shown_image, OutermostImage(host, status, mapped.bytes(), shown_image),
                    mapped.bytes(), std::string_view(argument).substr(slash + 1), argument);
  return true;
}

// Takes one component per pass and moves `place`, its own copy, down a folder each time. For
// "ART/BORIS" the first pass enters ART; the second finds no folder BORIS, so it tries a file of
// that name and then a library's base name.
void Resolver::PlaceInside(Place place, std::string_view inside, const std::string& argument) {
  while (!inside.empty() && inside.back() == '/') inside.remove_suffix(1);
  while (!inside.empty()) {
    const std::size_t slash = inside.find('/');
    const std::string folded = files::FoldCase(inside.substr(0, slash));
    const files::FolderEntry* folder = nullptr;
    // Folders are scanned for because the folded index of a Listing holds files only. A folder is
    // preferred to a file of the same name.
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
    // The catalog's spelling replaces the argument's: the image's folders are keyed by exact path,
    // so a typed "art" has to go on as "ART".
    place.inside = files::JoinPath(place.inside, folder->name);
    place.shown_folder = files::JoinPath(place.shown_folder, folder->name);
    inside = slash == std::string_view::npos ? std::string_view() : inside.substr(slash + 1);
  }
  // Something is left here only when the loop broke off at a component that is neither folder nor
  // file. An argument used up, or empty from the start ("x.po/"), goes on to list the folder
  // reached.
  if (!inside.empty()) {
    Problem(ShownPath(argument) + ": no such folder in " + ShownPath(place.shown_folder));
    return;
  }
  Folder(place, files::LastComponent(place.shown_folder), "");
}

void Resolver::OpenInside(const Place& place, const std::string& name, std::string_view inside,
                          const std::string& argument) {
  const std::size_t index = CatalogIndex(place, name);
  const std::shared_ptr<const ImageFile>& outer = place.image->file;
  auto held =
      std::make_shared<const std::string>(outer->container.ReadEntry(index, place.image->bytes));
  // An outer container at depth 8 is refused as well, since the one inside it would be the ninth.
  if (!containers::MayBeContainer(name) || !TellsAsImageBytes(*held, name) ||
      DepthOf(*outer) >= kDeepestContainer) {
    Problem(ShownPath(argument) + ": " + ShownPath(files::JoinPath(place.shown_folder, name)) +
            " is no folder, disk image or archive");
    return;
  }
  // The key is the outer key with the path inside joined on, so each level of nesting extends it.
  // The bytes are kept whatever their size, without counting towards held_bytes_ as NestedImage
  // does.
  PlaceInsideOpened(files::JoinPath(place.host_folder, files::JoinPath(place.inside, name)),
                    files::JoinPath(place.shown_folder, name),
                    InnerImage(outer, index, name, held, /*keep=*/true), *held, inside, argument);
}

void Resolver::PlaceInsideOpened(const std::string& key, const std::string& shown,
                                 std::shared_ptr<const ImageFile> file, std::string_view bytes,
                                 std::string_view inside, const std::string& argument) {
  for (const containers::ContainerProblem& problem : file->container.problems) {
    Problem(ContainerProblemLine(shown, problem));
  }
  // Problems can come with a container that was read all the same, so they are said before this
  // test and do not end the search by themselves.
  if (!file->container.read) return;
  OpenImage open = ListedImage(std::move(file), bytes);
  PlaceInside({key, shown, &open, ""}, inside, argument);
}

}  // namespace resolving

bool NamesDiskImage(const std::string& working_folder, const std::string& path) {
  const std::string trimmed = resolving::WithoutTrailingSlashes(path);
  // The name alone decides here, so a target that does not exist yet can count as an image.
  if (containers::HasContainerExtension(files::LastComponent(trimmed))) return true;
  // A place inside an image: a file among the folders above the target.
  for (std::size_t slash = trimmed.find('/', 1); slash != std::string::npos;
       slash = trimmed.find('/', slash + 1)) {
    // Only the prefixes above the last component are tested by content: for "out/x.po/ART" these
    // are "out" and "out/x.po".
    if (resolving::TellsAsImage(files::JoinPath(working_folder, trimmed.substr(0, slash)),
                                trimmed.substr(0, slash))) {
      return true;
    }
  }
  return false;
}

}  // namespace meldix::cli
