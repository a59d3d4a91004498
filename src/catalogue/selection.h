#pragma once
// Choosing the source library of a conversion: list the libraries of one kind in the working
// directory, ask for a name, build and test its paths (and, for the PrintMaster to Print Shop
// conversion, name a Print Shop target that does not exist yet). Results go into
// session.selection; an empty base name means that no library was chosen.

#include <string>
#include <string_view>

#include "catalogue/outcome.h"
#include "catalogue/session.h"

namespace meldix::catalogue {

// A found file name (12 bytes, blank-filled) as a 16-column listing entry: trailing blanks
// removed, the four-character extension cut, blanks up to 16.
std::string FormatListEntry(std::string_view entry);

// The base name (no extension) of the Print Shop library made from the PrintMaster library
// `base`, by the one naming rule of both faces (naming::LibraryTargetBase): the file-name part
// of `base` (after its last `/` or `\`) when it begins with the bytes "gr", else "gr" and its
// first six bytes, an extension of the pair (".nam", ".dat", in any case) at its end dropped
// first. The target lies in the working directory whatever directory the source was typed
// with. "clipart" -> "grclipar", "GRAPHICS" -> "grGRAPHI", "grandmothers" -> "grandmothers",
// "grbirds.nam" -> "grbirds", "birds.DAT" -> "grbirds", "" -> "gr".
std::string PrintShopTargetBase(std::string_view base);

// Whether a library pair to be written is taken: anything of either name exists, readable or
// not, a directory included, so that neither file is ever overwritten without a question.
bool PairTaken(files::WorkingDirectory& directory, std::string_view name_path,
               std::string_view data_path);

// Each selection succeeds only when both files of the typed library can be opened for reading;
// otherwise it prints "File does not exist" and empties the base (the paths keep the answer).
// The result tells a library chosen (base not empty) from an empty answer and from no library
// found (the no-library message or "File does not exist").
SelectionEnd SelectPrintShopLibrary(Session& session);
SelectionEnd SelectPrintMasterLibrary(Session& session);
// Also sets NewNamPath and NewDatPath to a Print Shop pair of which neither name is taken,
// asking for a new name as long as one is. An empty answer there that leaves the base empty
// (its "gr" pair free) is a cancel.
SelectionEnd SelectPrintMasterForPrintShop(Session& session);

}  // namespace meldix::catalogue
