#include "files/host_name.h"

#include <gtest/gtest.h>

#include <string>

namespace meldix::files {
namespace {

TEST(HostNameTest, HighBytesBecomeTheirGlyphsAndComeBack) {
  const struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"caf\x82.sdr", "café.sdr"},
      {"GR\x90T\x90.NAM", "GRÉTÉ.NAM"},
      {"grabc.nam", "grabc.nam"},
      {"\x80\x9A\xE1\xFF", "ÇÜß\u00A0"},
      {"box\xC9\xCD\xBB", "box╔═╗"},
      {std::string("ctl\x01\x1F\x7F", 6), std::string("ctl\x01\x1F\x7F", 6)},  // bytes 0-127 stay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(HostFileName(c.dos), c.host);
    EXPECT_EQ(DosFileName(c.host), c.dos);
  }
}

TEST(HostNameTest, OtherHostNamesStayByteForByte) {
  for (const std::string& host : {
           std::string("caf\x82.sdr"),               // not UTF-8
           std::string("caf\xC3.sdr"),               // cut short
           std::string("caf\xC3\xA9\xA9.sdr"),       // a stray continuation byte
           std::string("\xC0\xAF.dat"),              // an overlong slash
           std::string("\xED\xA0\x80.dat"),          // a surrogate
           std::string("日本.sdr"),                  // UTF-8 that code page 437 cannot hold
           std::string("café\xF0\x9F\x98\x80.nam"),  // one character it cannot hold is enough
       }) {
    SCOPED_TRACE(host);
    EXPECT_EQ(DosFileName(host), host);
  }
}

}  // namespace
}  // namespace meldix::files
