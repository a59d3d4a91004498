// libFuzzer target over every reader of outside bytes: the two name cleanings, the shape record
// walk, the readers of the formats layer (both libraries, and every picture format of the format
// table) with their writers' round trips, the library reading loop stopping at the first problem
// against the one collecting them all, and the four conversions run in-process on a library made
// of the input. Besides the sanitizers it checks what a run may leave behind: only the expected
// target names, library pairs whose two files agree record for record, and pictures whose size
// matches their header.
//
// Input layout: byte 0 picks the conversion (bits 0-1: menu choice 1-4) and how many empty
// answers follow the library name (bits 2-3); bytes 1-2 (little-endian) give the length of the
// name file; the name file follows, then the data or shape file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "base/utf8.h"
#include "console/console.h"
#include "files/working_directory.h"
#include "formats/graphic_names.h"
#include "formats/libraries.h"
#include "formats/library_format.h"
#include "formats/library_reader.h"
#include "imaging/graphic.h"
#include "imaging/raster.h"
#include "menu/program.h"
#include "support/fake_terminal.h"
#include "table/format_table.h"

namespace {

namespace fs = std::filesystem;
namespace formats = meldix::formats;
namespace base = meldix::base;
namespace imaging = meldix::imaging;
namespace table = meldix::table;

constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::size_t kNameBytes = 16;
constexpr std::size_t kPrintShopRecord = 572;
constexpr std::size_t kStandardShapeRecord = 577;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "library_fuzzer: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// One directory for the whole fuzzing session, emptied before every run and removed at exit.
// Held without a destructor, so that it outlives the exit handler that removes it.
const fs::path& ScratchDirectory() {
  static const fs::path* const path = [] {
    std::string pattern = (fs::temp_directory_path() / "meldix-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp failed");
    return new fs::path(pattern);
  }();
  static const bool removed_at_exit = std::atexit([] {
                                        std::error_code ignored;
                                        fs::remove_all(*path, ignored);
                                      }) == 0;
  static_cast<void>(removed_at_exit);
  return *path;
}

void EmptyDirectory(const fs::path& directory) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry.path(), ignored);
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write an input file");
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> FileNames(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::uint8_t Byte(std::string_view bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

// The cleanings take any 16 bytes and give 16 bytes of the kind's alphabet.
void FuzzNameCleaning(std::string_view names) {
  for (std::size_t offset = 0; offset + kNameBytes <= names.size(); offset += kNameBytes) {
    const std::string_view record = names.substr(offset, kNameBytes);
    const std::string print_shop = formats::CleanPrintShopName(record);
    Check(print_shop.size() == kNameBytes, "Print Shop name not 16 bytes");
    const std::string print_master = formats::CleanPrintMasterName(record);
    Check(print_master.size() == kNameBytes, "PrintMaster name not 16 bytes");
    for (char byte : print_master) {
      const auto code = static_cast<std::uint8_t>(byte);
      Check(code == 0 || (code >= '0' && code <= 'Z'), "PrintMaster name byte out of range");
    }
  }
}

// The bitmaps of the whole shape records at the front of `shapes`, walked by hand: header
// (W, H, width in pixels), W x H bitmap bytes, one trailing byte.
struct WalkedShape {
  std::string header;
  std::string bitmap;
};
std::vector<WalkedShape> WalkShapes(std::string_view shapes) {
  std::vector<WalkedShape> walked;
  std::size_t offset = 0;
  while (offset + 4 <= shapes.size()) {
    const std::size_t bitmap_bytes = std::size_t{Byte(shapes, offset)} * Byte(shapes, offset + 1);
    if (offset + 4 + bitmap_bytes + 1 > shapes.size()) break;
    walked.push_back({std::string(shapes.substr(offset, 4)),
                      std::string(shapes.substr(offset + 4, bitmap_bytes))});
    offset += 4 + bitmap_bytes + 1;
  }
  return walked;
}

bool IsStandardHeader(std::string_view header) {
  return header == std::string_view("\x0b\x34\x58\x00", 4);
}

void FuzzShapeWalk(std::string_view shapes) {
  const std::vector<WalkedShape> expected = WalkShapes(shapes);
  std::size_t count = 0;
  for (std::string_view rest = shapes;;) {
    const std::optional<formats::ShapeRecordView> record = formats::ShapeRecordAt(rest);
    if (!record) break;
    Check(count < expected.size(), "shape walk found a record the file does not hold");
    Check(record->header.Bytes() == expected[count].header, "shape header differs");
    Check(record->header.IsStandard() == IsStandardHeader(expected[count].header),
          "standard header misjudged");
    Check(record->bitmap == expected[count].bitmap, "shape bitmap differs");
    rest.remove_prefix(record->size_bytes);
    ++count;
  }
  Check(count == expected.size(), "shape walk stopped before the last whole record");
}

bool SameGraphic(const imaging::Graphic& a, const imaging::Graphic& b) {
  return a.name == b.name && a.width_pixels == b.width_pixels && a.height_rows == b.height_rows &&
         a.row_bytes == b.row_bytes && a.rows == b.rows;
}

// The reading loop stopping at the first problem, as the menu reads: the same graphics as the
// reader that collects every problem (`all`), and that reader's first problem only.
void FuzzStopAtFirst(formats::LibraryLayout layout, std::string_view names,
                     std::string_view library, const formats::LibraryContents& all) {
  formats::BytesSource name_source(names);
  formats::BytesSource data_source(library);
  struct CountingStop final : formats::LibraryReader::Reporter {
    bool Report(const base::Problem& problem) override {
      ++reports;
      first = problem.text;
      return false;
    }
    int reports = 0;
    std::string first;
  } reporter;
  formats::LibraryReader reader(layout, name_source, data_source, reporter);
  std::size_t count = 0;
  while (const std::optional<imaging::Graphic> graphic = reader.Next()) {
    Check(count < all.graphics.size() && SameGraphic(*graphic, all.graphics[count]),
          "stopping at the first problem: a graphic differs");
    ++count;
  }
  Check(count == all.graphics.size(), "stopping at the first problem: graphics left out");
  Check(!reader.Next(), "stopping at the first problem: a graphic after the end");
  Check(reporter.reports == (all.problems.empty() ? 0 : 1), "stopping: reported on after a stop");
  Check(all.problems.empty() || reporter.first == all.problems.front().text,
        "stopping at the first problem: not the first problem");
}

// Both library readers on the input, checked against the hand walk, and what they give written
// back and read again: the same graphics, without a problem.
void FuzzLibraryReaders(std::string_view names, std::string_view library) {
  const std::size_t name_records = names.size() / kNameBytes;
  const formats::LibraryContents print_shop = formats::ReadPrintShopLibrary(names, library);
  Check(print_shop.graphics.size() == std::min(name_records, library.size() / kPrintShopRecord),
        "Print Shop reader: not the whole records both files hold");
  Check(print_shop.problems.empty() ==
            (names.size() % kNameBytes == 0 && library.size() == name_records * kPrintShopRecord),
        "Print Shop reader: a problem misjudged");
  FuzzStopAtFirst(formats::LibraryLayout::kPrintShop, names, library, print_shop);
  const formats::LibraryFiles print_shop_files =
      formats::WritePrintShopLibrary(print_shop.graphics);
  const formats::LibraryContents print_shop_again =
      formats::ReadPrintShopLibrary(print_shop_files.name_file, print_shop_files.data_file);
  Check(print_shop_again.problems.empty() &&
            print_shop_again.graphics.size() == print_shop.graphics.size(),
        "Print Shop library written is not read back whole");

  const std::vector<WalkedShape> walked = WalkShapes(library);
  const formats::LibraryContents print_master = formats::ReadPrintMasterLibrary(names, library);
  Check(print_master.graphics.size() == std::min(name_records, walked.size()),
        "PrintMaster reader: not the whole records both files hold");
  for (std::size_t i = 0; i < print_master.graphics.size(); ++i) {
    Check(print_master.graphics[i].rows == walked[i].bitmap, "PrintMaster reader: bitmap differs");
  }
  FuzzStopAtFirst(formats::LibraryLayout::kPrintMaster, names, library, print_master);
  const formats::LibraryFiles print_master_files =
      formats::WritePrintMasterLibrary(print_master.graphics);
  const formats::LibraryContents print_master_again =
      formats::ReadPrintMasterLibrary(print_master_files.name_file, print_master_files.data_file);
  Check(print_master_again.problems.empty(), "PrintMaster library written has a problem");
  Check(print_master_again.graphics.size() == print_master.graphics.size(),
        "PrintMaster library written is not read back whole");
  for (std::size_t i = 0; i < print_master.graphics.size(); ++i) {
    Check(SameGraphic(print_master_again.graphics[i], print_master.graphics[i]),
          "PrintMaster graphic changed on the way through its writer");
  }
}

using Collected = formats::CollectingSink;

Collected ReadAs(const formats::Format& format, std::string_view bytes) {
  Collected collected;
  format.reader->read({bytes, {}, "fuzz"}, collected);
  return collected;
}

// The picture formats of the table that read and write single pictures.
template <typename Visit>
void ForEachPictureFormat(Visit visit) {
  for (const formats::Format& format : table::AllFormats()) {
    if (!format.IsLibrary() && format.Readable()) visit(format);
  }
}

// A graphic of the input's bytes, its size from the first two: every picture writer of the
// table, then its reader, gives the same pixels back (grey readers after the threshold), each
// row as often as written, on a page of paper for a format of one page size.
void FuzzPictureWriters(std::string_view bytes) {
  if (bytes.size() < 3) return;
  imaging::Graphic graphic;
  graphic.width_pixels = 1 + static_cast<std::uint8_t>(bytes[0]) * 3;
  graphic.height_rows = 1 + static_cast<std::uint8_t>(bytes[1]) % 64;
  graphic.row_bytes = (static_cast<std::size_t>(graphic.width_pixels) + 7) / 8 + bytes.size() % 2;
  graphic.rows.resize(graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows));
  for (std::size_t i = 0; i < graphic.rows.size(); ++i) {
    graphic.rows[i] = bytes[2 + i % (bytes.size() - 2)];
  }
  formats::WriteOptions options;
  options.row_repeat = 1 + static_cast<int>(bytes.size() % 2);
  const std::string title(bytes.substr(2, std::min<std::size_t>(16, bytes.size() - 2)));
  options.title = title;
  ForEachPictureFormat([&](const formats::Format& format) {
    // A writer takes what fits its format (an Apple II graphic is 88 x 52, a banner 240 x 80).
    if (!format.Writable() || format.writer->picture == nullptr ||
        !formats::FitsFormat(format, graphic, options.row_repeat)) {
      return;
    }
    Collected back = ReadAs(format, format.writer->picture(graphic, options));
    Check(back.graphics.size() == 1 && back.problems.empty(), "picture written is not read back");
    formats::ReadGraphic& read = back.graphics.front();
    const imaging::Graphic pixels =
        read.grey ? imaging::Threshold(*read.grey, imaging::kDefaultThreshold) : read.graphic;
    // A writer of pictures of one page size (MacPaint's 576 x 720, its limits) places the
    // graphic at the page's top left: what lies beyond it is paper.
    const int width = graphic.VisibleWidth();
    const int height = graphic.height_rows * options.row_repeat;
    const bool page = pixels.VisibleWidth() == format.limits.largest_width &&
                      pixels.height_rows == format.limits.largest_rows;
    Check((pixels.height_rows == height && pixels.VisibleWidth() == width) || page,
          "picture size changed on the way through its writer");
    for (int y = 0; y < pixels.height_rows; ++y) {
      for (int x = 0; x < pixels.VisibleWidth(); ++x) {
        const bool ink = x < width && y < height && graphic.Ink(x, y / options.row_repeat);
        Check(pixels.Ink(x, y) == ink, "pixel differs");
      }
    }
    // A title is text (UTF-8, or else its bytes taken as Latin-1) and comes back in UTF-8.
    if (read.title) {
      std::string text;
      for (const char32_t code_point :
           base::Utf8OrLatin1CodePoints(std::string_view(title).substr(0, title.find('\0')))) {
        base::AppendUtf8(text, code_point);
      }
      Check(*read.title == text, "title not kept");
    }
  });
}

// Every picture reader of the table on the input: a graphic or a problem, never both; what a
// monochrome reader takes its writer gives back; a grey raster goes through the raster steps.
void FuzzPictureReaders(std::string_view bytes) {
  ForEachPictureFormat([&](const formats::Format& format) {
    const Collected read = ReadAs(format, bytes);
    Check(read.graphics.empty() != read.problems.empty(),
          "reader: both or neither of graphic and problem");
    for (const formats::ReadGraphic& picture : read.graphics) {
      if (picture.grey) {
        const imaging::GreyRaster& raster = *picture.grey;
        Check(raster.luminance.size() ==
                  static_cast<std::size_t>(raster.width) * static_cast<std::size_t>(raster.height),
              "raster size");
        // The raster steps on pictures small enough to keep the run quick.
        if (raster.luminance.size() > 64 * 1024) continue;
        const imaging::Graphic dithered = imaging::Dither(raster);
        const imaging::GreyRaster scaled = imaging::ScaleToFit(raster, 88, 52);
        Check(scaled.luminance.size() == 88 * 52, "scaled raster size");
        const imaging::Graphic cropped = imaging::CropToFit(dithered, 88, 52);
        Check(cropped.rows.size() == 11 * 52, "cropped graphic size");
        continue;
      }
      const imaging::Graphic& graphic = picture.graphic;
      Check(
          graphic.rows.size() == graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows),
          "picture rows do not fill the graphic");
      if (!format.Writable() || format.writer->picture == nullptr ||
          !formats::FitsFormat(format, graphic, 1))
        continue;
      const Collected again =
          ReadAs(format, format.writer->picture(graphic, formats::WriteOptions{}));
      Check(again.graphics.size() == 1 && SameGraphic(again.graphics.front().graphic, graphic),
            "picture round trip differs");
    }
  });
}

// Choice 1 leaves birth's PrintMaster pair (here "fuzz") whole or not at all.
void CheckPrintMasterPair(const fs::path& directory, std::size_t graphics, std::string_view data,
                          int status) {
  const bool names = fs::exists(directory / "fuzz.sdr");
  const bool shapes = fs::exists(directory / "fuzz.shp");
  Check(names == shapes, "one file of the PrintMaster pair without the other");
  if (!names) return;
  const std::string sdr = ReadFile(directory / "fuzz.sdr");
  const std::string shp = ReadFile(directory / "fuzz.shp");
  Check(sdr.size() % kNameBytes == 0, "PrintMaster name file holds a partial record");
  const std::size_t count = sdr.size() / kNameBytes;
  Check(shp.size() == count * kStandardShapeRecord, "names and shapes disagree");
  Check(count <= data.size() / kPrintShopRecord, "more shapes than whole data records");
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view record =
        std::string_view(shp).substr(i * kStandardShapeRecord, kStandardShapeRecord);
    Check(IsStandardHeader(record.substr(0, 4)), "shape written without the standard header");
    Check(record.substr(4, kPrintShopRecord) == data.substr(i * kPrintShopRecord, kPrintShopRecord),
          "shape bitmap is not the data record");
    Check(record.back() == '\0', "trailing byte not zero");
  }
  const std::size_t whole_records = data.size() / kPrintShopRecord;
  if (status == 0) Check(count == graphics && whole_records >= graphics, "success not whole");
  if (status == 62) Check(count == whole_records && count < graphics, "cut pair not at the cut");
}

// Choice 3 keeps exactly the standard records, in source order, names and data agreeing.
void CheckPrintShopPair(const fs::path& directory, std::size_t graphics, std::string_view shapes,
                        int status) {
  const bool names = fs::exists(directory / "grfuzz.nam");
  const bool data = fs::exists(directory / "grfuzz.dat");
  Check(names == data, "one file of the Print Shop pair without the other");
  if (!names) return;
  const std::string nam = ReadFile(directory / "grfuzz.nam");
  const std::string dat = ReadFile(directory / "grfuzz.dat");
  Check(nam.size() % kNameBytes == 0, "Print Shop name file holds a partial record");
  const std::size_t count = nam.size() / kNameBytes;
  Check(dat.size() == count * kPrintShopRecord, "names and data disagree");
  const std::vector<WalkedShape> walked = WalkShapes(shapes);
  const std::size_t converted = std::min(walked.size(), graphics);
  std::size_t standard = 0;
  for (std::size_t i = 0; i < converted; ++i) {
    if (!IsStandardHeader(walked[i].header)) continue;
    Check(standard < count, "a standard shape left out");
    Check(std::string_view(dat).substr(standard * kPrintShopRecord, kPrintShopRecord) ==
              walked[i].bitmap,
          "data record is not the standard shape's bitmap");
    ++standard;
  }
  Check(standard == count, "more data records than standard shapes");
  if (status == 0) Check(walked.size() >= graphics, "success with a cut shape file");
  if (status == 62) Check(walked.size() < graphics, "cut reported for a whole shape file");
}

// Every picture is whole: its size is the header's height times an even line length.
void CheckPictures(const fs::path& directory, bool print_shop_source) {
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".ART")) continue;
    const std::string art = ReadFile(entry.path());
    Check(art.size() >= 8, "picture shorter than its header");
    if (print_shop_source) {
      Check(art.size() == 1256, "Print Shop picture not 1256 bytes");
      Check(art.substr(0, 8) == std::string("\0\0\x58\0\0\0\x68\0", 8), "Print Shop header");
      continue;
    }
    Check(Byte(art, 0) == 0 && Byte(art, 1) == 0 && Byte(art, 4) == 0 && Byte(art, 5) == 0,
          "picture header bytes 0, 1, 4, 5 not zero");
    const std::size_t height = Byte(art, 6) | (std::size_t{Byte(art, 7)} << 8);
    Check(height % 2 == 0, "picture height odd");
    const std::size_t raster = art.size() - 8;
    if (height == 0) {
      Check(raster == 0, "raster without lines");
    } else {
      Check(raster % height == 0 && (raster / height) % 2 == 0, "raster not whole even lines");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > kMaxInput) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const int choice = 1 + (data[0] & 3);
  const int empty_answers = (data[0] >> 2) & 3;
  const std::size_t rest = size - 3;
  const std::size_t name_bytes = (data[1] | (std::size_t{data[2]} << 8)) % (rest + 1);
  const std::string_view names = input.substr(3, name_bytes);
  const std::string_view library = input.substr(3 + name_bytes);

  const fs::path& directory = ScratchDirectory();
  EmptyDirectory(directory);
  FuzzNameCleaning(names);
  FuzzShapeWalk(library);
  FuzzLibraryReaders(names, library);
  FuzzPictureReaders(library);
  FuzzPictureWriters(library);

  const bool print_shop_source = choice <= 2;
  const std::string source_names = print_shop_source ? "grfuzz.nam" : "grfuzz.sdr";
  const std::string source_data = print_shop_source ? "grfuzz.dat" : "grfuzz.shp";
  WriteFile(directory / source_names, names);
  WriteFile(directory / source_data, library);

  std::string keys = std::to_string(choice) + "grfuzz\n";
  keys.append(static_cast<std::size_t>(empty_answers), '\n');
  int status = 0;
  {
    meldix::testing::ScriptedKeyboard keyboard(keys);
    meldix::testing::RecordingDisplay display;
    meldix::console::Console console(display, keyboard, {.interactive = false});
    meldix::files::WorkingDirectory working(directory.string());
    status = meldix::menu::RunProgram(console, working);
  }
  // The end of the keys at a question is a break; a library file that ends early is the only
  // failure these files can cause.
  Check(status == 0 || status == 130 || status == 62, "unexpected exit status");

  std::set<std::string> allowed{source_names, source_data};
  if (choice == 1) allowed.insert({"fuzz.sdr", "fuzz.shp"});
  if (choice == 3) allowed.insert({"grfuzz.nam", "grfuzz.dat"});
  for (const std::string& name : FileNames(directory)) {
    if (allowed.count(name) != 0) continue;
    Check((choice == 2 || choice == 4) && name.ends_with(".ART"), "unexpected file left behind");
  }
  Check(ReadFile(directory / source_names) == names, "source name file changed");
  Check(ReadFile(directory / source_data) == library, "source data file changed");
  const std::size_t graphics = names.size() / kNameBytes;
  if (choice == 1) CheckPrintMasterPair(directory, graphics, library, status);
  if (choice == 3) CheckPrintShopPair(directory, graphics, library, status);
  if (choice == 2 || choice == 4) CheckPictures(directory, print_shop_source);
  return 0;
}
