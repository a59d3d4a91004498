#pragma once
// ProDOS on an Apple II image (5.25" in either sector order, 3.5" and larger in blocks): the
// volume directory, its subdirectories and their files. The layouts, offsets in a 512-byte
// block:
//
//   directory block:  +0 previous block, +2 next block (0: the last), then entries of
//     entry-length bytes from +4 (13 of 39 bytes); the first entry of the first block is the
//     directory's header
//   header:  +0 storage type $F (volume) or $E (subdirectory) in the high nibble, name length
//     in the low, +1 the name (15 bytes), +$1F entry length, +$20 entries a block, +$25 total
//     blocks (volume, LE: what the volume holds, so an image file shorter than that is cut)
//   file entry:  +0 storage type (0 deleted, 1 seedling, 2 sapling, 3 tree, 5 forked, $D
//     subdirectory) and name length, +1 the name, +$10 file type, +$11 key block, +$13 blocks
//     used, +$15 end of file (3 bytes LE), +$1C GS/OS lower-case flags (LE word: bit 15 set,
//     then bit 14 - i makes character i lower case), +$1F auxiliary type
//   seedling: the key block is the data; sapling: the key block is an index of 256 block
//     numbers (low bytes at +0, high bytes at +$100; 0 a sparse block of zeros); tree: the key
//     block is a master index of 128 index blocks, the same way; forked: the key block holds
//     the data fork's storage type, key block and end of file at +0, +1, +5
//
// Pure code; depends on apple_disk.h.

#include <cstddef>
#include <string>

#include "containers/apple_disk.h"
#include "containers/disk_reading.h"

namespace meldix::containers {

// True when block 2 of the disk holds a sound volume directory header: no previous block,
// storage type $F, a name of ProDOS's characters, entries that fit their block.
bool HasProdosDirectory(const AppleDisk& disk);

// The blocks the volume says it holds (its header's total blocks), or 0 when that field cannot
// be a volume's: fewer blocks than its own directory and bitmap take. REQUIRES:
// HasProdosDirectory(disk).
std::size_t ProdosVolumeBlocks(const AppleDisk& disk);

// Every file and subdirectory that can be read (the ProDOS disk's row), with their ProDOS facts
// and places, and a problem for every directory chain that loops or leaves the disk and every
// file that cannot be read whole. REQUIRES: HasProdosDirectory(disk).
DiskReading ReadProdosDisk(const AppleDisk& disk);

// The bytes of the file ReadProdosDisk placed at `place` on the same disk: its end of file (the
// data fork of a forked file), sparse blocks as zeros.
std::string ReadProdosFile(const AppleDisk& disk, const EntryPlace& place);

}  // namespace meldix::containers
