// Google Benchmark of the inner routines that run once per graphic or per printed item: the
// two name cleanings, the picture lines of a row, the shape record walk over a file, and the
// console printing a progress line into a narrowed, scrolling viewport.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/library_stream.h"
#include "console/console.h"
#include "files/working_directory.h"
#include "formats/art_format.h"
#include "formats/graphic_names.h"
#include "formats/library_format.h"
#include "formats/library_reader.h"
#include "terminal/terminal.h"

namespace {

namespace fs = std::filesystem;

// Sixteen-byte name records of every kind of byte: capitals, lower case, punctuation, zeros.
std::vector<std::string> MixedNames() {
  const char* texts[] = {"CAT", "happy b-day!!!!!", "TOP HAT", "ABCDEFGHIJKLMNOP", "sailboat"};
  std::vector<std::string> names;
  for (const char* text : texts) {
    std::string name(text);
    name.resize(16, '\0');
    names.push_back(name);
    std::string blank_filled(text);
    blank_filled.resize(16, ' ');
    names.push_back(blank_filled);
  }
  return names;
}

void BM_CleanPrintShopName(benchmark::State& state) {
  const std::vector<std::string> names = MixedNames();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(meldix::formats::CleanPrintShopName(names[i++ % names.size()]));
  }
}
BENCHMARK(BM_CleanPrintShopName);

void BM_CleanPrintMasterName(benchmark::State& state) {
  const std::vector<std::string> names = MixedNames();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(meldix::formats::CleanPrintMasterName(names[i++ % names.size()]));
  }
}
BENCHMARK(BM_CleanPrintMasterName);

// The picture line of one source row: 11 bytes for a Print Shop graphic, up to 255 for a shape.
void BM_ArtLine(benchmark::State& state) {
  const std::string row(static_cast<std::size_t>(state.range(0)), '\x5a');
  const int width_pixels = static_cast<int>(8 * row.size());
  for (auto _ : state) benchmark::DoNotOptimize(meldix::formats::ArtLine(row, width_pixels));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ArtLine)->Arg(11)->Arg(255);

// Walking a shape file of standard records as the menu's conversions do, one record per
// iteration.
void BM_LibraryStreamShape(benchmark::State& state) {
  constexpr int kRecords = 2000;
  std::string pattern = (fs::temp_directory_path() / "meldix-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const fs::path directory(pattern);
  {
    std::ofstream out(directory / "walk.shp", std::ios::binary);
    const std::string record = meldix::formats::StandardShapeRecord(std::string(572, '\x33'));
    for (int i = 0; i < kRecords; ++i) out << record;
  }
  meldix::files::WorkingDirectory working(directory.string());
  const std::string names(std::size_t{kRecords} * 16, 'N');
  std::optional<meldix::files::InputFile> file;
  std::optional<meldix::catalogue::LibraryStream> stream;
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      stream.reset();
      file.reset();
      file.emplace(working.OpenForReading("walk.shp"));
      stream.emplace(meldix::formats::LibraryLayout::kPrintMaster, names, *file);
      left = kRecords;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(stream->Next());
    --left;
  }
  stream.reset();
  file.reset();
  fs::remove_all(directory);
}
BENCHMARK(BM_LibraryStreamShape);

class NullKeyboard : public meldix::terminal::Keyboard {
 public:
  bool WaitForKey() override { return false; }
  std::optional<meldix::terminal::Key> TakeKey() override { return std::nullopt; }
  void DiscardTypeAhead() override {}
};

class NullDisplay : public meldix::terminal::Display {
 public:
  void Update(meldix::terminal::TextScreen& screen, bool) override { screen.TakeScrolls(); }
  void RowEnded(std::string_view row) override { benchmark::DoNotOptimize(row.data()); }
  void Beep() override {}
};

// One progress line of a library conversion, as the console prints it below a name listing:
// three items and the line end, which scrolls the viewport.
void BM_ConsoleProgressLine(benchmark::State& state) {
  NullKeyboard keyboard;
  NullDisplay display;
  meldix::console::Console console(display, keyboard, {.interactive = false});
  console.SetView(5, 25);
  console.LocateRow(25);
  const std::string name = "G0000001PICTURES";
  int number = 1;
  for (auto _ : state) {
    console.PrintItem("Converting Graphic # ");
    console.PrintNumber(number++ % 30000);
    console.PrintLine(name);
  }
}
BENCHMARK(BM_ConsoleProgressLine);

// A name listing: 16-byte items filling rows five at a time.
void BM_ConsolePrintItem(benchmark::State& state) {
  NullKeyboard keyboard;
  NullDisplay display;
  meldix::console::Console console(display, keyboard, {.interactive = false});
  const std::string name = "G0000001PICTURES";
  for (auto _ : state) console.PrintItem(name);
}
BENCHMARK(BM_ConsolePrintItem);

}  // namespace

BENCHMARK_MAIN();
