// The built program in a pseudo-terminal of 80 x 25 on the sample libraries, as a person uses it:
// each conversion's last screen stays up until a key, that key only brings the menu back, and a
// cancel returns at once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"
#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

constexpr std::string_view kBackToTheMenu = "Press any key to return to the menu";

class ProgramInTerminalHeld : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string command =
        std::string(MELDIX_SAMPLE_TOOL) + " " + directory_.str() + " >/dev/null";
    ASSERT_EQ(Shell(command.c_str()), 0);
    session_.emplace(MELDIX_BINARY, directory_.str());
    ASSERT_TRUE(WaitForTitle());
  }

  PtySession& session() { return *session_; }
  bool WaitForTitle() { return session().WaitForText(1, "MELDIX     Version 1.0"); }
  // The row that holds `text`, 0 when none does.
  int RowWith(std::string_view text) const {
    for (int row = 1; row <= 25; ++row) {
      if (session_->screen().Row(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }
  bool WaitForRowWith(std::string_view text) {
    return session().WaitFor([&](const VtermScreen&) { return RowWith(text) != 0; });
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(session_->screen().Row(row));
    return rows;
  }

  // After the hold: the program waits for a key with the screen as it is; then the key brings
  // the title screen back, where the program waits again with nothing else on the way (the key
  // started no conversion).
  void ExpectHeldUntilAKey(std::string_view key) {
    const std::vector<std::string> held = Rows();
    ASSERT_TRUE(session().Settle()) << "the held screen does not wait for a key";
    EXPECT_EQ(Rows(), held);
    session().Send(key);
    ASSERT_TRUE(WaitForTitle()) << session().screen().Row(1);
    ASSERT_TRUE(session().Settle()) << "the menu does not wait for a key";
    EXPECT_NE(session().screen().Row(1).find("MELDIX     Version 1.0"), std::string::npos);
    EXPECT_EQ(RowWith(kBackToTheMenu), 0);
  }

  TempDirectory directory_;
  std::optional<PtySession> session_;
};

TEST_F(ProgramInTerminalHeld, EachConversionsLastScreenStaysUntilAKeyAndACancelReturnsAtOnce) {
  // Choice 3 on SAMPLE: its target GRSAMPLE is there, so it asks for another name.
  session().Send("3");
  ASSERT_TRUE(WaitForRowWith("Enter name of PrintMaster/NewsMaster library to convert"));
  session().Send("sample\r");
  ASSERT_TRUE(WaitForRowWith("Enter new name"));
  session().Send("birds\r");
  ASSERT_TRUE(WaitForRowWith(kBackToTheMenu)) << session().screen().Row(25);
  int progress_lines = 0;
  for (const std::string& row : Rows()) {
    if (row.starts_with("Converting Graphic # ")) ++progress_lines;
  }
  EXPECT_EQ(progress_lines, 13);
  const int banner = RowWith("BANNER          cannot be converted.");
  EXPECT_NE(banner, 0);
  EXPECT_EQ(session().screen().Row(banner),
            "Converting Graphic #  7 BANNER          cannot be converted.");
  const int summary = RowWith(kBackToTheMenu) - 1;
  EXPECT_EQ(session().screen().Row(summary),
            "12 of 13 graphics written to grbirds.nam and grbirds.dat; 1 cannot be converted");
  EXPECT_EQ(session().screen().Row(summary - 1), "Converting Graphic #  13 FLOWER");
  EXPECT_FALSE(session().screen().cursor_visible());
  ExpectHeldUntilAKey("1");
  EXPECT_TRUE(directory_.Exists("grbirds.nam"));

  // A typo at the library prompt.
  session().Send("1");
  ASSERT_TRUE(WaitForRowWith("Enter name of Print Shop library to convert"));
  session().Send("nosuch\r");
  ASSERT_TRUE(WaitForRowWith(kBackToTheMenu));
  const int request = RowWith(kBackToTheMenu);
  EXPECT_EQ(session().screen().Row(request - 2), "File does not exist");
  EXPECT_EQ(session().screen().Row(request - 1), "No library converted");
  // A key without a character ends the hold too, as one key.
  ExpectHeldUntilAKey("\x1bOP");

  // Choice 2 writes a picture for every graphic of GRSAMPLE.
  session().Send("2");
  ASSERT_TRUE(WaitForRowWith("Enter name of Print Shop library to convert"));
  session().Send("grsample\r");
  ASSERT_TRUE(WaitForRowWith(kBackToTheMenu));
  EXPECT_EQ(session().screen().Row(RowWith(kBackToTheMenu) - 1), "12 pictures written");
  ExpectHeldUntilAKey("4");

  // An empty answer is a cancel: straight back to the menu.
  session().Send("1");
  ASSERT_TRUE(WaitForRowWith("Enter name of Print Shop library to convert"));
  session().Send("\r");
  ASSERT_TRUE(WaitForTitle());
  EXPECT_EQ(RowWith(kBackToTheMenu), 0);

  // The typo makes the run's status 1.
  session().Send("6");
  EXPECT_EQ(session().WaitForExit(), 1);
}

}  // namespace
}  // namespace meldix::testing
