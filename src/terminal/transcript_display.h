#pragma once
// The real display when standard output is not a terminal: a plain transcript. Every row the
// console ends, as its glyphs in UTF-8, trailing blanks removed, one "\n" each; never an escape
// sequence, a bell or a raw control byte. A transcript that cannot be written is a failure of
// writing like any other. Depends on the rest of the terminal layer and base/ only.

#include <chrono>
#include <string>
#include <string_view>

#include "terminal/terminal.h"
#include "terminal/text_screen.h"

namespace meldix::terminal {

class TranscriptDisplay : public Display {
 public:
  explicit TranscriptDisplay(int output_fd);
  // Writes out the rows still gathered; a failure then is given up (nothing is left to report
  // it to).
  ~TranscriptDisplay() override;
  TranscriptDisplay(const TranscriptDisplay&) = delete;
  TranscriptDisplay& operator=(const TranscriptDisplay&) = delete;

  // The screen itself is not shown; with `now` the rows gathered so far are written out.
  // Throws base::Failure (the error of the write, "Disk full" for a full disk) the first time a
  // write fails, unless the run is ending; from then on rows are dropped.
  void Update(TextScreen& screen, bool now) override;
  // Gathers the row; rows go out in blocks, and at least at the frame rate so that a transcript
  // being followed stays current. Throws as Update does.
  void RowEnded(std::string_view row_bytes) override;
  void Beep() override {}
  void EndOfRun() override { run_ending_ = true; }

 private:
  // Writes out the rows gathered. Returns the errno of the first write that fails, 0 otherwise
  // (from then on rows are dropped, and 0 returned).
  int Flush() noexcept;
  // Flush(), with a failure thrown unless the run is ending.
  void FlushOrReport();

  int output_fd_;
  std::string transcript_;
  std::chrono::steady_clock::time_point last_flush_{};
  unsigned rows_since_clock_check_ = 0;
  bool run_ending_ = false;
  bool failed_ = false;
};

}  // namespace meldix::terminal
