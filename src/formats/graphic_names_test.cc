/*
 * Checks the two name cleaners through the functions that work on a copy, so each case gives a
 * 16-byte record and the 16 bytes expected back. Table tests cover chosen records: dropped
 * punctuation, zero bytes in the middle, and names that fill the whole record. A last test puts
 * each value from 1 to 255 alone into a record and works out the expected result from the listed
 * ranges.
 */
#include "formats/graphic_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/library_bytes.h"

namespace meldix::formats {
namespace {

using testing::PaddedName;
using namespace std::string_literals;

struct CleaningCase {
  std::string record;
  std::string cleaned;
};

// The fill is the record's own 16th byte, read before any byte moves. "ABCDEFGHIJKLMN.P" loses its
// full stop, so 15 bytes are kept and the closing P is written once more.
TEST(CleanPrintShopNameTest, KeepsBytes48To90AndFillsWithThe16thByte) {
  for (const CleaningCase& c : std::vector<CleaningCase>{
           {PaddedName("CAT", ' '), PaddedName("CAT", ' ')},
           {PaddedName("Cat", ' '), PaddedName("C", ' ')},
           {PaddedName("BIRTHDAY CAKE", ' '), PaddedName("BIRTHDAYCAKE", ' ')},
           {PaddedName("HAPPY B-DAY!", ' '), PaddedName("HAPPYBDAY", ' ')},
           {PaddedName("TREE 2 (BIG)", ' '), PaddedName("TREE2BIG", ' ')},
           {PaddedName("APPLE", '\0'), PaddedName("APPLE", '\0')},
           {"ABCDEFGHIJKLMN.P", "ABCDEFGHIJKLMNPP"},
           {"ROCKET\0xxxxxxxxx"s, "ROCKETxxxxxxxxxx"},
       }) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CleanPrintShopName(c.record), c.cleaned);
  }
}

TEST(CleanPrintMasterNameTest, CutsAfterLastZeroByteAndMakesCapitals) {
  // The s suffix is needed where a zero byte stands inside a literal: a plain literal would end
  // there. In "tree 2\0JUNK JUNK" the last zero is at index 6, so only "tree 2" is cleaned.
  for (const CleaningCase& c : std::vector<CleaningCase>{
           {"CAT\0xxxxxxxxxxxx"s, PaddedName("CAT", '\0')},
           {PaddedName("Cat", '\0'), PaddedName("CAT", '\0')},
           {PaddedName("Birthday cake", '\0'), PaddedName("BIRTHDAYCAKE", '\0')},
           {"tree 2\0JUNK JUNK"s, PaddedName("TREE2", '\0')},
           {"SHIP\0ab\0cd\0\0\0\0\0\0"s, PaddedName("SHIPABCD", '\0')},
           {PaddedName("x_y[z]", '\0'), PaddedName("XYZ", '\0')},
           {"ABCDEFGHIJKLMNO\0"s, "ABCDEFGHIJKLMNO\0"s},
           {"\0ABCDEFGHIJKLMNO"s, std::string(16, '\0')},
       }) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CleanPrintMasterName(c.record), c.cleaned);
  }
}

TEST(CleanPrintMasterNameTest, RecordWithoutZeroByteKeepsAllSixteenBytes) {
  for (const CleaningCase& c : std::vector<CleaningCase>{
           {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
           {"HAPPY B-DAY!!!!!", PaddedName("HAPPYBDAY", '\0')},
           {"birthday cake!!!", PaddedName("BIRTHDAYCAKE", '\0')},
       }) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(CleanPrintMasterName(c.record), c.cleaned);
  }
}

// Each byte value alone at the front of a record: kept (in capitals for PrintMaster) where the
// rules above list it, else left out.
TEST(CleanNamesTest, EveryByteValueAsTheRulesSay) {
  for (int value = 1; value < 256; ++value) {
    SCOPED_TRACE(value);
    const char byte = static_cast<char>(value);
    const bool print_shop = value >= 48 && value <= 90;
    const bool print_master = print_shop || (value >= 97 && value <= 122);
    const char capital = value >= 97 && value <= 122 ? static_cast<char>(value - 32) : byte;
    // A space (32) is outside 48-90, so only the byte under test can be kept, and the 16th byte
    // fills the rest with spaces.
    EXPECT_EQ(CleanPrintShopName(byte + std::string(15, ' ')),
              print_shop ? byte + std::string(15, ' ') : std::string(16, ' '));
    EXPECT_EQ(CleanPrintMasterName(byte + std::string(15, '\0')),
              print_master ? capital + std::string(15, '\0') : std::string(16, '\0'));
  }
}

}  // namespace
}  // namespace meldix::formats
