/*
 * Runs a Reporter against a string stream and compares the exact text and the exit status. The
 * cases cover source order, filtering by verbosity, and the progress bar switched on and left off.
 * The bar case depends on real time, since a thread of the Reporter's own draws it.
 */
#include "cli/report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

namespace meldix::cli {
namespace {

TEST(Reporter, WritesSourcesInTheirOrderWhateverOrderTheyComplete) {
  std::ostringstream error;
  Reporter reporter(error, Verbosity::kNormal);
  reporter.BeginSources(3);
  SourceLog third;
  third.Warning("third");
  reporter.Complete(2, std::move(third));
  SourceLog second;
  second.Problem("second");
  second.Wrote("second wrote");  // -v only
  reporter.Complete(1, std::move(second));
  // Sources 1 and 2 are complete, but 0 is not, so both are still held back.
  EXPECT_EQ(error.str(), "");
  reporter.Complete(0, SourceLog{});
  EXPECT_EQ(error.str(), "second\nthird\n");
  EXPECT_EQ(reporter.status(), ExitStatus::kSomethingFailed);
}

TEST(Reporter, QuietShowsProblemsAndWarningsOnly) {
  std::ostringstream error;
  Reporter reporter(error, Verbosity::kQuiet);
  reporter.BeginSources(1);
  SourceLog log;
  log.Wrote("wrote X");
  log.Warning("long name");
  reporter.Complete(0, std::move(log));
  reporter.Note("Written: 1 picture.");
  EXPECT_EQ(error.str(), "long name\n");
  EXPECT_EQ(reporter.status(), ExitStatus::kDone);
}

// On a terminal, once the run has lasted its moment, the bar is drawn on one line, taken away
// for each message and drawn again, and removed at the end.
TEST(Reporter, DrawsAProgressBarOnATerminalAndRemovesIt) {
  std::ostringstream error;
  {
    Reporter reporter(error, Verbosity::kNormal,
                      {.enabled = true, .columns = 80, .delay = std::chrono::milliseconds(0)});
    reporter.BeginProgress(2000);
    reporter.Advance(1000);
    // The loop wakes about every 100 ms and the delay is 0, so this leaves time for the bar to be
    // drawn before the problem line has to clear it.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    reporter.Problem("a problem");
    reporter.EndProgress();
    reporter.Note("Written: 1,000 pictures.");
  }
  const std::string text = error.str();
  EXPECT_NE(text.find("1,000 of 2,000 graphics"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\033[Ka problem\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\r\033[KWritten: 1,000 pictures.\n")) << text;
  // Measures from each carriage return to the next line end or return. A bar of at most 79
  // characters, the return itself and the three bytes of the erase sequence make 83, under the 90
  // allowed.
  for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) {
    const std::size_t end = text.find_first_of("\r\n", at + 1);
    EXPECT_LT((end == std::string::npos ? text.size() : end) - at, 90u);  // within the width
  }
}

TEST(Reporter, NoBarWhenNotATerminal) {
  std::ostringstream error;
  Reporter reporter(error, Verbosity::kNormal);
  reporter.BeginProgress(10);
  reporter.Advance(10);
  reporter.EndProgress();
  EXPECT_EQ(error.str(), "");
}

}  // namespace
}  // namespace meldix::cli
