#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "base/cp437.h"
#include "base/utf8.h"

namespace meldix::terminal {
namespace {

constexpr std::uint8_t kEsc = key_code::kEscape;

constexpr Key kUp{key_code::kUp, 0};
constexpr Key kDown{key_code::kDown, 0};
constexpr Key kRight{key_code::kRight, 0};
constexpr Key kLeft{key_code::kLeft, 0};
constexpr Key kHome{key_code::kHome, 0};
constexpr Key kEnd{key_code::kEnd, 0};
constexpr Key kInsert{key_code::kInsert, 0};
constexpr Key kDelete{key_code::kDelete, 0};
constexpr Key kCtrlLeft{key_code::kCtrlLeft, 0};
constexpr Key kCtrlRight{key_code::kCtrlRight, 0};
constexpr Key kCtrlHome{key_code::kCtrlHome, 0};
constexpr Key kCtrlEnd{key_code::kCtrlEnd, 0};
constexpr Key kEnter{key_code::kEnter, 0};
constexpr Key kBackspace{key_code::kBackspace, 0};

// A key without a character.
constexpr Key Extended(std::uint8_t scan) { return Key{key_code::kExtended, scan}; }
constexpr Key kPageUp = Extended(scan_code::kPageUp);
constexpr Key kPageDown = Extended(scan_code::kPageDown);
constexpr Key kCtrlPageUp = Extended(scan_code::kCtrlPageUp);
constexpr Key kCtrlPageDown = Extended(scan_code::kCtrlPageDown);
constexpr Key kShiftTab = Extended(scan_code::kShiftTab);
constexpr Key kAltLeftBracket = Extended(scan_code::kAltLeftBracket);
constexpr Key kAltO = Extended(scan_code::kAltO);
// Cursor and editing keys with Ctrl or Alt that the PC reports without a character.
constexpr Key kCtrlUp = Extended(scan_code::kCtrlUp);
constexpr Key kCtrlDown = Extended(scan_code::kCtrlDown);
constexpr Key kCtrlInsert = Extended(scan_code::kCtrlInsert);
constexpr Key kCtrlDelete = Extended(scan_code::kCtrlDelete);
constexpr Key kAltHome = Extended(scan_code::kAltHome);
constexpr Key kAltUp = Extended(scan_code::kAltUp);
constexpr Key kAltPageUp = Extended(scan_code::kAltPageUp);
constexpr Key kAltLeft = Extended(scan_code::kAltLeft);
constexpr Key kAltRight = Extended(scan_code::kAltRight);
constexpr Key kAltEnd = Extended(scan_code::kAltEnd);
constexpr Key kAltDown = Extended(scan_code::kAltDown);
constexpr Key kAltPageDown = Extended(scan_code::kAltPageDown);
constexpr Key kAltInsert = Extended(scan_code::kAltInsert);
constexpr Key kAltDelete = Extended(scan_code::kAltDelete);
// Ctrl-@ (Ctrl-2): the PC gives no character for it.
constexpr Key kCtrlAt = Extended(scan_code::kCtrlAt);

enum class Modifier { kNone, kShift, kCtrl, kAlt };

// The modifier of an xterm-style parameter (1 + shift 1, alt 2, ctrl 4); Alt wins over Ctrl,
// Ctrl over Shift, as the PC keyboard reports only one.
Modifier ModifierOf(int parameter) {
  if (parameter < 2) return Modifier::kNone;
  int bits = parameter - 1;
  if (bits & 2) return Modifier::kAlt;
  if (bits & 4) return Modifier::kCtrl;
  if (bits & 1) return Modifier::kShift;
  return Modifier::kNone;
}

// F1-F12 with the PC scan codes of the plain, Shift, Ctrl and Alt forms (in Modifier's order):
// F1-F10 run on from the first code, F11 and F12 pair up.
Key FunctionKey(int number, Modifier modifier) {
  static constexpr std::array<int, 4> kF1 = {scan_code::kF1, scan_code::kShiftF1,
                                             scan_code::kCtrlF1, scan_code::kAltF1};
  static constexpr std::array<int, 4> kF11 = {scan_code::kF11, scan_code::kShiftF11,
                                              scan_code::kCtrlF11, scan_code::kAltF11};
  auto form = static_cast<std::size_t>(modifier);
  int code = number <= 10 ? kF1[form] + number - 1 : kF11[form] + number - 11;
  return Extended(static_cast<std::uint8_t>(code));
}

// The PC's Alt scan code of a letter, digit, '-' or '='; 0 for any other byte.
std::uint8_t AltScanCode(std::uint8_t byte) {
  static constexpr std::array<std::uint8_t, 26> kLetters = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
  };
  if (byte >= 'a' && byte <= 'z') return kLetters[byte - 'a'];
  if (byte >= 'A' && byte <= 'Z') return kLetters[byte - 'A'];
  if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(scan_code::kAlt1 + (byte - '1'));
  if (byte == '0') return scan_code::kAlt0;
  if (byte == '-') return scan_code::kAltMinus;
  if (byte == '=') return scan_code::kAltEquals;
  return 0;
}

// The numbers of a parameter string such as "1;5" (an empty field is 0). Nullopt when the
// string holds anything but digits and ';' (private or intermediate bytes: no key of ours).
std::optional<std::vector<int>> Parameters(std::string_view text) {
  std::vector<int> numbers(1, 0);
  for (char byte : text) {
    if (byte == ';') {
      numbers.push_back(0);
    } else if (byte >= '0' && byte <= '9') {
      int& number = numbers.back();
      if (number < 10000) number = number * 10 + (byte - '0');
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// The keys of "ESC [ n ~" (and rxvt's "ESC [ n ^" and "ESC [ n $").
std::optional<Key> TildeKey(int number, Modifier modifier) {
  const bool ctrl = modifier == Modifier::kCtrl;
  const bool alt = modifier == Modifier::kAlt;
  switch (number) {
    case 1:
    case 7:
      return alt ? kAltHome : ctrl ? kCtrlHome : kHome;
    case 2:
      return alt ? kAltInsert : ctrl ? kCtrlInsert : kInsert;
    case 3:
      return alt ? kAltDelete : ctrl ? kCtrlDelete : kDelete;
    case 4:
    case 8:
      return alt ? kAltEnd : ctrl ? kCtrlEnd : kEnd;
    case 5:
      return alt ? kAltPageUp : ctrl ? kCtrlPageUp : kPageUp;
    case 6:
      return alt ? kAltPageDown : ctrl ? kCtrlPageDown : kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(number - 10, modifier);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(number - 11, modifier);
    case 23:
    case 24:
      return FunctionKey(number - 12, modifier);
    default:
      return std::nullopt;
  }
}

// The keys that CSI and SS3 share: arrows, Home, End and F1-F4 by their final byte.
std::optional<Key> LetterKey(std::uint8_t final_byte, Modifier modifier) {
  const bool ctrl = modifier == Modifier::kCtrl;
  const bool alt = modifier == Modifier::kAlt;
  switch (final_byte) {
    case 'A':
      return alt ? kAltUp : ctrl ? kCtrlUp : kUp;
    case 'B':
      return alt ? kAltDown : ctrl ? kCtrlDown : kDown;
    case 'C':
      return alt ? kAltRight : ctrl ? kCtrlRight : kRight;
    case 'D':
      return alt ? kAltLeft : ctrl ? kCtrlLeft : kLeft;
    case 'H':
      return alt ? kAltHome : ctrl ? kCtrlHome : kHome;
    case 'F':
      return alt ? kAltEnd : ctrl ? kCtrlEnd : kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final_byte - 'P' + 1, modifier);
    default:
      return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  for (char byte : bytes) Process(static_cast<std::uint8_t>(byte));
}

void KeyDecoder::Process(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      Ground(byte);
      break;
    case State::kEscape:
      Escape(byte);
      break;
    case State::kCsi:
      ControlSequence(byte);
      break;
    case State::kSs3:
      SingleShift(byte);
      break;
    case State::kLinuxFunction:
      LinuxFunction(byte);
      break;
    case State::kUtf8:
      Utf8Continuation(byte);
      break;
  }
}

void KeyDecoder::Ground(std::uint8_t byte) {
  bool after_carriage_return = after_carriage_return_;
  after_carriage_return_ = false;
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == '\r') {
    Emit(kEnter);
    after_carriage_return_ = true;
  } else if (byte == '\n') {
    if (!after_carriage_return) Emit(kEnter);
  } else if (byte == 127 || byte == 8) {
    Emit(kBackspace);
  } else if (byte == 0) {
    Emit(kCtrlAt);
  } else if (byte < 128) {
    Emit(Key{byte, 0});
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    utf8_length_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    utf8_.assign(1, static_cast<char>(byte));
    state_ = State::kUtf8;
  }
  // Any other byte above 127 cannot start a UTF-8 character: dropped.
}

void KeyDecoder::Escape(std::uint8_t byte) {
  sequence_.clear();
  sequence_overflowed_ = false;
  if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else if (byte == kEsc) {
    Emit(Key{kEsc, 0});  // the first Esc stood alone; the second may start a sequence
  } else if (std::uint8_t scan = AltScanCode(byte); scan != 0) {
    Emit(Extended(scan));
    state_ = State::kGround;
  } else {
    Emit(Key{kEsc, 0});
    state_ = State::kGround;
    Process(byte);
  }
}

void KeyDecoder::KeepSequenceByte(std::uint8_t byte) {
  // A sequence longer than any key's is still swallowed whole, but not kept.
  if (sequence_.size() < kLongestSequence) {
    sequence_.push_back(static_cast<char>(byte));
  } else {
    sequence_overflowed_ = true;
  }
}

void KeyDecoder::ControlSequence(std::uint8_t byte) {
  if (byte == '[' && sequence_.empty() && !sequence_overflowed_) {
    state_ = State::kLinuxFunction;
  } else if (byte == '$') {
    FinishCsi(byte);  // rxvt ends its Shift forms with '$'
  } else if (byte >= 0x20 && byte <= 0x3F) {
    KeepSequenceByte(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    FinishCsi(byte);
  } else {
    // A byte that cannot be part of a sequence: what came before is dropped, the byte is a key.
    state_ = State::kGround;
    Process(byte);
  }
}

void KeyDecoder::FinishCsi(std::uint8_t final_byte) {
  state_ = State::kGround;
  if (sequence_overflowed_) return;
  std::optional<std::vector<int>> parameters = Parameters(sequence_);
  if (!parameters) return;
  int first = (*parameters)[0];
  Modifier modifier = parameters->size() > 1 ? ModifierOf((*parameters)[1]) : Modifier::kNone;
  std::optional<Key> key;
  switch (final_byte) {
    case '~':
      key = TildeKey(first, modifier);
      break;
    case '^':
      key = TildeKey(first, Modifier::kCtrl);
      break;
    case '$':
      key = TildeKey(first, Modifier::kShift);
      break;
    case 'Z':
      key = kShiftTab;
      break;
    case 'a':
      key = kUp;
      break;  // rxvt's Shift-arrows
    case 'b':
      key = kDown;
      break;
    case 'c':
      key = kRight;
      break;
    case 'd':
      key = kLeft;
      break;
    default:
      key = LetterKey(final_byte, modifier);
      break;
  }
  if (key) Emit(*key);
}

void KeyDecoder::SingleShift(std::uint8_t byte) {
  if (byte >= 0x30 && byte <= 0x3F) {
    KeepSequenceByte(byte);
  } else if (byte >= 0x40 && byte <= 0x7E) {
    FinishSs3(byte);
  } else {
    state_ = State::kGround;
    Process(byte);
  }
}

void KeyDecoder::FinishSs3(std::uint8_t final_byte) {
  state_ = State::kGround;
  if (sequence_overflowed_) return;
  std::optional<std::vector<int>> parameters = Parameters(sequence_);
  if (!parameters) return;
  // Old xterms send "ESC O 5 D"; newer ones put the modifier after a ';'.
  Modifier modifier = ModifierOf(parameters->back());
  std::optional<Key> key;
  switch (final_byte) {
    case 'a':
      key = kUp;
      break;  // rxvt's Ctrl-arrows
    case 'b':
      key = kDown;
      break;
    case 'c':
      key = kCtrlRight;
      break;
    case 'd':
      key = kCtrlLeft;
      break;
    case 'M':
      key = kEnter;
      break;  // keypad Enter in application mode
    case 'X':
      key = Key{'=', 0};
      break;
    default:
      if (final_byte >= 'j' && final_byte <= 'y') {
        // The keypad's * + , - . / 0-9 in application mode.
        key = Key{static_cast<std::uint8_t>('*' + (final_byte - 'j')), 0};
      } else {
        key = LetterKey(final_byte, modifier);
      }
      break;
  }
  if (key) Emit(*key);
}

void KeyDecoder::LinuxFunction(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'E') {
    Emit(FunctionKey(byte - 'A' + 1, Modifier::kNone));
    state_ = State::kGround;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
  } else {
    state_ = State::kGround;
    Process(byte);
  }
}

void KeyDecoder::Utf8Continuation(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::kGround;  // a broken character is dropped
    Process(byte);
    return;
  }
  utf8_.push_back(static_cast<char>(byte));
  if (utf8_.size() < utf8_length_) return;
  state_ = State::kGround;
  char32_t code_point = 0;
  if (base::DecodeUtf8(utf8_, 0, &code_point) != utf8_length_) return;  // not well formed
  // Only the bytes 128-255 are taken: the pictures of bytes 1-31 and 127 would otherwise act
  // as control keys (a typed heart would be Ctrl-C).
  std::optional<std::uint8_t> byte_437 = base::ByteForCodePoint(code_point);
  if (byte_437 && *byte_437 >= 128) Emit(Key{*byte_437, 0});
}

void KeyDecoder::NoMoreBytes() {
  switch (state_) {
    case State::kEscape:
      Emit(Key{kEsc, 0});
      break;
    case State::kCsi:
      if (sequence_.empty() && !sequence_overflowed_) Emit(kAltLeftBracket);
      break;
    case State::kSs3:
      if (sequence_.empty() && !sequence_overflowed_) Emit(kAltO);
      break;
    // Nothing pending, or a Linux console function key or a UTF-8 character cut short:
    // dropped, as an unknown sequence is.
    case State::kGround:
    case State::kLinuxFunction:
    case State::kUtf8:
      break;
  }
  state_ = State::kGround;
}

std::optional<Key> KeyDecoder::TakeKey() {
  if (keys_.empty()) return std::nullopt;
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Key> KeyDecoder::PeekKey() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

bool KeyDecoder::DropKeysBeforeLast(Key key) {
  const auto last = std::find(keys_.rbegin(), keys_.rend(), key);
  if (last == keys_.rend()) return false;
  keys_.erase(keys_.begin(), std::prev(last.base()));
  return true;
}

void KeyDecoder::Clear() {
  keys_.clear();
  state_ = State::kGround;
  after_carriage_return_ = false;
}

}  // namespace meldix::terminal
