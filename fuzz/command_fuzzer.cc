// libFuzzer target over the format table and the command line: every readable format of the
// table reads the input through its row (`identify`, `read`), as `list` and `convert` reach it,
// and then the command line itself runs in-process on a folder made of the input: `list` and
// `list --json` over it, and `convert` of it to a kind of the table, planning and writing
// included. Besides the sanitizers it checks that every confidence is 0-100, that a reader hands
// graphics whose bitmaps match their size, and that the command line ends with status 0, 1 or 2.
//
// Input layout: byte 0 picks the format whose files are made (bits 0-3, modulo the table's
// readable formats) and the kind `convert` writes (bits 4-7, modulo the writable ones); bytes
// 1-2 (little-endian) give the length of the first file; the first file follows, then the
// second (a pair's data file; ignored for a picture).

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/command.h"
#include "cli/command_line.h"
#include "imaging/graphic.h"
#include "table/format_table.h"

namespace {

namespace fs = std::filesystem;
namespace formats = meldix::formats;
namespace imaging = meldix::imaging;
namespace table = meldix::table;

constexpr std::size_t kMaxInput = 64 * 1024;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "command_fuzzer: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

std::vector<const formats::Format*> Formats(bool (formats::Format::*has)() const) {
  std::vector<const formats::Format*> chosen;
  for (const formats::Format& format : table::AllFormats()) {
    if ((format.*has)()) chosen.push_back(&format);
  }
  return chosen;
}

// Every readable row of the table on the bytes, collecting all it finds.
void ReadThroughTheTable(const formats::SourceBytes& source) {
  for (const formats::Format& format : table::AllFormats()) {
    if (format.Readable()) {
      const int confidence = format.reader->identify(source.first, source.file_name);
      Check(confidence >= 0 && confidence <= 100, "a confidence outside 0-100");
    }
    if (!format.Readable()) continue;
    formats::CollectingSink sink;
    format.reader->read(source, sink);
    for (const formats::ReadGraphic& read : sink.graphics) {
      const imaging::Graphic& graphic = read.graphic;
      if (read.grey) continue;
      Check(graphic.height_rows >= 0 &&
                graphic.rows.size() ==
                    graphic.row_bytes * static_cast<std::size_t>(graphic.height_rows),
            "a graphic whose bitmap does not match its size");
    }
  }
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int Run(const std::vector<std::string>& arguments, const fs::path& folder) {
  std::ostringstream out;
  std::ostringstream error;
  meldix::cli::Environment environment;
  environment.working_folder = folder.string();
  environment.out = &out;
  environment.error = &error;
  environment.processors = 1;
  const int status = meldix::cli::RunCommandLine(arguments, environment);
  Check(status >= 0 && status <= 2, "a command line status other than 0, 1 or 2");
  return status;
}

// A name for the input as a file of `from`: its first extension, or, for a format told by its
// name's own rules (a ProDOS type suffix, a Newsroom prefix), the name with no extension.
std::string SourceFileName(const formats::Format& from) {
  if (from.files.extensions.empty()) return "LIB";
  return "LIB." + std::string(from.files.extensions.front());
}

// The command line on a folder that holds the input as files of `from`.
void RunTheCommandLine(const formats::Format& from, const formats::Format& to,
                       std::string_view first, std::string_view second) {
  static const fs::path kRoot = [] {
    std::error_code error;
    fs::path path =
        fs::temp_directory_path(error) / ("meldix-command-fuzz-" + std::to_string(::getpid()));
    return path;
  }();
  std::error_code error;
  fs::remove_all(kRoot, error);
  const fs::path sources = kRoot / "in";
  fs::create_directories(sources, error);
  if (error) Fail("cannot make the fuzz folder");
  WriteFile(sources / SourceFileName(from), first);
  if (from.files.IsPair()) {
    WriteFile(sources / ("LIB." + std::string(from.files.pair_extensions.front())), second);
  }
  Run({"list", "in"}, kRoot);
  Run({"list", "--json", "-r", "in"}, kRoot);
  Run({"convert", "in", "--to", std::string(to.key), "-o", "out/", "-j", "1", "-q"}, kRoot);
  Run({"convert", "in", "--to", std::string(to.key), "--fit", "scale", "-o", "scaled/", "-j", "1",
       "-q"},
      kRoot);
  fs::remove_all(kRoot, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > kMaxInput) return 0;
  static const std::vector<const formats::Format*> kReadable = Formats(&formats::Format::Readable);
  static const std::vector<const formats::Format*> kWritable = Formats(&formats::Format::Writable);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const formats::Format& from = *kReadable[(data[0] & 0x0F) % kReadable.size()];
  const formats::Format& to = *kWritable[(data[0] >> 4) % kWritable.size()];
  const std::size_t first_length =
      std::min<std::size_t>(data[1] | (std::size_t{data[2]} << 8), size - 3);
  const std::string_view first = input.substr(3, first_length);
  const std::string_view second = input.substr(3 + first_length);
  const std::string file_name = SourceFileName(from);
  ReadThroughTheTable({first, second, file_name});
  RunTheCommandLine(from, to, first, second);
  return 0;
}
