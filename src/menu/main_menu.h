#pragma once
// The program's only loop: the title screen with the menu, one key, the chosen conversion or
// notice, and again, until the user picks the end; then the closing notice. The title screen and
// the closing notice are written straight into the screen cells, not through the cursor.
// Depends on the conversions, the catalogue's Session and the console.

#include "catalogue/session.h"

namespace meldix::menu {

// Returns after the closing notice has been drawn and the cursor put on row 24 (key 6, or the
// input ending while the menu waits for a key); the caller then ends the program with the
// status returned: 1 when a conversion chosen in the run found no library (none of its kind,
// or "File does not exist"), else 0. Failures and breaks of the conversions pass through.
int MainMenu(catalogue::Session& session);

}  // namespace meldix::menu
