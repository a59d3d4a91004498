#pragma once
// The settings of a `convert` run: what its options mean once they are checked, in the terms
// of the steps that use them (which sources are walked and how they are read, how targets are
// planned, how graphics are fitted and written). The command makes them from its options; the
// plan and the run only read them. Depends on sources.h, report.h and convert_writing.h.

#include <cstddef>
#include <string>
#include <vector>

#include "cli/convert_writing.h"
#include "cli/report.h"
#include "cli/sources.h"

namespace meldix::cli {

// --image and its options as given (image_target.h).
struct ImageOptions {
  std::string path;  // the image; empty: none (the files go to host folders)
  std::string kind;  // --image-kind: "", "prodos", "dos33", "d64" or "fat" (by the extension)
  // --image-size: "", "140k", "800k" (ProDOS), "35", "40" (tracks, D64) or "360k", "720k",
  // "1.2m", "1.44m" (PC)
  std::string size;
  bool Given() const { return !path.empty(); }
};

struct ConvertSettings {
  std::vector<std::string> source_arguments;  // SOURCE...
  // -r and -L; the folder the run writes into is among the folders never walked.
  ResolveOptions walk;
  // How sources are read and made ink for the target (--threshold, --dither, --aspect, --fit).
  LoadOptions load;
  // --graphic: the graphics kept, by number or name; none given: every graphic.
  std::vector<std::string> graphic_words;
  bool invert = false;  // --invert
  // -o as given: the folder of the pictures, or a library's base name (a folder when it ends
  // in '/' or is one); empty: the working folder.
  std::string output;
  // The output folder as messages name it, when not `output` itself: a conversion into a disk
  // image writes into a scratch folder that the user knows as the image ("clips.po/").
  std::string output_shown;
  bool flat = false;  // --flat: one library's pictures in the output folder itself
  // --split: a library out in parts of at most this many graphics; 0: whole.
  std::size_t split = 0;
  // The target, and how graphics are fitted, encoded and placed (stopped_by is the run's).
  WriteSettings write;
  // --platform was given; without it a target kind with platforms takes the sources' (the
  // first graphic's that has one), else its default.
  bool platform_given = false;
  Verbosity verbosity = Verbosity::kNormal;
  ImageOptions image;
};

// A usage error of `convert` as its line: "meldix convert: WHAT (see 'meldix convert --help')".
inline std::string ConvertUsage(const std::string& what) {
  return "meldix convert: " + what + " (see 'meldix convert --help')";
}

}  // namespace meldix::cli
