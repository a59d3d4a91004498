#pragma once
// The error numbers of the failure model for the errno values of host file calls: opening a
// source, and creating or putting in place a target. Depends on base/ only.

#include <string>

#include "base/error.h"

namespace meldix::files {

// Missing file 53 (76 when its directory is missing too), missing directory 76, no permission
// or a directory 75, name too long or not valid on the host 64, no handle 67, other 57.
base::ErrorNumber OpeningError(int error, const std::string& host_path);
// As OpeningError, and: missing directory 76, read-only file system or a running program's
// file 70, no space 61.
base::ErrorNumber CreatingError(int error, const std::string& host_path);
// A failed write: base::WritingError.

}  // namespace meldix::files
