#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "containers/container_table.h"
#include "containers/d64_writer.h"
#include "containers/dos33_writer.h"
#include "containers/prodos_writer.h"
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

constexpr ImageDate kDate{2026, 12, 21, 9, 30};

// A Print Shop graphic (572 bytes), a Newsroom photo (604), a GS colour graphic (1,716), and
// files that take the next storage type or chain length: empty, a block, a block and a byte,
// and one over 128 KiB (a ProDOS tree).
const NewImageFile kSun{"", "PS.MR.SUN", Pattern(572, 1), 0x06, 0x5800};
const NewImageFile kPhoto{"", "PH.EAGLE", Pattern(604, 2), 0x06, 0x4000};
const NewImageFile kColour{"", "BORIS", Pattern(1716, 3), 0xF8, 0xC323};
const NewImageFile kEmpty{"", "EMPTY", "", 0x06, 0};
const NewImageFile kBlock{"", "BLOCK", Pattern(512, 4), 0x06, 0};
const NewImageFile kBlockAndByte{"", "BLOCK.AND.BYTE", Pattern(513, 5), 0x06, 0};
const NewImageFile kTreeFile{"", "TREE", Pattern(131'073, 6), 0x06, 0};

struct Opened {
  Container image;
  std::string bytes;
  const Entry* Find(std::string_view path) const {
    for (const Entry& entry : image.entries) {
      if (entry.path == path) return &entry;
    }
    return nullptr;
  }
  std::string Read(const Entry& entry) const {
    return image.ReadEntry(static_cast<std::size_t>(&entry - image.entries.data()), bytes);
  }
};

Opened Open(std::string bytes, std::string_view file_name) {
  std::optional<Container> image = OpenContainer(bytes, file_name);
  EXPECT_TRUE(image.has_value()) << file_name;
  Opened opened{image ? std::move(*image) : Container{}, std::move(bytes)};
  for (const ContainerProblem& problem : opened.image.problems) {
    ADD_FAILURE() << file_name << ": " << problem.path << ": " << problem.text;
  }
  return opened;
}

// An image kind to write: its file's name, a fresh writer, the row and order it reads back as,
// and the files it takes.
struct KindCase {
  std::string_view file_name;
  std::function<std::unique_ptr<ImageWriter>()> make;
  std::string_view key, order;
  std::vector<NewImageFile> files;
};

std::vector<KindCase> EveryImageKind() {
  const std::vector<NewImageFile> apple{kSun, kPhoto, kEmpty, kBlock, kBlockAndByte};
  std::vector<NewImageFile> prodos = apple;
  prodos.push_back(kColour);
  std::vector<NewImageFile> big = prodos;
  big.push_back(kTreeFile);
  return {
      {"CLIPART.po",
       [] { return std::make_unique<ProdosWriter>(280, "CLIPART", kDate, AppleImageShape{}); },
       "prodos", "prodos", prodos},
      {"CLIPART.dsk",
       [] {
         return std::make_unique<ProdosWriter>(280, "CLIPART", kDate,
                                               AppleImageShape{AppleOrder::kDos, false});
       },
       "prodos", "dos", prodos},
      {"BIG.po",
       [] { return std::make_unique<ProdosWriter>(1600, "BIG", kDate, AppleImageShape{}); },
       "prodos", "prodos", big},
      {"BIG.2mg",
       [] {
         return std::make_unique<ProdosWriter>(1600, "BIG", kDate,
                                               AppleImageShape{AppleOrder::kProdos, true});
       },
       "prodos", "prodos", big},
      {"SMALL.2mg",
       [] {
         return std::make_unique<ProdosWriter>(280, "SMALL", kDate,
                                               AppleImageShape{AppleOrder::kDos, true});
       },
       "prodos", "dos", prodos},
      {"ART.do",
       [] {
         return std::make_unique<Dos33Writer>(AppleImageShape{AppleOrder::kDos, false});
       },
       "dos33", "dos", apple},
      {"ART.po", [] { return std::make_unique<Dos33Writer>(AppleImageShape{}); }, "dos33", "prodos",
       apple},
      {"ART.2mg",
       [] {
         return std::make_unique<Dos33Writer>(AppleImageShape{AppleOrder::kDos, true});
       },
       "dos33", "dos", apple},
      {"NEWS.d64", [] { return std::make_unique<D64Writer>(35, "NEWS"); }, "d64", "", apple},
      {"NEWS40.d64", [] { return std::make_unique<D64Writer>(40, "NEWS"); }, "d64", "", apple},
  };
}

// Each image kind written and read back by our readers: every file there with its bytes and
// its type, the image told as the kind it is, in the order it was written in.
TEST(ImageWriterTest, EveryImageKindReadsBackWhatWasWritten) {
  for (const KindCase& test : EveryImageKind()) {
    SCOPED_TRACE(test.file_name);
    std::unique_ptr<ImageWriter> writer = test.make();
    for (const NewImageFile& file : test.files) {
      ASSERT_EQ(writer->Add(file, false).outcome, AddOutcome::kAdded) << file.name;
    }
    const Opened opened = Open(writer->Bytes(), test.file_name);
    EXPECT_EQ(opened.image.format->key, test.key);
    EXPECT_EQ(
        opened.image.order ? (*opened.image.order == AppleOrder::kDos ? "dos" : "prodos") : "",
        test.order);
    ASSERT_EQ(opened.image.entries.size(), test.files.size());
    for (std::size_t i = 0; i < test.files.size(); ++i) {
      const NewImageFile& file = test.files[i];
      const Entry& entry = opened.image.entries[i];
      SCOPED_TRACE(file.name);
      EXPECT_EQ(entry.name, file.name);
      EXPECT_TRUE(opened.Read(entry) == file.data);
      if (entry.prodos) {
        EXPECT_EQ(entry.prodos->file_type, file.prodos_type);
        EXPECT_EQ(entry.prodos->aux_type, file.aux_type);
      } else if (entry.dos33) {
        EXPECT_EQ(entry.dos33->type, 'B');
        EXPECT_EQ(entry.dos33->load_address, file.aux_type);
      } else {
        EXPECT_EQ(entry.c64->type, "PRG");
        EXPECT_TRUE(entry.c64->closed);
      }
    }
  }
}

// The bytes of a fresh 5.25" ProDOS volume holding the Print Shop graphic, built here field by
// field, compared block by block with what the writer makes.
TEST(ImageWriterTest, ProdosVolumeMatchesTheLayoutFieldByField) {
  std::string expected(280 * 512, '\0');
  const auto put = [&expected](std::size_t offset, std::initializer_list<int> bytes) {
    for (int byte : bytes) expected[offset++] = static_cast<char>(byte);
  };
  // Volume directory blocks 2-5, linked both ways (previous, next).
  put(2 * 512, {0, 0, 3, 0});
  put(3 * 512, {2, 0, 4, 0});
  put(4 * 512, {3, 0, 5, 0});
  put(5 * 512, {4, 0, 0, 0});
  // Volume header at block 2 + 4: $F0 | name length, the name, the date (2026-12-21 as
  // year 26 << 9 | 12 << 5 | 21 = $3595, then minute 30 and hour 9), access $C3, entries of $27
  // bytes, 13 a block, 1 file, the bitmap at block 6, 280 blocks.
  put(2 * 512 + 4, {0xF7, 'C', 'L', 'I', 'P', 'A', 'R', 'T'});
  put(2 * 512 + 4 + 0x18, {0x95, 0x35, 30, 9});
  put(2 * 512 + 4 + 0x1E, {0xC3, 0x27, 0x0D, 1, 0, 6, 0, 0x18, 0x01});
  // The file's entry, the first after the header: a sapling ($2_) of 9 characters, BIN ($06),
  // key block 7 (its index), 3 blocks used, 572 bytes ($00023C), created and changed on the
  // date, access $E3, auxiliary type $5800, in the directory whose key block is 2.
  const std::size_t entry = 2 * 512 + 4 + 0x27;
  put(entry, {0x29, 'P', 'S', '.', 'M', 'R', '.', 'S', 'U', 'N'});
  put(entry + 0x10, {0x06, 7, 0, 3, 0, 0x3C, 0x02, 0x00, 0x95, 0x35, 30, 9});
  put(entry + 0x1E, {0xE3, 0x00, 0x58, 0x95, 0x35, 30, 9});
  put(entry + 0x25, {2, 0});
  // The bitmap (block 6): blocks 0-9 used (boot, directory, bitmap, the file's three), every
  // later block of the 280 free, bits past the volume clear.
  put(6 * 512, {0x00, 0x3F});
  for (std::size_t byte = 2; byte < 35; ++byte) put(6 * 512 + byte, {0xFF});
  // The index block: data blocks 8 and 9 (low bytes at +0, high bytes at +256).
  put(7 * 512, {8, 9});
  expected.replace(8 * 512, 572, kSun.data);

  ProdosWriter writer(280, "ClipArt", kDate, AppleImageShape{});
  ASSERT_EQ(writer.Add(kSun, false).outcome, AddOutcome::kAdded);
  const std::string written = writer.Bytes();
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t block = 0; block < 280; ++block) {
    EXPECT_EQ(written.substr(block * 512, 512), expected.substr(block * 512, 512))
        << "block " << block;
  }
  EXPECT_EQ(writer.FreeBlocks(), 270u);
}

// A fresh DOS 3.3 data disk holding the Print Shop graphic, built here field by field.
TEST(ImageWriterTest, Dos33DiskMatchesTheLayoutFieldByField) {
  std::string expected(143'360, '\0');
  const auto sector = [](int track, int number) {
    return static_cast<std::size_t>(track * 16 + number) * 256;
  };
  const auto put = [&expected](std::size_t offset, std::initializer_list<int> bytes) {
    for (int byte : bytes) expected[offset++] = static_cast<char>(byte);
  };
  // VTOC: catalog at 17/15, release 3, volume 254, 122 pairs a list, last track taken 18 going
  // up, 35 tracks of 16 sectors of 256 bytes.
  const std::size_t vtoc = sector(17, 0);
  put(vtoc, {0x04, 17, 15, 3, 0, 0, 254});
  put(vtoc + 0x27, {122});
  put(vtoc + 0x30, {18, 1, 0, 0, 35, 16, 0x00, 0x01});
  // The bitmap, 4 bytes a track (sectors 15-8, 7-0): track 0 and the catalog's track 17 used,
  // tracks 1-16 and 19-34 free, track 18 with sectors 15-12 taken by the file.
  for (int track = 1; track < 35; ++track) {
    if (track != 17) put(vtoc + 0x38 + 4 * static_cast<std::size_t>(track), {0xFF, 0xFF});
  }
  put(vtoc + 0x38 + 4 * 18, {0x0F, 0xFF});
  // The catalog chain 17/15 down to 17/1.
  for (int number = 15; number > 1; --number) put(sector(17, number), {0, 17, number - 1});
  // The entry: list at 18/15, a B file ($04), the name in high-bit ASCII padded with blanks,
  // 4 sectors (the list and 3 of data).
  const std::size_t entry = sector(17, 15) + 0x0B;
  put(entry, {18, 15, 0x04});
  const std::string name = "PS.MR.SUN";
  for (std::size_t i = 0; i < 30; ++i)
    put(entry + 3 + i, {(i < name.size() ? name[i] : ' ') | 0x80});
  put(entry + 0x21, {4, 0});
  // The track/sector list: data at 18/14, 18/13, 18/12.
  put(sector(18, 15) + 0x0C, {18, 14, 18, 13, 18, 12});
  // The data: load address $5800, length 572, then the graphic, across three sectors.
  std::string data = std::string("\x00\x58\x3C\x02", 4) + kSun.data;
  expected.replace(sector(18, 14), 256, data.substr(0, 256));
  expected.replace(sector(18, 13), 256, data.substr(256, 256));
  expected.replace(sector(18, 12), data.size() - 512, data.substr(512));

  Dos33Writer writer(AppleImageShape{AppleOrder::kDos, false});
  ASSERT_EQ(writer.Add(kSun, false).outcome, AddOutcome::kAdded);
  const std::string written = writer.Bytes();
  ASSERT_EQ(written.size(), expected.size());
  for (int track = 0; track < 35; ++track) {
    for (int number = 0; number < 16; ++number) {
      EXPECT_EQ(written.substr(sector(track, number), 256),
                expected.substr(sector(track, number), 256))
          << "track " << track << " sector " << number;
    }
  }
  EXPECT_EQ(writer.FreeSectors(), 33 * 16 - 4);
}

TEST(ImageWriterTest, NamesAreShortenedByEachFileSystemsRules) {
  struct Case {
    std::string_view wanted, prodos, dos33, d64;
  };
  const Case cases[] = {
      {"PS.MR.SUN", "PS.MR.SUN", "PS.MR.SUN", "PS.MR.SUN"},
      {"happy birthday balloons", "HAPPYBIRTHDAYBA", "HAPPY BIRTHDAY BALLOONS", "HAPPY BIRTHDAY B"},
      {"2 cats, 1 dog", "CATS1DOG", "CATS 1 DOG", "2 CATS 1 DOG"},
      {"a-really-long-name-of-forty-characters!!", "AREALLYLONGNAME",
       "A-REALLY-LONG-NAME-OF-FORTY-CH", "A-REALLY-LONG-NA"},
      {"***", "FILE", "FILE", "FILE"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.wanted);
    EXPECT_EQ(ProdosStoredName(test.wanted), test.prodos);
    EXPECT_EQ(Dos33StoredName(test.wanted), test.dos33);
    EXPECT_EQ(D64StoredName(test.wanted), test.d64);
  }
}

// Filling each disk until a file does not fit: that file leaves the image byte for byte as it
// was, and every file before it reads back whole.
TEST(ImageWriterTest, AFileThatDoesNotFitChangesNothing) {
  struct Case {
    std::string_view file_name;
    std::function<std::unique_ptr<ImageWriter>()> make;
  };
  const Case cases[] = {
      {"FULL.po",
       [] { return std::make_unique<ProdosWriter>(280, "FULL", kDate, AppleImageShape{}); }},
      {"FULL.do",
       [] {
         return std::make_unique<Dos33Writer>(AppleImageShape{AppleOrder::kDos, false});
       }},
      {"FULL.d64", [] { return std::make_unique<D64Writer>(35, "FULL"); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.file_name);
    std::unique_ptr<ImageWriter> writer = test.make();
    std::vector<std::string> names;
    for (int i = 0;; ++i) {
      const NewImageFile file{"", "F" + std::to_string(i), Pattern(20'000, i), 0x06, 0x4000};
      const std::string before = writer->Bytes();
      const AddResult added = writer->Add(file, false);
      if (added.outcome == AddOutcome::kFull) {
        EXPECT_TRUE(writer->Bytes() == before);
        EXPECT_FALSE(added.why.empty());
        break;
      }
      ASSERT_EQ(added.outcome, AddOutcome::kAdded);
      names.push_back(file.name);
      ASSERT_LT(i, 50);
    }
    EXPECT_GE(names.size(), 5u);
    const Opened opened = Open(writer->Bytes(), test.file_name);
    ASSERT_EQ(opened.image.entries.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(opened.Read(opened.image.entries[i]) == Pattern(20'000, static_cast<int>(i)));
    }
  }
}

// A name already there is "exists" unless replacing is asked; a replaced file's space comes
// back, so replacing a file by one of its size leaves the free space as it was.
TEST(ImageWriterTest, ReplacingAFileFreesItsSpace) {
  ProdosWriter prodos(280, "R", kDate, AppleImageShape{});
  Dos33Writer dos33(AppleImageShape{AppleOrder::kDos, false});
  D64Writer d64(35, "R");
  const NewImageFile changed{"", "PS.MR.SUN", Pattern(572, 9), 0x06, 0x5800};
  for (ImageWriter* writer : std::initializer_list<ImageWriter*>{&prodos, &dos33, &d64}) {
    ASSERT_EQ(writer->Add(kSun, false).outcome, AddOutcome::kAdded);
    ASSERT_EQ(writer->Add(kPhoto, false).outcome, AddOutcome::kAdded);
  }
  const std::size_t prodos_free = prodos.FreeBlocks();
  const int dos33_free = dos33.FreeSectors();
  const int d64_free = d64.FreeSectors();
  for (ImageWriter* writer : std::initializer_list<ImageWriter*>{&prodos, &dos33, &d64}) {
    const std::string before = writer->Bytes();
    EXPECT_EQ(writer->Add(changed, false).outcome, AddOutcome::kExists);
    EXPECT_TRUE(writer->Bytes() == before);
    EXPECT_EQ(writer->Add(changed, true).outcome, AddOutcome::kAdded);
  }
  EXPECT_EQ(prodos.FreeBlocks(), prodos_free);
  EXPECT_EQ(dos33.FreeSectors(), dos33_free);
  EXPECT_EQ(d64.FreeSectors(), d64_free);
  for (auto [writer, name] : {std::pair<ImageWriter*, std::string_view>{&prodos, "R.po"},
                              {&dos33, "R.do"},
                              {&d64, "R.d64"}}) {
    SCOPED_TRACE(name);
    const Opened opened = Open(writer->Bytes(), name);
    const Entry* sun = opened.Find("PS.MR.SUN");
    ASSERT_NE(sun, nullptr);
    EXPECT_TRUE(opened.Read(*sun) == changed.data);
    ASSERT_NE(opened.Find("PH.EAGLE"), nullptr);
    EXPECT_TRUE(opened.Read(*opened.Find("PH.EAGLE")) == kPhoto.data);
  }
}

// Folders for a library's pictures: made once, grown past the 12 entries of their first
// block, and counted in their parent's entry.
TEST(ImageWriterTest, ProdosFoldersGrowAsFilesAreAdded) {
  ProdosWriter writer(1600, "LIBRARIES", kDate, AppleImageShape{});
  for (int i = 0; i < 30; ++i) {
    const NewImageFile file{"PARTY/HATS", "PS.HAT" + std::to_string(i), Pattern(572, i), 0x06,
                            0x5800};
    ASSERT_EQ(writer.Add(file, false).outcome, AddOutcome::kAdded) << i;
  }
  const Opened opened = Open(writer.Bytes(), "LIBRARIES.po");
  ASSERT_EQ(opened.image.entries.size(), 32u);
  EXPECT_TRUE(opened.image.entries[0].folder);
  EXPECT_EQ(opened.image.entries[0].path, "PARTY");
  EXPECT_EQ(opened.image.entries[1].path, "PARTY/HATS");
  const Entry* last = opened.Find("PARTY/HATS/PS.HAT29");
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(opened.Read(*last) == Pattern(572, 29));
  // HATS: a key block and two more for 30 entries of 13 a block (the header takes one).
  const std::string bytes = writer.Bytes();
  const std::size_t party_key = static_cast<std::uint8_t>(bytes[2 * 512 + 4 + 0x27 + 0x11]);
  const std::size_t hats_entry = party_key * 512 + 4 + 0x27;
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[hats_entry + 0x13]), 3);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[hats_entry + 0x16]), 3 * 512 / 256);
}

TEST(ImageWriterTest, FileSystemsRefuseWhatTheyCannotHold) {
  Dos33Writer dos33(AppleImageShape{});
  EXPECT_EQ(dos33.Add(kColour, false).outcome, AddOutcome::kRefused);
  EXPECT_EQ(dos33.Add({"", "HUGE", Pattern(70'000, 1), 0x06, 0}, false).outcome,
            AddOutcome::kRefused);
  // The volume directory holds 51 entries and does not grow.
  ProdosWriter prodos(1600, "MANY", kDate, AppleImageShape{});
  for (int i = 0; i < 51; ++i) {
    ASSERT_EQ(prodos.Add({"", "F" + std::to_string(i), "x", 0x06, 0}, false).outcome,
              AddOutcome::kAdded);
  }
  EXPECT_EQ(prodos.Add({"", "ONE.MORE", "x", 0x06, 0}, false).outcome, AddOutcome::kFull);
}

// Adding to images this writer did not make: the tests' own builder's, with their free-space
// maps. What was there stays byte for byte; the new file goes in free space.
TEST(ImageWriterTest, AddsToImagesOfOtherMakers) {
  ProdosImage prodos_image("OTHERS", 280);
  prodos_image.AddFile(prodos_image.Volume(), "BORIS", 0xF8, 0xC323, kColour.data);
  prodos_image.WriteBitmap();
  Dos33Image dos33_image;
  dos33_image.AddBinary("PS.BORIS", 0x5800, kSun.data);
  dos33_image.WriteBitmap();
  struct Case {
    std::string file_name, bytes, kept;
  };
  const Case cases[] = {{"OTHERS.po", prodos_image.Bytes(), "BORIS"},
                        {"OTHERS.dsk", dos33_image.Bytes(), "PS.BORIS"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.file_name);
    std::string why;
    std::unique_ptr<ImageWriter> writer;
    if (auto prodos = ProdosWriter::FromImage(test.bytes, test.file_name, kDate, why)) {
      writer = std::make_unique<ProdosWriter>(std::move(*prodos));
    } else if (auto dos33 = Dos33Writer::FromImage(test.bytes, test.file_name, why)) {
      writer = std::make_unique<Dos33Writer>(std::move(*dos33));
    }
    ASSERT_NE(writer, nullptr) << why;
    const Opened before = Open(test.bytes, test.file_name);
    ASSERT_EQ(writer->Add(kPhoto, false).outcome, AddOutcome::kAdded);
    const Opened after = Open(writer->Bytes(), test.file_name);
    ASSERT_EQ(after.image.entries.size(), 2u);
    EXPECT_TRUE(after.Read(*after.Find(test.kept)) == before.Read(*before.Find(test.kept)));
    EXPECT_TRUE(after.Read(*after.Find("PH.EAGLE")) == kPhoto.data);
    EXPECT_EQ(after.image.entries[0].place.start, before.image.entries[0].place.start);
  }
}

// Images that are damaged, of another kind or of nibbles are refused with a reason.
TEST(ImageWriterTest, RefusesImagesItCannotAddTo) {
  ProdosWriter fresh(280, "LOOP", kDate, AppleImageShape{});
  std::string looped = fresh.Bytes();
  looped[5 * 512 + 2] = 2;  // the volume directory's last block leads back to its first
  const std::string nibbles = meldix::testing::TwoImg(std::string(232'960, '\xFF'), 2);
  Dos33Writer dos33(AppleImageShape{AppleOrder::kDos, false});
  std::string why;
  EXPECT_FALSE(ProdosWriter::FromImage(looped, "LOOP.po", kDate, why));
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
  EXPECT_FALSE(ProdosWriter::FromImage(nibbles, "NIB.2mg", kDate, why));
  EXPECT_NE(why.find("nibble"), std::string::npos) << why;
  EXPECT_FALSE(ProdosWriter::FromImage(dos33.Bytes(), "ART.dsk", kDate, why));
  EXPECT_FALSE(Dos33Writer::FromImage(fresh.Bytes(), "LOOP.po", why));
  EXPECT_FALSE(D64Writer::FromImage(std::string(1000, '\0'), why));
  std::string d64 = D64Writer(35, "X").Bytes();
  d64[D64Image::Offset(18, 1)] = 18;  // the directory's one sector leads to itself
  d64[D64Image::Offset(18, 1) + 1] = 1;
  EXPECT_FALSE(D64Writer::FromImage(d64, why));
  EXPECT_NE(why.find("damaged"), std::string::npos) << why;
}

// cc1541 (an independent 1541 image tool; it writes ASCII small letters as PETSCII capitals and
// lists them back so) validates the disks we write (-V refuses an image
// that is not valid CBM DOS), adds a file to one, and we read its file and keep ours; then we
// add to the disk it changed and it validates that too. A 40-track disk is validated as
// cc1541 sees a disk it did not make: its first 35 tracks (its -4 refuses every 40-track disk
// it is asked to add to, its own included).
TEST(ImageWriterTest, Cc1541TakesOurDisksAndWeTakeItsOwn) {
  if (meldix::testing::Shell("command -v cc1541 >/dev/null") != 0) GTEST_SKIP() << "no cc1541";
  const meldix::testing::TempDirectory folder;
  for (int tracks : {35, 40}) {
    SCOPED_TRACE(tracks);
    D64Writer writer(tracks, "NEWSROOM");
    ASSERT_EQ(writer.Add(kPhoto, false).outcome, AddOutcome::kAdded);
    ASSERT_EQ(writer.Add(kBlockAndByte, false).outcome, AddOutcome::kAdded);
    folder.Write("ours.d64", writer.Bytes());
    folder.Write("theirs.prg", Pattern(3000, 7));
    const std::string command = "cd " + folder.str() + " && cc1541 -V " +
                                "-f 'bn.party' -w theirs.prg ours.d64 > listing.txt 2>&1";
    ASSERT_EQ(meldix::testing::Shell(command.c_str()), 0) << folder.Read("listing.txt");
    const std::string listing = folder.Read("listing.txt");
    EXPECT_NE(listing.find("\"ph.eagle\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"block.and.byte\""), std::string::npos) << listing;

    std::string why;
    std::optional<D64Writer> again = D64Writer::FromImage(folder.Read("ours.d64"), why);
    ASSERT_TRUE(again) << why;
    const Opened theirs = Open(again->Bytes(), "ours.d64");
    ASSERT_NE(theirs.Find("BN.PARTY"), nullptr);
    EXPECT_TRUE(theirs.Read(*theirs.Find("BN.PARTY")) == Pattern(3000, 7));
    EXPECT_TRUE(theirs.Read(*theirs.Find("PH.EAGLE")) == kPhoto.data);
    ASSERT_EQ(again->Add(kSun, false).outcome, AddOutcome::kAdded);
    folder.Write("again.d64", again->Bytes());
    const std::string check = "cd " + folder.str() + " && cc1541 -V " +
                              "-f 'last' -w theirs.prg again.d64 > listing.txt 2>&1";
    EXPECT_EQ(meldix::testing::Shell(check.c_str()), 0) << folder.Read("listing.txt");
  }
}

}  // namespace
}  // namespace meldix::containers
