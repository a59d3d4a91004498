// The built program racing another one for its targets' names: between the test that finds a
// name free and the moment the complete file takes it, a symbolic link out of the working
// directory is planted under that name. strace holds the program up as it names the target's
// temporary file, and the test plants the link then. Nothing is written through the link, the
// link stays, and the program asks for another name exactly as for a name found taken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "faults/first_naming.h"
#include "support/directory_entries.h"
#include "support/library_bytes.h"
#include "support/program_process.h"
#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = MELDIX_BINARY;

TEST(TargetRaceTest, ALinkPlantedUnderATargetNameIsNeverWrittenThrough) {
  if (Shell("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is not installed or may not trace here";
  }
  struct Case {
    const char* keys;
    const char* planted;  // the target's name, taken meanwhile
    const char* question;
    const char* written;  // what the answer "other" names
    std::size_t written_bytes;
  };
  const Case cases[] = {
      {"2grbig\nother\n6", "G0000001.ART",
       "PFS: First Publisher .ART file G0000001.ART already exists.", "OTHER.ART", 1256},
      {"1grbig\nother\n6", "big.shp", "PrintMaster/NewsMaster filename big already exists.",
       "other.shp", 3 * kStandardShapeBytes},
      {"3pmbig\nother\n6", "grpmbig.nam", "Print Shop Library grpmbig.nam already exists.",
       "grother.dat", 3 * kDataRecordBytes},
  };
  const std::string naming = FirstNamingCall(kBinary);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDirectory temp;
    temp.Write("grbig.nam", GraphicNames(3));
    temp.Write("grbig.dat", Bitmaps(3));
    temp.Write("pmbig.sdr", GraphicNames(3));
    temp.Write("pmbig.shp", StandardShapes(3));
    fs::create_directory(temp.path() / "outside");
    temp.Write("outside/victim", "keep me");
    const std::string log = (temp.path() / "strace.log").string();
    // The program waits for a second as it names its first target's temporary file. (The leak
    // checker of a sanitizer build cannot work under strace, and would fail the normal end.)
    ProgramProcess program(
        {"strace", "-o", log, "-E", "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=getrandom", "-e",
         "inject=getrandom:delay_exit=1000000:when=" + naming, kBinary},
        temp.str());
    program.Send(c.keys);
    ASSERT_TRUE(program.WaitUntil(
        [&] { return temp.Read("strace.log").find("(DELAYED)") != std::string::npos; }));
    fs::create_symlink(temp.path() / "outside/victim", temp.path() / c.planted);
    EXPECT_EQ(program.Wait(), 0) << program.output();

    EXPECT_EQ(temp.Read("outside/victim"), "keep me");
    EXPECT_EQ(fs::directory_iterator(temp.path() / "outside")->path().filename(), "victim");
    EXPECT_TRUE(fs::is_symlink(temp.path() / c.planted));
    EXPECT_NE(program.output().find(std::string(c.question) + "\nEnter new filename\n"),
              std::string::npos)
        << program.output();
    ASSERT_TRUE(fs::exists(temp.path() / c.written)) << program.output();
    EXPECT_EQ(fs::file_size(temp.path() / c.written), c.written_bytes);
    EXPECT_TRUE(StagedFiles(temp.path()).empty());
  }
}

}  // namespace
}  // namespace meldix::testing
