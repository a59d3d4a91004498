/*
 * Plans whole conversions from sources built in memory and checks the targets that come out, with
 * a table standing in for the disk. A test fills a Sources through its Library and Picture
 * helpers, builds settings with To, and calls Plan, which passes both to PlanConversion together
 * with the table's answers. Targets refer back to sources by index, in the order they were added.
 * Pictures point straight at the graphics held in the Sources, so that object must outlive the
 * plan being checked.
 */
#include "cli/convert_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace meldix::cli {
namespace {

// The file system as a table: the folders that exist, canonical paths that differ from the
// path asked, and names that exist in another case. Nothing else is there.
class TableFacts final : public TargetFacts {
 public:
  std::set<std::string> folders;
  // Looked up by exact spelling, so a key must carry the trailing slash if the path asked has one,
  // as "/w/d2/" does below.
  std::map<std::string, std::string> canonical;
  std::map<std::string, std::string> found;  // "folder/name" -> name as found

  bool IsFolder(const std::string& host_path) const override {
    return folders.count(host_path) > 0;
  }
  // A path not in the table is its own canonical path, so a test lists only the links and folders
  // that matter to it.
  std::string CanonicalPath(const std::string& host_path) const override {
    const auto it = canonical.find(host_path);
    return it == canonical.end() ? host_path : it->second;
  }
  // The key is joined with one slash: "/w/out" and "SAMPLE.sdr" ask for "/w/out/SAMPLE.sdr". A
  // folder passed with a slash at its end would miss the entry and get the name back unchanged.
  std::string NameAsFound(const std::string& host_folder, const std::string& name) const override {
    const auto it = found.find(host_folder + "/" + name);
    return it == found.end() ? name : it->second;
  }
};

// A graphic with every bit set. Rows are rounded up to whole bytes: 88 pixels take 11 bytes, so 52
// rows hold 572, while 10 pixels take 2 bytes. A size of 0 by 0 gives no row bytes at all, which
// the tests use for a graphic that gets no file.
imaging::Graphic Ink(const std::string& name, int width, int height) {
  imaging::Graphic graphic;
  graphic.name = name;
  graphic.width_pixels = width;
  graphic.height_rows = height;
  graphic.row_bytes = static_cast<std::size_t>((width + 7) / 8);
  graphic.rows.assign(graphic.row_bytes * static_cast<std::size_t>(height), '\xff');
  return graphic;
}

// The sources of a run as the reading step leaves them, in the working folder "/w".
struct Sources {
  // The three vectors run in parallel: entry i of each describes source i, and that index is what
  // a target's source and a GraphicAt refer to. Add is what keeps them the same length.
  std::vector<Source> sources;
  std::vector<LoadedSource> loaded;
  std::vector<bool> carried;

  // A Print Shop library `folder`/`base`.NAM + .DAT ("" for the working folder itself).
  void Library(const std::string& folder, const std::string& base,
               std::vector<imaging::Graphic> graphics, bool carry = false) {
    // "d1" and "GRB" show as "d1/GRB", which gives the host path "/w/d1/GRB.DAT"; an empty folder
    // leaves no leading slash.
    const std::string shown = folder.empty() ? base : folder + "/" + base;
    Source source;
    source.format = table::FormatNamed("printshop");
    source.path = "/w/" + shown + ".NAM";
    source.data_path = "/w/" + shown + ".DAT";
    source.shown_path = shown + ".NAM";
    source.shown_data_path = shown + ".DAT";
    source.base_name = base;
    Add(std::move(source), std::move(graphics), carry);
  }
  // A PNG picture `name`.png, found in folder `folder_name` when that is not empty.
  void Picture(const std::string& folder_name, const std::string& name, imaging::Graphic graphic) {
    const std::string shown = (folder_name.empty() ? "" : folder_name + "/") + name + ".png";
    Source source;
    source.format = table::FormatNamed("png");
    source.path = "/w/" + shown;
    source.shown_path = shown;
    source.base_name = name;
    source.in_folder = !folder_name.empty();
    source.folder_name = folder_name;
    Add(std::move(source), {std::move(graphic)}, false);
  }
  void Add(Source source, std::vector<imaging::Graphic> graphics, bool carry) {
    LoadedSource read;
    // Taken before the source is moved into its vector below. A test may overwrite it afterwards
    // to imitate a file that no reader claims.
    read.format = source.format;
    read.graphics = std::move(graphics);
    sources.push_back(std::move(source));
    loaded.push_back(std::move(read));
    carried.push_back(carry);
  }

  // The default facts are a temporary that lives only until the statement calling Plan ends, so
  // the returned plan can't rely on them later.
  ConvertPlan Plan(const ConvertSettings& settings, const TargetFacts& facts = TableFacts{}) {
    PlanInput input;
    input.working_folder = "/w";
    input.sources = &sources;
    input.loaded = &loaded;
    input.carried = carried;
    return PlanConversion(input, settings, facts);
  }
};

ConvertSettings To(std::string_view kind, std::string output = {}) {
  ConvertSettings settings;
  settings.write.to = table::FormatNamed(kind);
  settings.output = std::move(output);
  return settings;
}

// Each picture's shown path, "-" for one left nameless (it will be skipped).
std::vector<std::string> ShownPictures(const PlannedTarget& target) {
  std::vector<std::string> shown;
  // Whether a picture is nameless is judged by its host path, though the text collected is the
  // shown one.
  for (const PictureJob& job : target.pictures) shown.push_back(job.path.empty() ? "-" : job.shown);
  return shown;
}

// The blank graphic keeps its slot in the list but uses up no name, so the second CAT becomes
// CAT-2. The loose cat.png lands in "out" itself and so doesn't compete with the names inside
// "out/GRA".
TEST(PlanConversion, PicturesAreNamedInTheOrderOfTheSourcesAndSkippedOnesTakeNoName) {
  Sources run;
  run.Library("", "GRA", {Ink("CAT", 88, 52), Ink("", 0, 0), Ink("CAT", 88, 52)});
  run.Picture("", "cat", Ink("CAT", 10, 10));
  run.Library("d1", "GRB", {Ink("DOG", 88, 52)});
  const ConvertPlan plan = run.Plan(To("png", "out"));
  ASSERT_TRUE(plan.usage_error.empty());
  ASSERT_EQ(plan.targets.size(), 3u);
  // Each library in a folder of its name (below its subfolder), a picture in the output itself.
  EXPECT_EQ(plan.targets[0].folder_host, "/w/out/GRA");
  EXPECT_EQ(ShownPictures(plan.targets[0]),
            (std::vector<std::string>{"out/GRA/CAT.png", "-", "out/GRA/CAT-2.png"}));
  // Numbers in labels start at 1 and count the skipped graphic: index 2 is graphic 3.
  EXPECT_EQ(plan.targets[0].pictures[2].label, "GRA.DAT: graphic 3 (CAT)");
  // Compares addresses, not contents: the job must refer to the run's own graphic rather than a
  // copy.
  EXPECT_EQ(plan.targets[0].pictures[2].graphic, &run.loaded[0].graphics[2]);
  EXPECT_EQ(plan.targets[1].folder_shown, "out");
  EXPECT_EQ(ShownPictures(plan.targets[1]), std::vector<std::string>{"out/cat.png"});
  EXPECT_EQ(plan.targets[1].pictures[0].label, "cat.png:");
  EXPECT_EQ(plan.targets[2].source, 2u);
  EXPECT_EQ(ShownPictures(plan.targets[2]), std::vector<std::string>{"out/GRB/DOG.png"});
}

TEST(PlanConversion, GraphicWordsPickByNumberOrNameAndSayWhatPickedNothing) {
  Sources run;
  run.Library("", "GRA", {Ink("CAT", 88, 52), Ink("DOG", 88, 52), Ink("OWL", 88, 52)});
  run.Picture("", "sun", Ink("SUN", 8, 8));
  ConvertSettings settings = To("printmaster");
  settings.graphic_words = {"3", "dog", "nosuch"};
  const ConvertPlan plan = run.Plan(settings);
  EXPECT_EQ(plan.picked[0], (std::vector<bool>{false, true, true}));
  EXPECT_EQ(plan.picked[1], std::vector<bool>{false});
  // CAT and the loose sun picture: two of the four graphics match none of the words.
  EXPECT_EQ(plan.left_out, 2u);
  EXPECT_EQ(plan.unmatched, std::vector<std::string>{"no graphic nosuch in the sources given"});
  // The picture picked nothing, so only the library makes a target.
  ASSERT_EQ(plan.targets.size(), 1u);
  ASSERT_TRUE(plan.targets[0].library);
  // Picks follow the order of the source, not of the words: "3" was given before "dog", yet DOG at
  // index 1 comes first. The numbers here start at 0, unlike the word "3".
  EXPECT_EQ(plan.targets[0].library->graphics, (std::vector<GraphicAt>{{0, 1}, {0, 2}}));
  EXPECT_EQ(plan.targets[0].library->shown_name, "A.sdr");
}

TEST(PlanConversion, SameNamedLibrariesGoIntoFoldersOfTheirParentsAndATakenNameIsRefused) {
  Sources run;
  // This name and the next differ only in case and still count as the same, which is what sends
  // each library into a folder of its own.
  run.Library("d1", "GRSAMPLE", {Ink("CAT", 88, 52)});
  run.Library("d2", "grsample", {Ink("DOG", 88, 52)});
  run.Library("", "GRSAMPLE", {}, /*carry=*/true);
  // d2 is a link to a folder named "d1" too.
  TableFacts facts;
  // Both parents now resolve to a folder called "d1", so the second has to become "d1-2". The
  // library in the working folder takes its folder name from "/w".
  facts.canonical["/w/d2/"] = "/real/d1";
  facts.canonical["/w/d1/"] = "/w/d1";
  facts.canonical["/w/"] = "/w";
  // Because "lib" exists as a folder, an output without a final slash is taken as a place for
  // several libraries instead of the name of one.
  facts.folders.insert("/w/lib");
  const ConvertPlan plan = run.Plan(To("printshop", "lib"), facts);
  ASSERT_EQ(plan.targets.size(), 3u);
  EXPECT_EQ(plan.targets[0].library->shown_name, "lib/d1/GRSAMPLE.nam");
  EXPECT_EQ(plan.targets[1].library->shown_name, "lib/d1-2/grsample.nam");
  EXPECT_EQ(plan.targets[2].library->shown_name, "lib/w/GRSAMPLE.nam");
  EXPECT_TRUE(plan.targets[2].library->carried);
  EXPECT_TRUE(plan.targets[2].library->graphics.empty());

  // Into PrintMaster, GRSAMPLE and a picture folder SAMPLE make one name: the second is refused,
  // and the name is the one the folder already holds in another case.
  Sources clash;
  clash.Library("", "GRSAMPLE", {Ink("CAT", 88, 52)});
  clash.Picture("SAMPLE", "sun", Ink("SUN", 8, 8));
  clash.Picture("SAMPLE", "tree", Ink("TREE", 8, 8));
  TableFacts found;
  // Only the name file is listed, so it takes the spelling found, SAMPLE.SDR, while the data file
  // keeps the planned SAMPLE.shp.
  found.found["/w/out/SAMPLE.sdr"] = "SAMPLE.SDR";
  found.folders.insert("/w/out");
  const ConvertPlan refused = clash.Plan(To("printmaster", "out"), found);
  ASSERT_EQ(refused.targets.size(), 2u);
  EXPECT_EQ(refused.targets[0].library->name_path, "/w/out/SAMPLE.SDR");
  EXPECT_EQ(refused.targets[0].library->shown_data, "out/SAMPLE.shp");
  EXPECT_EQ(refused.targets[1].source, 2u);  // the last of the pictures
  EXPECT_FALSE(refused.targets[1].library);
  EXPECT_EQ(refused.targets[1].refused,
            "out/SAMPLE.SDR: GRSAMPLE.NAM + .DAT makes a library of that name in this run, so "
            "2 pictures (SAMPLE/sun.png to SAMPLE/tree.png) are not converted");
}

// Five graphics split by 2 make parts of 2, 2 and 1. The first part keeps the name given; later
// ones put their number over its last letter, so "grsplits" becomes "grsplit2" and stays within 8
// characters.
TEST(PlanConversion, SplitMakesNumberedPartsAndALongBaseNameIsWarnedOf) {
  Sources run;
  std::vector<imaging::Graphic> graphics;
  for (int i = 0; i < 5; ++i) graphics.push_back(Ink("G" + std::to_string(i), 88, 52));
  run.Library("", "GRLONGNAME", graphics);
  ConvertSettings settings = To("printshop", "sub/grsplits");
  settings.split = 2;
  const ConvertPlan plan = run.Plan(settings);
  ASSERT_EQ(plan.targets.size(), 3u);
  const std::vector<std::vector<GraphicAt>> parts = {{{0, 0}, {0, 1}}, {{0, 2}, {0, 3}}, {{0, 4}}};
  const std::vector<std::string> names = {"sub/grsplits.nam", "sub/grsplit2.nam",
                                          "sub/grsplit3.nam"};
  for (std::size_t p = 0; p < parts.size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(plan.targets[p].folder_host, "/w/sub/");
    EXPECT_EQ(plan.targets[p].library->graphics, parts[p]);
    EXPECT_EQ(plan.targets[p].library->shown_name, names[p]);
    EXPECT_TRUE(plan.targets[p].warnings.empty());
  }
  // Without a split all five graphics go into one library. Its 12-character name is kept as given
  // and only warned about.
  const ConvertPlan whole = run.Plan(To("printshop", "grandmothers"));
  ASSERT_EQ(whole.targets.size(), 1u);
  EXPECT_EQ(whole.targets[0].warnings,
            std::vector<std::string>{"grandmothers.nam: the base name is longer than 8 "
                                     "characters, so DOS programs cannot open the library"});
}

// The pictures are added as b, then a, with a library between them, to show that their shared
// library keeps the order of the sources and does not sort by name.
TEST(PlanConversion, LoosePicturesMakeOneLibraryNamedAfterTheirFolder) {
  Sources run;
  run.Picture("clips", "b", Ink("B", 8, 8));
  run.Library("", "GRA", {Ink("CAT", 88, 52)});
  run.Picture("clips", "a", Ink("A", 8, 8));
  const ConvertPlan plan = run.Plan(To("printshop"));
  ASSERT_EQ(plan.targets.size(), 2u);
  EXPECT_EQ(plan.targets[0].library->shown_name, "GRA.nam");
  // Reported with the last picture, after the libraries.
  EXPECT_EQ(plan.targets[1].source, 2u);
  // Null because the library is gathered from loose pictures and has no single source library
  // behind it.
  EXPECT_EQ(plan.targets[1].library->from, nullptr);
  EXPECT_EQ(plan.targets[1].library->shown_name, "grclips.nam");
  EXPECT_EQ(plan.targets[1].library->graphics, (std::vector<GraphicAt>{{0, 0}, {2, 0}}));

  // A first file that no reader claims (of no format, no graphic) still names the library.
  Sources unread;
  unread.Picture("", "junk", Ink("", 0, 0));
  // Only the loaded half is cleared; the source entry keeps its path and base name, and that is
  // where "grjunk" comes from.
  unread.loaded[0].format = nullptr;
  unread.loaded[0].graphics.clear();
  unread.Picture("", "sun", Ink("SUN", 8, 8));
  const ConvertPlan named = unread.Plan(To("printshop"));
  ASSERT_EQ(named.targets.size(), 1u);
  EXPECT_EQ(named.targets[0].library->shown_name, "grjunk.nam");
}

// Three libraries would be written in the first case: GRA, GRB and one for the loose picture. The
// --flat message counts only the two source libraries.
TEST(PlanConversion, OptionsThatTheSourcesCannotTakeAreUsageErrors) {
  struct Case {
    std::string kind;
    std::string output;
    bool flat;
    std::string error;  // empty: planned
  };
  const Case cases[] = {
      {"printmaster", "one", false,
       "meldix convert: -o names one library, but 3 would be written; give a folder (ending in "
       "/) instead (see 'meldix convert --help')"},
      {"printmaster", "one/", false, ""},
      {"png", "out", true,
       "meldix convert: --flat puts the pictures of one library into the folder, but 2 "
       "libraries are given (see 'meldix convert --help')"},
      {"png", "out", false, ""},
  };
  Sources run;
  run.Library("", "GRA", {Ink("CAT", 88, 52)});
  run.Library("", "GRB", {Ink("DOG", 88, 52)});
  run.Picture("", "sun", Ink("SUN", 8, 8));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " -o " + c.output);
    ConvertSettings settings = To(c.kind, c.output);
    settings.flat = c.flat;
    const ConvertPlan plan = run.Plan(settings);
    EXPECT_EQ(plan.usage_error, c.error);
    // Targets must be missing exactly when an error is expected, so a refused command leaves
    // nothing planned that could still be written.
    EXPECT_EQ(plan.targets.empty(), !c.error.empty());
  }
}

}  // namespace
}  // namespace meldix::cli
