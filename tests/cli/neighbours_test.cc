// The era's other picture formats (GEM IMG, PCX, MacPaint, Microsoft Paint, Degas) on the
// command line: written from a PBM and read back, read by netpbm where it has the format, carried
// through every other picture kind, and, cut short, a problem line that fails the run.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/netpbm.h"

namespace meldix::testing {
namespace {

using NeighboursTest = CliTest;

// A 40 x 30 raw PBM with a few shapes in it (1 = ink).
std::string SmallPbm() {
  std::string pbm = "P4\n40 30\n";
  for (int y = 0; y < 30; ++y) {
    for (int byte = 0; byte < 5; ++byte) {
      unsigned bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        const bool ink = (x + y) % 7 == 0 || (x > 10 && x < 20 && y > 5 && y < 25) || x == 39;
        bits = (bits << 1) | (ink ? 1u : 0u);
      }
      pbm += static_cast<char>(bits);
    }
  }
  return pbm;
}

bool Ink(const Pbm& pbm, int x, int y) {
  return pbm.black[static_cast<std::size_t>(y) * static_cast<std::size_t>(pbm.width) +
                   static_cast<std::size_t>(x)];
}

// Whether `page` shows `picture` at its top left and paper elsewhere.
::testing::AssertionResult ShowsAtTopLeft(const Pbm& page, const Pbm& picture) {
  if (page.width < picture.width || page.height < picture.height) {
    return ::testing::AssertionFailure() << "a page of " << page.width << " x " << page.height;
  }
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const bool expected = x < picture.width && y < picture.height && Ink(picture, x, y);
      if (Ink(page, x, y) != expected) {
        return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct Kind {
  std::string key;
  std::string extension;  // as written
  std::string title;      // as list names it
  std::string netpbm;     // the netpbm tool that reads it, or none
};

const Kind kKinds[] = {
    {"gem", ".img", "GEM IMG", "gemtopbm"},
    {"pcx", ".pcx", "PCX", "(pcxtoppm | ppmtopgm | pgmtopbm -threshold)"},
    {"macpaint", ".mac", "MacPaint", "macptopbm"},
    {"msp", ".msp", "Microsoft Paint", ""},
    {"degas", ".pi3", "Degas", "pi3topbm"},
};

TEST_F(NeighboursTest, WrittenReadBackAndReadByNetpbm) {
  temp.Write("shapes.pbm", SmallPbm());
  const Pbm original = ParsePbm(SmallPbm());
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.key);
    const std::string written = kind.key + "/shapes" + kind.extension;
    CliRun run = Run({"convert", "shapes.pbm", "--to", kind.key, "-o", kind.key});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"list", written});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(written + "  " + kind.title + " "), std::string::npos) << run.out;
    run = Run({"convert", written, "--to", "pbm", "-o", kind.key + "-back"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ShowsAtTopLeft(ParsePbm(temp.Read(kind.key + "-back/shapes.pbm")), original));
    if (kind.netpbm.empty() || !NetpbmInstalled()) continue;
    const std::optional<std::string> theirs = RunNetpbm(kind.netpbm, temp.Read(written));
    ASSERT_TRUE(theirs.has_value());
    EXPECT_TRUE(ShowsAtTopLeft(ParsePbm(*theirs), original));
  }
}

// Each of them into every picture kind that reads back, and back again: the same pixels.
TEST_F(NeighboursTest, CarriedThroughEveryOtherPictureKind) {
  temp.Write("shapes.pbm", SmallPbm());
  const Pbm original = ParsePbm(SmallPbm());
  const std::vector<std::string> others = {"png", "pbm", "xbm", "art", "gem", "pcx", "msp"};
  for (const Kind& kind : kKinds) {
    ASSERT_EQ(Run({"convert", "shapes.pbm", "--to", kind.key, "-o", "in-" + kind.key}).status, 0);
    for (const std::string& other : others) {
      SCOPED_TRACE(kind.key + " -> " + other);
      const std::string through = "through-" + kind.key + "-" + other;
      CliRun run = Run({"convert", "in-" + kind.key, "--to", other, "-o", through});
      ASSERT_EQ(run.status, 0) << run.err;
      run = Run({"convert", through, "--to", "pbm", "-o", through + "-back"});
      ASSERT_EQ(run.status, 0) << run.err;
      // One picture, named by the kind it went through (First Publisher names are DOS names).
      const std::vector<std::string> back = FilesIn(through + "-back");
      ASSERT_EQ(back.size(), 1u);
      EXPECT_TRUE(ShowsAtTopLeft(ParsePbm(temp.Read(through + "-back/" + back[0])), original));
    }
  }
}

TEST_F(NeighboursTest, ACutFileIsAProblemLineAndTheRestIsConverted) {
  temp.Write("shapes.pbm", SmallPbm());
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.key);
    ASSERT_EQ(Run({"convert", "shapes.pbm", "--to", kind.key, "-o", "in-" + kind.key}).status, 0);
    const std::string whole = temp.Read("in-" + kind.key + "/shapes" + kind.extension);
    MakeFolder("cut-" + kind.key);
    temp.Write("cut-" + kind.key + "/cut" + kind.extension, whole.substr(0, whole.size() / 2));
    temp.Write("cut-" + kind.key + "/shapes.pbm", SmallPbm());
    const CliRun run = Run({"convert", "cut-" + kind.key, "--to", "png", "-o", "out-" + kind.key});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cut" + kind.extension + ": "), std::string::npos) << run.err;
    EXPECT_EQ(FilesIn("out-" + kind.key), std::vector<std::string>{"shapes.png"});
  }
}

}  // namespace
}  // namespace meldix::testing
