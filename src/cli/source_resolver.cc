// The SOURCE arguments resolved (sources.h): each argument taken as a folder, a file, a library
// by its base name or a place inside an image (source_resolver_places.cc); each file found told
// as a library pair, a picture (by its name, or a small file by its bytes) or a disk image
// (opened in source_resolver_walk.cc); and what was left out on purpose kept as notes for -v,
// with the containers left closed counted.

#include "cli/source_resolver.h"

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path_pieces.h"
#include "cli/display.h"
#include "cli/report.h"
#include "cli/sources.h"
#include "containers/container_table.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/mapped_file.h"

namespace meldix::cli {
namespace resolving {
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

// The base name of a folder: "clips" for "clips/", and for "." the working folder's own name.
std::string FolderName(std::string_view host_path) {
  std::string path = WithoutTrailingSlashes(std::string(host_path));
  while (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0) {
    path.resize(path.size() - 2);
  }
  return path == "." ? "" : files::LastComponent(path);
}

}  // namespace

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Resolver::Resolver(const std::string& working_folder, const ResolveOptions& options)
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
    typed.typed_base = files::LastComponent(argument);
    File(place, found[0].second->name, /*named=*/true, typed);
  }
}

void Resolver::Argument(const std::string& argument) {
  const std::string host = files::JoinPath(working_folder_, argument);
  const files::PathType type = files::TypeOf(host);
  if (type == files::PathType::kFolder) {
    const std::string shown_argument = WithoutTrailingSlashes(argument);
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
  const std::string file_part = files::LastComponent(argument);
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

}  // namespace resolving

std::optional<ImageStamp> StampOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return resolving::StampOfStatus(status);
}

Resolution ResolveSources(const std::vector<std::string>& arguments,
                          const std::string& working_folder, const ResolveOptions& options) {
  resolving::Resolver resolver(working_folder, options);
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
  // Nothing found, but folders not searched: where the graphics may be.
  if (resolution.sources.empty() && resolution.unsearched_folders > 0) {
    reporter.Note(std::to_string(resolution.unsearched_folders) +
                  (resolution.unsearched_folders == 1 ? " subfolder" : " subfolders") +
                  " of the folders given not searched: -r searches them");
  }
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

}  // namespace meldix::cli
