#pragma once
// The graphic name table, and the name phase of every conversion that fills it: read the chosen
// library's name file, count and clean the 16-byte graphic names into session.name_table, list
// them, and narrow the console viewport so that the progress lines scroll below the listing.
// The table itself depends on the formats layer's record size only; the phase runs on a Session
// and asks the format table (formats::LibraryFormat) for the library's title and name cleaning.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "formats/library_reader.h"
#include "imaging/graphic.h"

namespace meldix::catalogue {

struct Session;

// The cleaned 16-byte graphic names of the library loaded last, numbered from 1. Held as one
// block of bytes, so that a library of many thousand graphics costs 16 bytes a name.
class NameTable {
 public:
  static constexpr std::size_t kNameBytes = imaging::kNameRecordBytes;

  // Takes `records` (whole 16-byte records, in order) as the table's names; the previous
  // contents are dropped.
  void Adopt(std::string records) { bytes_ = std::move(records); }
  int size() const { return static_cast<int>(bytes_.size() / kNameBytes); }
  // All the names, one 16-byte record after the other.
  std::string_view Records() const { return bytes_; }
  // REQUIRES: 1 <= index <= size().
  std::string_view Entry(int index) const {
    return std::string_view(bytes_).substr(Offset(index), kNameBytes);
  }
  std::span<char, kNameBytes> MutableEntry(int index) {
    return std::span<char, kNameBytes>(bytes_.data() + Offset(index), kNameBytes);
  }

 private:
  static std::size_t Offset(int index) { return static_cast<std::size_t>(index - 1) * kNameBytes; }
  std::string bytes_;
};

// The number of whole 16-byte records in a name file of `length_bytes` bytes; the bytes of a
// partial last record are ignored. More than 32,767 records: Failure(kOverflow).
int GraphicCount(std::uint64_t length_bytes);

// Loads, cleans (as the format of `layout` lists its names) and lists the names of
// `name_file_path` into session.name_table and sets the viewport for the progress lines below
// the listing; returns GraphicCount. A name file of more than 32,767 records is
// Failure(kOverflow) before anything is printed. With `empty_row_after_reading` (choices 1 and
// 3) the empty row under the count line is printed after the names are read, otherwise
// (choices 2 and 4) before.
int LoadNameTable(Session& session, formats::LibraryLayout layout, std::string_view title,
                  std::string_view name_file_path, bool empty_row_after_reading);

}  // namespace meldix::catalogue
