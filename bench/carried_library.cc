// A library carried into another format without decoding, by the pieces convert uses for it
// (formats/carried_library.h) but without the command line around them: the two files mapped,
// each record's header, bytes and trailing byte gathered straight from the mapping, the names
// made alone, the pair staged and placed. bench/run.py times it against cp and against
// convert, to show what the command line adds to the carried path.
// Usage: carried_library SOURCE.NAM SOURCE.DAT TARGET.SDR TARGET.SHP

#include "table/carried_library.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "files/mapped_file.h"
#include "files/staged_file.h"
#include "table/format_table.h"

int main(int argc, char** argv) {
  using meldix::files::MappedFile;
  using meldix::files::StagedGroup;
  if (argc != 5) return 2;
  constexpr std::size_t kMostBytes = std::size_t{256} << 20;
  MappedFile names;
  MappedFile data;
  if (names.Open(argv[1], kMostBytes) != 0 || data.Open(argv[2], kMostBytes) != 0) return 1;
  const auto carried = meldix::table::CarryLibrary(*meldix::table::FormatNamed("ps"),
                                                   *meldix::table::FormatNamed("pm"),
                                                   {names.bytes(), data.bytes(), argv[1]});
  if (!carried) return 1;
  StagedGroup group;
  int name_fd = -1;
  int data_fd = -1;
  if (group.Add(argv[3], &name_fd) != 0 ||
      StagedGroup::WriteAll(name_fd, carried->name_file) != 0 ||
      group.Add(argv[4], &data_fd) != 0) {
    std::fputs("carried_library: not written\n", stderr);
    return 1;
  }
  // A window at a time, as convert writes it, the source's pages behind it let go.
  const int error = meldix::table::ForEachDataWindow(
      *carried, meldix::table::kCarriedWindowRecords,
      [&](std::span<const std::string_view> window) {
        if (const int failed = StagedGroup::WriteGathered(data_fd, window); failed != 0) {
          return failed;
        }
        for (std::size_t i = window.size(); i-- > 0;) {
          if (window[i].size() == 572) {  // the window's last record, in the mapping
            data.DoneBefore(static_cast<std::size_t>(window[i].data() + window[i].size() -
                                                     data.bytes().data()));
            break;
          }
        }
        return 0;
      });
  if (error != 0) return 1;
  if (group.Place(meldix::files::Placement::kNew, nullptr) != 0) {
    std::fputs("carried_library: not written\n", stderr);
    return 1;
  }
  return 0;
}
