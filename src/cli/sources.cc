#include "cli/sources.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "base/cp437.h"
#include "base/utf8.h"
#include "cli/display.h"
#include "cli/parallel.h"
#include "cli/report.h"
#include "containers/container_table.h"
#include "files/dos_name.h"
#include "files/host_files.h"
#include "files/host_name.h"
#include "files/mapped_file.h"
#include "formats/libraries.h"
#include "imaging/colour.h"
#include "imaging/raster.h"
#include "pictures/png_picture.h"

namespace meldix::cli {
namespace {

using formats::Format;

std::string ReadProblem(const std::string& shown_path, int error) {
  return ShownPath(shown_path) + ": cannot be read: " + files::ErrorText(error);
}

// The bytes of a disk image or archive: the outermost mapped from the host (refused when it
// changed since it was listed), one inside another its entry there, or the bytes kept of it.
class ImageBytes {
 public:
  // Empty, or the problem line for `shown` that says why the bytes cannot be had.
  std::string Open(const ImageFile& image, const std::string& shown) {
    if (image.held) {
      held_ = image.held;
      view_ = *held_;
      return {};
    }
    if (image.parent) {
      ImageBytes outer;
      if (std::string problem = outer.Open(*image.parent, shown); !problem.empty()) return problem;
      containers::EntryBytes read =
          image.parent->container.ReadEntryChecked(image.parent_entry, outer.view());
      if (!read.problem.empty()) return ShownPath(shown) + ": " + read.problem;
      owned_ = std::move(read.bytes);
      view_ = owned_;
      return {};
    }
    int error = mapped_.Open(image.host_path, containers::LargestContainerBytes(image.host_path));
    const std::optional<ImageStamp> stamp = StampOf(image.host_path);
    if (error == 0 && !stamp) error = errno;
    if (error != 0) return ReadProblem(shown, error);
    // Its places were found in the image as it was listed; another image has other places.
    if (*stamp != image.stamp) {
      return ShownPath(shown) + ": cannot be read: its disk image changed since it was listed";
    }
    view_ = mapped_.bytes();
    return {};
  }
  std::string_view view() const { return view_; }

 private:
  files::MappedFile mapped_;
  std::shared_ptr<const std::string> held_;
  std::string owned_;
  std::string_view view_;
};

// A file of a source: from the host, or from its place inside its disk image, read from the
// image now and only now.
class SourceFile {
 public:
  // Empty, or the problem line that says why the file cannot be read. `data_file`: a library's
  // data or shape file.
  std::string Read(const Source& source, bool data_file) {
    const std::string& shown = data_file ? source.shown_data_path : source.shown_path;
    if (source.image) {
      return ReadFromImage(*source.image, data_file ? source.data_entry : source.entry, shown);
    }
    if (const int error = host_.Read(data_file ? source.data_path : source.path); error != 0) {
      return ReadProblem(shown, error);
    }
    view_ = host_.view();
    return {};
  }
  std::string_view view() const { return view_; }

 private:
  std::string ReadFromImage(const ImageFile& image, std::size_t entry, const std::string& shown) {
    ImageBytes container;
    if (std::string problem = container.Open(image, shown); !problem.empty()) return problem;
    containers::EntryBytes read = image.container.ReadEntryChecked(entry, container.view());
    // A member whose bytes are not sound (a bad CRC, cut short) is not converted.
    if (!read.problem.empty()) return ShownPath(shown) + ": " + read.problem;
    held_ = std::move(read.bytes);
    view_ = held_;
    return {};
  }

  files::FileBytes host_;
  std::string held_;
  std::string_view view_;
};

void LoadLibrary(const Source& source, const ReadExtent& extent, LoadedSource* loaded) {
  SourceFile name_file;
  SourceFile data_file;
  if (std::string problem = name_file.Read(source, false); !problem.empty()) {
    loaded->problems.push_back(std::move(problem));
    return;
  }
  if (std::string problem = data_file.Read(source, true); !problem.empty()) {
    loaded->problems.push_back(std::move(problem));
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
// "cat.png: is 640 x 480: scaled to 88 x 52".
std::string ScaledNote(const Source& source, int from_width, int from_height,
                       const imaging::Graphic& graphic) {
  return ShownPath(source.shown_path) + ": is " + std::to_string(from_width) + " x " +
         std::to_string(from_height) + ": scaled to " + std::to_string(graphic.VisibleWidth()) +
         " x " + std::to_string(graphic.height_rows);
}

imaging::Graphic GreyToInk(const imaging::GreyRaster& grey, const Source& source,
                           const LoadOptions& load, std::vector<std::string>* notes) {
  const imaging::InkRule rule{load.pixels.dither, load.pixels.threshold};
  auto scaled_note = [&](int from_width, int from_height, const imaging::Graphic& graphic) {
    notes->push_back(ScaledNote(source, from_width, from_height, graphic));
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
    if (read.rgb->source_width > 0) {
      notes->push_back(
          ScaledNote(source, read.rgb->source_width, read.rgb->source_height, graphic));
    }
  } else if (read.grey) {
    graphic = GreyToInk(*read.grey, source, load, notes);
  } else if (graphic.IsColour() && ink.by_luminance) {
    // The colours stay for colour targets; monochrome ones take this ink of their luminance.
    const imaging::Graphic ink_of_colours =
        imaging::InkByLuminance(graphic, {ink.dither, ink.threshold});
    graphic.rows = ink_of_colours.rows;
    graphic.row_bytes = ink_of_colours.row_bytes;
  }
  std::string name = read.title ? TitleToCp437(*read.title) : std::move(graphic.name);
  graphic.name_from_file_name = NameText(name).empty();
  if (graphic.name_from_file_name) name = NameFromFileName(source.base_name);
  graphic.name = std::move(name);
  if (!graphic.origin) graphic.origin = origin;
  return graphic;
}

// `bytes` read as `format`, the one their content showed, into `found`, as little as `load`
// allows; for `list`, what a source says of itself as well.
void ReadAs(const Format& format, const formats::SourceBytes& bytes, const LoadOptions& load,
            formats::CollectingSink& found, LoadedSource* loaded) {
  // --fit scale: every picture is scaled as it is read, in grey or (for a colour target) in
  // colour, so that one limit holds for every target of the same box.
  formats::ReadRequest request{.headers_only = load.extent.headers_only};
  if (load.extent.scale_for != nullptr) {
    request.scaled = formats::ScaleBoxFor(*load.extent.scale_for, load.extent.row_repeat);
  }
  formats::ReadSource(format, bytes, request, found);
  if (load.extent.headers_only && format.reader->describe != nullptr) {
    loaded->facts = format.reader->describe(bytes);
  }
}

// The graphics a picture reader gave, made as `load` says, into `loaded`.
void TakeGraphics(formats::CollectingSink& found, const Source& source, const LoadOptions& load,
                  LoadedSource* loaded) {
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

void LoadPicture(const Source& source, const LoadOptions& load, LoadedSource* loaded) {
  SourceFile file;
  if (std::string problem = file.Read(source, false); !problem.empty()) {
    loaded->problems.push_back(std::move(problem));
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
  const std::string shown = ShownPath(source.shown_path);
  // --kind: read as the user says, with nothing to report about what it might be else; a
  // library of one file (a clip-art disk) was told when it was found.
  const formats::Format* told = source.kind != nullptr ? source.kind
                                : source.IsLibrary()   ? source.format
                                                       : nullptr;
  const table::Identified identified = told != nullptr
                                           ? table::IdentifyAs(*told, file.view(), told_name)
                                           : table::IdentifyPicture(file.view(), told_name);
  if (told == nullptr && !identified.Claimed()) {
    // Unknown is unknown: no last guess is read, and -v says what it was tried as.
    loaded->format = nullptr;
    loaded->problems.push_back(shown + ": " + NotReadable());
    loaded->tried = shown + ": tried as " + table::TriedAs(identified) + "; none claims it";
    return;
  }
  loaded->format = identified.format;
  formats::CollectingSink found;
  ReadAs(*identified.format,
         {file.view(), {}, told_name, !load.pixels.palette.empty(), load.extent.parts}, load, found,
         loaded);
  if (identified.format->HoldsNoClipArt()) {
    loaded->note = found.problems.empty() ? "holds no clip art" : found.problems.front().text;
    return;
  }
  if (found.graphics.empty()) {
    loaded->problems.push_back(
        shown + ": " + (found.problems.empty() ? NotReadable() : found.problems.front().text));
    return;
  }
  if (told == nullptr) {
    if (std::optional<std::string> note = table::IdentificationNote(identified)) {
      loaded->warnings.push_back(shown + ": " + *note);
    }
  }
  // A library of one file (a clip-art disk's pages) says what is wrong with the graphics it
  // could not give, beside those it gives.
  if (identified.format->IsLibrary()) {
    for (const base::Problem& problem : found.problems) {
      loaded->problems.push_back(shown + ": " + problem.text);
    }
  }
  TakeGraphics(found, source, load, loaded);
}

}  // namespace

std::string Source::Shown() const {
  if (format == nullptr || !format->files.IsPair()) return ShownPath(shown_path);
  const std::size_t dot = shown_data_path.rfind('.');
  return ShownPath(shown_path) + " + " +
         ShownPath(dot == std::string::npos ? shown_data_path : shown_data_path.substr(dot));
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
  return format.naming.graphic_name_of_file(
      files::DosFileName(files::LastComponent(source.shown_path)));
}

std::string NameFromFileName(std::string_view base_name) { return TitleToCp437(base_name); }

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
