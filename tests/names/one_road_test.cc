// The menu program and the command line travel one road: each of the menu's four conversions,
// driven by typed keys, and `meldix convert` to the same kind, over libraries whose graphic
// names are hostile, write the same file names with the same bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "menu/program.h"
#include "support/directory_entries.h"
#include "support/library_bytes.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

// Names no DOS program would take, a tab, code page 437 bytes, names that clean to nothing, a
// name met twice (graphics 11 and 12).
const std::vector<std::string> kHostileNames = {
    "A:CLIP",
    "Dog 2",
    "Q?W*E",
    "x.y",
    "a/b\\c",
    "  LEAD",
    "TA\tB",
    "SIXTEENCHARSXXXX",
    "caf\x82\x7F",
    "....",
    "CAT",
    "CAT",
    // A Print Shop name keeps copies of its 16th byte: here DEL, which no picture name takes.
    "DELETE\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F\x7F",
};

// The graphic met again: the menu asks for another name, and the user types the numbered name
// that the command line gives it.
constexpr std::string_view kAnswerForTheSecondCat = "ART00012\r";

// The sources: a Print Shop pair and a PrintMaster pair, each under `base` with its extensions
// (in capitals for a capital base, as a DOS disk holds them).
struct Sources {
  std::string print_shop = "grhost";
  std::string print_master = "clipart";
};

std::string Extension(const std::string& base, std::string_view small) {
  const bool capitals = base.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
  std::string extension(small);
  if (capitals) {
    for (char& c : extension) c = c == '.' ? c : static_cast<char>(c - 'a' + 'A');
  }
  return extension;
}

void WriteLibraries(const TempDirectory& folder, const Sources& sources) {
  std::string print_shop_names;
  std::string print_shop_data;
  std::string print_master_names;
  std::string print_master_shapes;
  for (std::size_t i = 0; i < kHostileNames.size(); ++i) {
    print_shop_names += PaddedName(kHostileNames[i], ' ');
    print_master_names += ZeroFilledName(kHostileNames[i]);
    const std::string bitmap = Pattern(572, static_cast<int>(i) + 1);
    print_shop_data += bitmap;
    print_master_shapes += ShapeRecordBytes(11, 52, 88, bitmap);
  }
  const std::string& ps = sources.print_shop;
  const std::string& pm = sources.print_master;
  folder.Write(ps + Extension(ps, ".nam"), print_shop_names);
  folder.Write(ps + Extension(ps, ".dat"), print_shop_data);
  folder.Write(pm + Extension(pm, ".sdr"), print_master_names);
  folder.Write(pm + Extension(pm, ".shp"), print_master_shapes);
}

// The files of `folder` and their bytes, the sources left out.
std::vector<std::pair<std::string, std::string>> Written(const TempDirectory& folder,
                                                         const Sources& sources) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : EntryNames(folder.path())) {
    const std::string& ps = sources.print_shop;
    const std::string& pm = sources.print_master;
    if (name == ps + Extension(ps, ".nam") || name == ps + Extension(ps, ".dat") ||
        name == pm + Extension(pm, ".sdr") || name == pm + Extension(pm, ".shp")) {
      continue;
    }
    files.emplace_back(name, folder.Read(name));
  }
  return files;
}

struct Road {
  std::string keys;                    // the menu's choice and its answers
  std::vector<std::string> arguments;  // the same conversion on the command line
  Sources sources;
};

TEST(OneRoad, TheMenusFourConversionsAndConvertWriteTheSameFiles) {
  const std::string second_cat(kAnswerForTheSecondCat);
  const Road roads[] = {
      {"1grhost\r", {"convert", "grhost", "--to", "pm"}, {}},
      {"2grhost\r" + second_cat,
       {"convert", "--flat", "grhost.nam", "--to", "art", "--aspect"},
       {}},
      {"3clipart\r", {"convert", "clipart", "--to", "ps"}, {}},
      {"4clipart\r" + second_cat,
       {"convert", "--flat", "clipart.sdr", "--to", "art", "--aspect"},
       {}},
      // Library names in capitals, and long ones: the targets' names and extensions as the
      // menu writes them ("grCLIPAR.nam", "HOST.sdr", "grandmothers.nam", "andmothersday.sdr").
      {"1GRHOST\r", {"convert", "GRHOST", "--to", "pm"}, {"GRHOST", "CLIPART"}},
      {"3CLIPART\r", {"convert", "CLIPART", "--to", "ps"}, {"GRHOST", "CLIPART"}},
      {"3GRAPHICS\r", {"convert", "GRAPHICS", "--to", "ps"}, {"GRHOST", "GRAPHICS"}},
      {"3grandmothers\r", {"convert", "grandmothers", "--to", "ps"}, {"grhost", "grandmothers"}},
      {"1grandmothersday\r",
       {"convert", "grandmothersday", "--to", "pm"},
       {"grandmothersday", "clipart"}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.keys);
    TempDirectory menu_folder;
    TempDirectory cli_folder;
    WriteLibraries(menu_folder, road.sources);
    WriteLibraries(cli_folder, road.sources);

    ProgramFixture menu(road.keys, menu_folder.str());
    menu::RunProgram(menu.console, menu.directory);

    std::ostringstream out;
    std::ostringstream err;
    cli::Environment environment;
    environment.working_folder = cli_folder.str();
    environment.out = &out;
    environment.error = &err;
    environment.processors = 2;
    EXPECT_EQ(cli::RunCommandLine(road.arguments, environment), 0) << err.str();

    const auto from_menu = Written(menu_folder, road.sources);
    const auto from_cli = Written(cli_folder, road.sources);
    ASSERT_GE(from_menu.size(), 2u);
    ASSERT_EQ(from_menu.size(), from_cli.size());
    for (std::size_t i = 0; i < from_menu.size(); ++i) {
      EXPECT_EQ(from_cli[i].first, from_menu[i].first);
      EXPECT_TRUE(from_cli[i].second == from_menu[i].second) << from_menu[i].first;
    }
  }
}

}  // namespace
}  // namespace meldix::testing
