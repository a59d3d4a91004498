#pragma once
// How a library selection and a whole conversion ended, as the menu needs to know it: to say in
// one line what was done before it returns, and to give the program's exit status. Plain values;
// depends on the standard library only.

#include <string>

namespace meldix::catalogue {

// The end of a library selection.
enum class SelectionEnd {
  kChosen,
  kCancelled,  // an empty answer: the user's own choice
  kNoLibrary,  // no library of the kind on the directory, or "File does not exist"
};

struct ConversionOutcome {
  enum class End {
    kCancelled,  // an empty answer at the library prompt or at an existing-target question
    kNoLibrary,  // the selection found no library: nothing converted
    kLibrary,    // a library pair written: `name_path` and `data_path`
    kPictures,   // a picture written for every graphic
  };
  End end = End::kCancelled;
  int graphic_count = 0;     // graphics in the source library
  int graphics_written = 0;  // graphics in the library written, or pictures written
  std::string name_path{};
  std::string data_path{};
};

// The outcome of a conversion that ends with its selection. REQUIRES: `end` is not kChosen.
inline ConversionOutcome NotSelected(SelectionEnd end) {
  return ConversionOutcome{.end = end == SelectionEnd::kNoLibrary
                                      ? ConversionOutcome::End::kNoLibrary
                                      : ConversionOutcome::End::kCancelled};
}

}  // namespace meldix::catalogue
