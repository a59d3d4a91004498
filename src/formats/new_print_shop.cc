// The New Print Shop's libraries: identification and the reader.

#include "formats/new_print_shop.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.h"
#include "base/problem.h"
#include "formats/format.h"
#include "formats/libraries.h"
#include "formats/library_format.h"

namespace meldix::formats {
namespace {

// The graphics count from the header, low byte first: bytes 44 and 1 give 44 + 256 = 300. The
// casts to an unsigned byte keep values from 128 up from turning negative where char is signed.
// REQUIRES: at least 10 bytes.
std::size_t Count(std::string_view pog_bytes) {
  return static_cast<std::uint8_t>(pog_bytes[8]) |
         (std::size_t{static_cast<std::uint8_t>(pog_bytes[9])} << 8);
}

// The length is checked first because the subtraction is unsigned and would wrap for a name
// shorter than four characters. The tail is exactly as long as the extension, so a match on its
// start is a match on all of it.
bool HasPogExtension(std::string_view file_name) {
  constexpr std::string_view kExtension = ".POG";
  return file_name.size() >= kExtension.size() &&
         base::StartsWithNoCase(file_name.substr(file_name.size() - kExtension.size()), kExtension);
}

std::string GraphicsText(std::size_t count) {
  return base::WithThousands(count) + (count == 1 ? " graphic" : " graphics");
}

// The header's count against the whole records the file holds.
// REQUIRES: pog_bytes holds the header.
std::optional<base::Problem> CountProblem(std::string_view pog_bytes) {
  const std::size_t count = Count(pog_bytes);
  // The division drops a cut last record: a file of 682 bytes has 672 after its header, which is
  // one whole record.
  const std::size_t records = (pog_bytes.size() - kNewPrintShopHeaderBytes) / kPrintShopRecordBytes;
  if (count == records) return std::nullopt;
  return base::Problem{false, "the header says " + GraphicsText(count) +
                                  " (bytes 8-9) but the file holds " +
                                  base::WithThousands(records)};
}

}  // namespace

int IdentifyNewPrintShop(std::string_view pog_bytes, std::string_view file_name) {
  const bool extension = HasPogExtension(file_name);
  // The length test must come first, as it guards both the unsigned subtractions and the read of
  // bytes 8 and 9. A bare header of 10 bytes with a count of 0 passes as an empty library; 1,154
  // bytes need a count of 2.
  const bool content =
      pog_bytes.size() >= kNewPrintShopHeaderBytes &&
      (pog_bytes.size() - kNewPrintShopHeaderBytes) % kPrintShopRecordBytes == 0 &&
      Count(pog_bytes) == (pog_bytes.size() - kNewPrintShopHeaderBytes) / kPrintShopRecordBytes;
  if (content) return extension ? 100 : 90;
  return extension ? 40 : 0;
}

LibraryContents ReadNewPrintShopLibrary(std::string_view pog_bytes, std::string_view pnm_bytes) {
  if (pog_bytes.size() < kNewPrintShopHeaderBytes) {
    LibraryContents contents;
    contents.problems.push_back({false, "the file holds " + base::WithThousands(pog_bytes.size()) +
                                            " bytes, fewer than the 10 of its header"});
    return contents;
  }
  // The names go first here, the reverse of this function's own parameters. The whole file is
  // passed with the header's length, so that reported positions count from the file's first byte.
  LibraryContents contents = ReadPrintShopLibraryAt(pnm_bytes, pog_bytes, kNewPrintShopHeaderBytes);
  // Put in front of the pair's problems, since callers expect the header's first. A wrong count is
  // only reported; it does not change which records are read.
  if (std::optional<base::Problem> problem = CountProblem(pog_bytes)) {
    contents.problems.insert(contents.problems.begin(), std::move(*problem));
  }
  return contents;
}

RecordFiles NewPrintShopRecordFiles(const SourceBytes& source) {
  const std::string_view pog_bytes = source.second;
  if (pog_bytes.size() < kNewPrintShopHeaderBytes) return {};
  // The header is cut off the records, so its length goes along separately to let positions still
  // refer to the whole file.
  RecordFiles files{
      source.first, pog_bytes.substr(kNewPrintShopHeaderBytes), kNewPrintShopHeaderBytes, {}};
  if (std::optional<base::Problem> problem = CountProblem(pog_bytes)) {
    files.header_problems.push_back(std::move(*problem));
  }
  return files;
}

namespace {

// ---- The row: read only, its records carried into Print Shop and PrintMaster libraries. ----

void ReadNewPrintShop(const SourceBytes& source, ReadSink& sink) {
  // The source holds the name file first and the data file second, while the reader takes them the
  // other way round.
  LibraryContents contents = ReadNewPrintShopLibrary(source.second, source.first);
  SendGraphics(std::move(contents.graphics), std::move(contents.problems), sink);
}

constexpr std::array<std::string_view, 1> kNewPrintShopAliases{"nps"};
constexpr std::array<std::string_view, 1> kPnm{"pnm"};
constexpr std::array<std::string_view, 1> kPog{"pog"};
// The row below points to this, and a constant expression can only hold the address of an object
// with static storage.
constexpr Reader kNewPrintShopReader{.identify = IdentifyNewPrintShop, .read = ReadNewPrintShop};

}  // namespace

// The extern declaration in the header gives this constant external linkage; without it, constexpr
// would make it local to this file. The name file is the main one of the pair and the data file
// its partner, matching the order in SourceBytes.
constexpr Format kNewPrintShopFormat{
    .key = "newprintshop",
    .aliases = kNewPrintShopAliases,
    .title = "New Print Shop",
    .files = {.extensions = kPnm, .pair_extensions = kPog},
    .holds = Holds::kLibrary,
    .limits = {.fixed_width = kPrintShopWidthPixels,
               .fixed_height = static_cast<int>(kPrintShopRows),
               .stated = "a New Print Shop graphic (88 x 52)"},
    .reader = &kNewPrintShopReader,
    .not_written =
        "New Print Shop libraries are read only: the first 8 bytes of a .POG file are "
        "not known, so a file written could not be trusted to load",
    .records = {.carried = true,
                .layout = LibraryLayout::kPrintShop,
                .first_record_offset = kNewPrintShopHeaderBytes,
                .files = NewPrintShopRecordFiles},
};

}  // namespace meldix::formats
