#include "terminal/transcript_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>

#include "base/error.h"

namespace meldix::terminal {
namespace {

// What the transcript wrote to a pipe.
std::string Drain(int fd) {
  std::string bytes;
  std::array<char, 4096> buffer{};
  ssize_t got;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return bytes;
}

TEST(TranscriptDisplay, WritesEachEndedRowAsGlyphsWithoutTrailingBlanks) {
  std::array<int, 2> pipe_fds{};
  ASSERT_EQ(::pipe2(pipe_fds.data(), O_NONBLOCK), 0);
  {
    TranscriptDisplay transcript(pipe_fds[1]);
    TextScreen screen;
    transcript.RowEnded(std::string("\xc9\xcd Title   ", 10));
    transcript.RowEnded(std::string("name\0\0 \0", 8));
    transcript.Beep();
    transcript.RowEnded("");
    transcript.Update(screen, true);
    EXPECT_EQ(Drain(pipe_fds[0]), "╔═ Title\nname\n\n");
    transcript.RowEnded("last");
  }
  // The rows gathered go out when the transcript ends.
  EXPECT_EQ(Drain(pipe_fds[0]), "last\n");
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

// A device that takes nothing: the first failure is reported as "Disk full", once; later rows
// are dropped. When the run is already ending, nothing is reported at all.
TEST(TranscriptDisplay, AWriteThatFailsIsReportedOnceUnlessTheRunIsEnding) {
  for (const bool ending : {false, true}) {
    SCOPED_TRACE(ending);
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    TranscriptDisplay transcript(full);
    TextScreen screen;
    if (ending) transcript.EndOfRun();
    transcript.RowEnded("a row");
    if (ending) {
      EXPECT_NO_THROW(transcript.Update(screen, true));
    } else {
      try {
        transcript.Update(screen, true);
        ADD_FAILURE() << "no failure";
      } catch (const base::Failure& failure) {
        EXPECT_EQ(failure.number(), base::ErrorNumber::kDiskFull);
      }
    }
    transcript.RowEnded("another row");
    EXPECT_NO_THROW(transcript.Update(screen, true));
    ::close(full);
  }
}

}  // namespace
}  // namespace meldix::terminal
