#include "menu/main_menu.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/utilities.h"
#include "convert/print_master_to_print_shop.h"
#include "convert/print_shop_to_print_master.h"
#include "export/print_master_to_art.h"
#include "export/print_shop_to_art.h"
#include "menu/summary.h"

namespace meldix::menu {
namespace {

// The status of a normal end after a conversion found no library: a script can tell a typo in
// a library name from a conversion done.
constexpr int kSomeLibraryMissingStatus = 1;

// Attribute bytes: foreground in bits 0-3, background in bits 4-6.
constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kYellow = 14;

// A line written straight into the cells. With an attribute the cells take it; without, they
// keep the attribute they have (light grey everywhere such a line is drawn).
struct ScreenText {
  int row;
  int column;
  std::string_view text;
  std::optional<std::uint8_t> attribute = std::nullopt;
};

// Rows 1 and 25 lie over the frame lines, so the frame stays visible beside them.
constexpr std::array kTitleScreen = {
    ScreenText{1, 25, "   MELDIX     Version 1.0   ", kYellow},
    ScreenText{3, 23, "Clip-Art Graphics Conversions for:"},
    ScreenText{4, 10, "Print Shop / PrintMaster / NewsMaster / PFS: First Publisher"},
    ScreenText{6, 21, "MELDIX is free software and asks no fee."},
    ScreenText{8, 13, "Keys 1 to 4 convert; files go to the current directory."},
    ScreenText{9, 15, "5 is Newsroom clip-art (not available yet); 6 ends MELDIX."},
    ScreenText{12, 10, "1. Print Shop Library to PrintMaster/NewsMaster Library"},
    ScreenText{14, 10, "2. Print Shop Library to PFS: First Publisher .ART Files"},
    ScreenText{16, 10, "3. PrintMaster/NewsMaster Library to Print Shop Library"},
    ScreenText{18, 10, "4. PrintMaster/NewsMaster Library to PFS: First Publisher .ART Files"},
    ScreenText{24, 4, "Print Shop (TM) Broderbund  ---  PrintMaster, NewsMaster (TM) Unison World"},
    ScreenText{25, 4, "PFS: First Publisher (TM) Software Publishing -- Newsroom (TM) Springboard",
               kLightGrey},
};

constexpr std::array kClosingNotice = {
    ScreenText{1, 5, "MELDIX  Version 1.0"},
    ScreenText{4, 5, "MELDIX is free software, written and kept up by the MELDIX developers."},
    ScreenText{6, 5, "It asks no fee and needs no registration: every feature works in the copy"},
    ScreenText{7, 5, "you have now, and nothing needs to be sent anywhere."},
    ScreenText{9, 5, "Suggestions and reports of faults are welcome. Please send them to the"},
    ScreenText{10, 5, "MELDIX developers through the issue tracker of the project, where they"},
    ScreenText{11, 5, "can be read, discussed and followed up."},
    ScreenText{13, 5, "When you write, please say which version you have: this is Version 1.0."},
    ScreenText{15, 5, "The files converted in this run are in the current directory, the one"},
    ScreenText{16, 5, "MELDIX was started in, beside the libraries they were made from."},
    ScreenText{17, 5, "New versions may bring more clip-art formats, such as Newsroom clip-art;"},
    ScreenText{18, 5, "like this one, every new version is free software and asks no fee."},
    ScreenText{20, 5, "Suggestions for enhancements gladly accepted!  The more"},
    ScreenText{21, 5, "interest, the more clip-art formats supported....."},
    ScreenText{22, 5, "THANK YOU!"},
};

constexpr std::string_view kNewsroomNotice = "Newsroom Not Yet Available, See Docs";
constexpr std::string_view kBackToTheMenu = "Press any key to return to the menu";
constexpr std::size_t kScreenColumns = 80;

template <std::size_t kCount>
void WriteTexts(terminal::TextScreen& screen, const std::array<ScreenText, kCount>& texts) {
  for (const ScreenText& line : texts) {
    if (line.attribute) {
      console::PutTextAttr(screen, line.text, line.row, line.column, *line.attribute);
    } else {
      console::PutText(screen, line.text, line.row, line.column);
    }
  }
}

void DrawTitleScreen(console::Console& console) {
  console.SetView(1, 25);
  console.ClearView();
  terminal::TextScreen& screen = console.screen();
  console::DrawBox(screen, 2, 2, 79, 24, console::Frame::kDouble, kBlue, kBlack);
  console::DrawBox(screen, 3, 3, 78, 23, console::Frame::kBlank, kLightGrey, kBlack);
  WriteTexts(screen, kTitleScreen);
  console.TranscribeRows(1, 25);
}

// The key that ends the notice is dropped, so it is never taken as a menu choice. The wait
// blocks; the input ending here is a break.
void ShowNewsroomNotice(console::Console& console) {
  console.ClearView();
  console.PrintLine(kNewsroomNotice);
  while (console.PollKey().empty()) console.AwaitKeystroke();
}

// On a machine of today a conversion ends before a person could read a line of it, and the
// menu would wipe its messages at once: where a person watches, its last screen stays up with
// one line on what was done, until a key, which is dropped. A cancel (an empty answer) returns
// at once, and redirected use sees nothing of this: no line, no key taken.
void HoldTheResult(console::Console& console, const catalogue::ConversionOutcome& outcome) {
  if (!console.interactive() || outcome.end == catalogue::ConversionOutcome::End::kCancelled) {
    return;
  }
  for (const std::string& row : BrokenAtBlanks(SummaryLine(outcome), kScreenColumns)) {
    console.PrintLine(row);
  }
  console.PrintItem(kBackToTheMenu);
  console.HoldUntilKey();
}

void ShowClosingNotice(console::Console& console) {
  console.ClearView();
  WriteTexts(console.screen(), kClosingNotice);
  console.TranscribeRows(1, 22);
  console.LocateRow(24);
}

}  // namespace

int MainMenu(catalogue::Session& session) {
  console::Console& console = session.console;
  bool library_missing = false;
  for (;;) {
    DrawTitleScreen(console);
    // The input ending while the menu waits for a key ends the program as key 6 does.
    const std::string key = console.ReadKey();
    if (key.empty() || key == "6") break;
    std::optional<catalogue::ConversionOutcome> outcome;
    if (key == "1") {
      outcome = convert::ConvertPrintShopToPrintMaster(session);
    } else if (key == "2") {
      outcome = picture_export::ConvertPrintShopToArt(session);
    } else if (key == "3") {
      outcome = convert::ConvertPrintMasterToPrintShop(session);
    } else if (key == "4") {
      outcome = picture_export::ConvertPrintMasterToArt(session);
    } else if (key == "5") {
      ShowNewsroomNotice(console);
    }
    if (outcome) {
      if (outcome->end == catalogue::ConversionOutcome::End::kNoLibrary) library_missing = true;
      HoldTheResult(console, *outcome);
    }
  }
  ShowClosingNotice(console);
  return library_missing ? kSomeLibraryMissingStatus : 0;
}

}  // namespace meldix::menu
