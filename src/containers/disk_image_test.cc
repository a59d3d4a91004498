/*
 * Builds whole Apple II and C64 disk images in memory, opens them and compares the entries, facts
 * and contents with what was put in. The builders give raw bytes, Open turns them into an Opened
 * that keeps a copy of those bytes, and the Expect helpers look up a path with Find and read it
 * back through Read. Sector order, file extension, wrapper and track count vary around the same
 * sample files, so the result must not depend on them. One test takes its images from an external
 * tool, and the last covers formats that are recognised but not read.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/container_table.h"
#include "support/disk_images.h"
#include "support/library_bytes.h"
#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::containers {
namespace {

using meldix::testing::D64Image;
using meldix::testing::Dos33Image;
using meldix::testing::Pattern;
using meldix::testing::ProdosImage;
using meldix::testing::TwoImg;

// A Print Shop graphic (572 bytes), one with the four bytes more some disks keep (576), a
// Newsroom photo's worth of bytes and a Print Shop GS colour graphic (three planes).
const std::string kBoris = Pattern(572, 1);
const std::string kSun = Pattern(576, 2);
const std::string kTown = Pattern(604, 3);
// Each of these samples is longer than one 512-byte block and far shorter than 256 blocks, so in
// the ProDOS tests they are stored with one index block, as storage type 2.
const std::string kColour = Pattern(1716, 4);

// An image opened, with the bytes it was opened from (its entries are read from them).
struct Opened : Container {
  std::string bytes;

  // Needs a format that is not null, which Open makes sure of. Wrapper and Order instead give an
  // empty string when the image has none.
  std::string_view Key() const { return format->key; }
  std::string_view Wrapper() const { return wrapper != nullptr ? wrapper->key : ""; }
  std::string_view Order() const {
    return !order ? "" : *order == AppleOrder::kDos ? "dos" : "prodos";
  }
  std::string Read(const Entry& entry) const {
    // The index comes from the entry's place in the vector, so the reference must be to an element
    // of this image's own entries. A copy of an entry would give a meaningless index.
    return ReadEntry(static_cast<std::size_t>(&entry - entries.data()), bytes);
  }
};

// The pointer leads into the image's entries and is good only while that image lives and its list
// is unchanged. Read relies on this to work out the index. An unknown path gives nullptr, so
// callers check it first.
const Entry* Find(const Container& image, std::string_view path) {
  for (const Entry& entry : image.entries) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

std::vector<std::string> Paths(const Container& image) {
  std::vector<std::string> paths;
  for (const Entry& entry : image.entries) paths.push_back(entry.path);
  return paths;
}

// An empty result means the image was read without any complaint, which is what most tests here
// ask for.
std::string Problems(const Container& image) {
  std::string text;
  for (const ContainerProblem& problem : image.problems)
    text += problem.path + ": " + problem.text + "\n";
  return text;
}

// Opens the bytes and checks that TellContainer recognises them too. It uses EXPECT and not ASSERT
// because a fatal assertion can't return from a function that gives back a value, so it must
// produce something usable even after a failure.
Opened Open(std::string_view bytes, std::string_view file_name) {
  std::optional<Container> image = OpenContainer(bytes, file_name);
  EXPECT_TRUE(image.has_value()) << file_name;
  EXPECT_NE(TellContainer(bytes, file_name), nullptr) << file_name;
  // The bytes are copied because callers often pass a temporary, and the contents are read later,
  // when that temporary is gone. If opening failed, an empty Container takes its place.
  Opened opened{image.value_or(Container{}), std::string(bytes)};
  // After a failed open the format is null and Key would follow it. Any valid format will do here,
  // as the test has already failed by then.
  if (opened.format == nullptr) opened.format = &kAppleDisk;
  return opened;
}

// Checks one file of a DOS 3.3 disk. The name must equal the path, so this suits only names that
// need no replacement. Only type B is asked for a recorded length; a text file has none.
void ExpectDos33File(const Opened& image, std::string_view path, char type,
                     std::optional<std::uint16_t> load_address, const std::string& bytes) {
  SCOPED_TRACE(std::string(path));
  const Entry* entry = Find(image, path);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->name, path);
  ASSERT_TRUE(entry->dos33);
  EXPECT_EQ(entry->dos33->type, type);
  EXPECT_EQ(entry->dos33->load_address, load_address);
  if (type == 'B') {
    EXPECT_EQ(entry->dos33->length, bytes.size());
  }
  EXPECT_EQ(image.Read(*entry), bytes);
}

// Ten files in all, and a catalog sector holds seven, so FILLER4 to FILLER6 come from the second
// sector. Tests that change the number of files must also change the count of 10 they expect.
Dos33Image SampleDos33() {
  Dos33Image disk;
  disk.AddBinary("BORIS", 0x5800, kBoris);
  disk.AddBinary("PS.SUN", 0x4800, kSun);
  disk.AddBinary("PH.TOWN", 0x4000, kTown);
  // The high bit of the type byte marks the file as locked, and the remaining zero means text.
  disk.Add("NOTES", 0x80, "HELLO\r");
  // Enough files for a second catalog sector.
  for (int i = 1; i <= 6; ++i)
    disk.AddBinary("FILLER" + std::to_string(i), 0x2000, Pattern(300, 10 + i));
  return disk;
}

TEST(Dos33DiskTest, ReadsTheCatalogInEitherSectorOrderWhateverTheExtension) {
  Dos33Image disk = SampleDos33();
  struct Case {
    bool prodos_order;
    std::string file_name;
  };
  // Two of the names contradict the bytes: CLIP1.DSK is in ProDOS order and the second clip1.po is
  // in DOS order, while the last has no extension. The order must therefore be found from the
  // contents.
  for (const Case& test :
       {Case{false, "clip1.dsk"}, Case{true, "clip1.po"}, Case{true, "CLIP1.DSK"},
        Case{false, "clip1.po"}, Case{false, "clip1"}}) {
    SCOPED_TRACE(test.file_name + (test.prodos_order ? " in ProDOS order" : " in DOS order"));
    const Opened image = Open(disk.Bytes(test.prodos_order), test.file_name);
    EXPECT_EQ(image.Key(), "dos33");
    EXPECT_EQ(image.Order(), test.prodos_order ? "prodos" : "dos");
    EXPECT_TRUE(image.read);
    EXPECT_EQ(image.volume_name, "DISK VOLUME 254");
    EXPECT_EQ(Problems(image), "");
    EXPECT_EQ(image.entries.size(), 10u);
    ExpectDos33File(image, "BORIS", 'B', 0x5800, kBoris);
    ExpectDos33File(image, "PS.SUN", 'B', 0x4800, kSun);
    ExpectDos33File(image, "PH.TOWN", 'B', 0x4000, kTown);
    ExpectDos33File(image, "FILLER6", 'B', 0x2000, Pattern(300, 16));
    // A text file has no length on the disk, so its whole sector is returned: the six bytes
    // written and 250 zeros after them.
    std::string notes = "HELLO\r";
    notes.resize(256, '\0');
    ExpectDos33File(image, "NOTES", 'T', std::nullopt, notes);
    ASSERT_NE(Find(image, "NOTES"), nullptr);
    EXPECT_TRUE(Find(image, "NOTES")->dos33->locked);
  }
}

TEST(Dos33DiskTest, NamesBecomeSafeTextAndPathComponents) {
  Dos33Image disk;
  disk.AddBinary("A/B", 0x800, "x");
  disk.AddBinary("..", 0x800, "y");
  // The literal is split because a hex escape takes in every hex digit that follows: in one piece,
  // the B and E of BELL would become part of the second escape.
  disk.AddBinary(
      "\x01\x07"
      "BELL",
      0x800, "z");
  const Opened image = Open(disk.Bytes(), "names.dsk");
  // A slash would add a folder level and ".." would climb out of the target folder, so both are
  // changed in the path. Control characters become question marks.
  EXPECT_EQ(Paths(image), (std::vector<std::string>{"A_B", "_..", "??BELL"}));
  // The slash is replaced in the path only; the name keeps it as it stands on the disk. Control
  // characters, by contrast, are replaced in the name as well.
  EXPECT_EQ(image.entries[0].name, "A/B");
  EXPECT_EQ(image.entries[2].name, "??BELL");
}

// Makes a volume with a folder inside a folder, files of storage types 1 and 2, and a folder of 15
// entries. The first directory block has room for 12 beside its header, so F10 to F12 land in the
// second.
ProdosImage SampleProdos(std::size_t blocks) {
  ProdosImage disk("CLIP1", blocks);
  ProdosImage::Directory& art = disk.AddFolder(disk.Volume(), "ART");
  disk.AddFile(art, "BORIS", 0x06, 0x5800, kBoris);
  disk.AddFile(art, "COLOUR", 0xF8, 0xC323, kColour);
  // The reference art is used again after OLD is added, so adding a folder must leave the earlier
  // Directory objects where they are.
  ProdosImage::Directory& old = disk.AddFolder(art, "OLD");
  disk.AddFile(old, "SUN", 0x06, 0x4800, kSun);
  // Enough entries for the folder's second block.
  for (int i = 1; i <= 12; ++i) disk.AddFile(art, "F" + std::to_string(i), 0x04, 0, "text");
  disk.AddFile(disk.Volume(), "PH.TOWN", 0x06, 0x4000, kTown);
  disk.AddFile(disk.Volume(), "README", 0x04, 0, "a seedling");
  return disk;
}

// Checks one ProDOS file by its full path. The storage type is 1 for a single block, 2 for one
// index block and 3 for a tree, so it also shows that the sample really exercises the layout
// meant.
void ExpectProdosFile(const Opened& image, std::string_view path, int file_type, int aux_type,
                      int storage, const std::string& bytes) {
  SCOPED_TRACE(std::string(path));
  const Entry* entry = Find(image, path);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->prodos);
  EXPECT_EQ(entry->prodos->file_type, file_type);
  EXPECT_EQ(entry->prodos->aux_type, aux_type);
  EXPECT_EQ(entry->prodos->storage_type, storage);
  EXPECT_FALSE(entry->folder);
  EXPECT_EQ(image.Read(*entry), bytes);
}

TEST(ProdosDiskTest, ReadsFoldersAndFilesInEitherSectorOrder) {
  ProdosImage disk = SampleProdos(280);
  struct Case {
    bool dos_order;
    std::string file_name;
  };
  // The last two cases have an extension that contradicts the order of the bytes, so a reader that
  // trusted the name would fail on them.
  for (const Case& test : {Case{false, "clip1.po"}, Case{true, "clip1.dsk"}, Case{true, "clip1.po"},
                           Case{false, "clip1.do"}}) {
    SCOPED_TRACE(test.file_name + (test.dos_order ? " in DOS order" : " in ProDOS order"));
    const Opened image = Open(disk.Bytes(test.dos_order), test.file_name);
    EXPECT_EQ(image.Key(), "prodos");
    EXPECT_EQ(image.Order(), test.dos_order ? "dos" : "prodos");
    EXPECT_EQ(image.volume_name, "CLIP1");
    EXPECT_EQ(Problems(image), "");
    // A folder comes before its contents, and its contents come before its next neighbour. That is
    // why ART/OLD/SUN stands between ART/OLD and ART/F1, although F1 is an entry of ART.
    std::vector<std::string> paths{"ART", "ART/BORIS", "ART/COLOUR", "ART/OLD", "ART/OLD/SUN"};
    for (int i = 1; i <= 12; ++i) paths.push_back("ART/F" + std::to_string(i));
    paths.insert(paths.end(), {"PH.TOWN", "README"});
    EXPECT_EQ(Paths(image), paths);
    ASSERT_NE(Find(image, "ART/OLD"), nullptr);
    EXPECT_TRUE(Find(image, "ART/OLD")->folder);
    EXPECT_EQ(Find(image, "ART/OLD")->name, "OLD");
    ExpectProdosFile(image, "ART/BORIS", 0x06, 0x5800, 2, kBoris);
    ExpectProdosFile(image, "ART/COLOUR", 0xF8, 0xC323, 2, kColour);
    ExpectProdosFile(image, "ART/OLD/SUN", 0x06, 0x4800, 2, kSun);
    // F12 is the last entry of ART, so reading it proves that the folder's second block was
    // followed.
    ExpectProdosFile(image, "ART/F12", 0x04, 0, 1, "text");
    ExpectProdosFile(image, "PH.TOWN", 0x06, 0x4000, 2, kTown);
  }
}

// Two entries of one name in one directory (as ProDOS compares names, without case) are both
// kept, the second numbered before its extension, past numbers the directory already holds,
// and said; in other directories the name is free.
TEST(ProdosDiskTest, ASecondEntryOfOneNameIsKeptNumbered) {
  ProdosImage disk("TWICE", 280);
  disk.AddFile(disk.Volume(), "BORIS", 0x06, 0x5800, kBoris);
  // Takes the name that the second BORIS would get first, which forces the number on to 3. Each
  // file has contents of its own, so the checks below can tell which entry got which path.
  disk.AddFile(disk.Volume(), "BORIS-2", 0x06, 0x5800, kTown);
  // "boris": GS/OS flags make all five letters small.
  disk.AddFile(disk.Volume(), "BORIS", 0x06, 0x5800, kSun, false, 0x8000 | 0x7C00);
  disk.AddFile(disk.Volume(), "GRPETS.NAM", 0x06, 0, "first");
  disk.AddFile(disk.Volume(), "GRPETS.NAM", 0x06, 0, "second");
  ProdosImage::Directory& art = disk.AddFolder(disk.Volume(), "ART");
  disk.AddFile(art, "BORIS", 0x06, 0x5800, kColour);
  const Opened image = Open(disk.Bytes(), "twice.po");
  EXPECT_EQ(Paths(image), (std::vector<std::string>{"BORIS", "BORIS-2", "boris-3", "GRPETS.NAM",
                                                    "GRPETS-2.NAM", "ART", "ART/BORIS"}));
  EXPECT_EQ(Problems(image),
            "BORIS: its directory holds a second entry of this name: listed as boris-3\n"
            "GRPETS.NAM: its directory holds a second entry of this name: listed as "
            "GRPETS-2.NAM\n");
  ExpectProdosFile(image, "boris-3", 0x06, 0x5800, 2, kSun);
  ExpectProdosFile(image, "BORIS", 0x06, 0x5800, 2, kBoris);
  ASSERT_NE(Find(image, "GRPETS-2.NAM"), nullptr);
  // Only the path carries the number; the name stays as the directory has it.
  EXPECT_EQ(Find(image, "GRPETS-2.NAM")->name, "GRPETS.NAM");
  EXPECT_EQ(image.Read(*Find(image, "GRPETS-2.NAM")), "second");
}

TEST(ProdosDiskTest, Reads800KImagesWithTreeAndSparseFilesAndLowerCaseNames) {
  ProdosImage disk("BIG", 1600);
  // 140,000 bytes take 274 blocks, more than the 256 one index block can name, so the file becomes
  // a tree.
  const std::string tree = Pattern(140'000, 5);
  // One block of data, four blocks of zeros and 100 bytes more: 2,660 bytes over six blocks, with
  // the holes in the middle. They must come back as zeros and keep the last part at its place.
  const std::string sparse_sapling = Pattern(512, 6) + std::string(2048, '\0') + Pattern(100, 7);
  // The ten real bytes lie in block 585 of the file, counting from 0. The first two index blocks
  // cover blocks 0 to 511, so their whole range is zeros, and the data is reached only through the
  // third.
  const std::string sparse_tree = std::string(300'000, '\0') + Pattern(10, 8);
  disk.AddFile(disk.Volume(), "TREE", 0x06, 0x2000, tree);
  disk.AddFile(disk.Volume(), "SPARSE", 0x06, 0x2000, sparse_sapling, true);
  disk.AddFile(disk.Volume(), "SPARSE.TREE", 0x06, 0x2000, sparse_tree, true);
  // GS/OS: bit 15 set, then characters 2 to 5 in lower case.
  disk.AddFile(disk.Volume(), "BORIS.ART", 0xF8, 0xC313, kBoris, false,
               0x8000 | 0x2000 | 0x1000 | 0x0800 | 0x0400);
  // The same bytes under two extensions and with none, which must make no difference.
  for (const std::string file_name : {"big.po", "big.hdv", "big"}) {
    SCOPED_TRACE(file_name);
    const Opened image = Open(disk.Bytes(), file_name);
    EXPECT_EQ(image.Key(), "prodos");
    EXPECT_EQ(Problems(image), "");
    ExpectProdosFile(image, "TREE", 0x06, 0x2000, 3, tree);
    ExpectProdosFile(image, "SPARSE", 0x06, 0x2000, 2, sparse_sapling);
    ExpectProdosFile(image, "SPARSE.TREE", 0x06, 0x2000, 3, sparse_tree);
    ExpectProdosFile(image, "Boris.ART", 0xF8, 0xC313, 2, kBoris);
  }
}

TEST(ProdosDiskTest, TypeSuffixAsCopyingToolsWriteIt) {
  // The suffix is a hash sign, two hex digits of file type and four of auxiliary type, padded with
  // zeros. The third value, the storage type, has no part in it.
  EXPECT_EQ(ProdosTypeSuffix({0xF8, 0xC323, 2}), "#f8c323");
  EXPECT_EQ(ProdosTypeSuffix({0x06, 0x5800, 1}), "#065800");
  EXPECT_EQ(ProdosTypeSuffix({0x00, 0x0000, 1}), "#000000");
  Entry entry;
  entry.name = "PS.SUN";
  // A DOS 3.3 binary is given ProDOS type 06, with its load address as the auxiliary type: 0x4800
  // gives #064800.
  entry.dos33 = Dos33FileFacts{'B', false, 0x4800, 572};
  EXPECT_EQ(TypedName(entry), "PS.SUN#064800");
  // The load address is still set, so this shows that the suffix depends on the type and not on
  // whether an address is present.
  entry.dos33->type = 'T';
  EXPECT_EQ(TypedName(entry), "PS.SUN");
}

TEST(TwoImgTest, ReadsTheImageItWrapsInTheOrderItsHeaderGives) {
  Dos33Image dos = SampleDos33();
  ProdosImage prodos = SampleProdos(280);
  struct Case {
    std::string label;
    std::string bytes;
    std::string kind;
    std::string order;
  };
  // The second argument of TwoImg is the order written in the header, 0 for DOS and 1 for ProDOS.
  // The flag of Bytes means the order foreign to each builder: true gives ProDOS order for the DOS
  // 3.3 disk but DOS order for the ProDOS one. Header and bytes must agree in each case.
  for (const Case& test :
       {Case{"DOS 3.3, DOS order", TwoImg(dos.Bytes(), 0), "dos33", "dos"},
        Case{"DOS 3.3, ProDOS order", TwoImg(dos.Bytes(true), 1), "dos33", "prodos"},
        Case{"ProDOS, ProDOS order", TwoImg(prodos.Bytes(), 1), "prodos", "prodos"},
        Case{"ProDOS, DOS order", TwoImg(prodos.Bytes(true), 0), "prodos", "dos"}}) {
    SCOPED_TRACE(test.label);
    const Opened image = Open(test.bytes, "clip.2mg");
    EXPECT_EQ(image.Key(), test.kind);
    EXPECT_EQ(image.Wrapper(), "2mg");
    EXPECT_EQ(image.Order(), test.order);
    EXPECT_EQ(Problems(image), "");
    EXPECT_NE(Find(image, test.kind == "dos33" ? "BORIS" : "ART/BORIS"), nullptr);
  }
}

// Checks one C64 file, which must be marked as properly closed. For a PRG the first two bytes are
// the load address, yet they stay part of the contents, so the expected bytes include them.
void ExpectC64File(const Opened& image, std::string_view path, std::string_view type,
                   std::optional<std::uint16_t> load_address, const std::string& bytes) {
  SCOPED_TRACE(std::string(path));
  const Entry* entry = Find(image, path);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->c64);
  EXPECT_EQ(entry->c64->type, type);
  EXPECT_TRUE(entry->c64->closed);
  EXPECT_EQ(entry->c64->load_address, load_address);
  EXPECT_EQ(image.Read(*entry), bytes);
}

TEST(D64DiskTest, ReadsTheDirectoryOf35And40TrackImagesWithOrWithoutErrorBytes) {
  // The length 2 is given because the zero byte would end the literal. The address is stored low
  // byte first, so these bytes mean 0xA000.
  const std::string town = std::string("\x00\xA0", 2) + kTown;
  const std::string boris = std::string("\x00\x58", 2) + kBoris;
  // No zero byte here, so the literal needs no length. The address is 0x0801, and the 1,000 bytes
  // run over four sectors of 254.
  const std::string last = "\x01\x08" + Pattern(998, 12);
  for (int tracks : {35, 40}) {
    for (bool error_bytes : {false, true}) {
      SCOPED_TRACE(std::to_string(tracks) + (error_bytes ? " tracks with error bytes" : " tracks"));
      D64Image disk("CLIP ART", tracks);
      disk.Add("PH.TOWN", 0x82, town);
      disk.Add("BORIS", 0xC2, boris);
      // The name tests the conversion from PETSCII: 0xC2 is shown as a small b and 0x5C as a pound
      // sign. 0xA0 ends the name, so the X after it must not appear. The 254 bytes of contents
      // fill one sector exactly.
      disk.Add(
          "\xC2IG\x5C\xA0"
          "X",
          0x81, Pattern(254, 9));
      // These bring the disk to ten files. A directory sector holds eight, so the last two, LAST
      // among them, are in the second.
      for (int i = 1; i <= 6; ++i) disk.Add("F" + std::to_string(i), 0x82, Pattern(10, i));
      // On the 40-track image LAST starts at track 38, which a reader that stopped at track 35
      // could not reach.
      disk.Add("LAST", 0x82, last, tracks == 40 ? 38 : 0);
      std::string bytes = disk.Bytes();
      // Adds one error byte for each sector, 683 or 768 of them, all with the value for no error,
      // so the file grows but no problem may be reported.
      if (error_bytes) bytes.append(bytes.size() / 256, '\x01');
      const Opened image = Open(bytes, "clip.d64");
      EXPECT_EQ(image.Key(), "d64");
      EXPECT_EQ(image.volume_name, "CLIP ART");
      EXPECT_EQ(Problems(image), "");
      EXPECT_EQ(image.entries.size(), 10u);
      ExpectC64File(image, "PH.TOWN", "PRG", 0xA000, town);
      ExpectC64File(image, "BORIS", "PRG", 0x5800, boris);
      ExpectC64File(image, "bIG\u00A3", "SEQ", std::nullopt, Pattern(254, 9));
      ExpectC64File(image, "LAST", "PRG", 0x0801, last);
    }
  }
}

// The shell's exit status is 0 only if it finds the command.
bool Cc1541Installed() { return meldix::testing::Shell("command -v cc1541 >/dev/null 2>&1") == 0; }

// The same files written by cc1541, a tool that builds .d64 images: names typed in lower case
// are PETSCII capitals, as the C64 shows them; one file on the tracks past 35.
TEST(D64DiskTest, ReadsImagesThatCc1541Wrote) {
  if (!Cc1541Installed()) GTEST_SKIP() << "cc1541 is not installed; this check needs it";
  const meldix::testing::TempDirectory directory;
  const std::string town = std::string("\x00\xA0", 2) + kTown;
  const std::string boris = std::string("\x00\x58", 2) + kBoris;
  const std::string notes = Pattern(3000, 9);
  // One byte is too short for a load address, so this PRG must be listed without one and still be
  // read.
  const std::string tiny = "x";
  directory.Write("town.prg", town);
  directory.Write("boris.prg", boris);
  directory.Write("notes.seq", notes);
  directory.Write("tiny.prg", tiny);
  for (int tracks : {35, 40}) {
    SCOPED_TRACE(std::to_string(tracks) + " tracks");
    const std::string image_name = "clip" + std::to_string(tracks) + ".d64";
    // The command changes to the temporary directory first, so the short file names after it
    // resolve there. For 40 tracks it adds the option for the larger image and places the notes
    // from track 36 on.
    const std::string command =
        "cd '" + directory.str() + "' && cc1541 -q " + (tracks == 40 ? "-4 " : "") +
        "-n 'clip art' -f 'ph.town' -w town.prg -f 'boris' -w boris.prg -T SEQ -f 'Notes' " +
        (tracks == 40 ? "-r 36 " : "") + "-w notes.seq -f 'tiny' -w tiny.prg " + image_name +
        " >/dev/null";
    ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << command;
    const std::string bytes = directory.Read(image_name);
    // 683 or 768 sectors of 256 bytes. The check comes before the image is opened, so an image of
    // another size is not mistaken for a reading error.
    ASSERT_EQ(bytes.size(), tracks == 35 ? 174'848u : 196'608u);
    const Opened image = Open(bytes, image_name);
    EXPECT_EQ(image.Key(), "d64");
    EXPECT_EQ(image.volume_name, "CLIP ART");
    EXPECT_EQ(Problems(image), "");
    EXPECT_EQ(Paths(image), (std::vector<std::string>{"PH.TOWN", "BORIS", "nOTES", "TINY"}));
    ExpectC64File(image, "PH.TOWN", "PRG", 0xA000, town);
    ExpectC64File(image, "BORIS", "PRG", 0x5800, boris);
    ExpectC64File(image, "nOTES", "SEQ", std::nullopt, notes);
    ExpectC64File(image, "TINY", "PRG", std::nullopt, tiny);
  }
}

TEST(DiskImageTest, TellsNibbleImagesAndArchivesWithoutReadingThem) {
  struct Case {
    std::string label;
    std::string bytes;
    std::string file_name;
    std::string kind;
    std::string container;
  };
  const std::string nufx("\x4E\xF5\x46\xE9\x6C\xE5", 6);
  // Formats are told by extension, by signature or by size alone. A .2mg name without its header
  // still counts as wrapped, and 143,360 zeros are taken for an Apple disk with no file system
  // known to the reader.
  for (const Case& test :
       {Case{"a .nib", std::string(232'960, '\xFF'), "game.nib", "nib", ""},
        Case{"nibbles by size", std::string(232'960, '\xFF'), "game", "nib", ""},
        Case{"a WOZ", "WOZ2\xFF\x0A\x0D\x0A" + std::string(100, '\0'), "game", "woz", ""},
        Case{"a WOZ by name", std::string(10, '\0'), "GAME.WOZ", "woz", ""},
        Case{"a .sdk by name", "anything", "clips.sdk", "shrinkit", ""},
        Case{"a NuFX signature without its header", nufx, "clips", "shrinkit", ""},
        Case{"2IMG of nibbles", TwoImg(std::string(232'960, '\xFF'), 2), "game.2mg", "nib", "2mg"},
        Case{"a .2mg without its header", std::string(143'360, '\0'), "clip.2mg", "apple2", "2mg"},
        Case{"no file system", std::string(143'360, '\0'), "pascal.dsk", "apple2", ""}}) {
    SCOPED_TRACE(test.label);
    const Opened image = Open(test.bytes, test.file_name);
    EXPECT_EQ(image.Key(), test.kind);
    EXPECT_EQ(image.Wrapper(), test.container);
    // Recognised but not read: no entries, and exactly one problem to say why.
    EXPECT_FALSE(image.read);
    EXPECT_TRUE(image.entries.empty());
    ASSERT_EQ(image.problems.size(), 1u);
    EXPECT_NE(image.problems[0].text, "");
  }
  // Files of other kinds, whatever their size.
  for (const std::string_view name : {"grbirth.dat", "picture.png", "x.d81", "clip.dsk"}) {
    // 150,000 bytes match none of the image sizes, so even the name clip.dsk is not enough to call
    // it an image.
    EXPECT_EQ(TellContainer(Pattern(150'000, 1), name), nullptr) << name;
    EXPECT_FALSE(OpenContainer(Pattern(150'000, 1), name)) << name;
  }
  for (const std::string_view name : {"big.shp", "disk.art", "clip.png"}) {
    // Here the sizes do match real images, but the extension belongs to another kind of file and
    // wins. The same size without an extension, as in "nibbles by size" above, is accepted.
    for (std::size_t size : {143'360u, 174'848u, 232'960u, 819'200u}) {
      EXPECT_EQ(TellContainer(Pattern(size, 1), name), nullptr) << name << " " << size;
    }
  }
}

}  // namespace
}  // namespace meldix::containers
