// Writes sample clip-art libraries into a directory: the Print Shop library GRSAMPLE (.NAM +
// .DAT) and the PrintMaster/NewsMaster library SAMPLE (.SDR + .SHP) of the sample pictures,
// and on request the large libraries GRBIG and BIG for benchmarks and tests. Standard library
// only; it writes the two formats from their byte layouts and shares no code with the program.

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "sample_pictures.h"

namespace meldix::tools {
namespace {

constexpr std::size_t kNameBytes = 16;
constexpr long kMostBigGraphics = 99999;  // names PIC00001 to PIC99999

constexpr std::string_view kUsage =
    "Usage: make_sample_libraries [OPTIONS] DIRECTORY\n"
    "\n"
    "Writes sample clip-art libraries into DIRECTORY (created if missing; files of the\n"
    "same names are overwritten):\n"
    "  GRSAMPLE.NAM + GRSAMPLE.DAT  Print Shop library of 12 pictures of 88 x 52 pixels\n"
    "  SAMPLE.SDR + SAMPLE.SHP      PrintMaster/NewsMaster library of the same 12 pictures\n"
    "                               and, 7th of 13, BANNER: 160 x 40 pixels\n"
    "\n"
    "Options:\n"
    "  --print-shop-count N    also write GRBIG.NAM + GRBIG.DAT: N graphics (0 to 99999)\n"
    "                          cycling the 12 pictures, named PIC00001, PIC00002, ...\n"
    "  --print-master-count N  also write BIG.SDR + BIG.SHP likewise, all 88 x 52\n"
    "  --help                  show this text\n"
    "\n"
    "Print Shop names are blank-filled, PrintMaster names zero-filled, both 16 bytes.\n";

// A 16-byte name record: the name, then the filler byte of its library kind.
std::string NameRecord(std::string_view name, char filler) {
  std::string record(name);
  record.resize(kNameBytes, filler);
  return record;
}

std::string PrintShopName(std::string_view name) { return NameRecord(name, ' '); }
std::string PrintMasterName(std::string_view name) { return NameRecord(name, '\0'); }

// One graphic of a library being written: its name and its picture in library form.
struct Graphic {
  std::string name;
  const Bitmap* bitmap = nullptr;
  const std::string* bytes = nullptr;  // bitmap->Bytes(), worked out once per picture
};

// Width in bytes, height in rows, width in pixels (16-bit little-endian), the bitmap, and a
// trailing zero byte.
std::string ShapeRecord(const Graphic& graphic) {
  const Bitmap& bitmap = *graphic.bitmap;
  std::string record;
  record.push_back(static_cast<char>(bitmap.width_bytes()));
  record.push_back(static_cast<char>(bitmap.height_rows()));
  record.push_back(static_cast<char>(bitmap.width_pixels() & 0xFF));
  record.push_back(static_cast<char>(bitmap.width_pixels() >> 8));
  record += *graphic.bytes;
  record.push_back('\0');
  return record;
}

// PIC00001 for 1: five digits, zero-padded.
std::string BigName(long number) {
  std::string digits = std::to_string(number);
  digits.insert(0, digits.size() < 5 ? 5 - digits.size() : 0, '0');
  return "PIC" + digits;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_sample_libraries: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

struct Options {
  std::filesystem::path directory;
  std::optional<long> print_shop_count;
  std::optional<long> print_master_count;
};

std::optional<long> ParseCount(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 0 ||
      value > kMostBigGraphics) {
    return std::nullopt;
  }
  return value;
}

// Returns the options, or nothing after printing why (or the help text, with *help set).
std::optional<Options> ParseOptions(int argc, char** argv, bool* help) {
  Options options;
  std::vector<std::string_view> directories;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      *help = true;
      return std::nullopt;
    }
    if (argument == "--print-shop-count" || argument == "--print-master-count") {
      const std::optional<long> count = i + 1 < argc ? ParseCount(argv[i + 1]) : std::nullopt;
      if (!count) {
        std::fprintf(stderr, "make_sample_libraries: %s needs a count from 0 to %ld\n", argv[i],
                     kMostBigGraphics);
        return std::nullopt;
      }
      (argument == "--print-shop-count" ? options.print_shop_count : options.print_master_count) =
          count;
      ++i;
    } else if (argument.starts_with("-")) {
      std::fprintf(stderr, "make_sample_libraries: unknown option %s\n", argv[i]);
      return std::nullopt;
    } else {
      directories.push_back(argument);
    }
  }
  if (directories.size() != 1) {
    std::fputs("make_sample_libraries: name one directory (see --help)\n", stderr);
    return std::nullopt;
  }
  options.directory = directories.front();
  return options;
}

// Writes a Print Shop pair BASE.NAM + BASE.DAT.
bool WritePrintShopLibrary(const std::filesystem::path& directory, std::string_view base,
                           const std::vector<Graphic>& graphics) {
  std::string name_file;
  std::string data_file;
  for (const Graphic& graphic : graphics) {
    name_file += PrintShopName(graphic.name);
    data_file += *graphic.bytes;
  }
  const std::string stem(base);
  return WriteFile(directory / (stem + ".NAM"), name_file) &&
         WriteFile(directory / (stem + ".DAT"), data_file);
}

// Writes a PrintMaster/NewsMaster pair BASE.SDR + BASE.SHP.
bool WritePrintMasterLibrary(const std::filesystem::path& directory, std::string_view base,
                             const std::vector<Graphic>& graphics) {
  std::string name_file;
  std::string shape_file;
  for (const Graphic& graphic : graphics) {
    name_file += PrintMasterName(graphic.name);
    shape_file += ShapeRecord(graphic);
  }
  const std::string stem(base);
  return WriteFile(directory / (stem + ".SDR"), name_file) &&
         WriteFile(directory / (stem + ".SHP"), shape_file);
}

int Run(int argc, char** argv) {
  bool help = false;
  const std::optional<Options> options = ParseOptions(argc, argv, &help);
  if (!options) {
    std::fputs(kUsage.data(), help ? stdout : stderr);
    return help ? 0 : 2;
  }
  std::error_code error;
  std::filesystem::create_directories(options->directory, error);
  if (error) {
    std::fprintf(stderr, "make_sample_libraries: cannot create %s: %s\n",
                 options->directory.c_str(), error.message().c_str());
    return 1;
  }

  const std::vector<Picture> pictures = StandardPictures();
  const Picture banner = BannerPicture();
  std::vector<std::string> picture_bytes;
  for (const Picture& picture : pictures) picture_bytes.push_back(picture.bitmap.Bytes());
  const std::string banner_bytes = banner.bitmap.Bytes();

  std::vector<Graphic> graphics;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    graphics.push_back({pictures[i].name, &pictures[i].bitmap, &picture_bytes[i]});
  }
  if (!WritePrintShopLibrary(options->directory, "GRSAMPLE", graphics)) return 1;
  // The banner sits in the middle, so a reader must walk past a record of another size.
  graphics.insert(graphics.begin() + static_cast<std::ptrdiff_t>(pictures.size() / 2),
                  {banner.name, &banner.bitmap, &banner_bytes});
  if (!WritePrintMasterLibrary(options->directory, "SAMPLE", graphics)) return 1;

  const auto cycled = [&](long count) {
    std::vector<Graphic> big;
    for (long number = 1; number <= count; ++number) {
      const std::size_t picture = static_cast<std::size_t>(number - 1) % pictures.size();
      big.push_back({BigName(number), &pictures[picture].bitmap, &picture_bytes[picture]});
    }
    return big;
  };
  if (options->print_shop_count &&
      !WritePrintShopLibrary(options->directory, "GRBIG", cycled(*options->print_shop_count))) {
    return 1;
  }
  if (options->print_master_count &&
      !WritePrintMasterLibrary(options->directory, "BIG", cycled(*options->print_master_count))) {
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace meldix::tools

int main(int argc, char** argv) { return meldix::tools::Run(argc, argv); }
