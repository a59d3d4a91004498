#pragma once
// The whole program on a given console and working directory: the main menu inside the one
// place where failures and breaks are caught, followed by the matching end. Returns the exit
// status: 0 after the closing notice (1 when a conversion chosen found no library), the error
// number after a fatal error report, 130 after a break. main.cc and the end-to-end tests both run
// it.

#include "console/console.h"
#include "files/working_directory.h"

namespace meldix::menu {

int RunProgram(console::Console& console, files::WorkingDirectory& directory);

}  // namespace meldix::menu
