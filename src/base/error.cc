/*
 * Turns error numbers into the report's texts, and the errno of a failed write into one of those
 * numbers.
 */
#include "base/error.h"

#include <cerrno>

namespace meldix::base {

// The switch has no default, so a compiler that checks enum switches can point out an enumerator
// without a text; a value cast from outside the enumeration falls through to the last return.
std::string_view ErrorMessage(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::kIllegalFunctionCall:
      return "Illegal function call";
    case ErrorNumber::kOverflow:
      return "Overflow";
    case ErrorNumber::kOutOfStringSpace:
      return "Out of string space";
    case ErrorNumber::kFileNotFound:
      return "File not found";
    case ErrorNumber::kFileAlreadyOpen:
      return "File already open";
    case ErrorNumber::kDeviceIoError:
      return "Device I/O error";
    case ErrorNumber::kDiskFull:
      return "Disk full";
    case ErrorNumber::kInputPastEndOfFile:
      return "Input past end of file";
    case ErrorNumber::kBadFileName:
      return "Bad file name";
    case ErrorNumber::kTooManyFiles:
      return "Too many files";
    case ErrorNumber::kDeviceUnavailable:
      return "Device unavailable";
    case ErrorNumber::kPermissionDenied:
      return "Permission denied";
    case ErrorNumber::kDiskNotReady:
      return "Disk not ready";
    case ErrorNumber::kDiskMediaError:
      return "Disk-media error";
    case ErrorNumber::kAdvancedFeatureUnavailable:
      return "Advanced feature unavailable";
    case ErrorNumber::kPathFileAccessError:
      return "Path/File access error";
    case ErrorNumber::kPathNotFound:
      return "Path not found";
  }
  return "Unprintable error";
}

// EFBIG can arrive here only while SIGXFSZ is ignored or handled, since its default action ends
// the process.
ErrorNumber WritingError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorNumber::kDiskFull;
    default:
      return ErrorNumber::kDeviceIoError;
  }
}

// data() serves as a C string only because each message is a whole literal, zero-terminated and
// static, so the pointer also outlives the exception.
const char* Failure::what() const noexcept { return ErrorMessage(number_).data(); }

}  // namespace meldix::base
