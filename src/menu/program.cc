#include "menu/program.h"

#include "base/error.h"
#include "catalogue/session.h"
#include "menu/main_menu.h"

namespace meldix::menu {

namespace {
constexpr int kBreakStatus = 130;
}  // namespace

// The only place where failures and breaks are caught. The try block encloses the whole menu,
// so by the time a handler runs every file a conversion had open has been closed and every
// incomplete target removed.
int RunProgram(console::Console& console, files::WorkingDirectory& directory) {
  catalogue::Session session(console, directory);
  int status = 0;
  try {
    status = MainMenu(session);
    // Inside: the last frame is written here, and a transcript that cannot take it is a
    // failure like any other.
    console.EndProgram();
  } catch (const base::Failure& failure) {
    console.FatalErrorReport(failure.number());
    return static_cast<int>(failure.number());
  } catch (const base::Break&) {
    console.BreakReport();
    return kBreakStatus;
  }
  return status;
}

}  // namespace meldix::menu
