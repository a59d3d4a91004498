// Damaged disk images: every chain that loops or leaves the image, every cut, every length that
// the image cannot hold gives a problem naming the file, and the rest of the image is read.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/container_table.h"
#include "support/disk_images.h"
#include "support/library_bytes.h"

namespace meldix::containers {
namespace {

using meldix::testing::D64Image;
using meldix::testing::Dos33Image;
using meldix::testing::Pattern;
using meldix::testing::ProdosImage;
using meldix::testing::PutWord;
using meldix::testing::TwoImg;

const std::string kBoris = Pattern(572, 1);
// In the D64 cases a two-byte load address goes in front of these 576 bytes. The length makes each
// copy span several units: with a four-byte header it fills three 256-byte DOS 3.3 sectors, and it
// takes two 512-byte ProDOS blocks plus an index block. That leaves pointers in the middle of a
// file to damage.
const std::string kSun = Pattern(576, 2);

// One damaged image and what opening it must give. Label names the case in a failure, and
// file_name goes to OpenContainer with the bytes, since the name can help tell the format.
struct Damage {
  std::string label;
  std::string bytes;
  std::string file_name;
  // Every problem, "PATH: TEXT" a line.
  std::string problems;
  // Files that must still be read whole.
  std::vector<std::string> sound_files;
};

// Joins the problems in the order the reader reported them, so a comparison checks their order and
// number too. A problem of the whole image has an empty path, which is why such expected lines
// start with ": ".
std::string Problems(const Container& image) {
  std::string text;
  for (const ContainerProblem& problem : image.problems)
    text += problem.path + ": " + problem.text + "\n";
  return text;
}

// Opens the damaged bytes, compares the full problem text, then reads back the files that the
// damage must not touch. Each sound file of a case is compared with the same sound_bytes, so a
// file with other contents can't be listed there. A failed ASSERT leaves this helper only, so the
// caller's loop goes on to the next case.
void ExpectDamage(const Damage& damage, const std::string& sound_bytes) {
  SCOPED_TRACE(damage.label);
  const std::optional<Container> image = OpenContainer(damage.bytes, damage.file_name);
  ASSERT_TRUE(image);
  EXPECT_EQ(Problems(*image), damage.problems);
  for (const std::string& path : damage.sound_files) {
    SCOPED_TRACE(path);
    // Without this flag a sound file that is missing from the listing would pass unnoticed,
    // because the loop would simply compare nothing.
    bool found = false;
    for (std::size_t i = 0; i < image->entries.size(); ++i) {
      // ReadEntry takes an index into entries, hence the counted loop. It also needs the same
      // bytes the image was opened from.
      if (image->entries[i].path != path) continue;
      found = true;
      EXPECT_EQ(image->ReadEntry(i, damage.bytes), sound_bytes);
    }
    EXPECT_TRUE(found);
  }
}

TEST(DiskImageDamageTest, Dos33ChainsThatLoopOrLeaveTheImage) {
  std::vector<Damage> cases;
  {
    Dos33Image disk;
    // A catalog sector holds seven entries, so F1 to F7 fill track 17 sector 15 and F8 goes to
    // sector 14. Expecting F8 among the sound files proves that the second sector is read before
    // the loop stops the walk.
    for (int i = 1; i <= 8; ++i) disk.AddBinary("F" + std::to_string(i), 0x4800, kSun);
    // Bytes 1 and 2 of a catalog sector are the track and sector of the next one. Here the second
    // sector points back to the first.
    disk.Sector(17, 14)[1] = 17;
    disk.Sector(17, 14)[2] = 15;
    cases.push_back({"catalog loop",
                     disk.Bytes(),
                     "loop.dsk",
                     ": the catalog loops back to track 17 sector 15\n",
                     {"F1", "F8"}});
  }
  {
    Dos33Image disk;
    const Dos33Image::Placed looped = disk.AddBinary("LOOP", 0x4800, kSun);
    disk.AddBinary("SOUND", 0x4800, kSun);
    // Bytes 1 and 2 of a track/sector list link to the next list, and this one now links to
    // itself. LOOP still counts as sound, because its only real list names all its data before the
    // link is followed.
    disk.Sector(looped.list_track, looped.list_sector)[1] = static_cast<char>(looped.list_track);
    disk.Sector(looped.list_track, looped.list_sector)[2] = static_cast<char>(looped.list_sector);
    cases.push_back({"track/sector list loop",
                     disk.Bytes(),
                     "loop.dsk",
                     "LOOP: its track/sector lists loop back to track 18 sector 0\n",
                     {"LOOP", "SOUND"}});
  }
  {
    Dos33Image disk;
    const Dos33Image::Placed outside = disk.AddBinary("OUTSIDE", 0x4800, kSun);
    disk.AddBinary("SOUND", 0x4800, kSun);
    // Track and sector pairs start at 0x0C, so 0x0E is the track of the second data sector. Only
    // the track changes: 18/2 becomes 40/2, and the problem keeps sector 2.
    disk.Sector(outside.list_track, outside.list_sector)[0x0E] = 40;
    cases.push_back(
        {"data sector outside",
         disk.Bytes(),
         "outside.dsk",
         "OUTSIDE: its track/sector list points to track 40 sector 2, outside the image (35 "
         "tracks of 16 sectors)\n",
         {"SOUND"}});
  }
  {
    // Five lists of 122 pairs each: more sectors than the disk holds.
    Dos33Image disk;
    disk.AddBinary("SOUND", 0x4800, kSun);
    const Dos33Image::Placed endless = disk.AddBinary("ENDLESS", 0x4800, kSun);
    // A copy, not a reference: the list is changed here and then stamped into five other sectors,
    // while the file's own list sector stays as it was.
    std::string list = disk.Sector(endless.list_track, endless.list_sector);
    for (std::size_t k = 0; k < 122; ++k) {
      // Each of the 122 pairs names the same sector, track 19 sector 1, which is inside the image.
      // The only thing wrong is therefore the total: 5 x 122 = 610 sectors against 35 x 16 = 560.
      list[0x0C + 2 * k] = 19;
      list[0x0C + 2 * k + 1] = 1;
    }
    for (int i = 0; i < 5; ++i) {
      std::string& sector = disk.Sector(30, i);
      sector = list;
      // The copy brought the old link along, so it is replaced after the assignment. Lists 0 to 3
      // link to sectors 1 to 4 of track 30, and the last gets track 0, which ends the chain. With
      // no loop in it, the count alone must stop the reader.
      sector[1] = static_cast<char>(i < 4 ? 30 : 0);
      sector[2] = static_cast<char>(i + 1);
    }
    // Catalog entries start at 0x0B and take 35 bytes each, the first two being the track and
    // sector of the file's list. This is the second entry, ENDLESS, now sent to the chain that
    // starts at track 30 sector 0.
    disk.Sector(17, 15)[0x0B + 35] = 30;
    disk.Sector(17, 15)[0x0B + 35 + 1] = 0;
    cases.push_back(
        {"longer than its image",
         disk.Bytes(),
         "long.dsk",
         "ENDLESS: its track/sector lists name 610 sectors, more than the image holds (560)\n",
         {"SOUND"}});
  }
  {
    Dos33Image disk;
    const Dos33Image::Placed longer = disk.AddBinary("LONGER", 0x4800, kSun);
    disk.AddBinary("SOUND", 0x4800, kSun);
    // A binary file starts with its load address and then its length, each two bytes, so offset 2
    // is the length. Its 576 bytes and the four of the header need three sectors, which leaves 3 x
    // 256 - 4 = 764 bytes for contents.
    PutWord(disk.Sector(longer.data[0].first, longer.data[0].second), 2, 2000);
    cases.push_back({"B length past its sectors",
                     disk.Bytes(),
                     "longer.dsk",
                     "LONGER: its length of 2,000 bytes is more than its sectors hold (764)\n",
                     {"SOUND"}});
  }
  {
    // Cut in the middle of the second file's data (track 18 sector 7 on).
    Dos33Image disk;
    disk.AddBinary("SOUND", 0x4800, kSun);
    // SOUND takes sectors 0 to 3 of track 18 and CUT takes 4 to 7, the list first in each. The cut
    // at (18 x 16 + 7) x 256 = 75,520 drops just the last data sector of CUT, while the catalog on
    // track 17 stays whole.
    disk.AddBinary("CUT", 0x4800, kSun);
    cases.push_back(
        {"cut image",
         disk.Bytes().substr(0, (18 * 16 + 7) * 256),
         "cut.dsk",
         ": the image is cut short: it holds 75,520 bytes of 143,360\n"
         "CUT: its track/sector list points to track 18 sector 7, past the end of the cut "
         "image (it ends at byte 75,520)\n",
         {"SOUND"}});
  }
  for (const Damage& damage : cases) ExpectDamage(damage, kSun);
}

TEST(DiskImageDamageTest, ProdosChainsThatLoopOrLeaveTheImage) {
  std::vector<Damage> cases;
  {
    ProdosImage disk("LOOP", 280);
    disk.AddFile(disk.Volume(), "SOUND", 0x06, 0x4800, kSun);
    // A directory block keeps the previous block's number at offset 0 and the next one's at offset
    // 2. The volume directory runs over blocks 2 to 5, so its last block now leads back to its
    // second.
    PutWord(disk.Block(5), 2, 3);
    cases.push_back({"volume directory loop",
                     disk.Bytes(),
                     "loop.po",
                     ": the volume directory loops back to block 3\n",
                     {"SOUND"}});
  }
  {
    ProdosImage disk("LOOP", 280);
    disk.AddFolder(disk.Volume(), "ART");
    disk.AddFile(disk.Volume(), "SOUND", 0x06, 0x4800, kSun);
    // The folder's key block is the volume directory's own.
    PutWord(disk.Block(2), 4 + 0x27 + 0x11, 2);
    cases.push_back({"folder that is its parent",
                     disk.Bytes(),
                     "loop.po",
                     "ART: its directory is block 2, a directory block already read\n",
                     {"SOUND"}});
  }
  {
    ProdosImage disk("OUTSIDE", 280);
    disk.AddFolder(disk.Volume(), "ART");
    disk.AddFile(disk.Volume(), "SOUND", 0x06, 0x4800, kSun);
    // The offset skips the 4 bytes of block links and the 0x27-byte volume header to reach the
    // first entry, ART, whose key block number is at 0x11. In all that is byte 4 + 39 + 17 = 60.
    PutWord(disk.Block(2), 4 + 0x27 + 0x11, 900);
    cases.push_back({"folder outside",
                     disk.Bytes(),
                     "outside.po",
                     "ART: its directory is block 900, outside the image (280 blocks)\n",
                     {"SOUND"}});
  }
  {
    ProdosImage disk("LOOP", 280);
    ProdosImage::Directory& art = disk.AddFolder(disk.Volume(), "ART");
    disk.AddFile(art, "SOUND", 0x06, 0x4800, kSun);
    // The second block of the folder points back to its first, block 7. ART/SOUND is listed in
    // that first block, so it must still be found and read although its folder is damaged.
    PutWord(disk.Block(art.blocks[1]), 2, art.blocks[0]);
    cases.push_back({"folder chain loop",
                     disk.Bytes(),
                     "loop.po",
                     "ART: its directory loops back to block 7\n",
                     {"ART/SOUND"}});
  }
  {
    ProdosImage disk("INDEX", 280);
    const ProdosImage::Placed outside = disk.AddFile(disk.Volume(), "OUTSIDE", 0x06, 0x4800, kSun);
    disk.AddFile(disk.Volume(), "SOUND", 0x06, 0x4800, kSun);
    // An index block splits its pointers: the low byte of pointer k is at k and the high byte at
    // 256 + k. This word clears the low bytes of pointers 0 and 1. Pointer 0 becomes zero, a hole,
    // so the problem must come from pointer 1.
    PutWord(disk.Block(outside.key_block), 0, 0);
    disk.Block(outside.key_block)[1] = 0;
    // The high byte of pointer 1: 3 x 256 + 0 = 768, past the 280 blocks.
    disk.Block(outside.key_block)[257] = 3;
    cases.push_back(
        {"index pointer outside",
         disk.Bytes(),
         "index.po",
         "OUTSIDE: its index block points to block 768, outside the image (280 blocks)\n",
         {"SOUND"}});
  }
  {
    // The file needs 274 blocks for its 140,000 bytes, more than the 256 pointers of one index
    // block. It is therefore stored as a tree with two index blocks under a master index.
    ProdosImage disk("TREE", 1600);
    const ProdosImage::Placed tree =
        disk.AddFile(disk.Volume(), "TREE", 0x06, 0x2000, Pattern(140'000, 5));
    disk.AddFile(disk.Volume(), "SOUND", 0x06, 0x4800, kSun);
    // Pointer 1 of the master index, low byte here and high byte 256 further on: 0x4114 = 16,660.
    // It stands for the second index block, so the reader meets it after the first 256 blocks of
    // the file.
    disk.Block(tree.key_block)[1] = 0x14;
    disk.Block(tree.key_block)[256 + 1] = 0x41;
    cases.push_back(
        {"master index pointer outside",
         disk.Bytes(),
         "tree.po",
         "TREE: its master index block points to block 16,660, outside the image (1,600 "
         "blocks)\n",
         {"SOUND"}});
  }
  {
    ProdosImage disk("HUGE", 280);
    const ProdosImage::Placed huge = disk.AddFile(disk.Volume(), "HUGE", 0x06, 0x4800, kSun);
    disk.AddFile(disk.Volume(), "SOUND", 0x06, 0x4800, kSun);
    // A tree whose master index (an unused block) is all sparse.
    std::string& entries = disk.Block(huge.entry_block);
    // The high half of this byte is the storage type, 3 for a tree, and the low half is the length
    // of the name, 4 for "HUGE". Changing the type alone without keeping the 4 would change the
    // name too.
    entries[huge.entry_offset] = 0x34;
    PutWord(entries, huge.entry_offset + 0x11, 100);
    // The end of file takes three bytes from 0x15, low byte first. This word and the byte after it
    // make 0xFFFFFF = 16,777,215. The sparse tree names no block outside the image, so the length
    // itself must be checked before any memory is taken for it.
    PutWord(entries, huge.entry_offset + 0x15, 0xFFFF);
    entries[huge.entry_offset + 0x17] = static_cast<char>(0xFF);
    cases.push_back(
        {"end of file past the image",
         disk.Bytes(),
         "huge.po",
         "HUGE: its length of 16,777,215 bytes is more than the image holds (143,360)\n",
         {"SOUND"}});
  }
  {
    ProdosImage disk("CUT", 280);
    disk.AddFile(disk.Volume(), "SOUND", 0x06, 0x4800, kSun);
    // CUT gets data blocks 10 and 11 and index block 12. The image ends inside block 10, yet the
    // problem names block 12, because the index block is needed before any data block can be
    // found.
    disk.AddFile(disk.Volume(), "CUT", 0x06, 0x4800, kSun);
    // Blocks 7-9 hold the first file; the second's first data block is block 10.
    cases.push_back({"cut image",
                     disk.Bytes().substr(0, 10 * 512 + 100),
                     "cut.po",
                     ": the image is cut short: it holds 5,220 bytes of 143,360\n"
                     "CUT: its index block is block 12, past the end of the cut image (it ends at "
                     "byte 5,220)\n",
                     {"SOUND"}});
  }
  for (const Damage& damage : cases) ExpectDamage(damage, kSun);
}

TEST(DiskImageDamageTest, D64ChainsThatLoopOrLeaveTheImage) {
  // The explicit length 2 keeps the zero byte, which would otherwise end the literal. The pair is
  // the load address 0x5800, low byte first, and counts as part of the file's bytes when they are
  // compared.
  const std::string prg = std::string("\x00\x58", 2) + kSun;
  std::vector<Damage> cases;
  {
    D64Image disk("LOOP");
    disk.Add("SOUND", 0x82, prg);
    // The first two bytes of a sector link to the next track and sector. The first directory
    // sector, 18/1, is made to link to itself, so its own entries are still read once.
    disk.At(18, 1, 0) = 18;
    disk.At(18, 1, 1) = 1;
    cases.push_back({"directory loop",
                     disk.Bytes(),
                     "loop.d64",
                     ": the directory loops back to track 18 sector 1\n",
                     {"SOUND"}});
  }
  {
    D64Image disk("LOOP");
    const D64Image::Placed looped = disk.Add("LOOP", 0x82, prg);
    disk.Add("SOUND", 0x82, prg);
    // A sector carries 254 bytes after its link, so these 578 bytes take three sectors and
    // chain[2] is the last. Its end mark is replaced by a link back to track 1 sector 1.
    disk.At(looped.chain[2].first, looped.chain[2].second, 0) = 1;
    disk.At(looped.chain[2].first, looped.chain[2].second, 1) = 1;
    cases.push_back({"chain loop",
                     disk.Bytes(),
                     "loop.d64",
                     "LOOP: its chain of sectors loops back to track 1 sector 1\n",
                     {"SOUND"}});
  }
  // The first two cases sit just past a limit: track 36 of 35, and sector 19 of track 18, whose
  // sectors run from 0 to 18. Track 0x80 checks that the byte is taken as unsigned: as a signed
  // char it would be -128, not 128.
  for (const auto& [track, sector, text] :
       {std::tuple{36, 0, "track 36 sector 0, outside the image (35 tracks)"},
        std::tuple{18, 19, "track 18 sector 19, outside the image (track 18 has 19 sectors)"},
        std::tuple{0x80, 3, "track 128 sector 3, outside the image (35 tracks)"}}) {
    D64Image disk("OUTSIDE");
    const D64Image::Placed outside = disk.Add("OUTSIDE", 0x82, prg);
    disk.Add("SOUND", 0x82, prg);
    // Only the link of the first sector changes, so the file starts well and leaves the image at
    // its second step. The casts store the int values as raw bytes.
    disk.At(outside.chain[0].first, outside.chain[0].second, 0) = static_cast<char>(track);
    disk.At(outside.chain[0].first, outside.chain[0].second, 1) = static_cast<char>(sector);
    cases.push_back({std::string("chain to ") + text,
                     disk.Bytes(),
                     "outside.d64",
                     std::string("OUTSIDE: its chain of sectors points to ") + text + "\n",
                     {"SOUND"}});
  }
  {
    D64Image disk("ERRORS");
    const D64Image::Placed unreadable = disk.Add("BAD", 0x82, prg);
    disk.Add("SOUND", 0x82, prg);
    // One error byte for each of the 683 sectors follows the 683 x 256 = 174,848 bytes of data.
    // The value 1 marks a sector that was read without error.
    std::string bytes = disk.Bytes() + std::string(683, '\x01');
    // Error bytes follow the order of the sectors, so the index is the count of sectors on earlier
    // tracks plus the sector number. The file lies on track 1, with no track before it, hence 21 *
    // 0.
    bytes[174'848 + 21 * 0 + static_cast<std::size_t>(unreadable.chain[1].second)] = 5;
    cases.push_back(
        {"error bytes",
         bytes,
         "errors.d64",
         "BAD: track 1 sector 1 could not be read on the original disk (error code 5)\n",
         {"SOUND"}});
  }
  {
    D64Image disk("CUT");
    disk.Add("SOUND", 0x82, prg);
    // Track 20 starts after 17 x 21 + 2 x 19 = 395 sectors, at byte 101,120, just past the cut at
    // 100,000. The directory on track 18 starts near byte 91,400 and survives, so CUT is still
    // listed.
    disk.Add("CUT", 0x82, prg, 20);
    cases.push_back(
        {"cut image",
         disk.Bytes().substr(0, 100'000),
         "cut.d64",
         ": the image is cut short: it holds 100,000 bytes of 174,848\n"
         "CUT: its chain of sectors starts at track 20 sector 0, past the end of the cut "
         "image (it ends at byte 100,000)\n",
         {"SOUND"}});
  }
  for (const Damage& damage : cases) ExpectDamage(damage, prg);
}

TEST(DiskImageDamageTest, TwoImgWhoseDataIsCutOrUnknown) {
  ProdosImage disk("CUT", 280);
  disk.AddFile(disk.Volume(), "SOUND", 0x06, 0x4800, kSun);
  disk.AddFile(disk.Volume(), "CUT", 0x06, 0x4800, kSun);
  std::string unknown = TwoImg(disk.Bytes(), 1);
  // Byte 12 of the 64-byte header is the low byte of the image format. The wrapped image stays
  // whole, so the format number is the only reason not to read it.
  unknown[12] = 7;
  // The first case cuts the wrapped image at the same place as the plain ProDOS cut, with 64 bytes
  // added for the header. The problem must count without that header: 5,220 bytes, not 5,284. The
  // two header cases end at 4 and at 63 bytes, the latter one byte short of a whole header.
  for (const Damage& damage :
       {Damage{"cut",
               TwoImg(disk.Bytes(), 1).substr(0, 64 + 10 * 512 + 100),
               "cut.2mg",
               ": the image is cut short: it holds 5,220 bytes of 143,360\n"
               "CUT: its index block is block 12, past the end of the cut image (it ends at "
               "byte 5,220)\n",
               {"SOUND"}},
        Damage{"unknown format",
               unknown,
               "unknown.2mg",
               ": its header names image format 7, not 0 (DOS order), 1 (ProDOS order) or 2 "
               "(nibbles)\n",
               {}},
        Damage{"header cut short",
               "2IMG",
               "tiny.2mg",
               ": its 2IMG header is cut short: the file ends at byte 4 of 64\n",
               {}},
        Damage{"header cut",
               TwoImg(disk.Bytes(), 1).substr(0, 63),
               "cut.2mg",
               ": its 2IMG header is cut short: the file ends at byte 63 of 64\n",
               {}}}) {
    ExpectDamage(damage, kSun);
  }
}

// A ProDOS volume says in its header how many blocks it holds: an image file shorter than that
// is cut, whatever its size (one byte short, at a block's end, or short of a 5.25" disk), and
// the files past its end are cut with it.
TEST(DiskImageDamageTest, ProdosVolumesShorterThanTheirHeaderSaysAreCut) {
  ProdosImage disk("BIG", 1600);
  disk.AddFile(disk.Volume(), "SOUND", 0x06, 0x4800, kSun);                // blocks 7-9
  // The 1,400 data blocks end at 1409, followed by the master index at 1410 and the six index
  // blocks that 1,400 pointers need, 1411 to 1416. FILLER pushes LAST far back, so a cut can
  // separate it from SOUND.
  disk.AddFile(disk.Volume(), "FILLER", 0x06, 0, Pattern(1400 * 512, 3));  // blocks 10-1416
  disk.AddFile(disk.Volume(), "LAST", 0x06, 0x4800, kSun);  // data 1417-1418, index 1419
  const std::string bytes = disk.Bytes();
  const std::string last_cut =
      "LAST: its index block is block 1,419, past the end of the cut image (it ends at byte ";
  for (const Damage& damage : {
           // The missing byte belongs to block 1599, which no file uses, so the cut is reported
           // for the image but for no file. FILLER is whole here as well, but it can't be listed
           // as sound, since its contents are not kSun.
           Damage{"one byte short",
                  bytes.substr(0, 819'199),
                  "cut.po",
                  ": the image is cut short: it holds 819,199 bytes of 819,200\n",
                  {"SOUND", "LAST"}},
           Damage{"at a block's end",
                  bytes.substr(0, 1417 * 512),
                  "cut.hdv",
                  ": the image is cut short: it holds 725,504 bytes of 819,200\n" + last_cut +
                      "725,504)\n",
                  {"SOUND"}},
           Damage{"shorter than a 5.25\" disk",
                  bytes.substr(0, 100'000),
                  "cut.po",
                  ": the image is cut short: it holds 100,000 bytes of 819,200\n"
                  "FILLER: its master index block is block 1,410, past the end of the cut image "
                  "(it ends at byte 100,000)\n" +
                      last_cut + "100,000)\n",
                  {"SOUND"}},
       }) {
    ExpectDamage(damage, kSun);
  }
  // Whole, it is read as it is, and the cut file gives what the image holds of it.
  EXPECT_EQ(Problems(*OpenContainer(bytes, "big.po")), "");
  // Keeps block 1417, the first data block of LAST, but loses its index block 1419. The entry must
  // stay in the listing and read as empty, because without the index nothing tells which blocks
  // are its own.
  const std::string cut = bytes.substr(0, 1418 * 512);
  const std::optional<Container> image = OpenContainer(cut, "cut.po");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->entries.size(), 3u);
  EXPECT_EQ(image->entries[2].path, "LAST");
  EXPECT_EQ(image->ReadEntry(2, cut), "");
}

// Sectors shared by many files: the bytes all files hold together stay within twice the image.
TEST(DiskImageDamageTest, SharedSectorsKeepMemoryBounded) {
  Dos33Image disk;
  // 122 sectors are exactly what one track/sector list can name, so the file is as long as a
  // single list allows: 31,232 bytes.
  const Dos33Image::Placed shared = disk.Add("SHARED", 0x04, Pattern(122 * 256, 1));
  // Writes over the seven entries in each of 15 catalog sectors, 105 in all, and points each at
  // the one list. The links between the catalog sectors are not written here; the walk relies on
  // those the builder made.
  for (int sector = 15; sector >= 1; --sector) {
    for (std::size_t i = 0; i < 7; ++i) {
      std::string& catalog = disk.Sector(17, sector);
      catalog[0x0B + i * 35] = static_cast<char>(shared.list_track);
      catalog[0x0B + i * 35 + 1] = static_cast<char>(shared.list_sector);
      // Type 0x00 is unlocked text. Such a file records no length, so each entry asks for all 122
      // sectors rather than a length kept in the data.
      catalog[0x0B + i * 35 + 2] = 0x00;
      // Names are stored with the high bit set, so 0xC1 is "A". The first letter follows the slot
      // and the second the sector, which makes the 105 names differ and keeps the numbering of
      // equal names out of this test.
      catalog[0x0B + i * 35 + 3] = static_cast<char>(0xC1 + i);
      catalog[0x0B + i * 35 + 4] = static_cast<char>(0xC1 + sector);  // a name of its own
    }
  }
  const std::string bytes = disk.Bytes();
  const std::optional<Container> image = OpenContainer(bytes, "shared.dsk");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->entries.size(), 105u);
  std::size_t held = 0;
  for (std::size_t i = 0; i < image->entries.size(); ++i) held += image->ReadEntry(i, bytes).size();
  // Read in full, 105 files of 31,232 bytes would come to about 3.2 million bytes, against a limit
  // of 286,720 plus 64 KB of slack. Entries past the limit stay listed but add little or nothing
  // here.
  EXPECT_LE(held, 2 * bytes.size() + 64 * 1024);
  ASSERT_FALSE(image->problems.empty());
  EXPECT_EQ(image->problems.back().text,
            "the files of the image share sectors and read more than twice its size together: the "
            "rest of this file is not read");
}

// A volume directory chained through every block of the image, each entry a file: no more
// entries than the image has blocks.
TEST(DiskImageDamageTest, EntriesStayWithinTheBlocksOfTheImage) {
  ProdosImage disk("FULL", 280);
  for (std::size_t block = 2; block < 280; ++block) {
    std::string& bytes = disk.Block(block);
    // Links the blocks both ways from 2 to 279, with zero at either end. The chain has no loop, so
    // loop detection can't stop it and the limit on entries has to.
    PutWord(bytes, 0, block == 2 ? 0 : block - 1);
    PutWord(bytes, 2, block + 1 < 280 ? block + 1 : 0);
    // Slot 0 of the first block is the volume header, so entries start at slot 1 there. That
    // offers 12 + 277 x 13 = 3,613 entries, far above the 280 that may be listed.
    for (std::size_t slot = block == 2 ? 1 : 0; slot < 13; ++slot) {
      // A seedling "F" of one byte.
      const std::size_t at = 4 + slot * 0x27;
      // Storage type 1 in the high half, a name of one letter in the low half. At 0x15 is the low
      // byte of the length.
      bytes[at] = 0x11;
      bytes[at + 1] = 'F';
      bytes[at + 0x15] = 1;
    }
  }
  const std::optional<Container> image = OpenContainer(disk.Bytes(), "full.po");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->entries.size(), 280u);
  // The 279 repeated names give one line between them, not one each, so the list of problems stays
  // short as well.
  EXPECT_EQ(Problems(*image),
            ": the directories hold more entries than the image has blocks (280): the rest are not "
            "read\n"
            "F: its directory holds 280 entries of this name: listed as F, F-2 and so on up to "
            "F-280\n");
}

// Noise in every size an image is told by: problems or files, never a crash, never a read
// outside the bytes (the sanitizers watch), and memory within twice the image.
TEST(DiskImageDamageTest, NoiseGivesProblemsNotFaults) {
  // A fixed seed makes each run see the same noise, so a failure can be repeated. The lambda holds
  // the state by reference, so every call goes on where the last one stopped and no two images
  // start from the same state.
  std::uint32_t state = 12345;
  auto noise = [&state](std::size_t size) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
      state = state * 1'103'515'245u + 12'345u;
      // Takes the top eight bits, because the low bits of a generator of this kind repeat after a
      // short period. The multiplication wraps, which is well defined for unsigned numbers.
      byte = static_cast<char>(state >> 24);
    }
    return bytes;
  };
  for (int round = 0; round < 4; ++round) {
    // Sizes that match real images: 35 x 16 x 256, 1,600 x 512, 683 x 256, and 768 x 257 for 40
    // tracks with error bytes. The last, 50,000, is no whole image and is told by its extension.
    for (const auto& [size, name] : {std::pair<std::size_t, const char*>{143'360, "noise.dsk"},
                                     {143'360, "noise.po"},
                                     {819'200, "noise.po"},
                                     {174'848, "noise.d64"},
                                     {197'376, "noise.d64"},
                                     {50'000, "noise.d64"}}) {
      SCOPED_TRACE(name);
      std::string bytes = noise(size);
      if (round % 2 == 1 && size == 143'360) {
        // A sound VTOC over noise, so that the catalog is followed into it.
        bytes[17 * 4096 + 1] = 17;
        bytes[17 * 4096 + 2] = 15;
        // Track 17 starts at 17 x 4096, as a track is 16 sectors of 256 bytes. This is the count
        // of sectors in a track, and the next two bytes give 256 bytes a sector, low byte first.
        bytes[17 * 4096 + 0x35] = 16;
        bytes[17 * 4096 + 0x36] = 0;
        bytes[17 * 4096 + 0x37] = 1;
      }
      const std::optional<Container> image = OpenContainer(bytes, name);
      ASSERT_TRUE(image);
      // Noise may yield files or problems, but an image that gives neither would leave the user
      // with no explanation.
      EXPECT_FALSE(image->problems.empty() && image->entries.empty());
      std::size_t held = 0;
      for (std::size_t i = 0; i < image->entries.size(); ++i) {
        const Entry& entry = image->entries[i];
        held += image->ReadEntry(i, bytes).size();
        // Entry names must hold no control characters. The cast matters where char is signed:
        // bytes from 0x80 up would be negative there and would count as below 0x20.
        for (char byte : entry.name)
          EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F);
        // Two slashes in a row would mean a folder or file with an empty name in the path.
        EXPECT_EQ(entry.path.find("//"), std::string::npos);
      }
      EXPECT_LE(held, 2 * bytes.size() + 64 * 1024);
    }
    // Only the signature is right and the rest of the header is noise, so its fields hold
    // arbitrary values. The test asks just that the file is taken for a container and that opening
    // it returns.
    const std::optional<Container> two_img = OpenContainer("2IMG" + noise(60'000), "noise.2mg");
    ASSERT_TRUE(two_img);
  }
}

}  // namespace
}  // namespace meldix::containers
