/*
 * Checks the key decoder from the outside: bytes as a terminal would send them go in, and the
 * queued keystrokes are compared with literal code and scan pairs. The table tests hand their rows
 * to one helper, which decodes each row with a decoder of its own and reports the end of input, so
 * a row also shows how an unfinished sequence settles. The later tests drive a decoder by hand,
 * because they depend on what it keeps between calls: a sequence split across feeds, an Esc still
 * undecided, a cleared state or a queue cut short.
 */
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp437.h"

namespace meldix::terminal {
namespace {

// Empties the queue, oldest key first. The loop tests whether the optional holds a key, not the
// key's value, so a key with code 0 such as {0, 73} does not end it early.
std::vector<Key> DecodeAll(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (std::optional<Key> key = decoder.TakeKey()) keys.push_back(*key);
  return keys;
}

// All the bytes at once, then no more.
std::vector<Key> Decode(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  // Settles what is still pending: without this call the lone "\x1b" would stay undecided and
  // yield no key instead of {27, 0}. After complete input it adds nothing.
  decoder.NoMoreBytes();
  return DecodeAll(decoder);
}

// Writes keys as numbers for failure messages, since many codes are control bytes that would not
// print: Ctrl-Left shows as "{2,0} ".
std::string Describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) {
    text += "{" + std::to_string(key.code) + "," + std::to_string(key.scan) + "} ";
  }
  return text;
}

// One table row. An empty `keys` means the bytes must be swallowed without a keystroke. `bytes`
// made from a plain literal ends at its first NUL, so input holding a NUL needs an explicit
// length.
struct Case {
  std::string_view name;
  std::string_view bytes;
  std::vector<Key> keys;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    std::vector<Key> keys = Decode(c.bytes);
    EXPECT_EQ(keys, c.keys) << "got " << Describe(keys);
  }
}

// The modifier parameter is 1 plus its bits: in "1;5D" 5 - 1 = 4 is Ctrl, giving {2, 0}; in "1;3D"
// 3 - 1 = 2 is Alt, giving {0, 155}. Shift leaves these keys as their plain form.
TEST(KeyDecoder, CursorAndEditingKeys) {
  ExpectCases({
      {"up CSI", "\x1b[A", {{30, 0}}},
      {"down CSI", "\x1b[B", {{31, 0}}},
      {"right CSI", "\x1b[C", {{28, 0}}},
      {"left CSI", "\x1b[D", {{29, 0}}},
      {"up SS3", "\x1bOA", {{30, 0}}},
      {"down SS3", "\x1bOB", {{31, 0}}},
      {"right SS3", "\x1bOC", {{28, 0}}},
      {"left SS3", "\x1bOD", {{29, 0}}},
      {"home tmux", "\x1b[1~", {{11, 0}}},
      {"end tmux", "\x1b[4~", {{14, 0}}},
      {"home xterm", "\x1b[H", {{11, 0}}},
      {"end xterm", "\x1b[F", {{14, 0}}},
      {"home application", "\x1bOH", {{11, 0}}},
      {"end application", "\x1bOF", {{14, 0}}},
      {"home rxvt", "\x1b[7~", {{11, 0}}},
      {"end rxvt", "\x1b[8~", {{14, 0}}},
      {"insert", "\x1b[2~", {{18, 0}}},
      {"delete", "\x1b[3~", {{127, 0}}},
      {"page up", "\x1b[5~", {{0, 73}}},
      {"page down", "\x1b[6~", {{0, 81}}},
      {"ctrl-left xterm", "\x1b[1;5D", {{2, 0}}},
      {"ctrl-right xterm", "\x1b[1;5C", {{6, 0}}},
      {"ctrl-left rxvt", "\x1bOd", {{2, 0}}},
      {"ctrl-right rxvt", "\x1bOc", {{6, 0}}},
      {"ctrl-home xterm", "\x1b[1;5H", {{12, 0}}},
      {"ctrl-end xterm", "\x1b[1;5F", {{5, 0}}},
      {"ctrl-home rxvt", "\x1b[7^", {{12, 0}}},
      {"ctrl-end rxvt", "\x1b[8^", {{5, 0}}},
      {"shift-left is left", "\x1b[1;2D", {{29, 0}}},
      {"alt-left has no character", "\x1b[1;3D", {{0, 155}}},
      {"alt-up", "\x1b[1;3A", {{0, 152}}},
      {"ctrl-up has no character", "\x1b[1;5A", {{0, 141}}},
      {"ctrl-down", "\x1b[1;5B", {{0, 145}}},
      {"ctrl-delete is not delete", "\x1b[3;5~", {{0, 147}}},
      {"alt-insert", "\x1b[2;3~", {{0, 162}}},
      {"shift-up rxvt is up", "\x1b[a", {{30, 0}}},
      {"shift-tab", "\x1b[Z", {{0, 15}}},
  });
}

// The tilde numbers skip 16 and 22, so the offset changes: 15 is F5 (59 + 4 = 63), 17 is F6 (64),
// and 24 with Ctrl is F12 (137 + 1 = 138).
TEST(KeyDecoder, FunctionKeys) {
  ExpectCases({
      {"F1 SS3", "\x1bOP", {{0, 59}}},
      {"F2 SS3", "\x1bOQ", {{0, 60}}},
      {"F3 SS3", "\x1bOR", {{0, 61}}},
      {"F4 SS3", "\x1bOS", {{0, 62}}},
      {"F1 rxvt", "\x1b[11~", {{0, 59}}},
      {"F4 rxvt", "\x1b[14~", {{0, 62}}},
      {"F5", "\x1b[15~", {{0, 63}}},
      {"F6", "\x1b[17~", {{0, 64}}},
      {"F9", "\x1b[20~", {{0, 67}}},
      {"F10", "\x1b[21~", {{0, 68}}},
      {"F11", "\x1b[23~", {{0, 133}}},
      {"F12", "\x1b[24~", {{0, 134}}},
      {"F1 linux", "\x1b[[A", {{0, 59}}},
      {"F5 linux", "\x1b[[E", {{0, 63}}},
      {"shift-F1", "\x1b[1;2P", {{0, 84}}},
      {"ctrl-F5", "\x1b[15;5~", {{0, 98}}},
      {"alt-F10", "\x1b[21;3~", {{0, 113}}},
      {"ctrl-F12", "\x1b[24;5~", {{0, 138}}},
  });
}

// A LF is absorbed only directly after a CR. In "\r\r\n" the second CR sets the mark again and the
// LF joins it, which leaves two Enters; in "\n\r" the LF sets no mark, so both count.
TEST(KeyDecoder, PlainBytes) {
  ExpectCases({
      {"printable", "a6 ~", {{'a', 0}, {'6', 0}, {' ', 0}, {'~', 0}}},
      {"backspace DEL", "\x7f", {{8, 0}}},
      {"backspace BS", "\x08", {{8, 0}}},
      {"enter CR", "\r", {{13, 0}}},
      {"enter LF", "\n", {{13, 0}}},
      {"CRLF is one enter", "a\r\nb", {{'a', 0}, {13, 0}, {'b', 0}}},
      {"LFCR is two", "\n\r", {{13, 0}, {13, 0}}},
      {"CR CR LF is two", "\r\r\n", {{13, 0}, {13, 0}}},
      {"tab", "\t", {{9, 0}}},
      {"ctrl-c and ctrl-s", "\x03\x13", {{3, 0}, {19, 0}}},
      {"ctrl-a and ctrl-z", "\x01\x1a", {{1, 0}, {26, 0}}},
      {"ctrl-@", std::string_view("\0", 1), {{0, 3}}},
      {"lone esc", "\x1b", {{27, 0}}},
      {"two escs", "\x1b\x1b", {{27, 0}, {27, 0}}},
      {"esc before a sequence", "\x1b\x1b[A", {{27, 0}, {30, 0}}},
  });
}

// Some literals are split because a hex escape takes every hex digit that follows: "\x1ba" would
// be read as one escape, not Esc and 'a'. A comma has no Alt scan code, so Esc and the comma come
// out as two keys.
TEST(KeyDecoder, AltKeys) {
  ExpectCases({
      {"alt-n", "\x1bn", {{0, 49}}},
      {"alt-N", "\x1bN", {{0, 49}}},
      {"alt-q", "\x1bq", {{0, 16}}},
      {"alt-p", "\x1bp", {{0, 25}}},
      {"alt-a",
       "\x1b"
       "a",
       {{0, 30}}},
      {"alt-l", "\x1bl", {{0, 38}}},
      {"alt-z", "\x1bz", {{0, 44}}},
      {"alt-m", "\x1bm", {{0, 50}}},
      {"alt-1",
       "\x1b"
       "1",
       {{0, 120}}},
      {"alt-9",
       "\x1b"
       "9",
       {{0, 128}}},
      {"alt-0",
       "\x1b"
       "0",
       {{0, 129}}},
      {"alt-O at the end", "\x1bO", {{0, 24}}},
      {"alt-[ at the end", "\x1b[", {{0, 26}}},
      {"esc then a comma", "\x1b,", {{27, 0}, {',', 0}}},
  });
}

// The overlong form passes the lead byte check and gathers its three bytes, and is dropped only
// when decoded. In "\xc3x" the 'x' ends the broken character and is then handled as a key itself.
TEST(KeyDecoder, TypedUtf8BecomesCodePage437) {
  ExpectCases({
      {"e acute", "\xc3\xa9", {{130, 0}}},
      {"box corner", "\xe2\x95\x94", {{201, 0}}},
      {"no-break space", "\xc2\xa0", {{255, 0}}},
      {"euro has no byte", "\xe2\x82\xac", {}},
      {"emoji has no byte", "\xf0\x9f\x98\x80", {}},
      // A heart is the picture of byte 3; typed, it must not act as Ctrl-C.
      {"heart is not ctrl-c", "\xe2\x99\xa5", {}},
      {"house is not delete", "\xe2\x8c\x82", {}},
      {"overlong form", "\xe0\x83\xa9", {}},
      {"stray continuation", "\xa9x", {{'x', 0}}},
      {"broken character", "\xc3x", {{'x', 0}}},
      {"cut at the end", "\xe2\x95", {}},
  });
}

TEST(KeyDecoder, EveryUpperByteTypedAsItsGlyphComesBack) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int byte = 128; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(Decode(base::GlyphUtf8(static_cast<std::uint8_t>(byte))),
              (std::vector<Key>{{static_cast<std::uint8_t>(byte), 0}}));
  }
}

// The trailing 'x' proves that the decoder is back at plain input and has taken no byte too many.
// The long row has more than the 16 parameter bytes kept, so it is dropped at its '~'. A control
// byte or Esc that cuts a sequence short still counts itself.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  ExpectCases({
      {"focus in", "\x1b[Ix", {{'x', 0}}},
      {"unknown tilde number", "\x1b[99~x", {{'x', 0}}},
      {"private parameters", "\x1b[?1;2cx", {{'x', 0}}},
      {"unknown SS3", "\x1bOzx", {{'x', 0}}},
      {"bracketed paste marks", "\x1b[200~ab\x1b[201~", {{'a', 0}, {'b', 0}}},
      {"long parameters", "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13~x", {{'x', 0}}},
      {"cut by a control byte", "\x1b[1;\rx", {{13, 0}, {'x', 0}}},
      {"cut by esc", "\x1b[1\x1b[B", {{31, 0}}},
      {"partial at the end", "\x1b[1;5", {}},
  });
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.WaitingForMore());
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("[1;");
  EXPECT_TRUE(decoder.WaitingForMore());
  decoder.Feed("5Dq");
  EXPECT_FALSE(decoder.WaitingForMore());
  EXPECT_EQ(DecodeAll(decoder), (std::vector<Key>{{2, 0}, {'q', 0}}));

  // Reuses the decoder, which must be back at its ground state, for a character split between its
  // two bytes.
  decoder.Feed("\xc3");
  EXPECT_TRUE(decoder.WaitingForMore());
  decoder.Feed("\xa9");
  EXPECT_EQ(DecodeAll(decoder), (std::vector<Key>{{130, 0}}));
}

TEST(KeyDecoder, EscFollowedByNothingInTimeIsTheEscKey) {
  KeyDecoder decoder;
  decoder.Feed("a\x1b");
  EXPECT_EQ(decoder.TakeKey(), (Key{'a', 0}));
  // The Esc has been fed but is not queued yet, as it could still begin a sequence.
  EXPECT_EQ(decoder.TakeKey(), std::nullopt);
  // Stands for the elapsed timeout; the decoder has no clock, so the test need not sleep.
  decoder.NoMoreBytes();
  EXPECT_FALSE(decoder.WaitingForMore());
  EXPECT_EQ(decoder.TakeKey(), (Key{27, 0}));
  // Typed after the timeout, "[A" is two ordinary keys.
  decoder.Feed("[A");
  EXPECT_EQ(DecodeAll(decoder), (std::vector<Key>{{'[', 0}, {'A', 0}}));
}

TEST(KeyDecoder, ClearDropsQueuedKeysAndPartialSequences) {
  KeyDecoder decoder;
  decoder.Feed("abc\x1b[1");
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.WaitingForMore());
  // Had the partial "\x1b[1" survived, this byte would complete it as Home, {11, 0}.
  decoder.Feed("~");
  EXPECT_EQ(DecodeAll(decoder), (std::vector<Key>{{'~', 0}}));
}

// Keys typed blind behind the too-small notice: a Ctrl-C among them comes in their place.
TEST(KeyDecoder, DropsTheKeysBeforeTheLastCtrlC) {
  // `left` must not be empty, because the check below reads its front.
  struct BlindCase {
    const char* typed;
    bool found;
    std::vector<Key> left;
  };
  const BlindCase cases[] = {
      {"6", false, {{'6', 0}}},
      {"ab\x03", true, {{3, 0}}},
      {"a\x03"
       "b\x03"
       "c",
       true,
       {{3, 0}, {'c', 0}}},
      {"\x03", true, {{3, 0}}},
  };
  for (const BlindCase& c : cases) {
    SCOPED_TRACE(c.typed);
    KeyDecoder decoder;
    decoder.Feed(c.typed);
    EXPECT_EQ(decoder.DropKeysBeforeLast(Key{3, 0}), c.found);
    // Peeking leaves the key queued, so the full comparison after it still sees every key.
    EXPECT_EQ(decoder.PeekKey(), c.left.front());
    EXPECT_EQ(DecodeAll(decoder), c.left);
  }
}

}  // namespace
}  // namespace meldix::terminal
