#pragma once
// The codes of the PC's keystrokes, in one place for the key decoder that makes them, the
// terminal interface that carries them and the console that acts on them. A keystroke with a
// character gives that byte; the cursor and editing keys give control codes; a key without a
// character gives byte 0 and its PC scan code. Depends on nothing.

#include <cstdint>

namespace meldix::terminal {

namespace key_code {
inline constexpr std::uint8_t kCtrlLeft = 2;
inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kCtrlEnd = 5;
inline constexpr std::uint8_t kCtrlRight = 6;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kHome = 11;
inline constexpr std::uint8_t kCtrlHome = 12;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEnd = 14;
inline constexpr std::uint8_t kInsert = 18;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kRight = 28;
inline constexpr std::uint8_t kLeft = 29;
inline constexpr std::uint8_t kUp = 30;
inline constexpr std::uint8_t kDown = 31;
inline constexpr std::uint8_t kDelete = 127;
// A key without a character: its scan code follows.
inline constexpr std::uint8_t kExtended = 0;
}  // namespace key_code

// PC scan codes of the keys without a character. F1-F10 run on from kF1 in each of the plain,
// Shift, Ctrl and Alt forms; F11 and F12 pair up from kF11.
namespace scan_code {
inline constexpr std::uint8_t kCtrlAt = 3;
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kAltO = 24;
inline constexpr std::uint8_t kAltLeftBracket = 26;
inline constexpr std::uint8_t kAltN = 49;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kShiftF1 = 84;
inline constexpr std::uint8_t kCtrlF1 = 94;
inline constexpr std::uint8_t kAltF1 = 104;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kAlt1 = 120;  // Alt-1 to Alt-9 run on, then Alt-0, Alt--, Alt-=
inline constexpr std::uint8_t kAlt0 = 129;
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;
inline constexpr std::uint8_t kCtrlPageUp = 132;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kShiftF11 = 135;
inline constexpr std::uint8_t kCtrlF11 = 137;
inline constexpr std::uint8_t kAltF11 = 139;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
inline constexpr std::uint8_t kCtrlInsert = 146;
inline constexpr std::uint8_t kCtrlDelete = 147;
inline constexpr std::uint8_t kAltHome = 151;
inline constexpr std::uint8_t kAltUp = 152;
inline constexpr std::uint8_t kAltPageUp = 153;
inline constexpr std::uint8_t kAltLeft = 155;
inline constexpr std::uint8_t kAltRight = 157;
inline constexpr std::uint8_t kAltEnd = 159;
inline constexpr std::uint8_t kAltDown = 160;
inline constexpr std::uint8_t kAltPageDown = 161;
inline constexpr std::uint8_t kAltInsert = 162;
inline constexpr std::uint8_t kAltDelete = 163;
}  // namespace scan_code

}  // namespace meldix::terminal
