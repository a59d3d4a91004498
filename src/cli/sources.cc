#include "cli/sources.h"

#include <map>
#include <set>
#include <utility>

#include "base/cp437.h"
#include "base/utf8.h"
#include "cli/display.h"
#include "cli/parallel.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "formats/libraries.h"
#include "formats/pictures.h"
#include "formats/raster.h"

namespace meldix::cli {
namespace {

using formats::FoldedExtension;
using formats::Format;
using formats::WithoutExtension;

// The first (written) extension of a file of `format`: the name file's or the data file's.
std::string_view FirstExtension(const Format& format, bool name_file) {
  return name_file ? format.files.extensions.front() : format.files.pair_extensions.front();
}

// Where a name was looked for: the host folder and the folder as the argument shows it.
struct Place {
  std::string host_folder;
  std::string shown_folder;
};

class Resolver {
 public:
  Resolver(const std::string& working_folder, bool recursive)
      : working_folder_(working_folder), recursive_(recursive) {}

  void Argument(const std::string& argument);
  Resolution Take() { return std::move(result_); }

 private:
  const std::vector<files::FolderEntry>* Listing(const std::string& host_folder);
  const files::FolderEntry* FindFolded(const std::string& host_folder, std::string_view folded);
  // A file found under its real name `name` in `place`; `named` when the user named it.
  void File(const Place& place, const std::string& name, bool named, const Source& context);
  void Folder(const Place& place, const std::string& folder_name, const std::string& subfolder);
  void BaseName(const Place& place, const std::string& argument, const std::string& folded,
                const std::string& shown_folder);
  void Add(Source source);
  void Problem(std::string line) { result_.problems.push_back(std::move(line)); }

  std::string working_folder_;
  bool recursive_;
  std::map<std::string, std::vector<files::FolderEntry>> listings_;
  std::set<std::string> seen_;
  Resolution result_;
};

const std::vector<files::FolderEntry>* Resolver::Listing(const std::string& host_folder) {
  auto found = listings_.find(host_folder);
  if (found == listings_.end()) {
    std::vector<files::FolderEntry> entries;
    files::ListFolder(host_folder, &entries);  // an unreadable folder lists nothing
    found = listings_.emplace(host_folder, std::move(entries)).first;
  }
  return &found->second;
}

const files::FolderEntry* Resolver::FindFolded(const std::string& host_folder,
                                               std::string_view folded) {
  for (const files::FolderEntry& entry : *Listing(host_folder)) {
    if (entry.folded == folded && entry.type == files::PathType::kFile) return &entry;
  }
  return nullptr;
}

void Resolver::Add(Source source) {
  if (!seen_.insert(source.path).second) return;
  result_.sources.push_back(std::move(source));
}

void Resolver::File(const Place& place, const std::string& name, bool named,
                    const Source& context) {
  const std::string extension = FoldedExtension(name);
  Source source = context;
  source.base_name = std::string(WithoutExtension(name));
  bool is_name_file = false;
  if (const Format* pair = formats::PairFormatOfExtension(extension, &is_name_file)) {
    const std::string partner_folded =
        files::FoldCase(source.base_name) + "." + std::string(FirstExtension(*pair, !is_name_file));
    const files::FolderEntry* partner = FindFolded(place.host_folder, partner_folded);
    const std::string shown = files::JoinPath(place.shown_folder, name);
    if (partner == nullptr) {
      // In a folder, the data file of a pair is met beside its name file and then skipped.
      Problem(ShownPath(shown) + ": " + (is_name_file ? "its data file (." : "its name file (.") +
              files::UpperCase(FirstExtension(*pair, !is_name_file)) +
              ") is missing, so it is no library");
      return;
    }
    if (!named && !is_name_file) return;
    const std::string& name_file = is_name_file ? name : partner->name;
    const std::string& data_file = is_name_file ? partner->name : name;
    source.format = pair;
    source.path = files::JoinPath(place.host_folder, name_file);
    source.data_path = files::JoinPath(place.host_folder, data_file);
    source.shown_path = files::JoinPath(place.shown_folder, name_file);
    source.shown_data_path = files::JoinPath(place.shown_folder, data_file);
    source.base_name = std::string(WithoutExtension(name_file));
    Add(std::move(source));
    return;
  }
  const Format* picture = formats::PictureFormatOfExtension(extension);
  if (!named && picture == nullptr) return;
  if (picture == nullptr) picture = formats::IdentifyPicture({}, name).format;  // the last guess
  // Named pictures of any extension are told by content when loaded.
  source.format = picture;
  source.path = files::JoinPath(place.host_folder, name);
  source.shown_path = files::JoinPath(place.shown_folder, name);
  Add(std::move(source));
}

void Resolver::Folder(const Place& place, const std::string& folder_name,
                      const std::string& subfolder) {
  std::vector<files::FolderEntry> entries;
  if (const int error = files::ListFolder(place.host_folder, &entries); error != 0) {
    Problem(ShownPath(place.shown_folder.empty() ? "." : place.shown_folder) +
            ": the folder cannot be read: " + files::ErrorText(error));
    return;
  }
  listings_[place.host_folder] = entries;
  Source context;
  context.in_folder = true;
  context.folder_name = folder_name;
  context.subfolder = subfolder;
  std::vector<const files::FolderEntry*> subfolders;
  for (const files::FolderEntry& entry : entries) {
    if (entry.name.front() == '.') continue;  // hidden, as our own temporaries are
    if (entry.type == files::PathType::kFolder) {
      subfolders.push_back(&entry);
    } else if (entry.type == files::PathType::kFile) {
      File(place, entry.name, /*named=*/false, context);
    }
  }
  if (!recursive_) return;
  for (const files::FolderEntry* entry : subfolders) {
    Folder({files::JoinPath(place.host_folder, entry->name),
            files::JoinPath(place.shown_folder, entry->name)},
           folder_name, subfolder.empty() ? entry->name : subfolder + "/" + entry->name);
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
  for (const Format& format : formats::AllFormats()) {
    if (!format.files.IsPair() || !format.Readable()) continue;
    for (bool name_file : {true, false}) {
      if (const files::FolderEntry* entry = FindFolded(
              place.host_folder, folded + "." + std::string(FirstExtension(format, name_file)))) {
        found.emplace_back(&format, entry);
        break;
      }
    }
  }
  if (found.empty()) {
    // Last, a folder whose name differs in case only.
    for (const files::FolderEntry& entry : *Listing(place.host_folder)) {
      if (entry.folded == folded && entry.type == files::PathType::kFolder) {
        Folder({files::JoinPath(place.host_folder, entry.name),
                files::JoinPath(shown_folder, entry.name)},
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
    File(place, found[0].second->name, /*named=*/true, Source{});
  }
}

void Resolver::Argument(const std::string& argument) {
  const std::string host = files::JoinPath(working_folder_, argument);
  const files::PathType type = files::TypeOf(host);
  std::string shown_argument = argument;
  if (type == files::PathType::kFolder) {
    while (shown_argument.size() > 1 && shown_argument.back() == '/') shown_argument.pop_back();
    const std::string shown_folder = shown_argument == "." ? "" : shown_argument;
    Folder({host, shown_folder}, FolderName(host), "");
    return;
  }
  const std::size_t slash = argument.rfind('/');
  const std::string shown_folder = slash == std::string::npos ? "" : argument.substr(0, slash + 1);
  const std::string file_part = slash == std::string::npos ? argument : argument.substr(slash + 1);
  const Place place{files::JoinPath(working_folder_, shown_folder.empty() ? "." : shown_folder),
                    shown_folder};
  if (type == files::PathType::kFile) {
    File(place, file_part, /*named=*/true, Source{});
    return;
  }
  if (file_part.empty()) {
    Problem(ShownPath(argument) + ": no such folder");
    return;
  }
  const std::string folded = files::FoldCase(file_part);
  if (const files::FolderEntry* entry = FindFolded(place.host_folder, folded)) {
    File(place, entry->name, /*named=*/true, Source{});
    return;
  }
  BaseName(place, argument, folded, shown_folder);
}

std::string ReadProblem(const std::string& shown_path, int error) {
  return ShownPath(shown_path) + ": cannot be read: " + files::ErrorText(error);
}

void LoadLibrary(const Source& source, LoadedSource* loaded) {
  files::FileBytes name_file;
  files::FileBytes data_file;
  if (const int error = name_file.Read(source.path); error != 0) {
    loaded->problems.push_back(ReadProblem(source.shown_path, error));
    return;
  }
  if (const int error = data_file.Read(source.data_path); error != 0) {
    loaded->problems.push_back(ReadProblem(source.shown_data_path, error));
    return;
  }
  formats::CollectingSink found;
  source.format->read({name_file.view(), data_file.view(), source.shown_path}, found);
  loaded->graphics.reserve(found.graphics.size());
  for (formats::ReadGraphic& read : found.graphics)
    loaded->graphics.push_back(std::move(read.graphic));
  for (const formats::Problem& problem : found.problems) {
    loaded->problems.push_back(LibraryProblemLine(source, problem));
  }
}

// Rows 0, 2, 4, ... when each equals the row after it; false (the graphic unchanged) otherwise.
bool TakeEachRowPairOnce(formats::Graphic& graphic) {
  const std::size_t row_bytes = graphic.row_bytes;
  const auto rows = static_cast<std::size_t>(graphic.height_rows);
  if (rows % 2 != 0) return false;
  const std::string_view all = graphic.rows;
  for (std::size_t y = 0; y < rows; y += 2) {
    if (all.substr(y * row_bytes, row_bytes) != all.substr((y + 1) * row_bytes, row_bytes)) {
      return false;
    }
  }
  std::string halved;
  halved.reserve(graphic.rows.size() / 2);
  for (std::size_t y = 0; y < rows; y += 2) halved.append(all.substr(y * row_bytes, row_bytes));
  graphic.rows = std::move(halved);
  graphic.height_rows /= 2;
  return true;
}

// "is no library or picture that MELDIX reads (First Publisher, PNG, PBM)".
std::string NotReadable() {
  std::string titles;
  for (const Format& format : formats::AllFormats()) {
    if (format.files.IsPair() || !format.Readable()) continue;
    titles += (titles.empty() ? "" : ", ") + std::string(format.title);
  }
  return "is no library or picture that MELDIX reads (" + titles + ")";
}

// The graphic a picture reader gave: grey sources made ink as `ink` says, named by the
// picture's title or else its file name.
formats::Graphic PictureGraphic(formats::ReadGraphic read, const Source& source,
                                const InkOptions& ink) {
  formats::Graphic graphic = std::move(read.graphic);
  if (read.grey) {
    graphic =
        ink.dither ? formats::Dither(*read.grey) : formats::Threshold(*read.grey, ink.threshold);
  }
  std::string name = read.title ? TitleToCp437(*read.title) : std::move(graphic.name);
  if (NameText(name).empty()) name = NameFromFileName(source.base_name);
  graphic.name = std::move(name);
  return graphic;
}

void LoadPicture(const Source& source, const InkOptions& ink, LoadedSource* loaded) {
  files::FileBytes file;
  if (const int error = file.Read(source.path); error != 0) {
    loaded->problems.push_back(ReadProblem(source.shown_path, error));
    return;
  }
  const formats::Identified identified = formats::IdentifyPicture(file.view(), source.shown_path);
  formats::CollectingSink found;
  if (identified.format != nullptr) {
    loaded->format = identified.format;
    identified.format->read({file.view(), {}, source.shown_path}, found);
  }
  if (found.graphics.empty()) {
    // A last guess that failed says what MELDIX reads rather than why that guess failed.
    const bool guessed = identified.confidence < formats::kByExtension;
    std::string problem =
        found.problems.empty() || guessed ? NotReadable() : std::move(found.problems.front().text);
    loaded->problems.push_back(ShownPath(source.shown_path) + ": " + problem);
    return;
  }
  for (formats::ReadGraphic& read : found.graphics) {
    formats::Graphic graphic = PictureGraphic(std::move(read), source, ink);
    if (ink.rows_doubled && !TakeEachRowPairOnce(graphic)) {
      loaded->problems.push_back(ShownPath(source.shown_path) +
                                 ": its rows are not each there twice; converted as they are");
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
                          const std::string& working_folder, bool recursive) {
  Resolver resolver(working_folder, recursive);
  for (const std::string& argument : arguments) resolver.Argument(argument);
  return resolver.Take();
}

std::string LibraryProblemLine(const Source& source, const formats::Problem& problem) {
  return ShownPath(problem.in_name_file ? source.shown_path : source.shown_data_path) + ": " +
         problem.text;
}

LoadedSource LoadSource(const Source& source, const InkOptions& ink) {
  LoadedSource loaded;
  loaded.format = source.format;
  if (source.format != nullptr && source.format->files.IsPair()) {
    LoadLibrary(source, &loaded);
  } else {
    LoadPicture(source, ink, &loaded);
  }
  return loaded;
}

std::vector<LoadedSource> LoadSources(const std::vector<Source>& sources, const InkOptions& ink,
                                      unsigned jobs) {
  std::vector<LoadedSource> loaded(sources.size());
  ForEachItem(sources.size(), jobs,
              [&](std::size_t i) { loaded[i] = LoadSource(sources[i], ink); });
  return loaded;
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
  bool utf8 = true;
  for (std::size_t at = 0; at < title.size();) {
    char32_t code_point = 0;
    const std::size_t length = base::DecodeUtf8(title, at, &code_point);
    if (length == 0) {
      utf8 = false;
      break;
    }
    at += length;
  }
  for (std::size_t at = 0; at < title.size();) {
    char32_t code_point = static_cast<unsigned char>(title[at]);
    std::size_t length = 1;
    if (utf8) length = base::DecodeUtf8(title, at, &code_point);
    at += length;
    if (const std::optional<std::uint8_t> byte = base::ByteForCodePoint(code_point)) {
      bytes.push_back(static_cast<char>(*byte));
    }
  }
  return bytes;
}

}  // namespace meldix::cli
