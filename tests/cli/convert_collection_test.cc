// A mixed collection converted whole, at one, three and eight threads: every file written and
// both streams byte for byte the same whatever the threads, and the same as the recorded
// result of the run that decoded every source before writing anything (a digest of the files,
// their bytes and the streams). Holds the order in which sources are read, planned and written
// to what it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/disk_images.h"

namespace meldix::testing {
namespace {

std::string PbmBytes(const Bitmap& bitmap) {
  return "P4\n" + std::to_string(bitmap.width_pixels) + " " + std::to_string(bitmap.rows) + "\n" +
         bitmap.bits;
}

// An XBM of `width` x `height` pixels, every other byte ink.
std::string XbmBytes(int width, int height) {
  std::string text = "#define dot_width " + std::to_string(width) + "\n#define dot_height " +
                     std::to_string(height) + "\nstatic char dot_bits[] = {\n";
  const int bytes = (width + 7) / 8 * height;
  for (int i = 0; i < bytes; ++i) text += i % 2 == 0 ? "0x55," : "0x0f,";
  return text + "};\n";
}

std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char byte : bytes) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ULL;
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

struct ConvertCollectionTest : CliTest {
  // art/: two Print Shop libraries of one name in two folders, two PrintMaster libraries (one
  // of the name the second Print Shop library takes as PrintMaster), a library whose data file
  // is cut short, pictures of three kinds (two of one base name, one
  // too large for a Print Shop graphic), a damaged PNG, and a ProDOS disk of a picture and a
  // library.
  void WriteCollection() const {
    MakeFolder("art/more");
    WritePrintShop("art/GRPETS", {"CAT", "DOG", "CAT"}, 1);
    WritePrintShop("art/more/GRPETS", {"OWL", "BAT"}, 7);
    WritePrintMaster("art/SHAPES", {"STAR", "MOON"},
                     {PatternBitmap(88, 11, 52, 20), PatternBitmap(40, 5, 30, 21)});
    WritePrintMaster("art/more/PETS", {"EMU"}, {PatternBitmap(88, 11, 52, 25)});
    WritePrintShop("art/GRCUT", {"ONE", "TWO", "THREE"}, 30);
    std::filesystem::resize_file(Path("art/GRCUT.DAT"), 572 + 300);
    temp.Write("art/cat.pbm", PbmBytes(PatternBitmap(88, 11, 52, 40)));
    temp.Write("art/cat.xbm", XbmBytes(60, 40));
    temp.Write("art/wide.pbm", PbmBytes(PatternBitmap(200, 25, 30, 41)));
    temp.Write("art/broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + Pattern(300, 42));
    ProdosImage disk("CLIPS", 280);
    disk.AddFile(disk.Volume(), "BIRD", 0x06, 0x2000, PbmBytes(PatternBitmap(88, 11, 52, 50)));
    std::string names;
    std::string data;
    for (int i = 0; i < 2; ++i) {
      names += PaddedName("DISK" + std::to_string(i + 1), ' ');
      data += PatternBitmap(88, 11, 52, 60 + i).bits;
    }
    disk.AddFile(disk.Volume(), "GRDISK.NAM", 0x06, 0, names);
    disk.AddFile(disk.Volume(), "GRDISK.DAT", 0x06, 0, data);
    temp.Write("art/clip.po", disk.Bytes());
  }

  // The run's status, streams and every file under out/ (its path, size and bytes' digest),
  // the output folder emptied afterwards.
  std::string Transcript(const std::vector<std::string>& arguments) const {
    const CliRun run = Run(arguments);
    std::string text = "status " + std::to_string(run.status) + "\nout:\n" + run.out + "err:\n" +
                       run.err + "files:\n";
    std::vector<std::string> files;
    if (std::filesystem::exists(Path("out"))) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("out"))) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        files.push_back(entry.path().lexically_relative(temp.path()).string() + " " +
                        std::to_string(bytes.size()) + " " + Hex(Fnv1a(bytes)));
      }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) text += file + "\n";
    std::filesystem::remove_all(Path("out"));
    return text;
  }
};

TEST_F(ConvertCollectionTest, SameBytesWhateverTheThreadsAndAsRecorded) {
  WriteCollection();
  struct Case {
    std::vector<std::string> options;
    std::uint64_t digest;  // of the transcript, as recorded
  };
  const std::vector<Case> cases = {
      {{"--to", "png", "-o", "out", "-v"}, 0x42ee7b87ddf68bfdULL},
      {{"--to", "ps", "-o", "out/", "-v"}, 0x49865965568bbf1eULL},
      {{"--to", "pm", "-o", "out/", "-v"}, 0xd04df2497abf8ae4ULL},
      {{"--to", "ps", "-o", "out/", "--fit", "scale", "--split", "2"}, 0x35786ae4d0805d87ULL},
      {{"--to", "png", "-o", "out", "-g", "cat", "-g", "nothing"}, 0x65ab97a783b3322aULL},
      {{"--to", "png", "-o", "out/owl.png", "-g", "owl"}, 0x511e43f05a57d690ULL},
  };
  for (const Case& each : cases) {
    std::vector<std::string> arguments = {"convert", "art", "-r"};
    arguments.insert(arguments.end(), each.options.begin(), each.options.end());
    SCOPED_TRACE(arguments[4] + " " + arguments[6]);
    std::vector<std::string> one = arguments;
    one.insert(one.end(), {"-j", "1"});
    const std::string expected = Transcript(one);
    for (const std::string threads : {"3", "8"}) {
      std::vector<std::string> more = arguments;
      more.insert(more.end(), {"-j", threads});
      EXPECT_EQ(Transcript(more), expected) << threads << " threads";
    }
    EXPECT_EQ(Hex(Fnv1a(expected)), Hex(each.digest)) << expected;
  }
}

}  // namespace
}  // namespace meldix::testing
