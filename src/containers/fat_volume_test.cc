// PC disk images built byte by byte, sound and damaged, read through the container table: long
// and short names made text and paths, folders, both FATs, and each kind of damage said for the
// file it concerns while the other files are still read.

#include "containers/fat_volume.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "containers/container_table.h"

namespace meldix::containers {
namespace {

// Low byte first: 0xAA55 at 510 puts 0x55 at 510 and 0xAA at 511. Nothing checks the range, so
// `bytes` must already reach `at + width`.
void PutLe(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 160K floppy as DOS 2 formats it: 512-byte sectors, a cluster a sector, two FATs of one
// sector, 64 root entries; cluster 2 starts at byte 3,584.
struct Floppy {
  // These offsets follow from the parameter block the constructor writes: one reserved sector ends
  // at 512, two FATs of 512 bytes end at 1,536, and 64 root entries of 32 bytes end at 3,584. A
  // change to one of those fields moves them.
  static constexpr std::size_t kFat = 512;
  static constexpr std::size_t kRoot = 1536;
  static constexpr std::size_t kData = 3584;
  std::string image = std::string(163'840, '\0');
  // The next unused root slot, moved on by Root and RootWithLongName. It is not held against the
  // 64 entries there are.
  std::size_t root_entries = 0;

  Floppy() {
    image[0] = '\xEB';
    image[1] = '\x3C';
    image[2] = '\x90';
    PutLe(image, 11, 512, 2);
    image[13] = 1;
    PutLe(image, 14, 1, 2);
    image[16] = 2;
    PutLe(image, 17, 64, 2);
    PutLe(image, 19, 320, 2);
    image[21] = '\xFE';
    PutLe(image, 22, 1, 2);
    PutLe(image, 510, 0xAA55, 2);
    // Entries 0 and 1 stand for no cluster. Packed together they make the bytes FE FF FF, so the
    // FAT starts with the same media byte as the parameter block.
    for (int fat = 0; fat < 2; ++fat) SetFat(fat, 0, 0xFFE), SetFat(fat, 1, 0xFFF);
  }

  // Two FAT12 entries share three bytes. Cluster 2 lies at byte 3 of the FAT in the low 12 bits of
  // the pair, cluster 3 at byte 4 in the high 12 bits, and the four bits left over belong to the
  // neighbour and are kept. `value` must fit 12 bits, as it is not masked.
  void SetFat(int fat, std::uint32_t cluster, std::uint32_t value) {
    const std::size_t at = kFat + static_cast<std::size_t>(fat) * 512 + cluster * 3 / 2;
    std::uint32_t pair = static_cast<std::uint8_t>(image[at]) |
                         (std::uint32_t{static_cast<std::uint8_t>(image[at + 1])} << 8);
    pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | value;
    PutLe(image, at, pair, 2);
  }
  // The chain `clusters` in both FATs, ended.
  void Chain(const std::vector<std::uint32_t>& clusters) {
    // Chain({2, 3, 4}) writes 2 to 3, 3 to 4 and 4 to the end mark. Only the clusters listed are
    // touched: a later, shorter chain leaves the old links of the others in place.
    for (std::size_t i = 0; i < clusters.size(); ++i) {
      const std::uint32_t next = i + 1 < clusters.size() ? clusters[i + 1] : 0xFFF;
      SetFat(0, clusters[i], next);
      SetFat(1, clusters[i], next);
    }
  }
  std::size_t ClusterAt(std::uint32_t cluster) const { return kData + (cluster - 2) * 512; }
  void Put(std::uint32_t cluster, const std::string& data) {
    // As many bytes are taken out as are put in, so the image keeps its size. Data longer than 512
    // bytes would run on into the next cluster.
    image.replace(ClusterAt(cluster), data.size(), data);
  }

  // A directory entry into the listing at `at`: `name` of 11 bytes.
  static void Entry(std::string& bytes, std::size_t at, const std::string& name,
                    std::uint8_t attributes, std::uint32_t start, std::uint32_t size) {
    // The name must be exactly 11 bytes: a shorter one would shrink the string here and shift
    // everything behind it.
    bytes.replace(at, 11, name);
    bytes[at + 11] = static_cast<char>(attributes);
    PutLe(bytes, at + 26, start, 2);
    PutLe(bytes, at + 28, size, 4);
  }
  void Root(const std::string& name, std::uint8_t attributes, std::uint32_t start,
            std::uint32_t size) {
    Entry(image, kRoot + 32 * root_entries++, name, attributes, start, size);
  }
  // The pieces of the long name `text` (ASCII) of the short name `short_name`, then its entry.
  void RootWithLongName(const std::string& text, const std::string& short_name, std::uint32_t start,
                        std::uint32_t size, std::uint8_t checksum_change = 0) {
    std::uint8_t sum = 0;
    for (char c : short_name) {
      // The checksum turns the sum right by one bit, bit 0 coming round to bit 7, and then adds
      // the next byte of the short name, modulo 256.
      sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(c));
    }
    // Rounded up to 13 characters a piece: the 19 of "Print Shop pets.dat" give (19 + 12) / 13 = 2
    // pieces.
    const std::size_t pieces = (text.size() + 12) / 13;
    static constexpr std::size_t kOffsets[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    // The last piece is stored first, so two pieces are numbered 0x42 and then 0x01. Counting down
    // to 1 also keeps the unsigned counter from wrapping below zero.
    for (std::size_t piece = pieces; piece >= 1; --piece) {
      const std::size_t at = kRoot + 32 * root_entries++;
      image[at] = static_cast<char>(piece | (piece == pieces ? 0x40 : 0));
      image[at + 11] = 0x0F;
      // A `checksum_change` other than 0 makes pieces that do not belong to the short entry after
      // them.
      image[at + 13] = static_cast<char>(sum + checksum_change);
      for (std::size_t i = 0; i < 13; ++i) {
        const std::size_t index = (piece - 1) * 13 + i;
        // One zero ends the text and 0xFFFF fills the rest: with 19 characters the second piece
        // holds six of them, the zero, then six fillers. A text that fills its last piece exactly
        // gets no zero.
        const std::uint32_t unit = index < text.size()    ? static_cast<std::uint8_t>(text[index])
                                   : index == text.size() ? 0
                                                          : 0xFFFF;
        PutLe(image, at + kOffsets[i], unit, 2);
      }
    }
    // The short entry has to come straight after its pieces, since a long name belongs to the
    // entry it precedes.
    Root(short_name, 0x20, start, size);
  }
};

// One line a problem. A problem with an empty path gives a line that starts with the colon, the
// form in which the cases about the parameter block are written.
std::string ProblemsText(const Container& image) {
  std::string text;
  for (const ContainerProblem& problem : image.problems) {
    text += problem.path + ": " + problem.text + "\n";
  }
  return text;
}

// `index` is set only when the path is found, and the pointer returned lasts no longer than the
// entries of `image`.
const Entry* Find(const Container& image, const std::string& path, std::size_t* index) {
  for (std::size_t i = 0; i < image.entries.size(); ++i) {
    if (image.entries[i].path == path) {
      *index = i;
      return &image.entries[i];
    }
  }
  return nullptr;
}

TEST(FatImage, ReadsLongNamesFoldersAndFilesThroughTheTable) {
  Floppy floppy;
  floppy.Root("CLIPART    ", 0x08, 0, 0);
  // 600 bytes fill cluster 2 and 88 bytes of cluster 3, so the read below must join two clusters
  // and stop in the middle of the second.
  floppy.RootWithLongName("Print Shop pets.dat", "PRINTS~1DAT", 2, 600);
  floppy.Chain({2, 3});
  floppy.Put(2, std::string(512, 'a'));
  floppy.Put(3, std::string(88, 'b'));
  // A long name whose checksum is not its short entry's: the short name is kept.
  floppy.RootWithLongName("Not this one", "SHORT   TXT", 0, 0, 1);
  floppy.Root("ART        ", 0x10, 4, 0);
  floppy.Chain({4});
  // The folder's listing is built apart and then put into cluster 4. Its ".." starts at 0, which
  // means the root, and neither dot entry may turn up among the paths.
  std::string folder(512, '\0');
  Floppy::Entry(folder, 0, ".          ", 0x10, 4, 0);
  Floppy::Entry(folder, 32, "..         ", 0x10, 0, 0);
  Floppy::Entry(folder, 64, "CAT     PBM", 0x20, 5, 3);
  folder[64 + 12] = 0x08;  // a lower-case name, as Windows NT marks it
  Floppy::Entry(folder, 96,
                "A\x01"
                "B\x82    TXT",
                0x20, 0, 0);
  floppy.Put(4, folder);
  floppy.Chain({5});
  floppy.Put(5, "cat");

  // The last name has no extension at all, so the content alone has to tell the image.
  for (const char* name : {"clip.img", "clip.ima", "clip.dsk", "clip.vfd", "CLIP"}) {
    const std::optional<Container> image = OpenContainer(floppy.image, name);
    ASSERT_TRUE(image) << name;
    EXPECT_EQ(image->format, &kFatImage);
  }
  const Container image = *OpenContainer(floppy.image, "clip.img");
  EXPECT_TRUE(image.read);
  EXPECT_EQ(ProblemsText(image), "");
  EXPECT_EQ(image.volume_name, "CLIPART");
  std::vector<std::string> paths;
  for (const containers::Entry& entry : image.entries) paths.push_back(entry.path);
  // Paths come in the order stored, a folder before what it holds. In the last one the control
  // character 0x01 shows as "?" and 0x82 of code page 437 as U+00E9.
  EXPECT_EQ(paths, (std::vector<std::string>{"Print Shop pets.dat", "SHORT.TXT", "ART",
                                             "ART/cat.PBM", "ART/A?B\u00E9.TXT"}));
  std::size_t index = 0;
  ASSERT_TRUE(Find(image, "Print Shop pets.dat", &index));
  EXPECT_EQ(image.ReadEntry(index, floppy.image), std::string(512, 'a') + std::string(88, 'b'));
  ASSERT_TRUE(Find(image, "ART/cat.PBM", &index));
  EXPECT_EQ(image.ReadEntry(index, floppy.image), "cat");
}

TEST(FatImage, ToldFromOtherKindsSharingItsExtensions) {
  // A GEM picture's header, and an Apple II DOS 3.3 boot sector in a 140K ".dsk".
  std::string gem(4096, '\0');
  // The length is given because the header starts with a zero byte, at which a plain C string
  // would end.
  gem.replace(0, 8, std::string("\x00\x01\x00\x08\x00\x01\x00\x02", 8));
  EXPECT_EQ(TellFatImage(gem, "clip.img"), 0);
  std::string apple(143'360, '\0');
  apple.replace(0, 4, "\x01\xA5\x27\xC9");
  EXPECT_EQ(TellContainer(apple, "clip.dsk"), &kAppleDisk);
  // A DOS 1.x 160K floppy has no parameter block: its FAT's media byte tells it.
  std::string early(163'840, '\0');
  early.replace(512, 3, "\xFE\xFF\xFF");
  EXPECT_EQ(TellContainer(early, "clip.dsk"), &kFatImage);
  // A whole hard disk: its partition table leads to the volume.
  Floppy volume;
  // 63 sectors stand before the volume, so the partition entry's first sector, 63, is byte 32,256,
  // just where the floppy's image is appended.
  std::string disk(63 * 512, '\0');
  PutLe(disk, 510, 0xAA55, 2);
  disk[446 + 4] = 0x04;
  PutLe(disk, 446 + 8, 63, 4);
  disk += volume.image;
  const std::optional<Container> opened = OpenContainer(disk, "hd.img");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->read) << ProblemsText(*opened);
}

// One way to damage the floppy. `harm` runs once both files are in place, so each case changes
// only what it is about.
struct Damage {
  const char* what;
  std::function<void(Floppy&)> harm;
  std::string problem;  // a line of the problems
  bool read = true;     // the catalog was read, and OK.TXT with it
};

TEST(FatImage, DamageIsAProblemOfTheFileAndTheRestIsRead) {
  // Seven sectors come before cluster 2, hence 320 - 7 = 313 clusters, and 11,520 - 7 = 11,513 in
  // the case of a FAT too small. FATs of 400 sectors give 512 + 2 * 400 * 512 + 2,048 = 412,160
  // bytes.
  const Damage cases[] = {
      {"a loop",
       [](Floppy& f) {
         f.Chain({2, 3}), f.SetFat(0, 3, 2), f.SetFat(1, 3, 2);
       },
       "BROKEN.DAT: its chain of clusters loops back to cluster 2"},
      {"a chain past the volume",
       [](Floppy& f) {
         // The end mark for cluster 900 falls outside the FATs, 1,350 bytes past the start of
         // each. That is root slots 10 and 26, behind the end of the directory, so the two files'
         // entries are unharmed.
         f.Chain({2, 900});
       },
       "BROKEN.DAT: its chain of clusters points to cluster 900, outside the volume (313 "
       "clusters)"},
      {"a free cluster in the chain",
       [](Floppy& f) {
         f.Chain({2, 3}), f.SetFat(0, 3, 0), f.SetFat(1, 3, 0);
       },
       "BROKEN.DAT: its chain of clusters points to a free cluster"},
      {"a size longer than the chain", [](Floppy& f) { f.Chain({2}); },
       "BROKEN.DAT: its chain of clusters holds 512 bytes, short of its size of 1,536"},
      {"a size shorter than the chain",
       [](Floppy& f) {
         // Cluster 5 is left out because OK.TXT owns it. Four clusters hold 2,048 bytes, one
         // cluster more than the size needs.
         f.Chain({2, 3, 4, 6});
       },
       "BROKEN.DAT: its chain of clusters goes on past its size of 1,536 bytes"},
      {"the first FAT broken, the second sound",
       [](Floppy& f) {
         // Only FAT 0 is changed. FAT 1 keeps 2, 3, 4 and so holds the file whole.
         f.Chain({2, 3, 4}), f.SetFat(0, 3, 3);
       },
       "BROKEN.DAT: its chain of clusters in the first FAT loops back to cluster 3: read by FAT 2"},
      {"a cut image",
       [](Floppy& f) {
         // The image now ends at byte 3,584 + 600 = 4,184, which is 88 bytes into cluster 3.
         // Cluster 5 with the data of OK.TXT is gone too.
         f.Chain({2, 3, 4}), f.image.resize(Floppy::kData + 600);
       },
       "BROKEN.DAT: its cluster 3 is cut short by the end of the image (it ends at byte 4,184)"},
      {"a parameter block whose FATs fill the volume",
       [](Floppy& f) { PutLe(f.image, 22, 400, 2); },
       ": its BIOS parameter block is not a volume's: its FATs and root directory take 412,160 "
       "bytes of the 163,840 it says the volume holds",
       false},
      {"a parameter block with a FAT too small", [](Floppy& f) { PutLe(f.image, 19, 2880 * 4, 2); },
       ": its BIOS parameter block is not a volume's: a FAT of 512 bytes cannot hold 11,513 "
       "clusters",
       false},
      {"a parameter block larger than the image", [](Floppy& f) { PutLe(f.image, 19, 340, 2); },
       ": the image is cut short: it holds 163,840 bytes of 174,080"},
  };
  for (const Damage& damage : cases) {
    Floppy floppy;
    floppy.Root("BROKEN  DAT", 0x20, 2, 1536);
    floppy.Root("OK      TXT", 0x20, 5, 2);
    floppy.Chain({2, 3, 4});
    floppy.Chain({5});
    floppy.Put(5, "ok");
    damage.harm(floppy);
    const std::optional<Container> image = OpenContainer(floppy.image, "clip.img");
    ASSERT_TRUE(image) << damage.what;
    const std::string problems = ProblemsText(*image);
    // The line break added to the expected text makes the problem's line end there, so a message
    // that says more does not pass.
    EXPECT_NE(problems.find(damage.problem + "\n"), std::string::npos) << damage.what << ":\n"
                                                                       << problems;
    EXPECT_EQ(image->read, damage.read) << damage.what;
    std::size_t index = 0;
    if (!damage.read) continue;
    ASSERT_TRUE(Find(*image, "OK.TXT", &index)) << damage.what;
    // Both cases whose message has "cut" in it skip this check: in the cut image the bytes of
    // OK.TXT no longer exist.
    if (damage.problem.find("cut") == std::string::npos) {
      EXPECT_EQ(image->ReadEntry(index, floppy.image), "ok") << damage.what;
    }
    ASSERT_TRUE(Find(*image, "BROKEN.DAT", &index)) << damage.what;
    // Even a damaged file must give as many bytes as its entry reports.
    EXPECT_EQ(image->ReadEntry(index, floppy.image).size(), image->entries[index].SizeBytes());
  }
}

TEST(FatImage, AFolderLeadingBackIntoAnotherIsReadOnce) {
  Floppy floppy;
  floppy.Root("ART        ", 0x10, 4, 0);
  floppy.Chain({4});
  std::string folder(512, '\0');
  // Cluster 4 is the folder's own cluster, so following AGAIN would list the same entries without
  // end.
  Floppy::Entry(folder, 0, "AGAIN      ", 0x10, 4, 0);  // itself, as a folder of its own
  Floppy::Entry(folder, 32, "CAT     PBM", 0x20, 0, 0);
  floppy.Put(4, folder);
  const Container image = *OpenContainer(floppy.image, "clip.img");
  EXPECT_NE(ProblemsText(image).find("ART/AGAIN: its chain of clusters starts at cluster 4, which "
                                     "another directory holds"),
            std::string::npos)
      << ProblemsText(image);
  std::size_t index = 0;
  // The entry after the looping one must still be listed.
  EXPECT_TRUE(Find(image, "ART/CAT.PBM", &index));
}

}  // namespace
}  // namespace meldix::containers
