#include "cli/command_table.h"

namespace meldix::cli {

// One line a command: X(Name) stands for Make<Name>Command(), defined in the command's file.
#define MELDIX_FOR_EACH_COMMAND(X) \
  X(List)                          \
  X(Convert)                       \
  X(Show)                          \
  X(Sheet)

#define MELDIX_DECLARE_COMMAND(Name) std::unique_ptr<Command> Make##Name##Command();
MELDIX_FOR_EACH_COMMAND(MELDIX_DECLARE_COMMAND)
#undef MELDIX_DECLARE_COMMAND

std::vector<std::unique_ptr<Command>> MakeCommands() {
  std::vector<std::unique_ptr<Command>> commands;
#define MELDIX_MAKE_COMMAND(Name) commands.push_back(Make##Name##Command());
  MELDIX_FOR_EACH_COMMAND(MELDIX_MAKE_COMMAND)
#undef MELDIX_MAKE_COMMAND
  return commands;
}

}  // namespace meldix::cli
