// A Print Shop library carried into a PrintMaster pair without decoding, as the streamed
// conversion will do it once it is in the command line: the data file mapped, each record's
// header, bytes and trailing byte gathered straight from the mapping, the names padded alone,
// the pair staged and placed as convert places it. bench/run.py times it against cp, to show
// what that path gives before it is wired in.
// Usage: carried_library SOURCE.NAM SOURCE.DAT TARGET.SDR TARGET.SHP

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "files/mapped_file.h"
#include "files/staged_file.h"
#include "formats/carried_records.h"

int main(int argc, char** argv) {
  using meldix::files::MappedFile;
  using meldix::files::StagedGroup;
  using meldix::formats::RecordLayout;
  if (argc != 5) return 2;
  constexpr std::size_t kMostBytes = std::size_t{256} << 20;
  MappedFile names;
  MappedFile data;
  if (names.Open(argv[1], kMostBytes) != 0 || data.Open(argv[2], kMostBytes) != 0) return 1;
  const std::size_t records = meldix::formats::WholeRecords(RecordLayout::kPrintShop, data.bytes(),
                                                            names.bytes().size() / 16);
  const auto pieces = meldix::formats::CarriedDataPieces(
      RecordLayout::kPrintShop, RecordLayout::kPrintMaster, data.bytes(), records);
  if (!pieces) return 1;
  const std::string name_file = meldix::formats::CarriedNameFile(
      RecordLayout::kPrintShop, RecordLayout::kPrintMaster, names.bytes(), records,
      meldix::formats::CarriedNames::kPaddedForTarget);
  StagedGroup group;
  int name_fd = -1;
  int data_fd = -1;
  if (group.Add(argv[3], &name_fd) != 0 || StagedGroup::WriteAll(name_fd, name_file) != 0 ||
      group.Add(argv[4], &data_fd) != 0) {
    std::fputs("carried_library: not written\n", stderr);
    return 1;
  }
  // A window at a time, the source's pages behind it let go.
  constexpr std::size_t kWindowPieces = 3 * 1024;
  const std::span<const std::string_view> all(*pieces);
  for (std::size_t at = 0; at < all.size(); at += kWindowPieces) {
    const auto window = all.subspan(at, std::min(kWindowPieces, all.size() - at));
    if (StagedGroup::WriteGathered(data_fd, window) != 0) return 1;
    const std::string_view last = window[window.size() - 2];  // the last record's bytes
    data.DoneBefore(static_cast<std::size_t>(last.data() + last.size() - data.bytes().data()));
  }
  if (group.Place(meldix::files::Placement::kNew, nullptr) != 0) {
    std::fputs("carried_library: not written\n", stderr);
    return 1;
  }
  return 0;
}
