#pragma once
// The program's conversion state on a fresh temporary directory: a console fixture, a working
// directory on the temporary directory and a catalogue Session on both, for running the phases
// and conversions in-process. Depends on the catalogue session (users link meldix_catalogue,
// which the meldix_program_fixture target brings).

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.h"
#include "catalogue/session.h"
#include "files/working_directory.h"
#include "support/console_fixture.h"
#include "support/failure.h"
#include "support/temp_directory.h"

namespace meldix::testing {

template <typename KeyboardType = ScriptedKeyboard>
struct BasicProgramFixture : BasicConsoleFixture<KeyboardType> {
  // The working directory is `root` when given (an existing directory), else the temporary one.
  explicit BasicProgramFixture(std::string_view typed = "", std::string root = "")
      : BasicConsoleFixture<KeyboardType>(typed),
        directory(root.empty() ? temp.str() : std::move(root)) {}

  TempDirectory temp;
  files::WorkingDirectory directory;
  catalogue::Session session{this->console, directory};
};

using ProgramFixture = BasicProgramFixture<>;

}  // namespace meldix::testing
