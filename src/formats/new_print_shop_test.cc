/*
 * Builds `.POG` and `.PNM` files in memory and checks how they are read, which problems are
 * reported and how surely the data file is recognised. Pog puts eight filler bytes and a count in
 * front of the records without checking one against the other, so a case can make the header
 * disagree with the content. Reading and identification are tested apart, each from its own table
 * of damaged and sound files.
 */
#include "formats/new_print_shop.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/libraries.h"

namespace meldix::formats {
namespace {

std::string Record(char fill) { return std::string(572, fill); }

// 8 bytes of unknown meaning, the count, the records.
std::string Pog(unsigned count, std::string_view records) {
  std::string bytes = "\x01\x02\x03\x04\x05\x06\x07\x08";
  bytes.push_back(static_cast<char>(count & 0xFF));
  // The count's high byte follows its low byte, so a count of 2 is stored as 2, 0.
  bytes.push_back(static_cast<char>(count >> 8));
  return bytes + std::string(records);
}

std::string Name(std::string_view text) {
  std::string name(text);
  // Pads with zero bytes to a full name record; a text longer than 16 would be cut.
  name.resize(16, '\0');
  return name;
}

TEST(NewPrintShopTest, ReadsTheRecordsAndNamesAsAPrintShopLibrary) {
  const std::string records = Record('\x11') + Record('\x22');
  const std::string names = Name("BALLOONS") + Name("CAT");
  const LibraryContents contents = ReadNewPrintShopLibrary(Pog(2, records), names);
  EXPECT_TRUE(contents.problems.empty());
  ASSERT_EQ(contents.graphics.size(), 2u);
  EXPECT_EQ(contents.graphics[1].name, Name("CAT"));
  EXPECT_EQ(contents.graphics[1].width_pixels, 88);
  // Into Print Shop: the same records, the same names.
  const LibraryFiles print_shop = WritePrintShopLibrary(contents.graphics);
  // Equal bytes show that the 572-byte records and padded names pass through reading and writing
  // unchanged.
  EXPECT_EQ(print_shop.data_file, records);
  EXPECT_EQ(print_shop.name_file, names);
}

TEST(NewPrintShopTest, ReportsTheHeaderAndRecordsWithOffsetsOfTheWholeFile) {
  struct Case {
    std::string_view what;
    std::string pog;
    std::size_t graphics;
    std::vector<std::string> problems;
  };
  const std::string two_names = Name("A") + Name("B");
  // Every case has two names, so a file with fewer whole records also gives a problem of the pair.
  // The cut file ends at 10 + 572 + 100 = 682 and the one lacking a record at 10 + 572 = 582,
  // header included. A count that is too high still yields both graphics.
  const Case cases[] = {
      {"too short",
       "\x01\x02\x03\x04\x05\x06",
       0,
       {"the file holds 6 bytes, fewer than the 10 of its header"}},
      {"count too high",
       Pog(3, Record('\x11') + Record('\x22')),
       2,
       {"the header says 3 graphics (bytes 8-9) but the file holds 2"}},
      {"cut short",
       Pog(2, Record('\x11') + Record('\x22').substr(0, 100)),
       1,
       {"the header says 2 graphics (bytes 8-9) but the file holds 1",
        "record 2 is cut short: the file ends at byte 682"}},
      {"a record short of the names",
       Pog(1, Record('\x11')),
       1,
       {"record 2 is missing: the file ends at byte 582"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LibraryContents contents = ReadNewPrintShopLibrary(c.pog, two_names);
    EXPECT_EQ(contents.graphics.size(), c.graphics);
    std::vector<std::string> problems;
    // Only the texts are compared, but in order, so the header's problem must come first.
    for (const base::Problem& problem : contents.problems) problems.push_back(problem.text);
    EXPECT_EQ(problems, c.problems);
  }
}

TEST(NewPrintShopTest, TellsItByLengthAndCountThenByName) {
  struct Case {
    std::string pog;
    std::string_view file_name;
    int confidence;
  };
  // The extension alone gives 40, whether the count is wrong or the file is too short for a
  // header. The last case is a bare bitmap: 572 - 10 = 562 is not a multiple of 572, so neither
  // length nor name fits.
  const Case cases[] = {
      {Pog(1, Record('\0')), "ANIMALS.POG", 100},
      {Pog(1, Record('\0')), "animals.pog", 100},
      {Pog(1, Record('\0')), "ANIMALS", 90},
      {Pog(0, ""), "EMPTY.POG", 100},
      {Pog(2, Record('\0')), "ANIMALS.POG", 40},
      {Pog(2, Record('\0')), "ANIMALS", 0},
      {"\x01\x02", "ANIMALS.POG", 40},
      {Record('\0'), "ANIMALS.DAT", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file_name) + " " + std::to_string(c.pog.size()));
    EXPECT_EQ(IdentifyNewPrintShop(c.pog, c.file_name), c.confidence);
  }
}

}  // namespace
}  // namespace meldix::formats
