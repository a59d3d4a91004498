// Prints the graphics of a clip-art library as text, one character a pixel ('#' ink, '.'
// blank), to look at sample libraries and at libraries the program wrote. Reads a Print Shop
// data file (.dat) or a PrintMaster/NewsMaster shape file (.shp), and names the graphics from
// the name file beside it (.nam or .sdr) when there is one. Standard library only.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kNameBytes = 16;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The name file beside the data file, found without regard to case; empty if there is none.
std::string NameFile(const std::filesystem::path& data_path, std::string_view extension) {
  const std::filesystem::path directory =
      data_path.has_parent_path() ? data_path.parent_path() : std::filesystem::path(".");
  const std::string wanted = Lower(data_path.stem().string()) + std::string(extension);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (Lower(entry.path().filename().string()) == wanted) return ReadFile(entry.path());
  }
  return {};
}

// The printable bytes of a name record, other bytes shown as '?', trailing fill dropped.
std::string ShownName(const std::string& names, std::size_t index) {
  if ((index + 1) * kNameBytes > names.size()) return "(no name)";
  std::string shown;
  for (std::size_t i = 0; i < kNameBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(names[index * kNameBytes + i]);
    shown.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : (c == 0 ? ' ' : '?'));
  }
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

void PrintBitmap(std::string_view bitmap, std::size_t width_bytes, std::size_t rows) {
  for (std::size_t row = 0; row < rows; ++row) {
    std::string line;
    for (std::size_t byte = 0; byte < width_bytes; ++byte) {
      const std::size_t at = row * width_bytes + byte;
      const unsigned value = at < bitmap.size() ? static_cast<unsigned char>(bitmap[at]) : 0;
      for (int bit = 7; bit >= 0; --bit) line.push_back((value >> bit) & 1u ? '#' : '.');
    }
    std::puts(line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: show_library FILE.dat|FILE.shp\n", stderr);
    return 2;
  }
  const std::filesystem::path path = argv[1];
  const std::string extension = Lower(path.extension().string());
  if (extension != ".dat" && extension != ".shp") {
    std::fputs("show_library: give a .dat or a .shp file\n", stderr);
    return 2;
  }
  if (!std::filesystem::is_regular_file(path)) {
    std::fprintf(stderr, "show_library: no file %s\n", argv[1]);
    return 1;
  }
  const std::string data = ReadFile(path);
  const bool print_shop = extension == ".dat";
  const std::string names = NameFile(path, print_shop ? ".nam" : ".sdr");

  std::size_t at = 0;
  for (std::size_t index = 0; at < data.size(); ++index) {
    std::size_t width_bytes = 11;
    std::size_t rows = 52;
    unsigned width_pixels = 88;
    if (!print_shop) {
      if (data.size() - at < 4) {
        std::printf("(%zu bytes left over, too few for a shape header)\n", data.size() - at);
        break;
      }
      width_bytes = static_cast<unsigned char>(data[at]);
      rows = static_cast<unsigned char>(data[at + 1]);
      width_pixels = static_cast<unsigned char>(data[at + 2]) +
                     256u * static_cast<unsigned char>(data[at + 3]);
      at += 4;
    }
    const std::size_t bitmap_bytes = width_bytes * rows;
    const std::size_t available = std::min(bitmap_bytes, data.size() - at);
    std::printf("#%zu %s: %u x %zu pixels, %zu x %zu bytes%s\n", index + 1,
                ShownName(names, index).c_str(), width_pixels, rows, width_bytes, rows,
                available < bitmap_bytes ? " (cut short)" : "");
    PrintBitmap(std::string_view(data).substr(at, available), width_bytes, rows);
    at += available;
    if (!print_shop && at < data.size()) ++at;  // the trailing byte
  }
  return 0;
}
