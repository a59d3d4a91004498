/*
 * Checks the editor by feeding it strings of key codes and comparing the entry, the cursor, the
 * insert mode and the verdict afterwards. Keys turns codes into a string that can be joined with
 * typed text, and ApplyAll runs the whole string through one editor. The first test is a table of
 * editing sequences; the others cover the keys that end an entry, the keys that are refused and
 * the behaviour at the limit of 255 bytes.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/key_codes.h"

namespace meldix::console {
namespace {

using Verdict = LineEditor::Verdict;
namespace key = terminal::key_code;

// Applies `keys` (one byte a key code) to a fresh editor; the verdict of the last key.
Verdict ApplyAll(LineEditor& editor, const std::string& keys) {
  // An empty key string gives kEdited. Verdicts before the last are dropped, so a refusal earlier
  // in the sequence shows only in the entry or the cursor.
  Verdict verdict = Verdict::kEdited;
  for (char code : keys) verdict = editor.Apply(static_cast<std::uint8_t>(code));
  return verdict;
}

// Each code becomes one byte, and a code of 0 stays in the string, since push_back does not treat
// it as an end.
std::string Keys(std::initializer_list<std::uint8_t> codes) {
  std::string keys;
  for (std::uint8_t code : codes) keys.push_back(static_cast<char>(code));
  return keys;
}

// Two cases traced: in "ctrl-left over blanks" four Lefts bring the cursor from 9 to 5, then
// Ctrl-Left passes the blanks down to 3 and the word down to 0. In "tab overwrites" the cursor
// stands at 1, so seven blanks replace b to h, and i and j stay.
TEST(LineEditor, EditingKeysChangeTheEntryAndTheCursor) {
  struct Case {
    const char* name;
    std::string keys;
    std::string entry;
    std::size_t cursor;
    // Cases that leave this out also check that the insert mode is off at the end.
    bool insert_mode = false;
  };
  const std::string abc = "abc";
  const std::vector<Case> cases = {
      {"typing", abc, "abc", 3},
      {"backspace", "abd" + Keys({key::kBackspace}) + "c", "abc", 3},
      {"backspace at the start", Keys({key::kBackspace}) + "a", "a", 1},
      {"del at the cursor", "abcd" + Keys({key::kLeft, key::kLeft, key::kDelete}), "abd", 2},
      {"del at the end", abc + Keys({key::kDelete}), "abc", 3},
      {"left overwrites", abc + Keys({key::kLeft}) + "X", "abX", 3},
      {"left stops at the start", "a" + Keys({key::kLeft, key::kLeft}), "a", 0},
      {"right", abc + Keys({key::kHome, key::kRight}) + "X", "aXc", 2},
      {"right stops at the end", abc + Keys({key::kRight}), "abc", 3},
      {"home", abc + Keys({key::kHome}) + "X", "Xbc", 1},
      {"end", abc + Keys({key::kHome, key::kEnd}) + "d", "abcd", 4},
      {"ctrl-end cuts from the cursor",
       "abcdef" + Keys({key::kHome, key::kRight, key::kRight, key::kCtrlEnd}), "ab", 2},
      {"esc clears", abc + Keys({key::kEscape}) + "xy", "xy", 2},
      {"ins inserts at the cursor", abc + Keys({key::kHome, key::kInsert}) + "X", "Xabc", 1, true},
      {"ins twice overwrites again", abc + Keys({key::kHome, key::kInsert, key::kInsert}) + "X",
       "Xbc", 1},
      {"tab to the next multiple of 8", "a" + Keys({key::kTab}) + "b", "a       b", 9},
      {"tab at a multiple of 8", "abcdefgh" + Keys({key::kTab}), "abcdefgh        ", 16},
      {"tab overwrites", "abcdefghij" + Keys({key::kHome, key::kRight, key::kTab}), "a       ij",
       8},
      {"ctrl-left to the word's start", "one two three" + Keys({key::kCtrlLeft}), "one two three",
       8},
      {"ctrl-left twice", "one two three" + Keys({key::kCtrlLeft, key::kCtrlLeft}), "one two three",
       4},
      {"ctrl-left over blanks",
       "one   two" + Keys({key::kLeft, key::kLeft, key::kLeft, key::kLeft, key::kCtrlLeft}),
       "one   two", 0},
      {"ctrl-right past the word and the blanks",
       "one two three" + Keys({key::kHome, key::kCtrlRight}), "one two three", 4},
      {"ctrl-right at the last word", "one two" + Keys({key::kCtrlLeft, key::kCtrlRight}),
       "one two", 7},
      {"bytes 128-255 are typed", "\x82\xff", "\x82\xff", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new editor for each case, so that no cursor position or insert mode carries over from the
    // case before.
    LineEditor editor;
    // A key that finds nothing to do, such as Delete at the end or Left at the start, still counts
    // as kEdited and not as a refusal.
    EXPECT_EQ(ApplyAll(editor, c.keys), Verdict::kEdited);
    EXPECT_EQ(editor.entry(), c.entry);
    EXPECT_EQ(editor.cursor(), c.cursor);
    EXPECT_EQ(editor.insert_mode(), c.insert_mode);
  }
}

TEST(LineEditor, EnterAndCtrlCEndTheEntryWithoutChangingIt) {
  struct Case {
    std::uint8_t code;
    Verdict verdict;
  };
  for (const Case& c :
       {Case{key::kEnter, Verdict::kEntered}, Case{key::kCtrlC, Verdict::kBroken}}) {
    // Converted to int so that the trace shows the code's number; a std::uint8_t would be printed
    // as a character.
    SCOPED_TRACE(int{c.code});
    LineEditor editor;
    // Left puts the cursor inside the entry, at 2, so that a key that typed a byte or jumped to
    // the end would be noticed.
    ApplyAll(editor, "abc" + Keys({key::kLeft}));
    EXPECT_EQ(editor.Apply(c.code), c.verdict);
    EXPECT_EQ(editor.entry(), "abc");
    EXPECT_EQ(editor.cursor(), 2u);
  }
}

TEST(LineEditor, KeysThatEnterNothingAreRefused) {
  // A key without a character, and the control codes that are no editing key (Ctrl-Home, the
  // up and down arrows, Ctrl-A among them).
  for (std::uint8_t code : {std::uint8_t{key::kExtended}, key::kCtrlHome, key::kUp, key::kDown,
                            std::uint8_t{1}, std::uint8_t{10}, std::uint8_t{31}}) {
    SCOPED_TRACE(int{code});
    LineEditor editor;
    ApplyAll(editor, "ab");
    EXPECT_EQ(editor.Apply(code), Verdict::kRefused);
    EXPECT_EQ(editor.entry(), "ab");
    EXPECT_EQ(editor.cursor(), 2u);
  }
}

// The entry is filled to exactly kMaxEntryBytes: the 255th byte is still taken and the 256th
// refused.
TEST(LineEditor, AFullEntryRefusesMoreButStillOverwrites) {
  LineEditor editor;
  EXPECT_EQ(ApplyAll(editor, std::string(255, 'x')), Verdict::kEdited);
  EXPECT_EQ(editor.Apply('y'), Verdict::kRefused);
  EXPECT_EQ(editor.entry(), std::string(255, 'x'));
  // Overwriting needs no room; inserting does.
  EXPECT_EQ(ApplyAll(editor, Keys({key::kHome}) + "y"), Verdict::kEdited);
  EXPECT_EQ(editor.entry(), "y" + std::string(254, 'x'));
  // The cursor stands at 1 after the overwriting y, so in insert mode z would need a 256th byte.
  // The Insert key itself is accepted; the refusal is that of z.
  EXPECT_EQ(ApplyAll(editor, Keys({key::kInsert}) + "z"), Verdict::kRefused);
  EXPECT_EQ(editor.entry(), "y" + std::string(254, 'x'));
}

// At cursor 252 the next multiple of 8 is 256, so the tab asks for four blanks. Three fit, and the
// fourth makes the verdict kRefused though the entry has changed.
TEST(LineEditor, ATabThatDoesNotFitEntersTheBlanksThatDo) {
  LineEditor editor;
  ApplyAll(editor, std::string(252, 'x'));
  EXPECT_EQ(editor.Apply(key::kTab), Verdict::kRefused);
  EXPECT_EQ(editor.entry(), std::string(252, 'x') + "   ");
  EXPECT_EQ(editor.cursor(), 255u);
}

}  // namespace
}  // namespace meldix::console
