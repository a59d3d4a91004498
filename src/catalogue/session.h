#pragma once
// The state that the phases of a conversion hand to each other: the selection variables (set by
// the library selection, read by the name phase and the conversions) and the graphic name table
// (filled by the name phase, read by the conversions), with the console and working directory
// they run on. One Session lives as long as the program; every test makes a fresh one.
// Depends on the console and files layers.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "files/working_directory.h"

namespace meldix::catalogue {

// Byte strings, empty at start; an empty base name means that no library was chosen.
struct Selection {
  std::string PrintShopBase;
  std::string PsNamPath;
  std::string PsDatPath;
  std::string PrintMasterBase;
  std::string PmSdrPath;
  std::string PmShpPath;
  std::string NewNamPath;
  std::string NewDatPath;
};

// The cleaned 16-byte graphic names of the library loaded last, numbered from 1. Held as one
// block of bytes, so that a library of many thousand graphics costs 16 bytes a name.
class NameTable {
 public:
  static constexpr std::size_t kNameBytes = 16;

  // Takes `records` (whole 16-byte records, in order) as the table's names; the previous
  // contents are dropped.
  void Adopt(std::string records) { bytes_ = std::move(records); }
  int size() const { return static_cast<int>(bytes_.size() / kNameBytes); }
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

struct Session {
  Session(console::Console& console_in, files::WorkingDirectory& directory_in)
      : console(console_in), directory(directory_in) {}
  console::Console& console;
  files::WorkingDirectory& directory;
  Selection selection;
  NameTable name_table;
};

}  // namespace meldix::catalogue
