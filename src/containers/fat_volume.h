#pragma once
// PC disk images with a FAT file system: floppies of 160K to 2.88M (FAT12), and FAT12 or FAT16
// volumes of hard disks, alone or as a whole disk behind its partition table. The layouts
// (little-endian):
//
//   boot sector:  +0 a jump (EB xx or E9 xx xx), +11 the BIOS parameter block: bytes a sector
//     (2), sectors a cluster (1), reserved sectors (2), FATs (1), root directory entries (2),
//     total sectors (2; 0: the 4 bytes at +32), media byte (1), sectors a FAT (2; 0 on FAT32)
//   DOS 1.x floppies have no parameter block: the first FAT's media byte ($FE 160K, $FC 180K,
//     $FF 320K, $FD 360K) followed by $FF $FF tells the geometry of a disk of that size
//   a hard disk: sector 0 ends in $55 $AA and its first partition entry (+446: +4 its type, 1, 4,
//     6 or $0E for FAT, +8 its first sector) points to the volume's boot sector
//   the volume:  reserved sectors, the FATs one after the other, the root directory, then the
//     clusters, numbered from 2; fewer than 4,085 clusters make FAT12 (1.5 bytes an entry), more
//     FAT16 (2 bytes); an entry is 0 free, $FF7 / $FFF7 bad, $FF8 / $FFF8 and up the end, else
//     the next cluster of the chain
//   directory entry (32 bytes):  +0 the name (8, blank-padded; $00 the end of the directory, $E5
//     deleted, $05 a name starting $E5), +8 the extension (3), +11 attributes ($08 the volume
//     label, $10 a folder, $0F a long name's piece), +12 bit 3 a lower-case name, bit 4 a
//     lower-case extension, +26 the first cluster, +28 the size
//   long name piece:  +0 its number (1 up; $40 the last, met first), UTF-16 characters at +1 (5),
//     +14 (6) and +28 (2), +13 the checksum of the short name it precedes
//
// Names are code page 437 (short ones) or UTF-16 (long ones) made text, and paths of one entry
// each, never a place of the host. Every chain is followed with a mark a cluster, and what all
// files read together is bounded (disk_reading.h). Pure code; depends on container.h.

#include <string>
#include <string_view>
#include <vector>

#include "containers/container.h"

namespace meldix::containers {

// The PC disk image's row: told by a boot sector whose parameter block a FAT volume can have, a
// DOS 1.x floppy's FAT at a floppy's size, or a partition table leading to one of them; kByMagic,
// so that a GEM picture sharing ".img" and an Apple II ".dsk" are told apart by content.
int TellFatImage(std::string_view bytes, std::string_view file_name);

// Every file and folder that can be read, and a problem for every chain that loops, leaves the
// volume, meets a free or bad cluster, or is shorter or longer than its file's size (a chain the
// first FAT breaks is read by the second when that one holds it whole), for a parameter block
// that no volume can have and for an image cut short of its volume.
Container OpenFatImage(std::string_view bytes, std::string_view file_name);

// The name of every entry of one directory, `entries` (32 bytes each) in the order stored, as a
// listing shows it: a short entry's long name when a whole one precedes it, else its 8.3 name
// ("NAME.EXT", in lower case where its flags say); empty for the end, a deleted entry, a long
// name's piece and the volume label, and for every entry after the end.
std::vector<std::string> FatEntryNames(const std::vector<std::string_view>& entries);

}  // namespace meldix::containers
