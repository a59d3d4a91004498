// The built program in tmux, a real terminal, as a person would see it there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/process_state.h"
#include "support/shell.h"
#include "support/temp_directory.h"
#include "support/test_deadline.h"
#include "support/text_lines.h"

namespace meldix::testing {
namespace {

// tmux, driven through its command line on a server of the test's own.
class Tmux {
 public:
  Tmux() : socket_("meldix-test-" + std::to_string(getpid())) {}
  ~Tmux() { Command("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool Available() { return Shell("tmux -V >/dev/null 2>&1") == 0; }

  // The command's standard output.
  std::string Command(const std::string& arguments) const {
    std::string command = "env -u TMUX tmux -L " + socket_ + " -f /dev/null " + arguments;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t got;
      while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
      pclose(pipe);
    }
    return output;
  }

  // Polls the pane until its text contains `text`; the last capture either way.
  // With remain-on-exit, tmux writes its "Pane is dead" line below the program's last row and
  // may scroll the pane: the history is captured too.
  std::string WaitForPane(const std::string& text) const {
    std::string pane;
    PollUntil(
        [&] {
          pane = Command("capture-pane -p -S - -t meldix");
          return pane.find(text) != std::string::npos;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(50));
    return pane;
  }

  // The process that the pane runs first (here the shell around the program).
  pid_t PanePid() const {
    return static_cast<pid_t>(
        std::atoi(Command("display-message -p -t meldix '#{pane_pid}'").c_str()));
  }

 private:
  std::string socket_;
};

TEST(ProgramInTmux, ShowsTheTitleScreenAndEndsOnKeySix) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDirectory directory;
  Tmux tmux;
  // tmux marks a pane dead before it always knows the status, so a shell reports it instead.
  tmux.Command("new-session -d -s meldix -x 80 -y 25 -c " + directory.str() + " 'sh -c \"" +
               MELDIX_BINARY + "; echo \\$? > status\"' \\; set-option -g remain-on-exit on" +
               " \\; set -g escape-time 10");
  std::string pane = tmux.WaitForPane("MELDIX     Version 1.0");
  std::vector<std::string> rows = Lines(pane);
  ASSERT_GE(rows.size(), 25u) << pane;
  EXPECT_EQ(rows[0].find("╔═══"), 0u);
  EXPECT_NE(rows[0].find("   MELDIX     Version 1.0   ═══"), std::string::npos);
  EXPECT_NE(rows[2].find("Clip-Art Graphics Conversions for:"), std::string::npos);
  EXPECT_NE(rows[17].find("4. PrintMaster/NewsMaster Library to PFS: First Publisher .ART Files"),
            std::string::npos);
  EXPECT_EQ(rows[24].find("╚══PFS: First Publisher (TM)"), 0u);

  // Esc as tmux passes it on redraws the menu; 6 ends the program. The 6 follows once the
  // program has read the Esc and waits again, no longer for the rest of a sequence (else it
  // would be Alt-6).
  const pid_t program = ChildOf(tmux.PanePid());
  ASSERT_GT(program, 0);
  const std::uint64_t read_before = BytesRead(program);
  tmux.Command("send-keys -t meldix Escape");
  ASSERT_TRUE(
      PollUntil([&] { return BytesRead(program) > read_before && WaitsWithoutTimeout(program); },
                std::chrono::seconds(5)))
      << "the program did not take the Esc and wait for the next key";
  tmux.Command("send-keys -t meldix 6");
  pane = tmux.WaitForPane("THANK YOU!");
  EXPECT_NE(pane.find("    MELDIX  Version 1.0"), std::string::npos) << pane;
  // The shell around the program writes its exit status into the directory, a line.
  PollUntil([&] { return directory.Read("status").ends_with('\n'); }, std::chrono::seconds(5));
  EXPECT_EQ(directory.Read("status"), "0\n");
}

}  // namespace
}  // namespace meldix::testing
