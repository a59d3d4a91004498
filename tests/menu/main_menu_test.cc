// The program from the first key to its end: the title screen, the menu's keys, the Newsroom
// notice, the closing notice, and the exit status of each way out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "menu/program.h"
#include "support/library_bytes.h"
#include "support/program_fixture.h"

namespace meldix::menu {
namespace {

using meldix::testing::RowText;
using meldix::testing::ScriptedKeyboard;
using terminal::TextScreen;

// Keys of a later batch arrive only when the program waits and nothing is waiting.
class StagedKeyboard : public ScriptedKeyboard {
 public:
  void TypeLater(std::string_view typed) { later_.emplace_back(typed); }
  bool WaitForKey() override {
    if (remaining() == 0 && !later_.empty()) {
      Type(later_.front());
      later_.pop_front();
    }
    return ScriptedKeyboard::WaitForKey();
  }

 private:
  std::deque<std::string> later_;
};

// A keyboard whose device fails when the program waits for a key.
class FailingKeyboard : public ScriptedKeyboard {
 public:
  bool WaitForKey() override { throw base::Failure(base::ErrorNumber::kDeviceIoError); }
};

std::vector<std::string> Rows(const TextScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= TextScreen::kRows; ++row) rows.push_back(RowText(screen, row));
  return rows;
}

std::vector<std::string> Trimmed(const std::vector<std::string>& rows) {
  std::vector<std::string> trimmed;
  for (const std::string& row : rows) {
    const std::size_t end = row.find_last_not_of(' ');
    trimmed.push_back(end == std::string::npos ? std::string() : row.substr(0, end + 1));
  }
  return trimmed;
}

// A row inside the frame: the double side lines in columns 1 and 80, `text` from `column` on.
std::string Framed(int column = 0, std::string_view text = "") {
  std::string row = "\xBA" + std::string(78, ' ') + "\xBA";
  if (!text.empty()) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

std::string Line(int column = 0, std::string_view text = "") {
  std::string row(80, ' ');
  if (!text.empty()) row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return row;
}

const std::vector<std::string>& TitleScreen() {
  static const std::vector<std::string> kRows = {
      "\xC9" + std::string(23, '\xCD') + "   MELDIX     Version 1.0   " + std::string(27, '\xCD') +
          "\xBB",
      Framed(),
      Framed(23, "Clip-Art Graphics Conversions for:"),
      Framed(10, "Print Shop / PrintMaster / NewsMaster / PFS: First Publisher"),
      Framed(),
      Framed(21, "MELDIX is free software and asks no fee."),
      Framed(),
      Framed(13, "Keys 1 to 4 convert; files go to the current directory."),
      Framed(15, "5 is Newsroom clip-art (not available yet); 6 ends MELDIX."),
      Framed(),
      Framed(),
      Framed(10, "1. Print Shop Library to PrintMaster/NewsMaster Library"),
      Framed(),
      Framed(10, "2. Print Shop Library to PFS: First Publisher .ART Files"),
      Framed(),
      Framed(10, "3. PrintMaster/NewsMaster Library to Print Shop Library"),
      Framed(),
      Framed(10, "4. PrintMaster/NewsMaster Library to PFS: First Publisher .ART Files"),
      Framed(),
      Framed(),
      Framed(),
      Framed(),
      Framed(),
      Framed(4, "Print Shop (TM) Broderbund  ---  PrintMaster, NewsMaster (TM) Unison World"),
      "\xC8\xCD\xCD"
      "PFS: First Publisher (TM) Software Publishing -- Newsroom (TM) Springboard"
      "\xCD\xCD\xBC",
  };
  return kRows;
}

// Rows 1 to 22 of the closing notice; rows 23 to 25 are blank.
const std::vector<std::string>& ClosingNotice() {
  static const std::vector<std::string> kRows = {
      Line(5, "MELDIX  Version 1.0"),
      Line(),
      Line(),
      Line(5, "MELDIX is free software, written and kept up by the MELDIX developers."),
      Line(),
      Line(5, "It asks no fee and needs no registration: every feature works in the copy"),
      Line(5, "you have now, and nothing needs to be sent anywhere."),
      Line(),
      Line(5, "Suggestions and reports of faults are welcome. Please send them to the"),
      Line(5, "MELDIX developers through the issue tracker of the project, where they"),
      Line(5, "can be read, discussed and followed up."),
      Line(),
      Line(5, "When you write, please say which version you have: this is Version 1.0."),
      Line(),
      Line(5, "The files converted in this run are in the current directory, the one"),
      Line(5, "MELDIX was started in, beside the libraries they were made from."),
      Line(5, "New versions may bring more clip-art formats, such as Newsroom clip-art;"),
      Line(5, "like this one, every new version is free software and asks no fee."),
      Line(),
      Line(5, "Suggestions for enhancements gladly accepted!  The more"),
      Line(5, "interest, the more clip-art formats supported....."),
      Line(5, "THANK YOU!"),
  };
  return kRows;
}

std::vector<std::string> ClosingScreen() {
  std::vector<std::string> rows = ClosingNotice();
  rows.resize(TextScreen::kRows, Line());
  return rows;
}

template <typename KeyboardType = ScriptedKeyboard>
struct Program : meldix::testing::BasicProgramFixture<KeyboardType> {
  explicit Program(std::string_view typed = "")
      : meldix::testing::BasicProgramFixture<KeyboardType>(typed) {}
  int Run() { return RunProgram(this->console, this->directory); }
};

TEST(MainMenu, DrawsTheTitleScreenAndWaits) {
  Program program("6");
  EXPECT_EQ(program.Run(), 0);
  ASSERT_FALSE(program.display.frames().empty());
  const TextScreen& title = program.display.frames().front();
  EXPECT_EQ(Rows(title), TitleScreen());
  EXPECT_FALSE(title.cursor_visible);

  std::vector<std::string> wrong;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      std::uint8_t expected = 7;
      if (row == 1) {
        expected = column >= 25 && column <= 52 ? 14 : 1;
      } else if (row == 25) {
        expected = column >= 4 && column <= 77 ? 7 : 1;
      } else if (column == 1 || column == 80) {
        expected = 1;
      }
      if (title.at(row, column).attribute != expected) {
        wrong.push_back(std::to_string(row) + "," + std::to_string(column));
      }
    }
  }
  EXPECT_EQ(wrong, std::vector<std::string>{}) << "cells with a wrong attribute";
}

TEST(MainMenu, EndsWithTheClosingNoticeOnKey6OrAtTheEndOfInput) {
  for (std::string_view typed : {"6", ""}) {
    SCOPED_TRACE(typed);
    Program program(typed);
    EXPECT_EQ(program.Run(), 0);
    const TextScreen& screen = program.console.screen();
    EXPECT_EQ(Rows(screen), ClosingScreen());
    EXPECT_EQ(screen.cursor_row, 24);
    EXPECT_EQ(screen.cursor_column, 1);
    EXPECT_TRUE(screen.cursor_visible);
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(screen.at(row, column).attribute, 7) << row << "," << column;
      }
    }
    // The transcript: the title screen as it stood, then the closing notice.
    std::vector<std::string> transcript = Trimmed(TitleScreen());
    for (const std::string& row : Trimmed(ClosingNotice())) transcript.push_back(row);
    EXPECT_EQ(program.display.TrimmedRows(), transcript);
  }
}

TEST(MainMenu, OtherKeysRedrawTheTitleScreen) {
  Program program("x\n\x1e");
  program.keyboard.PressExtended(59);  // F1
  program.keyboard.Type("6");
  EXPECT_EQ(program.Run(), 0);
  // Every frame the program waited on was the title screen, and it was drawn five times.
  const std::vector<TextScreen>& frames = program.display.frames();
  ASSERT_GE(frames.size(), 2u);
  for (std::size_t frame = 0; frame + 1 < frames.size(); ++frame) {
    EXPECT_EQ(Rows(frames[frame]), TitleScreen());
  }
  EXPECT_EQ(program.display.rows().size(), 5u * 25 + 22);
}

TEST(MainMenu, Key5ShowsTheNewsroomNoticeUntilTheNextKey) {
  Program<StagedKeyboard> program("5");
  program.keyboard.TypeLater("1");  // ends the notice; never taken as a menu choice
  program.keyboard.TypeLater("6");
  EXPECT_EQ(program.Run(), 0);
  const std::vector<TextScreen>& frames = program.display.frames();
  ASSERT_GE(frames.size(), 4u);
  std::vector<std::string> notice(TextScreen::kRows, Line());
  notice[0] = Line(1, "Newsroom Not Yet Available, See Docs");
  EXPECT_EQ(Rows(frames[1]), notice);
  EXPECT_EQ(Rows(frames[frames.size() - 2]), TitleScreen());
  // Title screen, notice, title screen, closing notice: the key that ended the notice ran no
  // conversion.
  EXPECT_EQ(program.display.rows().size(), 25u + 1 + 25 + 22);
}

TEST(MainMenu, AKeyTypedAheadEndsTheNewsroomNoticeAtOnce) {
  Program program("5x6");
  EXPECT_EQ(program.Run(), 0);
  EXPECT_EQ(program.keyboard.waits(), 2);  // the two menu keys only
  EXPECT_EQ(Rows(program.console.screen()), ClosingScreen());
}

TEST(MainMenu, KeysOneToFourRunTheirConversion) {
  struct Case {
    std::string key;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"1", "Print Shop Library to PrintMaster/NewsMaster Library"},
      {"2", "Print Shop Library to PFS: First Publisher .ART files"},
      {"3", "PrintMaster/NewsMaster Library to Print Shop Library"},
      {"4", "PrintMaster/NewsMaster Library to PFS: First Publisher .ART files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // No library in the directory: the conversion shows its title and returns at once; the
    // run then ends with status 1.
    Program program(c.key + "6");
    EXPECT_EQ(program.Run(), 1);
    const std::vector<std::string> rows = program.display.TrimmedRows();
    ASSERT_GT(rows.size(), 25u);
    EXPECT_EQ(rows[25], c.title);
    // The title screen comes back at once and wipes the conversion's last message.
    const std::vector<TextScreen>& frames = program.display.frames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(Rows(frames[frames.size() - 2]), TitleScreen());
  }
}

// The program where a person watches: standard input and output both terminals.
struct WatchedProgram {
  explicit WatchedProgram(std::string_view typed) { keyboard.Type(typed); }
  int Run() { return RunProgram(console, directory); }

  meldix::testing::TempDirectory temp;
  StagedKeyboard keyboard;
  meldix::testing::HookedDisplay display;
  console::Console console{display, keyboard, {.interactive = true, .pause_before_key_ms = 0}};
  files::WorkingDirectory directory{temp.str()};
};

constexpr std::string_view kBackToTheMenu = "Press any key to return to the menu";

// The frames the program waited on with the screen held after a conversion.
std::vector<std::size_t> HeldFrames(const std::vector<TextScreen>& frames) {
  std::vector<std::size_t> held;
  for (std::size_t frame = 0; frame < frames.size(); ++frame) {
    for (const std::string& row : Trimmed(Rows(frames[frame]))) {
      if (row == kBackToTheMenu) held.push_back(frame);
    }
  }
  return held;
}

// Two graphics in each kind of library: GRBIRTH (CAT, DOG) and BIRDS (CAT standard, BANNER
// 160 x 40).
void WriteLibraries(const meldix::testing::TempDirectory& temp) {
  using meldix::testing::PaddedName;
  using meldix::testing::Pattern;
  using meldix::testing::ShapeRecordBytes;
  using meldix::testing::ZeroFilledName;
  temp.Write("GRBIRTH.NAM", PaddedName("CAT", ' ') + PaddedName("DOG", ' '));
  temp.Write("GRBIRTH.DAT", Pattern(2 * 572, 1));
  temp.Write("BIRDS.SDR", ZeroFilledName("CAT") + ZeroFilledName("BANNER"));
  temp.Write("BIRDS.SHP", ShapeRecordBytes(11, 52, 88, Pattern(572, 2)) +
                              ShapeRecordBytes(20, 40, 160, Pattern(800, 3)));
}

TEST(MainMenuWatched, HoldsTheLastScreenWithWhatWasDoneUntilAKeyThatIsNoMenuChoice) {
  using meldix::testing::ZeroFilledName;
  const std::string progress = "Converting Graphic # ";
  struct Case {
    std::string typed;
    std::vector<std::string> last_rows;  // the held frame's rows down to the request for a key
    int status;
  };
  const std::vector<Case> cases = {
      {"1nosuch\n", {"File does not exist", "No library converted"}, 1},
      {"1GRBIRTH.nam\n", {"File does not exist", "No library converted"}, 1},
      {"1grbirth\n", {progress + " 2 DOG", "2 graphics written to birth.sdr and birth.shp"}, 0},
      {"2grbirth\n", {progress + " 2 DOG              to DOG.ART", "2 pictures written"}, 0},
      {"3birds\n",
       {progress + " 2 " + ZeroFilledName("BANNER") + "cannot be converted.",
        "1 of 2 graphics written to grbirds.nam and grbirds.dat; 1 cannot be converted"},
       0},
      {"4birds\n",
       {progress + " 2 " + ZeroFilledName("BANNER") + " to BANNER.ART", "2 pictures written"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WatchedProgram program(c.typed);
    WriteLibraries(program.temp);
    program.keyboard.TypeLater("1");  // ends the hold; never taken as a menu choice
    program.keyboard.TypeLater("6");
    EXPECT_EQ(program.Run(), c.status);

    const std::vector<TextScreen>& frames = program.display.frames();
    const std::vector<std::size_t> held = HeldFrames(frames);
    ASSERT_EQ(held.size(), 1u);
    const std::vector<std::string> rows = Trimmed(Rows(frames[held[0]]));
    std::vector<std::string> expected = c.last_rows;
    expected.push_back(std::string(kBackToTheMenu));
    const auto request = std::find(rows.begin(), rows.end(), kBackToTheMenu);
    ASSERT_GE(request - rows.begin(), 2);
    EXPECT_EQ(std::vector<std::string>(request - 2, request + 1), expected);
    // The key that ended the hold brought the title screen back, which waited for the 6.
    ASSERT_EQ(held[0] + 3, frames.size());
    EXPECT_EQ(Rows(frames[held[0] + 1]), TitleScreen());
    EXPECT_EQ(Rows(frames.back()), ClosingScreen());
    // Keys typed before the hold are dropped, so that only a key pressed after it ends it.
    EXPECT_EQ(program.keyboard.discards(), 1);
  }
}

TEST(MainMenuWatched, ACancelReturnsAtOnce) {
  struct Case {
    std::string what;
    std::vector<std::string> taken;  // names that make the conversion ask
    std::string typed;
  };
  const std::vector<Case> cases = {
      {"empty answer at the library prompt", {}, "1\n"},
      {"empty answer at the existing-library question", {"BIRTH.SDR"}, "1grbirth\n\n"},
      {"empty answer at the existing-picture question", {"CAT.ART"}, "2grbirth\n\n"},
      {"empty answer at Enter new name", {"GRBIRDS.NAM"}, "3birds\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedProgram program(c.typed);
    WriteLibraries(program.temp);
    for (const std::string& name : c.taken) program.temp.Write(name, "old");
    program.keyboard.TypeLater("6");
    EXPECT_EQ(program.Run(), 0);
    EXPECT_TRUE(HeldFrames(program.display.frames()).empty());
    EXPECT_EQ(program.keyboard.discards(), 0);
    EXPECT_EQ(Rows(program.console.screen()), ClosingScreen());
  }
}

TEST(RunProgram, RedirectedUseHoldsNothingAndEndsWithStatusOneAfterAMissingLibrary) {
  struct Case {
    std::string typed;
    int status;
  };
  // The 5 after each conversion shows the Newsroom notice: no key went to a hold.
  for (const Case& c : std::vector<Case>{{"1nosuch\n5x6", 1},
                                         {"3\n5x6", 0},
                                         {"1grbirth\n5x6", 0},
                                         {"1nosuch\n1grbirth\n5x", 1}}) {
    SCOPED_TRACE(c.typed);
    Program program(c.typed);
    WriteLibraries(program.temp);
    EXPECT_EQ(program.Run(), c.status);
    const std::vector<std::string> rows = program.display.TrimmedRows();
    const auto notice = std::find(rows.begin(), rows.end(), "Newsroom Not Yet Available, See Docs");
    ASSERT_NE(notice, rows.end());
    // The title screen follows the conversion's last row at once.
    const auto title = std::find(rows.begin() + 25, rows.end(), Trimmed(TitleScreen()).front());
    ASSERT_NE(title, rows.end());
    EXPECT_NE(*(title - 1), "No library converted");
    for (const std::string& row : rows) EXPECT_NE(row, kBackToTheMenu);
  }
}

TEST(RunProgram, EndOfInputDuringTheNewsroomNoticeIsABreak) {
  Program program("5");
  EXPECT_EQ(program.Run(), 130);
  EXPECT_EQ(program.Row(1), "Newsroom Not Yet Available, See Docs");
  EXPECT_EQ(program.Row(2), "*Break*");
}

TEST(RunProgram, AFailureEndsThroughTheFatalReportWithItsErrorNumber) {
  Program<FailingKeyboard> program;
  EXPECT_EQ(program.Run(), 57);
  const TextScreen& screen = program.console.screen();
  EXPECT_EQ(RowText(screen, 1).substr(0, 47), "Device I/O error in module TRESKOL  at address ");
  EXPECT_TRUE(screen.cursor_visible);
}

TEST(RunProgram, AFailureInAConversionEndsWithItsErrorNumberAndWritesNothing) {
  // 32,768 names: more than a name table can count.
  Program program("1grbig\n");
  program.temp.Write("grbig.nam", std::string(32768 * 16, 'A'));
  program.temp.Write("grbig.dat", std::string(572, '\0'));
  EXPECT_EQ(program.Run(), 6);
  const std::vector<std::string> rows = program.display.TrimmedRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back().substr(0, 39), "Overflow in module TRESKOL  at address ");
  EXPECT_FALSE(program.temp.Exists("big.sdr"));
  EXPECT_FALSE(program.temp.Exists("big.shp"));
}

}  // namespace
}  // namespace meldix::menu
