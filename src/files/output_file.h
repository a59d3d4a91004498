#pragma once
// A target file being written, through a buffer, into a temporary file of a StagedGroup: the
// conversions write records of a few hundred bytes to files of many megabytes. Made by
// PendingTargets::Create. Depends on base/ (error numbers) and the staged files.

#include <string>
#include <string_view>

namespace meldix::files {

class StagedGroup;

// A failure on write or close is a Failure (kDiskFull, kDeviceIoError, ...). Move-only. The
// destructor closes without throwing.
class OutputFile {
 public:
  OutputFile(OutputFile&&) noexcept;
  OutputFile& operator=(OutputFile&&) noexcept;
  ~OutputFile();

  void Write(std::string_view bytes);
  // Writes out the buffer and closes; throws on failure. Closing twice does nothing.
  void Close();
  bool is_open() const { return fd_ >= 0; }

 private:
  friend class PendingTargets;
  // Writes to `fd`, a file of `group`, which closes it.
  OutputFile(StagedGroup* group, int fd);
  void Flush();
  // After a failed write: closes without writing anything more, and throws for `error`.
  [[noreturn]] void FailWriting(int error);
  // Closes without writing out the buffer: for a target that is about to be removed.
  void Abandon() noexcept;
  // Writes out what the buffer holds and closes, ignoring failures: for unwinding.
  void CloseQuietly() noexcept;
  StagedGroup* group_ = nullptr;
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace meldix::files
