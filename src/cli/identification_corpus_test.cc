// The identification corpus: every kind MELDIX writes, written from random graphics of random
// sizes (the sizes at which kinds without a signature meet: 572, 576, 640 and 1,716 bytes)
// under the names MELDIX gives and names that lie (`PH.X`, `BN.DO`, `PN.ART`, no extension),
// and files that are none of them (random bytes of those sizes, text, other programs' `.dat`
// and `.img` files). Each is found in a folder and named directly, as the commands find sources,
// and the kind it is listed as is compared with the kind written: the confusion table must be
// the identity, and a file that is none must not come out as clip art unless said to be a guess.
// Seeded, so that a failure repeats.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/sources.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "support/temp_directory.h"
#include "table/format_table.h"

namespace meldix::cli {
namespace {

using formats::Format;

constexpr unsigned kSeed = 20240530;
constexpr int kFilesAKind = 110;
constexpr int kNonFiles = 1400;
constexpr std::string_view kUnknown = "unknown";

// Names MELDIX gives graphics that another kind's rules read as their own.
constexpr std::string_view kHostileStems[] = {"PH", "BN", "PN", "PG", "DO", "PO", "GRCAT", "CLIP"};

struct CorpusFile {
  std::string path;      // below the corpus folder: "newsroom-banner12/BN.DO"
  std::string written;   // the key of the kind written, or "none"
  std::string expected;  // the key it is read as, or kUnknown (none, or a kind only written)
  bool IsWritten() const { return written != "none"; }
};

// What a found source came out as.
struct Outcome {
  std::string kind;       // a key, kUnknown (no row claims it, or never listed), or "image"
  bool pictures = false;  // graphics were given
  bool said_guess = false;
};

class Corpus {
 public:
  explicit Corpus(const testing::TempDirectory& temp) : temp_(temp) {}

  void WriteKinds() {
    for (const Format& format : table::AllFormats()) {
      Write(format, format);
      for (const Format* platform : format.platforms) {
        if (platform != &format) Write(*platform, format);
      }
    }
  }

  void WriteNonFiles() {
    constexpr std::size_t kSizes[] = {572, 576, 640, 1716};
    constexpr std::string_view kNames[] = {
        "PH.X",  "BN.DO",      "PN.ART", "GRDATA.DAT", "X.IMG", "SCORPIO",   "PIC.ART",
        "X.PBM", "WIZARD.BIN", "README", "game.dat",   "PH.PO", "notes.txt", "text.gif"};
    for (int i = 0; i < kNonFiles; ++i) {
      std::string bytes;
      switch (Below(4)) {
        case 0:  // random bytes of a size kinds without a signature have
          bytes = RandomBytes(kSizes[Below(4)]);
          break;
        case 1:
          bytes = RandomBytes(1 + Below(20000));
          break;
        case 2:
          bytes = Text(1 + Below(3000));
          break;
        default:
          bytes = OtherProgramsFile();
      }
      Add("n" + std::to_string(i), std::string(kNames[Below(std::size(kNames))]), bytes,
          std::string(kUnknown), false);
    }
  }

  const std::vector<CorpusFile>& files() const { return files_; }

 private:
  std::size_t Below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }

  std::string RandomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(Below(256));
    return bytes;
  }

  std::string Text(std::size_t size) {
    constexpr std::string_view kWords[] = {"the ",   "clip ",  "art ",  "disk ",      "of ",
                                           "1986\n", "PRINT ", "SHOP ", "graphics, ", "file "};
    std::string text;
    while (text.size() < size) text += kWords[Below(std::size(kWords))];
    return text;
  }

  // A game's data file or a disk's sector dump: a header of small words, then zeros or bytes.
  std::string OtherProgramsFile() {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(Below(4)));
    const std::size_t body = Below(2) == 0 ? 256 * (1 + Below(64)) : Below(5000);
    bytes += Below(2) == 0 ? std::string(body, '\0') : RandomBytes(body);
    return bytes;
  }

  imaging::Graphic RandomGraphic(const Format& format) {
    const formats::Limits& limits = format.limits;
    // The sizes whose First Publisher pictures hold 576, 1,716, 572 and 640 bytes.
    constexpr std::pair<int, int> kColliding[] = {{64, 71}, {222, 61}, {96, 47}, {64, 79}};
    for (int attempt = 0;; ++attempt) {
      imaging::Graphic graphic;
      int width = limits.fixed_width;
      int height = limits.fixed_height;
      if (width == 0) {
        const int widest = limits.largest_width == 0 ? 320 : std::min(limits.largest_width, 320);
        const int tallest = limits.largest_rows == 0 ? 200 : std::min(limits.largest_rows, 200);
        width = 1 + static_cast<int>(Below(static_cast<std::size_t>(widest)));
        height = 1 + static_cast<int>(Below(static_cast<std::size_t>(tallest)));
        if (Below(3) == 0) std::tie(width, height) = kColliding[Below(std::size(kColliding))];
        if (attempt > 20) width = 8 * ((width + 7) / 8);
      }
      graphic.width_pixels = width;
      graphic.height_rows = height;
      graphic.row_bytes = static_cast<std::size_t>(width + 7) / 8;
      graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(height), '\0');
      // All paper, a little ink, half, nearly all, all ink: the all-ink rows of a First
      // Publisher picture end in the zeros a 640-byte Apple II graphic ends in.
      constexpr int kInkInThousand[] = {0, 20, 500, 980, 1000};
      const int ink = kInkInThousand[Below(std::size(kInkInThousand))];
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          if (static_cast<int>(Below(1000)) >= ink) continue;
          char& byte = graphic.rows[static_cast<std::size_t>(y) * graphic.row_bytes +
                                    static_cast<std::size_t>(x) / 8];
          byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80U >> (x % 8)));
        }
      }
      if (formats::FitsFormat(format, graphic, 1) || attempt > 40) return graphic;
    }
  }

  // Files of `format` (read as `read_as`, whose key is expected) under hostile names.
  void Write(const Format& format, const Format& read_as) {
    // A library of one file is a whole disk of pages, told by its signature (its own tests).
    if (!format.Writable() || (format.IsLibrary() && !format.files.IsPair())) return;
    const std::string expected(read_as.Readable() ? read_as.key : kUnknown);
    kind_ = std::string(format.key) + (format.platform.empty() ? "" : "/") +
            std::string(format.platform);
    for (int i = 0; i < kFilesAKind; ++i) {
      const std::string stem(kHostileStems[Below(std::size(kHostileStems))]);
      const std::string folder =
          std::string(format.key) + std::string(format.platform) + std::to_string(i);
      if (format.writer->library != nullptr) {
        std::vector<imaging::Graphic> graphics(1 + Below(3));
        for (imaging::Graphic& graphic : graphics) {
          graphic = RandomGraphic(format);
          graphic.name = (stem + std::string(16, format.naming.name_fill)).substr(0, 16);
        }
        const formats::WrittenFiles written = format.writer->library(graphics, {});
        const std::string base = std::string(format.naming.library_prefix) + stem;
        Add(folder, base + "." + std::string(format.files.pair_extensions.front()), written.second,
            expected, true, /*listed=*/false);
        Add(folder, base + "." + std::string(format.files.extensions.front()), written.first,
            expected, true);
        continue;
      }
      imaging::Graphic graphic = RandomGraphic(format);
      graphic.name = stem;
      const std::string bytes = format.writer->picture(graphic, {});
      std::string name = stem + std::string(format.naming.written_extension);
      if (format.naming.file_name != nullptr) {
        const formats::OwnFileName own = format.naming.file_name(stem, i + 1);
        // Apple II graphics met without their type suffix, as copied off a disk by hand.
        name = own.stem + (Below(3) == 0 ? std::string() : own.extension);
      }
      Add(folder, name, bytes, expected, true);
    }
  }

  // `bytes` written as `folder/name`; listed as a file of the corpus unless it is a library's
  // data file (listed through its name file).
  void Add(const std::string& folder, const std::string& name, std::string_view bytes,
           std::string expected, bool written, bool listed = true) {
    std::filesystem::create_directories(temp_.path() / "corpus" / folder);
    temp_.Write("corpus/" + folder + "/" + name, bytes);
    if (listed) {
      files_.push_back({folder + "/" + name, written ? kind_ : "none", std::move(expected)});
    }
  }

  const testing::TempDirectory& temp_;
  std::mt19937 random_{kSeed};
  std::vector<CorpusFile> files_;
  std::string kind_;  // of the files being written
};

// What every file of `resolution` came out as, by its path below the corpus folder.
std::map<std::string, Outcome> Outcomes(const Resolution& resolution, std::string_view prefix) {
  LoadOptions headers;
  headers.extent.headers_only = true;
  const std::vector<LoadedSource> loaded = LoadSources(resolution.sources, headers, 8);
  std::map<std::string, Outcome> outcomes;
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    const Source& source = resolution.sources[i];
    if (source.image != nullptr) continue;  // a file inside what was opened as an image
    const formats::Format* format = source.IsLibrary() ? source.format : loaded[i].format;
    Outcome outcome;
    outcome.kind = format != nullptr ? std::string(format->key) : std::string(kUnknown);
    outcome.pictures = !loaded[i].graphics.empty();
    outcome.said_guess = !loaded[i].warnings.empty();
    outcomes[source.shown_path.substr(prefix.size())] = outcome;
  }
  for (const ImageSummary& image : resolution.images) {
    outcomes[image.shown_path.substr(prefix.size())] = {"image", false, false};
  }
  return outcomes;
}

// The confusion table's cells off its diagonal (for the files that are none, what they came out
// as: a damaged picture of the kind their extension names, a disk image, a guess), and the
// rates of files that are none.
struct Tally {
  std::map<std::pair<std::string, std::string>, int> confusion;
  int written = 0;
  int misidentified = 0;
  int none = 0;
  int taken_as_clip_art = 0;  // pictures given, nothing said: false positives
  int said_guess = 0;         // pictures given, said to be a guess

  void Count(const CorpusFile& file, const Outcome& outcome) {
    if (outcome.kind != file.expected) ++confusion[{file.written, outcome.kind}];
    if (file.IsWritten()) {
      ++written;
      misidentified += outcome.kind != file.expected;
      return;
    }
    ++none;
    if (!outcome.pictures || outcome.kind == kUnknown) return;
    ++(outcome.said_guess ? said_guess : taken_as_clip_art);
  }

  void Print(std::string_view pass) const {
    std::cout << pass << ": " << written << " files written, " << misidentified
              << " misidentified; " << none << " files that are none: " << taken_as_clip_art
              << " taken as clip art (" << 100.0 * taken_as_clip_art / none << "%), " << said_guess
              << " given as a guess (" << 100.0 * said_guess / none << "%)\n";
    for (const auto& [cell, count] : confusion) {
      std::cout << "  " << cell.first << ", listed as " << cell.second << ": " << count << "\n";
    }
  }
};

TEST(IdentificationCorpus, EveryKindWrittenIsToldAsItselfAndNoOtherFileAsClipArt) {
  testing::TempDirectory temp;
  Corpus corpus(temp);
  corpus.WriteKinds();
  corpus.WriteNonFiles();

  const Resolution in_folder = ResolveSources({"corpus"}, temp.str(), /*recursive=*/true);
  std::vector<std::string> arguments;
  for (const CorpusFile& file : corpus.files()) arguments.push_back("corpus/" + file.path);
  const Resolution named = ResolveSources(arguments, temp.str(), /*recursive=*/false);

  for (const auto& [pass, resolution] :
       {std::pair<std::string_view, const Resolution*>{"in a folder", &in_folder},
        std::pair<std::string_view, const Resolution*>{"named", &named}}) {
    const std::map<std::string, Outcome> outcomes = Outcomes(*resolution, "corpus/");
    Tally tally;
    for (const CorpusFile& file : corpus.files()) {
      const auto found = outcomes.find(file.path);
      const Outcome outcome =
          found == outcomes.end() ? Outcome{std::string(kUnknown)} : found->second;
      if (file.IsWritten() && outcome.kind != file.expected) {
        ADD_FAILURE() << pass << ": " << file.path << " written as " << file.written
                      << ", listed as " << outcome.kind;
      }
      tally.Count(file, outcome);
    }
    tally.Print(pass);
    EXPECT_EQ(tally.misidentified, 0) << pass;
    EXPECT_EQ(tally.taken_as_clip_art, 0) << pass;
  }
}

}  // namespace
}  // namespace meldix::cli
