/*
 * Packs each three bytes into a 24-bit group and writes it as four 6-bit indexes into the
 * alphabet.
 */
#include "base/base64.h"

namespace meldix::base {
namespace {

// Through unsigned char, so that a byte of 128 or more does not sign-extend over its neighbours'
// bits.
unsigned ByteAt(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

}  // namespace

void AppendBase64(std::string& text, std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t start = text.size();
  text.resize(start + Base64Length(bytes.size()));
  char* out = text.data() + start;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group =
        ByteAt(bytes, i) << 16 | ByteAt(bytes, i + 1) << 8 | ByteAt(bytes, i + 2);
    *out++ = kAlphabet[group >> 18];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = kAlphabet[(group >> 6) & 63];
    *out++ = kAlphabet[group & 63];
  }
  if (i == bytes.size()) return;
  const bool two = i + 2 == bytes.size();
  // One or two bytes are left, and missing ones count as zero: the single byte 255 gives indexes
  // 63 and 48, so "/w==".
  const unsigned group = ByteAt(bytes, i) << 16 | (two ? ByteAt(bytes, i + 1) << 8 : 0U);
  *out++ = kAlphabet[group >> 18];
  *out++ = kAlphabet[(group >> 12) & 63];
  *out++ = two ? kAlphabet[(group >> 6) & 63] : '=';
  *out = '=';
}

std::string Base64(std::string_view bytes) {
  std::string text;
  AppendBase64(text, bytes);
  return text;
}

}  // namespace meldix::base
