#pragma once
// Every command of the command line, in the order `meldix --help` lists them. Depends on
// command.h.

#include <memory>
#include <vector>

#include "cli/command.h"

namespace meldix::cli {

// A fresh object of every command.
std::vector<std::unique_ptr<Command>> MakeCommands();

}  // namespace meldix::cli
