#pragma once
// The program's failure model: one exception type that carries the error number printed by the
// fatal error report, and one for a break (Ctrl-C in a line entry, or input that ends while the
// program waits for an answer). Both are thrown by the terminal, files and console layers and
// caught in exactly one place, at the top of the program. Depends on nothing but the standard
// library.

#include <exception>
#include <string_view>

namespace meldix::base {

enum class ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfStringSpace = 14,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kAdvancedFeatureUnavailable = 73,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The report's text for an error number, e.g. "Disk full" for kDiskFull.
std::string_view ErrorMessage(ErrorNumber number);

// The error number of a write (or the close that completes it) that failed with the system's
// `error`: a full disk (no space, quota, file-size limit) is "Disk full", anything else a device
// error.
ErrorNumber WritingError(int error);

// A failure that ends the program through the fatal error report.
class Failure : public std::exception {
 public:
  explicit Failure(ErrorNumber number) : number_(number) {}
  ErrorNumber number() const { return number_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
};

// The user broke off the program (Ctrl-C in a line entry, or the input ended mid-question).
class Break : public std::exception {
 public:
  const char* what() const noexcept override { return "*Break*"; }
};

}  // namespace meldix::base
