#pragma once
// DOS 3.3 on an Apple II 5.25" image: the catalog and its files. The layouts:
//
//   VTOC, track 17 sector 0:  +1 catalog track, +2 catalog sector, +3 DOS release, +6 volume
//     number, +$34 tracks a disk, +$35 sectors a track (16), +$36 bytes a sector (256, LE)
//   catalog sector:  +1 next track, +2 next sector (track 0: the last), +$0B seven entries of
//     35 bytes: +0 track of the file's first track/sector list (0: never used, $FF: deleted),
//     +1 its sector, +2 type ($80 locked; $00 T, $01 I, $02 A, $04 B, $08 S, $10 R, $20 a,
//     $40 b), +3 the name (30 bytes, high-bit ASCII, blank-filled), +$21 length in sectors (LE)
//   track/sector list:  +1 next list's track, +2 its sector (track 0: the last), +5 the file's
//     sector number of the first pair (LE), +$0C 122 pairs (track, sector) of data sectors;
//     0, 0 ends the file or, before a later pair, is a hole (zeros)
//   B file data:  load address (LE16), length (LE16), then the length's bytes
//
// Pure code; depends on apple_disk.h.

#include <string>

#include "containers/apple_disk.h"
#include "containers/disk_reading.h"

namespace meldix::containers {

// True when the disk's track 17 sector 0 holds a sound VTOC: a catalog track and sector on the
// disk, 16 sectors a track of 256 bytes.
bool HasDos33Catalog(const AppleDisk& disk);

// Every file of the catalog that can be read (the DOS 3.3 disk's row), each with its DOS 3.3
// facts and place, and a problem for every chain that loops or leaves the disk, and every file
// that cannot be read whole. REQUIRES: HasDos33Catalog(disk).
DiskReading ReadDos33Disk(const AppleDisk& disk);

// The bytes of the file ReadDos33Disk placed at `place` on the same disk: a B file without its
// four-byte prefix (cut to the prefix's length), another type's data sectors whole, holes as
// zeros.
std::string ReadDos33File(const AppleDisk& disk, const EntryPlace& place);

}  // namespace meldix::containers
