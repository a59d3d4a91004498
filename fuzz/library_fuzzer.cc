// libFuzzer target over every reader of outside bytes: the two name cleanings, the shape record
// walk, and the four conversions run in-process on a library made of the input. Besides the
// sanitizers it checks what a run may leave behind: only the expected target names, library
// pairs whose two files agree record for record, and pictures whose size matches their header.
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

#include "catalogue/name_table.h"
#include "console/console.h"
#include "formats/library_format.h"
#include "menu/program.h"
#include "base/error.h"
#include "files/working_directory.h"
#include "support/fake_terminal.h"

namespace {

namespace fs = std::filesystem;
using meldix::formats::ReadShapeRecord;
using meldix::formats::ShapeRecord;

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
    const std::string print_shop = meldix::catalogue::CleanPrintShopName(record);
    Check(print_shop.size() == kNameBytes, "Print Shop name not 16 bytes");
    const std::string print_master = meldix::catalogue::CleanPrintMasterName(record);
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

bool IsStandardHeader(std::string_view header) { return header == std::string_view("\x0b\x34\x58\x00", 4); }

void FuzzShapeReader(const fs::path& directory, std::string_view shapes) {
  WriteFile(directory / "walk.shp", shapes);
  const std::vector<WalkedShape> expected = WalkShapes(shapes);
  {
    meldix::files::WorkingDirectory working(directory.string());
    meldix::files::InputFile file = working.OpenForReading("walk.shp");
    std::size_t count = 0;
    for (std::optional<ShapeRecord> record = ReadShapeRecord(file); record;
         record = ReadShapeRecord(file)) {
      Check(count < expected.size(), "shape reader found a record the file does not hold");
      Check(record->header.Bytes() == expected[count].header, "shape header differs");
      Check(record->header.IsStandard() == IsStandardHeader(expected[count].header),
            "standard header misjudged");
      Check(record->bitmap == expected[count].bitmap, "shape bitmap differs");
      ++count;
    }
    Check(count == expected.size(), "shape reader stopped before the last whole record");
  }
  fs::remove(directory / "walk.shp");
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
    const std::string_view record = std::string_view(shp).substr(i * kStandardShapeRecord,
                                                                 kStandardShapeRecord);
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
  FuzzShapeReader(directory, library);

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
