// Disk images as sources of every command: images built byte by byte (and C64 ones by cc1541),
// listed, converted and damaged; links to folders under -r.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "formats/newsroom.h"
#include "support/disk_images.h"
#include "support/shell.h"

namespace meldix::testing {
namespace {

// A binary PBM of an 88 x 52 pattern: a picture found by its content whatever its name.
std::string PbmBytes(const Bitmap& bitmap) {
  // "P4" is the binary PBM header: width and rows in decimal, then rows packed into whole bytes.
  // For 88 x 52 that is a 9-byte header and 11 * 52 = 572 bytes of pixels, 581 in all. This is
  // more than one 512-byte ProDOS block, so such a file needs an index block and two data blocks,
  // which the damage tests below build on.
  return "P4\n" + std::to_string(bitmap.width_pixels) + " " + std::to_string(bitmap.rows) + "\n" +
         bitmap.bits;
}

// Print Shop library bytes: blank-filled names and the bitmaps.
struct PrintShopBytes {
  // The two halves of a library go together by position: the first name belongs to the first
  // bitmap's bytes in `data`, and so on.
  std::string names;
  std::string data;
};
// Names the pictures PIC1, PIC2 and so on, counted from 1; the tests look for these names in
// listings, in drawings and as the names of converted files. The bitmaps follow each other with
// nothing between them.
PrintShopBytes PrintShopLibrary(const std::vector<Bitmap>& bitmaps) {
  PrintShopBytes library;
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    library.names += PaddedName("PIC" + std::to_string(i + 1), ' ');
    library.data += bitmaps[i].bits;
  }
  return library;
}

// A Newsroom file of `bitmap` as the platform's program writes it (a C64 one with its load
// address $A000 in front).
std::string NewsroomBytes(const Bitmap& bitmap, formats::NewsroomPlatform platform,
                          formats::NewsroomKind kind) {
  // The bitmap's fields are copied one for one and the file itself is laid out by the program's
  // own writer, so the tests using this check how a Newsroom file is found and read back inside an
  // image, not its layout against separately built bytes.
  imaging::Graphic graphic;
  graphic.width_pixels = bitmap.width_pixels;
  graphic.height_rows = bitmap.rows;
  graphic.row_bytes = static_cast<std::size_t>(bitmap.row_bytes);
  graphic.rows = bitmap.bits;
  return formats::WriteNewsroom(graphic, platform, kind);
}

// The pixels where GraphicsMagick sees the picture at `path` dark, as a bitmap of `expected`'s
// shape: a colour picture's black ink read without the dithering a conversion to PBM applies.
Bitmap DarkPixels(const std::string& path, const Bitmap& expected) {
  const Pgm grey = ReadGreyWithGraphicsMagick(path);
  // Takes the size measured in the picture, not the expected one, so that a wrong size shows up in
  // the caller's checks of width and rows.
  Bitmap dark{grey.width, expected.row_bytes, grey.height, {}};
  // On a size mismatch the bitmap goes back with no bits at all: the loops below index by both
  // shapes and need them to agree.
  if (grey.width != expected.width_pixels || grey.height != expected.rows) return dark;
  dark.bits.assign(expected.bits.size(), '\0');
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) {
      // Luminance 0 to 127 counts as dark and sets a bit; from 128 up the pixel stays 0, as the
      // bytes were cleared beforehand.
      if (grey.luminance[static_cast<std::size_t>(y * grey.width + x)] >= 128) continue;
      char& byte = dark.bits[static_cast<std::size_t>(y * expected.row_bytes + x / 8)];
      // The leftmost pixel is the highest bit, as in PBM: x = 10 falls in byte 1 with mask 0x80 >>
      // 2 = 0x20. Bits past the width are never set, so an expected bitmap must have its spare
      // bits clear to compare equal.
      byte = static_cast<char>(static_cast<unsigned char>(byte) | (0x80U >> (x % 8)));
    }
  }
  return dark;
}

// Holds the pictures that most tests put into images and later compare with the converted files.
// Each is made with a pattern number of its own (7 to 10), so that a picture delivered under
// another's name fails the pixel comparison.
struct DiskImageTest : CliTest {
  Bitmap cat = PatternBitmap(88, 11, 52, 7);
  Bitmap boris = PatternBitmap(88, 11, 52, 8);
  std::vector<Bitmap> pets{PatternBitmap(88, 11, 52, 9), PatternBitmap(88, 11, 52, 10)};

  // A ProDOS volume CLIPS: CAT (a PBM of no extension) at the root, ART/BORIS (a PBM typed
  // $F8/$C323) and the library ART/GRPETS.NAM + .DAT, a text file that is no clip-art.
  std::string ProdosClips() const {
    // 280 blocks of 512 bytes make 143,360 bytes, a 140K disk. The image is built anew on each
    // call, and one test compares a file on disk with a fresh call, so the result must stay the
    // same from call to call.
    ProdosImage image("CLIPS", 280);
    image.AddFile(image.Volume(), "CAT", 0x06, 0x2000, PbmBytes(cat));
    // A file that is no graphic: it must neither get a row in the listings nor add to the image's
    // count of 4 graphics.
    image.AddFile(image.Volume(), "README", 0x04, 0, "not clip-art");
    ProdosImage::Directory& art = image.AddFolder(image.Volume(), "ART");
    image.AddFile(art, "BORIS", 0xF8, 0xC323, PbmBytes(boris));
    const PrintShopBytes library = PrintShopLibrary(pets);
    image.AddFile(art, "GRPETS.NAM", 0x06, 0, library.names);
    image.AddFile(art, "GRPETS.DAT", 0x06, 0, library.data);
    return image.Bytes();
  }
};

// A folder whose graphics are all in its subfolders: every command says that -r searches them.
TEST_F(DiskImageTest, NothingFoundInAFolderOfFoldersSaysThatRSearchesThem) {
  MakeFolder("art");
  MakeFolder("art/dogs");
  // Left empty on purpose of the count: the message expected below speaks of 2 subfolders, so a
  // folder is counted whether or not it holds a graphic.
  MakeFolder("art/cats");
  temp.Write("art/dogs/dog.pbm", PbmBytes(PatternBitmap(88, 11, 52, 1)));
  // The first element spells out its type, from which the element type of the whole braced list is
  // deduced; the others can then be plain braces.
  for (const std::vector<std::string>& command : {std::vector<std::string>{"list", "art"},
                                                  {"convert", "art", "--to", "png", "-o", "out"},
                                                  {"sheet", "art", "-o", "x.png"},
                                                  {"show", "art"}}) {
    SCOPED_TRACE(command.front());
    const CliRun run = Run(command);
    EXPECT_EQ(run.status, 1) << run.err;
    // Searched for instead of compared whole, since each command may say more around this
    // sentence.
    EXPECT_NE(run.err.find("2 subfolders of the folders given not searched: -r searches them\n"),
              std::string::npos)
        << run.err;
  }
  std::vector<std::string> recursive = {"list", "art", "-r"};
  EXPECT_EQ(Run(recursive).err.find("not searched"), std::string::npos);
}

// Follows one image through the ways of listing it: closed in a folder, opened by -r, and given as
// a source itself. The columns are compared as exact text, so a longer path or a new column
// changes every expected row.
TEST_F(DiskImageTest, ListsAProdosImageAsAFolderWithItsKindAndVolume) {
  MakeFolder("disks");
  temp.Write("disks/clip1.po", ProdosClips());
  const CliRun flat = Run({"list", "disks", "-v"});  // images in a folder are opened with -r only
  EXPECT_EQ(flat.status, 1) << flat.err;
  EXPECT_EQ(flat.out, "FILE  KIND  GRAPHICS  SIZES  PROBLEMS\n");
  EXPECT_EQ(flat.err,
            "disks/clip1.po: disk images in a folder are opened with -r\n"
            "nothing listed: the sources given hold no graphic\n");
  // Without -v, one line says how to open them.
  EXPECT_EQ(Run({"list", "disks"}).err,
            "1 disk image or archive in the folders given left closed: -r opens them (-v names "
            "them)\nnothing listed: the sources given hold no graphic\n");
  // With -r the image gets a row of its own, followed by its contents. Its 4 graphics are CAT,
  // BORIS and the library's two; the library's pair of files makes one row.
  const CliRun run = Run({"list", "disks", "-r"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "FILE                                  KIND         GRAPHICS  SIZES         PROBLEMS\n"
            "disks/clip1.po                        ProDOS disk         4  volume CLIPS\n"
            "disks/clip1.po/CAT                    PBM                 1  1 x 88x52\n"
            "disks/clip1.po/ART/BORIS              PBM                 1  1 x 88x52\n"
            "disks/clip1.po/ART/GRPETS.NAM + .DAT  Print Shop          2  2 x 88x52\n");
  // Given as a SOURCE, the image is a folder: its subdirectories listed with -r only, but their
  // graphics counted. Named twice, it is listed once.
  const CliRun root = Run({"list", "--json", "disks/clip1.po", "disks/CLIP1.PO"});
  EXPECT_EQ(root.status, 0) << root.err;
  EXPECT_EQ(root.out,
            "[\n  {\"path\": \"disks/clip1.po\", \"files\": [\"disks/clip1.po\"], \"kind\": "
            "\"prodos\", \"image\": true, \"container\": \"\", \"volume\": \"CLIPS\", \"read\": "
            "true, \"graphics\": 4, \"unlisted_graphics\": 3, \"problems\": []},\n"
            "  {\"path\": \"disks/clip1.po/CAT\", \"files\": [\"disks/clip1.po/CAT\"], \"kind\": "
            "\"pbm\", \"graphics\": 1, \"sizes\": [{\"width\": 88, \"height\": 52, \"count\": 1}], "
            "\"names\": [\"CAT\"], \"problems\": []}\n]\n");
  EXPECT_EQ(Run({"list", "disks/clip1.po"}).out,
            "FILE                KIND         GRAPHICS  SIZES                                      "
            "     PROBLEMS\n"
            "disks/clip1.po      ProDOS disk         4  volume CLIPS, 3 in its folders (-r lists "
            "them)\n"
            "disks/clip1.po/CAT  PBM                 1  1 x 88x52\n");
  // An image whose graphics are all in a folder: counted, said, and nothing failed.
  ProdosImage deep("DEEP", 280);
  // The new folder is handed straight on as the place for BORIS, so the volume's root holds
  // nothing but ART.
  deep.AddFile(deep.AddFolder(deep.Volume(), "ART"), "BORIS", 0xF8, 0xC323, PbmBytes(boris));
  temp.Write("deep.po", deep.Bytes());
  // Status 0 here differs from the closed image in a folder above, which gives 1: an image given
  // by name was opened and its graphics counted, even though no row for a graphic appears.
  const CliRun closed = Run({"list", "deep.po"});
  EXPECT_EQ(closed.status, 0) << closed.err;
  EXPECT_NE(closed.out.find("deep.po  ProDOS disk         1  volume DEEP, 1 in its folders"),
            std::string::npos)
      << closed.out;
  EXPECT_EQ(closed.err, "the images' graphics are in their folders: -r lists them\n");
}

// A place inside an image, as list shows it, is a SOURCE for every command: a file, a library
// by either file or its base name, a folder; in any case. A place that is not there is said so.
TEST_F(DiskImageTest, APlaceInsideAnImageIsASourceForEveryCommand) {
  MakeFolder("disks");
  temp.Write("disks/clip1.po", ProdosClips());
  struct Case {
    std::string argument;
    std::string listed;  // list's FILE column, one row a source
  };
  // Whatever case the argument is typed in, the row shows the name as the image stores it, and
  // either half of a library, or its base name, leads to the same joined row.
  const Case cases[] = {
      {"disks/clip1.po/ART/BORIS", "disks/clip1.po/ART/BORIS"},
      {"disks/clip1.po/art/boris", "disks/clip1.po/ART/BORIS"},
      {"disks/clip1.po/ART/GRPETS.DAT", "disks/clip1.po/ART/GRPETS.NAM + .DAT"},
      {"disks/clip1.po/ART/grpets", "disks/clip1.po/ART/GRPETS.NAM + .DAT"},
      {"disks/clip1.po/ART/", "disks/clip1.po/ART/BORIS\ndisks/clip1.po/ART/GRPETS.NAM + .DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const CliRun list = Run({"list", c.argument});
    EXPECT_EQ(list.status, 0) << list.err;
    std::string rows;
    // Collects the FILE column. `line` stands on the newline before a row, at first the one ending
    // the header, and the loop stops when that newline is the last character of the output. A cell
    // ends at the first double blank; the single blanks in "GRPETS.NAM + .DAT" therefore stay
    // inside it.
    for (std::size_t line = list.out.find('\n'); line + 1 < list.out.size();
         line = list.out.find('\n', line + 1)) {
      const std::size_t end = list.out.find("  ", line + 1);
      rows += (rows.empty() ? "" : "\n") + list.out.substr(line + 1, end - line - 1);
    }
    EXPECT_EQ(rows, c.listed);
  }
  // A single file taken from an image lands directly in the output folder as out/BORIS.png,
  // without the folders clip1 and ART that converting the whole image would make.
  const CliRun convert = Run({"convert", "disks/clip1.po/ART/BORIS", "--to", "png", "-o", "out"});
  EXPECT_EQ(convert.status, 0) << convert.err;
  ExpectPixels("out/BORIS.png", boris);
  const CliRun show = Run({"show", "disks/clip1.po/ART/GRPETS", "--mode", "ascii"});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("2 PIC2"), std::string::npos) << show.out;
  // BORIS and the library's two pictures make the 3 graphics. The summary goes to the error stream
  // even on success, so this text is compared whole to show that nothing else was reported.
  const CliRun sheet = Run({"sheet", "disks/clip1.po/ART", "-o", "art.png"});
  EXPECT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(sheet.err, "sheet of 3 graphics written to art.png\n");
  // Three ways to miss: a name absent from an existing folder, a folder absent from the image, and
  // a file that is there but is of no known kind. Each has its own wording, and the second names
  // the image that was searched.
  for (const auto& [argument, problem] : std::vector<std::pair<std::string, std::string>>{
           {"disks/clip1.po/ART/NOPE", "disks/clip1.po/ART/NOPE: no such file, folder or library"},
           {"disks/clip1.po/NOPE/BORIS",
            "disks/clip1.po/NOPE/BORIS: no such folder in "
            "disks/clip1.po"},
           {"disks/clip1.po/README",
            "disks/clip1.po/README: no kind MELDIX reads (--kind KIND "
            "reads it as one)"}}) {
    SCOPED_TRACE(argument);
    const CliRun run = Run({"list", argument});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(problem + "\n"), std::string::npos) << run.err;
  }
}

// Output paths drop the source folder and the image's extension but keep what lies between:
// disks/apple/clip1.po becomes pngs/apple/clip1, and ART below it is kept. A library adds one more
// folder, holding its pictures by name.
TEST_F(DiskImageTest, ConvertsIntoAFolderNamedAfterTheImageKeepingItsDirectories) {
  MakeFolder("disks/apple");
  temp.Write("disks/apple/clip1.po", ProdosClips());
  // The same volume inside a 2IMG wrapper, so its pictures must come out just as from the bare
  // image.
  temp.Write("disks/wrapped.2mg", TwoImg(ProdosClips(), 1));
  const CliRun run = Run({"convert", "disks", "-r", "--to", "png", "-o", "pngs"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("pngs/apple/clip1"), (std::vector<std::string>{"ART", "CAT.png"}));
  EXPECT_EQ(FilesIn("pngs/apple/clip1/ART"), (std::vector<std::string>{"BORIS.png", "GRPETS"}));
  ExpectPixels("pngs/apple/clip1/CAT.png", cat);
  ExpectPixels("pngs/wrapped/ART/BORIS.png", boris);
  ExpectPixels("pngs/wrapped/ART/GRPETS/PIC2.png", pets[1]);
  // -o never writes into an image (--image does).
  EXPECT_EQ(temp.Read("disks/apple/clip1.po"), ProdosClips());
  // An image name that does not exist yet, a place inside an existing image, and an image itself:
  // all three are refused with status 2, where sources that fail give status 1.
  for (const std::string target : {"new.dsk", "disks/apple/clip1.po/ART", "disks/wrapped.2mg"}) {
    SCOPED_TRACE(target);
    const CliRun into = Run({"convert", "disks", "-r", "--to", "png", "-o", target});
    EXPECT_EQ(into.status, 2);
    EXPECT_NE(into.err.find("write into images with --image"), std::string::npos) << into.err;
  }
  // The same refusal holds for a single output file whose path runs through an image.
  EXPECT_EQ(Run({"sheet", "disks", "-r", "-o", "disks/wrapped.2mg/s.png"}).status, 2);
}

// One set of files is written in both sector orders, and the same checks run on each. The file
// system must be told from the contents: the .po name does not make the second one a ProDOS disk.
TEST_F(DiskImageTest, ReadsDos33InBothSectorOrdersWithBFilesAndPairs) {
  Dos33Image image;
  image.AddBinary("CAT", 0x4000, PbmBytes(cat));
  const PrintShopBytes library = PrintShopLibrary(pets);
  image.AddBinary("GRPETS.NAM", 0x5000, library.names);
  image.AddBinary("GRPETS.DAT", 0x6000, library.data);
  // A text file beside the graphics; the listing must still end with status 0.
  image.Add("NOTES", 0x00, "HELLO");
  temp.Write("game.dsk", image.Bytes());
  temp.Write("other.po", image.Bytes(/*prodos_order=*/true));
  for (const std::string disk : {"game.dsk", "other.po"}) {
    SCOPED_TRACE(disk);
    const CliRun run = Run({"list", "--json", disk});
    EXPECT_EQ(run.status, 0) << run.err;
    // DOS 3.3 disks carry a volume number and no name, so the expected volume text is made from
    // the number 254.
    EXPECT_NE(run.out.find("\"kind\": \"dos33\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"volume\": \"DISK VOLUME 254\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"path\": \"" + disk + "/GRPETS.NAM\", \"files\": [\"" + disk +
                           "/GRPETS.NAM\", \"" + disk + "/GRPETS.DAT\"], \"kind\": \"printshop\""),
              std::string::npos)
        << run.out;
  }
  // Asserted, because the checks that follow read the folder this command writes.
  ASSERT_EQ(Run({"convert", "game.dsk", "--to", "art", "-o", "arts"}).status, 0);
  // A library among the sources: its pictures in a folder of its own, as every library's.
  EXPECT_EQ(FilesIn("arts/game"), (std::vector<std::string>{"CAT.ART", "GRPETS"}));
  EXPECT_EQ(FilesIn("arts/game/GRPETS"), (std::vector<std::string>{"PIC1.ART", "PIC2.ART"}));
  ExpectPixels("arts/game/CAT.ART", cat);
  // -g picks one picture by name out of all the image holds.
  const CliRun show = Run({"show", "game.dsk", "--mode", "ascii", "-g", "PIC1"});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("1 PIC1"), std::string::npos) << show.out;
}

// Every damaged image here fails in its own way: a bad block pointer, a catalog that loops, a
// missing end, and no structure at all. Each must give status 1 and a message that begins with the
// image's name, while whatever is still readable is listed and converted.
TEST_F(DiskImageTest, DamageIsReportedNamingImageAndFileAndTheRestGoesOn) {
  ProdosImage prodos("BROKEN", 280);
  prodos.AddFile(prodos.Volume(), "CAT", 0x06, 0, PbmBytes(cat));
  // 3,000 bytes need six 512-byte blocks, so the key block is an index block whose entries can be
  // altered below.
  const ProdosImage::Placed big =
      prodos.AddFile(prodos.Volume(), "BIG", 0x06, 0, std::string(3000, 'x'));
  // A ProDOS index block keeps the low bytes of its pointers in the first 256 bytes and the high
  // bytes in the second 256, so entry 1 lies at offsets 1 and 0x101. 900 is 3 * 256 + 132, far
  // beyond the volume's 280 blocks.
  PutWord(prodos.Block(big.key_block), 1, 900);  // its second data block outside the image
  PutWord(prodos.Block(big.key_block), 0x101, 900 >> 8);
  temp.Write("broken.po", prodos.Bytes());
  Dos33Image looped;
  looped.AddBinary("CAT", 0x4000, PbmBytes(cat));
  // Bytes 1 and 2 of a DOS 3.3 catalog sector give the track and sector of the next one. Sector 15
  // leads to 14, which now leads back to 15, so a reader that just followed the links would never
  // end.
  looped.Sector(17, 14)[1] = 17;  // the catalog's second sector leads back to the first
  looped.Sector(17, 14)[2] = 15;
  temp.Write("looped.dsk", looped.Bytes());
  // Track 17 starts at byte 17 * 16 * 256 = 69,632. A cut at 70,000 leaves that track's sector 0
  // whole but loses the catalog in sectors 15 and 14, and it ends in the middle of a sector.
  temp.Write("cut.dsk", looped.Bytes().substr(0, 70'000));
  // The exact size of a 140K disk with pattern bytes in it, so size alone must not pass for a file
  // system.
  temp.Write("noise.dsk", Pattern(143'360, 3));
  // 35 tracks of 6,656 bytes, the usual size of a raw nibble image.
  temp.Write("disk.nib", std::string(232'960, '\x96'));
  temp.Write("archive.shk", "NuFile");
  for (const std::string disk : {"broken.po", "looped.dsk", "cut.dsk", "noise.dsk"}) {
    SCOPED_TRACE(disk);
    const CliRun run = Run({"list", disk});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with(disk + ": ")) << run.err;
  }
  // The bad pointer belongs to BIG alone: the message names that file, and CAT from the same
  // directory keeps its row.
  const CliRun broken = Run({"list", "broken.po"});
  EXPECT_NE(broken.err.find("broken.po: BIG: "), std::string::npos) << broken.err;
  EXPECT_NE(broken.out.find("broken.po/CAT  PBM"), std::string::npos) << broken.out;
  // Images of a sort that is not read still get an entry in the JSON, marked as unread, besides
  // the message and the failing status.
  for (const std::string disk : {"disk.nib", "archive.shk"}) {
    SCOPED_TRACE(disk);
    const CliRun run = Run({"list", "--json", disk});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\"read\": false"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("not read"), std::string::npos) << run.err;
  }
  // In a collection, the sound images still convert.
  temp.Write("good.po", ProdosImage("GOOD", 280).Bytes());
  // The whole folder is converted, damaged images included. Status 1 reports them, yet CAT from
  // the partly damaged volume must have been written.
  const CliRun run = Run({"convert", ".", "-r", "--to", "png", "-o", "out"});
  EXPECT_EQ(run.status, 1);
  ExpectPixels("out/broken/CAT.png", cat);
}

// An 800K image one byte short: listed as the ProDOS disk it is, cut, with the files it holds
// whole and the one it cuts listed as what they are, each problem naming image and file.
TEST_F(DiskImageTest, ACutImageIsReportedAndItsCutFilesListedAsWhatTheyAre) {
  // 1,600 blocks of 512 bytes are 819,200 bytes, so the last block is number 1,599.
  ProdosImage prodos("BIG", 1600);
  prodos.AddFile(prodos.Volume(), "CAT", 0x06, 0, PbmBytes(cat));
  const ProdosImage::Placed last =
      prodos.AddFile(prodos.Volume(), "LAST", 0x06, 0, PbmBytes(boris));
  // Its second data block moved to the volume's last block, the one the cut loses.
  prodos.Block(1599) = prodos.Block(last.data_blocks[1]);
  // Entry 1 of the index block again, low byte here and high byte 256 further on: 1599 = 6 * 256 +
  // 63, so offset 1 gets 63 and offset 257 gets 6.
  prodos.Block(last.key_block)[1] = static_cast<char>(1599 & 0xFF);
  prodos.Block(last.key_block)[257] = static_cast<char>(1599 >> 8);
  // Only the final byte goes. LAST needs just 581 - 512 = 69 bytes of its second block, so none of
  // its own bytes are lost, but the block is no longer whole and its pointer must be reported.
  temp.Write("cut.po", prodos.Bytes().substr(0, 819'199));
  const CliRun run = Run({"list", "cut.po"});
  EXPECT_EQ(run.status, 1);
  // Both lines are matched as one string, which also fixes their order: first the image's own
  // problem, then the file's.
  EXPECT_NE(run.err.find("cut.po: the image is cut short: it holds 819,199 bytes of 819,200\n"
                         "cut.po: LAST: its index block points to block 1,599, past the end of "
                         "the cut image (it ends at byte 819,199)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("\ncut.po    "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ProDOS disk"), std::string::npos) << run.out;
  // The leading newline ties the match to the start of a row, so a path inside some other text
  // cannot satisfy it.
  EXPECT_NE(run.out.find("\ncut.po/CAT   PBM "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\ncut.po/LAST  PBM "), std::string::npos) << run.out;
}

// clip.po and clip.dsk each give a SUN: each image's pictures in a folder of their own.
TEST_F(DiskImageTest, ImagesOfOneNameConvertIntoFoldersOfTheirOwn) {
  // Both image names shorten to "clip" and both hold a SUN, so without separate folders one
  // picture would overwrite the other. The first source given keeps the plain name and the next
  // gets "-2"; the different pictures show which is which.
  ProdosImage prodos("CLIP", 280);
  prodos.AddFile(prodos.Volume(), "SUN", 0x06, 0, PbmBytes(cat));
  temp.Write("clip.po", prodos.Bytes());
  Dos33Image dos;
  dos.AddBinary("SUN", 0x4000, PbmBytes(boris));
  temp.Write("clip.dsk", dos.Bytes());
  const CliRun run = Run({"convert", "clip.po", "clip.dsk", "--to", "png", "-o", "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FilesIn("out"), (std::vector<std::string>{"clip", "clip-2"}));
  ExpectPixels("out/clip/SUN.png", cat);
  ExpectPixels("out/clip-2/SUN.png", boris);
}

// Reads an image that this test's own builders had no part in. It is skipped where cc1541 is not
// installed.
TEST_F(DiskImageTest, ReadsC64ImagesWrittenByCc1541) {
  if (Shell("command -v cc1541 > /dev/null 2>&1") != 0) GTEST_SKIP() << "cc1541 missing";
  temp.Write("cat.pbm", PbmBytes(cat));
  // The folder is put in single quotes so that blanks in its path do not split the command. Names
  // given in lower case here are expected back in upper case, as CLIP DISK and CAT.
  const std::string command = "cd '" + temp.str() +
                              "' && cc1541 -n 'clip disk' -f 'cat' -T SEQ -w cat.pbm c64.d64 "
                              "> /dev/null 2>&1";
  ASSERT_EQ(Shell(command.c_str()), 0);
  // With the loose PBM gone, the picture can only come from the image.
  std::filesystem::remove(temp.path() / "cat.pbm");
  const CliRun run = Run({"list", "--json", "c64.d64"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"kind\": \"d64\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"volume\": \"CLIP DISK\""), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"path\": \"c64.d64/CAT\""), std::string::npos) << run.out;
  ASSERT_EQ(Run({"convert", "c64.d64", "--to", "png", "-o", "png"}).status, 0);
  ExpectPixels("png/c64/CAT.png", cat);
}

// Every kind of the family inside the images that carry it, told by the file system's types
// and load addresses: listed with its kind and name, converted pixel for pixel, drawn.
TEST_F(DiskImageTest, FindsEveryKindOfTheFamilyInsideImagesWithItsNameAndPixels) {
  using formats::NewsroomKind;
  using formats::NewsroomPlatform;
  const Bitmap sun = PatternBitmap(88, 11, 52, 11);
  const Bitmap one = PatternBitmap(88, 11, 52, 12);
  const Bitmap balloons = PatternBitmap(88, 11, 52, 13);  // every plane its ink: black on white
  // Widths of 14 and 21 do not fill their last byte, leaving 2 and 3 spare bits in each row, so
  // these check that the true width is kept and not rounded up to whole bytes.
  const Bitmap eagle = PatternBitmap(14, 2, 3, 14);
  const Bitmap old = PatternBitmap(21, 3, 4, 15);
  const Bitmap photo = PatternBitmap(16, 2, 5, 16);
  const Bitmap banner = PatternBitmap(240, 30, 80, 17);
  ProdosImage prodos("FAMILY", 280);
  // Bare pixel bytes with no header, unlike the PBM files of the other tests: nothing in the
  // contents names the kind, so type and load address have to.
  prodos.AddFile(prodos.Volume(), "PS.SUN", 0x06, 0x5800, sun.bits);
  // 572 bytes of pixels and 68 zeros, 640 in all; the extra bytes must not show up as rows of the
  // picture.
  prodos.AddFile(prodos.Volume(), "GS.ONE", 0xF8, 0xC313, one.bits + std::string(68, '\0'));
  prodos.AddFile(prodos.Volume(), "BALLOONS", 0xF8, 0xC323,
                 balloons.bits + balloons.bits + balloons.bits);
  prodos.AddFile(prodos.Volume(), "PH.EAGLE", 0x06, 0x4000,
                 NewsroomBytes(eagle, NewsroomPlatform::kApple2, NewsroomKind::kPhoto));
  prodos.AddFile(prodos.Volume(), "BORDER", 0xF8, 0xC311, std::string(300, '\0'));
  temp.Write("apple.po", prodos.Bytes());
  Dos33Image dos;
  dos.AddBinary("PH.OLD", 0x4000,
                NewsroomBytes(old, NewsroomPlatform::kApple2, NewsroomKind::kPhoto));
  temp.Write("dos.dsk", dos.Bytes());
  // Kept in variables because the same bytes go into the image built here and, where cc1541 is
  // present, into the one it writes.
  const std::string c64_photo =
      NewsroomBytes(photo, NewsroomPlatform::kCommodore64, NewsroomKind::kPhoto);
  const std::string c64_banner =
      NewsroomBytes(banner, NewsroomPlatform::kCommodore64, NewsroomKind::kBanner);
  D64Image d64("NEWSROOM");
  d64.Add("PH.KITE", 0x82, c64_photo);
  d64.Add("BN.NEWS", 0x82, c64_banner);
  temp.Write("c64.d64", d64.Bytes());
  std::vector<std::string> disks = {"apple.po", "dos.dsk", "c64.d64"};
  // The C64 files again as an independent writer lays them down.
  if (Shell("command -v cc1541 > /dev/null 2>&1") == 0) {
    temp.Write("kite.prg", c64_photo);
    temp.Write("news.prg", c64_banner);
    const std::string command = "cd '" + temp.str() +
                                "' && cc1541 -n 'newsroom' -f 'ph.kite' -T PRG -w kite.prg "
                                "-f 'bn.news' -T PRG -w news.prg cc1541.d64 > /dev/null 2>&1";
    ASSERT_EQ(Shell(command.c_str()), 0);
    // The loose files are removed once they are packed, so only the images remain as sources.
    std::filesystem::remove(temp.path() / "kite.prg");
    std::filesystem::remove(temp.path() / "news.prg");
    disks.push_back("cc1541.d64");
  }
  // One file expected in an image. `name` is the graphic's name, which can differ from the path:
  // PH.EAGLE is listed as EAGLE, while PS.SUN keeps its prefix. `pixels` points at the bitmaps
  // above, which outlive the table.
  struct Case {
    std::string disk, path, kind, name;
    const Bitmap* pixels;  // null: no clip art
  };
  std::vector<Case> cases = {
      {"apple.po", "PS.SUN", "apple2", "PS.SUN", &sun},
      {"apple.po", "GS.ONE", "apple2", "GS.ONE", &one},
      {"apple.po", "BALLOONS", "printshop-gs", "BALLOONS", &balloons},
      {"apple.po", "PH.EAGLE", "newsroom", "EAGLE", &eagle},
      {"apple.po", "BORDER", "no-clip-art", "", nullptr},
      {"dos.dsk", "PH.OLD", "newsroom", "OLD", &old},
  };
  // Index 2 is the first C64 image; a cc1541 one, if made, comes after it and must give the very
  // same results.
  for (std::size_t i = 2; i < disks.size(); ++i) {
    cases.push_back({disks[i], "PH.KITE", "newsroom", "KITE", &photo});
    cases.push_back({disks[i], "BN.NEWS", "newsroom-banner", "NEWS", &banner});
  }
  // Each image is listed and converted once, and then every case belonging to it is checked
  // against that output.
  for (const std::string& disk : disks) {
    const CliRun list = Run({"list", "--json", disk});
    EXPECT_EQ(list.status, 0) << disk << ": " << list.err;
    const CliRun convert = Run({"convert", disk, "--to", "png", "-o", "png"});
    EXPECT_EQ(convert.status, 0) << disk << ": " << convert.err;
    for (const Case& c : cases) {
      if (c.disk != disk) continue;
      SCOPED_TRACE(disk + "/" + c.path);
      const std::size_t line = list.out.find("{\"path\": \"" + disk + "/" + c.path + "\"");
      ASSERT_NE(line, std::string::npos) << list.out;
      // Each JSON entry stands on one line, so cutting at the newline keeps the kind or name of a
      // neighbouring entry from matching.
      const std::string text = list.out.substr(line, list.out.find('\n', line) - line);
      EXPECT_NE(text.find("\"kind\": \"" + c.kind + "\""), std::string::npos) << text;
      // A file that is no clip art is checked for its kind only: it has no name, no converted
      // picture and nothing to draw.
      if (c.pixels == nullptr) continue;
      EXPECT_NE(text.find("\"names\": [\"" + c.name + "\"]"), std::string::npos) << text;
      const std::string folder = "png/" + disk.substr(0, disk.find('.'));
      // Read through grey values because BALLOONS is a colour picture. If the size is wrong the
      // bits come back empty, so the size checks below tell that failure from wrong pixels.
      const Bitmap dark = DarkPixels(Path(folder + "/" + c.name + ".png"), *c.pixels);
      EXPECT_EQ(dark.width_pixels, c.pixels->width_pixels);
      EXPECT_EQ(dark.rows, c.pixels->rows);
      EXPECT_TRUE(SameBytes(dark.bits, c.pixels->bits));
      const CliRun show = Run({"show", disk, "--mode", "ascii", "-g", c.name});
      EXPECT_EQ(show.status, 0) << show.err;
      EXPECT_NE(show.out.find(c.name), std::string::npos) << show.out;
    }
  }
}

// Converts the same tree with 1, 3 and 8 jobs and compares file names and contents, so that
// neither may depend on how the work is shared out.
TEST_F(DiskImageTest, FiftyImagesConvertToTheSameBytesForEveryJobCount) {
  for (int i = 0; i < 50; ++i) {
    // Ten images go to each of five folders, which gives the jobs several directories to work in.
    const std::string folder = "disks/shelf" + std::to_string(i % 5);
    MakeFolder(folder);
    ProdosImage image("DISK" + std::to_string(i), 280);
    for (int g = 0; g < 3; ++g) {
      // The pattern number i * 3 + g runs from 0 to 149 without a repeat, so a picture written to
      // another's place changes the compared bytes.
      image.AddFile(image.Volume(), "PIC" + std::to_string(g), 0x06, 0,
                    PbmBytes(PatternBitmap(88, 11, 52, i * 3 + g)));
    }
    temp.Write(folder + "/d" + std::to_string(i) + ".po", image.Bytes());
  }
  std::string first;
  for (const std::string jobs : {"1", "3", "8"}) {
    SCOPED_TRACE(jobs);
    const std::string out = "out" + jobs;
    const CliRun run = Run({"convert", "disks", "-r", "--to", "png", "-o", out, "-j", jobs});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string all;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path() / out)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      // Names are taken relative to each run's own output folder; with out1 or out3 in them, no
      // two runs could match.
      all += std::filesystem::relative(entry.path(), temp.path() / out).string() + "\n" +
             temp.Read(std::filesystem::relative(entry.path(), temp.path()).string());
    }
    // 50 images of 3 pictures. The count also keeps the comparison from passing on empty output.
    EXPECT_EQ(files, 150u);
    // The run with one job sets the measure and is compared with itself; the later runs are
    // compared with it.
    if (first.empty()) first = all;
    EXPECT_TRUE(SameBytes(all, first));
  }
}

TEST_F(DiskImageTest, RecursionLeavesLinksToFoldersOutUnlessFollowedAndVisitsEachOnce) {
  MakeFolder("t");
  WritePrintShop("t/GRPETS", {"CAT"});
  // A link's target is taken from the folder the link is in, so "." makes t/a and t/b lead back to
  // t itself. Following them blindly would go on through t/a/b/a without end.
  ASSERT_EQ(::symlink(".", Path("t/a").c_str()), 0);
  ASSERT_EQ(::symlink(".", Path("t/b").c_str()), 0);
  MakeFolder("outside");
  WritePrintShop("outside/GROUT", {"DOG"});
  // This link leads out of the tree, to a folder that can be reached from t only by following it.
  ASSERT_EQ(::symlink("../outside", Path("t/c").c_str()), 0);
  const std::string header = "FILE                  KIND        GRAPHICS  SIZES      PROBLEMS\n";
  // Links left out are no failure: the status is 0, and -v names each of them.
  const CliRun plain = Run({"list", "-r", "t", "-v"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out,
            "FILE                 KIND        GRAPHICS  SIZES      PROBLEMS\n"
            "t/GRPETS.NAM + .DAT  Print Shop         1  1 x 88x52\n");
  EXPECT_EQ(plain.err,
            "t/a: a symbolic link to a folder; not followed (-L follows links)\n"
            "t/b: a symbolic link to a folder; not followed (-L follows links)\n"
            "t/c: a symbolic link to a folder; not followed (-L follows links)\n");
  // With -L the links a and b add nothing, since t has been visited already, and GRPETS keeps its
  // plain path. GROUT appears once, under the path of the link and not as outside/GROUT.
  const CliRun followed = Run({"list", "-r", "-L", "t"});
  EXPECT_EQ(followed.status, 0) << followed.err;
  EXPECT_EQ(followed.out, header +
                              "t/GRPETS.NAM + .DAT   Print Shop         1  1 x 88x52\n"
                              "t/c/GROUT.NAM + .DAT  Print Shop         1  1 x 88x52\n");
}

}  // namespace
}  // namespace meldix::testing
