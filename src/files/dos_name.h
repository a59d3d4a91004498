#pragma once
// The DOS rules for names that the file layer applies on a Linux file system: case folding,
// drive prefixes, splitting a path at either separator, and the wildcard match of a directory
// search. Names are code page 437 bytes. Pure byte-string functions: no I/O; depends on base/.

#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace meldix::files {

// The case of a name: the ASCII letters, and the accented letters that code page 437 holds in
// both cases (é and É, ä and Ä, ç and Ç, ...); every other byte stays as it is, so "café" is
// "CAFÉ" in upper case and "â" stays "â".
std::string FoldCase(std::string_view name);
std::string UpperCase(std::string_view name);

// True for a drive letter and a colon at the start ("A:", "c:CLIP").
using base::HasDrivePrefix;

// A name split at `/` and `\`. Empty components (doubled or leading separators) are dropped;
// `absolute` says whether the name began with a separator and `trailing_separator` whether it
// ended with one (so "dir/" still names a directory, not a file).
struct PathComponents {
  bool absolute = false;
  bool trailing_separator = false;
  std::vector<std::string> components;
};
PathComponents SplitPath(std::string_view name);

// The DOS wildcard match of a search pattern against one directory entry, without regard to
// case. Pattern and name are split at their last dot into a name field and an extension; in
// each field `*` matches the rest of the field, whatever its length, and `?` matches one
// character, or nothing once the name's field has ended. A literal must meet the same
// character, and a field of the name may not be longer than its pattern field unless a `*`
// covers the rest. So "gr******.dat" matches GR.DAT and GRANDMOTHERS.DAT, "????.nam" matches
// AB.NAM but not ABCDE.NAM, and a name without extension never matches the extension "dat".
bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace meldix::files
