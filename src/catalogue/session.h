#pragma once
// The state that the phases of a conversion hand to each other: the selection variables (set by
// the library selection, read by the name phase and the conversions) and the graphic name table
// (filled by the name phase, read by the conversions), with the console and working directory
// they run on. One Session lives as long as the program; every test makes a fresh one.
// Depends on the console and files layers.

#include <string>

#include "catalogue/name_table.h"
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

struct Session {
  Session(console::Console& console_in, files::WorkingDirectory& directory_in)
      : console(console_in), directory(directory_in) {}
  console::Console& console;
  files::WorkingDirectory& directory;
  Selection selection;
  NameTable name_table;
};

}  // namespace meldix::catalogue
