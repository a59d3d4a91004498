#include "terminal/transcript_display.h"

#include "base/cp437.h"
#include "base/error.h"
#include "terminal/stream_write.h"

namespace meldix::terminal {
namespace {

constexpr auto kFlushInterval = std::chrono::milliseconds(30);
constexpr std::size_t kBlockBytes = 64 * 1024;
// A conversion ends thousands of rows a second: the clock is looked at every few rows only.
constexpr unsigned kRowsBetweenClockChecks = 32;

}  // namespace

TranscriptDisplay::TranscriptDisplay(int output_fd) : output_fd_(output_fd) {}

TranscriptDisplay::~TranscriptDisplay() { Flush(); }

void TranscriptDisplay::Update(TextScreen& screen, bool now) {
  screen.ForgetScrolls();
  if (now) FlushOrReport();
}

void TranscriptDisplay::RowEnded(std::string_view row_bytes) {
  if (failed_) return;
  // Byte 0 shows as a blank, so it is trimmed with the blanks.
  std::size_t length = row_bytes.size();
  while (length > 0 && (row_bytes[length - 1] == ' ' || row_bytes[length - 1] == '\0')) --length;
  base::AppendGlyphsUtf8(transcript_, row_bytes.substr(0, length));
  transcript_ += '\n';
  if (transcript_.size() >= kBlockBytes ||
      (++rows_since_clock_check_ % kRowsBetweenClockChecks == 0 &&
       std::chrono::steady_clock::now() - last_flush_ >= kFlushInterval)) {
    FlushOrReport();
  }
}

void TranscriptDisplay::FlushOrReport() {
  const int error = Flush();
  // Never while the program is already ending: the report of this failure goes to the same
  // transcript, which takes nothing now.
  if (error != 0 && !run_ending_) throw base::Failure(base::WritingError(error));
}

int TranscriptDisplay::Flush() noexcept {
  last_flush_ = std::chrono::steady_clock::now();
  int error = 0;
  if (!failed_) {
    error = WriteAllWaiting(output_fd_, transcript_);
    failed_ = error != 0;
  }
  transcript_.clear();
  return error;
}

}  // namespace meldix::terminal
