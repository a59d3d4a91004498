/*
 * Translates errno values into DOS error numbers by switch. CreatingError handles the cases that
 * differ for a target and passes the rest to OpeningError, so a change there affects both. ENOENT
 * on opening needs a second look at the host to tell a missing file from a missing directory.
 */
#include "files/host_errors.h"

#include <sys/stat.h>

#include <cerrno>

namespace meldix::files {
namespace {

// Trailing slashes are skipped before the parent is cut off: "a/b/" gives "a", "/c" gives "/", and
// "c" gives ".". An empty path or one of slashes alone also falls back to ".".
bool ParentIsDirectory(const std::string& host_path) {
  const std::size_t end = host_path.find_last_not_of('/');
  const std::size_t slash = end == std::string::npos ? end : host_path.rfind('/', end);
  const std::string parent = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : host_path.substr(0, slash);
  struct stat status {};
  return ::stat(parent.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

base::ErrorNumber OpeningError(int error, const std::string& host_path) {
  switch (error) {
    case ENOENT:
      return ParentIsDirectory(host_path) ? base::ErrorNumber::kFileNotFound
                                          : base::ErrorNumber::kPathNotFound;
    case ENOTDIR:
      return base::ErrorNumber::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
      return base::ErrorNumber::kPathFileAccessError;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return base::ErrorNumber::kBadFileName;
    case EMFILE:
    case ENFILE:
      return base::ErrorNumber::kTooManyFiles;
    default:
      return base::ErrorNumber::kDeviceIoError;
  }
}

base::ErrorNumber CreatingError(int error, const std::string& host_path) {
  switch (error) {
    // A target need not exist beforehand, so ENOENT here points to the directory and no parent
    // test is made.
    case ENOENT:
      return base::ErrorNumber::kPathNotFound;
    case EROFS:
    case ETXTBSY:  // a running program's file: a lock held by another program
      return base::ErrorNumber::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return base::ErrorNumber::kDiskFull;
    default:
      return OpeningError(error, host_path);
  }
}

}  // namespace meldix::files
