#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "base/base64.h"

namespace meldix::base {
namespace {

// Digests from FIPS 180-4's examples, and around the lengths where the padding takes a second
// block (55 bytes fit one, 56 and 64 need two), as Base64, the form a script's hash is named in.
TEST(Sha256Test, DigestsOfTheStandardsExamplesAndThePaddingEdges) {
  struct Case {
    std::string bytes;
    std::string digest_base64;
  };
  const Case cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
      {std::string(55, 'a'), "n0OQ+NMMLdkuyfCVtl4rmumwqSWlJY4kHJ8ekQ9zQxg="},
      {std::string(64, 'a'), "/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs="},
      {std::string(1000000, 'a'), "zcduXJkU+5KBocfihNc+Z/GAmkiklyAOBG05zMcRLNA="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    const Sha256Digest digest = Sha256(c.bytes);
    EXPECT_EQ(Base64({reinterpret_cast<const char*>(digest.data()), digest.size()}),
              c.digest_base64);
  }
}

// RFC 4648's examples: every length of the last group, zero bytes and high bytes.
TEST(Base64Test, EncodesTheRfcExamples) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Base64(c.bytes), c.expected);
    EXPECT_EQ(Base64Length(c.bytes.size()), c.expected.size());
  }
}

}  // namespace
}  // namespace meldix::base
