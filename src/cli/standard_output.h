#pragma once
// Standard output as the commands write their data to it (a listing, JSON, drawn graphics, the
// help): a buffered stream over the descriptor that remembers the first write that failed, so
// that a full device or a closed pipe is an error of the run, not a silently cut result.
// Depends on terminal/ (writing to a stream that may be non-blocking) and the standard library.

#include <array>
#include <ostream>
#include <streambuf>

namespace meldix::cli {

class StandardOutput {
 public:
  // REQUIRES: `fd` stays open until Finish().
  explicit StandardOutput(int fd);
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  std::ostream& stream() { return stream_; }

  // Writes out what is buffered and closes the descriptor. Returns 0, or the errno of the first
  // write (or of the close) that failed; after a failed write nothing more is written.
  int Finish();

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(int fd);
    int error() const { return error_; }
    // Writes out what is buffered. False once a write has failed.
    bool WriteOut();

   protected:
    int_type overflow(int_type c) override;
    int sync() override;

   private:
    int fd_;
    int error_ = 0;
    std::array<char, 1 << 16> bytes_;  // not cleared: its pages are touched only when written
  };

  int fd_;
  Buffer buffer_;
  std::ostream stream_;
};

}  // namespace meldix::cli
