#pragma once
// A builder of the Newsroom's clip-art disks written byte by byte from their layout: the index
// and location table on track 34, pieces put at a track, sector and offset of one's choosing
// (their bytes go on across sectors and tracks, past track 17 sectors 0 and 1), in DOS order.
// Pure byte code, independent of the reader and the writer under test.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::testing {

inline std::string ClipBytes(std::initializer_list<unsigned> values) {
  std::string bytes;
  for (const unsigned value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

class ClipArtDiskBuilder {
 public:
  struct Entry {
    int track;
    int sector;
    int offset;
  };

  explicit ClipArtDiskBuilder(std::string_view disk_name = "TEST ART", int side = 1)
      : image_(143'360, '\0'), name_(disk_name), side_(side) {}

  // Page `name` of the pieces at `entries`, in table order.
  void Page(std::string_view name, std::vector<Entry> entries) {
    pages_.push_back({std::string(name), std::move(entries)});
  }
  // `bytes` written from `track`, `sector`, `offset` on, across sectors as the pieces run:
  // sector 15 goes on at the next track's sector 0, and track 17 begins at sector 2.
  Entry Put(int track, int sector, int offset, std::string_view bytes) {
    const Entry at{track, sector, offset};
    for (const char byte : bytes) {
      image_[Offset(track, sector) + static_cast<std::size_t>(offset)] = byte;
      if (++offset < 256) continue;
      offset = 0;
      if (++sector == 16) {
        sector = 0;
        ++track;
      }
      if (track == 17 && sector < 2) sector = 2;
    }
    return at;
  }
  // The image with the index and the table written (DOS order). `raw_table` in place of the
  // table made from the pages when given.
  std::string Image(const std::string* raw_table = nullptr) const {
    std::string image = image_;
    std::string index = Highed("SSI CLIP") + '\0' + Highed(name_) + '\0';
    index.resize(0x1A, '\0');
    index += static_cast<char>(side_);
    index += static_cast<char>(pages_.size());
    std::string table;
    for (const auto& [name, entries] : pages_) {
      index += Highed(name) + '\0';
      for (const Entry& entry : entries) {
        table += ClipBytes({static_cast<unsigned>(entry.track), static_cast<unsigned>(entry.sector),
                            static_cast<unsigned>(entry.offset)});
      }
      table += '\xFF';
    }
    if (raw_table != nullptr) table = *raw_table;
    image.replace(Offset(34, 0), std::min<std::size_t>(index.size(), 512), index.substr(0, 512));
    image.replace(Offset(34, 6), std::min<std::size_t>(table.size(), 2560), table.substr(0, 2560));
    return image;
  }

  static std::size_t Offset(int track, int sector) {
    return (static_cast<std::size_t>(track) * 16 + static_cast<std::size_t>(sector)) * 256;
  }
  static std::string Highed(std::string_view text) {
    std::string bytes;
    for (const char c : text) bytes += static_cast<char>(c | '\x80');
    return bytes;
  }

 private:
  struct PageEntries {
    std::string name;
    std::vector<Entry> entries;
  };
  std::string image_;
  std::string name_;
  int side_;
  std::vector<PageEntries> pages_;
};

// The header of a piece: rows y1-y2, dots x1-x2.
inline std::string ClipPieceHeader(int y1, int y2, int x1, int x2) {
  return ClipBytes({static_cast<unsigned>(y1), static_cast<unsigned>(y2), static_cast<unsigned>(x1),
                    static_cast<unsigned>(x2)});
}

}  // namespace meldix::testing
