#pragma once
// A Session for the catalogue's tests: a scripted keyboard, a recording display, a console on
// the whole screen and a working directory in a fresh temporary directory. Test code only.

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/session.h"
#include "console/console.h"
#include "platform/working_directory.h"
#include "support/fake_terminal.h"
#include "support/temp_directory.h"

namespace meldix::catalogue {

struct TestSession {
  explicit TestSession(std::string_view typed = "")
      : keyboard(typed),
        console(display, keyboard, {false}),
        directory(temp.str()),
        session(console, directory) {
    console.SetView(1, 25);
    console.ClearView();
  }

  // Rows 1 to 25 as plain text, trailing blanks removed.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(testing::TrimmedRow(console.screen(), row));
    return rows;
  }

  testing::TempDirectory temp;
  testing::ScriptedKeyboard keyboard;
  testing::RecordingDisplay display;
  console::Console console;
  platform::WorkingDirectory directory;
  Session session;
};

}  // namespace meldix::catalogue
