// The built program with its input and output redirected: a transcript, never an escape
// sequence.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "support/directory_entries.h"
#include "support/library_bytes.h"
#include "support/process_state.h"
#include "support/program_process.h"
#include "support/temp_directory.h"
#include "support/test_deadline.h"
#include "support/text_lines.h"

namespace meldix::testing {
namespace {

TEST(RedirectedProgram, WritesAPlainTranscriptWithoutEscapeSequences) {
  TempDirectory directory;
  // Keys as a terminal would send them still work from a file: cursor up ends the notice.
  Outcome run = RunRedirected(MELDIX_BINARY, directory.str(), "5\x1b[A6");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  for (char byte : run.output) {
    auto value = static_cast<unsigned char>(byte);
    ASSERT_TRUE(value >= 32 || value == '\n') << "control byte " << int{value};
  }
  std::vector<std::string> lines = Lines(run.output);
  ASSERT_GE(lines.size(), 25u);
  EXPECT_EQ(lines[0].find("╔═"), 0u);
  EXPECT_NE(lines[0].find("   MELDIX     Version 1.0   "), std::string::npos);
  EXPECT_EQ(lines[11],
            "║        1. Print Shop Library to PrintMaster/NewsMaster Library               ║");
  EXPECT_EQ(lines[24].find("╚══PFS: First Publisher"), 0u);
  // Trailing blanks are removed.
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
  }
  EXPECT_EQ(lines[25], "Newsroom Not Yet Available, See Docs");
  EXPECT_EQ(lines.back(), "    THANK YOU!");
}

TEST(RedirectedProgram, EndOfInputAtTheMenuEndsAsKeySix) {
  TempDirectory directory;
  Outcome run = RunRedirected(MELDIX_BINARY, directory.str(), "");
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> lines = Lines(run.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "    THANK YOU!");
}

// The transcript goes to a pipe that nobody reads, so the program blocks in the middle of a
// conversion, its target pair half written, when SIGTERM comes.
// SIGTERM removes the pair being written. SIGKILL cannot be caught: it leaves the pair's hidden
// temporaries, never a library that looks whole, and the next run lists no library of them and
// leaves them alone.
TEST(RedirectedProgram, SignalInTheMiddleOfAConversionLeavesNoHalfLibrary) {
  struct Case {
    int signal_number;
    int status;
    std::size_t temporaries_left;
  };
  for (const Case& c : {Case{SIGTERM, 143, 0}, Case{SIGKILL, KilledBy(SIGKILL), 2}}) {
    SCOPED_TRACE(c.signal_number);
    TempDirectory directory;
    // Enough progress lines to fill the pipe past the transcript block the program gathers.
    constexpr int kGraphics = 20000;
    directory.Write("GRMANY.NAM", GraphicNames(kGraphics));
    directory.Write("GRMANY.DAT", Bitmaps(kGraphics));
    // Room for the title screen and the listing (about 330 KB), not for the progress lines.
    ProgramProcess program(MELDIX_BINARY, directory.str(), {.output_pipe_bytes = 512 * 1024});
    program.Send("1grmany\n6");
    program.CloseInput();

    // The pair is written under temporary names; the shape file's being there shows the
    // conversion under way, and the program held in a write to the full pipe shows it blocked.
    EXPECT_TRUE(PollUntil([&] { return StagedFiles(directory.path()).size() >= 2; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(StagedFiles(directory.path()).size(), 2u);
    EXPECT_TRUE(
        PollUntil([&] { return BlockedWritingOutput(program.pid()); }, std::chrono::seconds(5)))
        << "the conversion did not block";
    program.Signal(c.signal_number);
    EXPECT_EQ(program.Wait(), c.status);
    EXPECT_FALSE(directory.Exists("many.sdr"));
    EXPECT_FALSE(directory.Exists("many.shp"));
    EXPECT_EQ(StagedFiles(directory.path()).size(), c.temporaries_left);
    EXPECT_TRUE(directory.Exists("GRMANY.NAM"));

    ProgramProcess next(MELDIX_BINARY, directory.str());
    next.Send("4");
    EXPECT_EQ(next.Wait(), 1);
    EXPECT_NE(next.output().find("No PrintMaster/NewsMaster Libraries on this directory"),
              std::string::npos)
        << next.output();
    EXPECT_EQ(StagedFiles(directory.path()).size(), c.temporaries_left);
  }
}

}  // namespace
}  // namespace meldix::testing
