#pragma once
// Choosing the source library of a conversion: list the libraries of one kind in the working
// directory, ask for a name, build and test its paths (and, for the PrintMaster to Print Shop
// conversion, name a Print Shop target that does not exist yet). Results go into
// session.selection; an empty base name means that no library was chosen.

#include <string>
#include <string_view>

#include "catalogue/session.h"

namespace meldix::catalogue {

// A found file name (12 bytes, blank-filled) as a 16-column listing entry: trailing blanks
// removed, the four-character extension cut, blanks up to 16.
std::string FormatListEntry(std::string_view entry);

void SelectPrintShopLibrary(Session& session);
void SelectPrintMasterLibrary(Session& session);
void SelectPrintMasterForPrintShop(Session& session);

}  // namespace meldix::catalogue
