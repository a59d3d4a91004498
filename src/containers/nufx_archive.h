#pragma once
// ShrinkIt archives (NuFX: .shk, .sdk, .bxy inside a Binary II header, .sea after GS/ShrinkIt's
// self-extracting program) read as folders. All values LE; the signatures are text with every
// other byte's high bit set.
//
//   master header (48 bytes):  +0 "NuFile" ($4E $F5 $46 $E9 $6C $E5), +6 CRC-16 of bytes 8-47,
//     +8 the number of records
//   record:  +0 "NuFX" ($4E $F5 $46 $D8), +4 CRC-16 of the header from +6 to the end of its
//     threads' headers, +6 attrib_count (the header's length up to and with the name's length),
//     +8 version, +10 the number of threads, +16 the name's separator byte, +22 file type (4),
//     +26 auxiliary type (4; a disk: its blocks), +30 storage type (2; a disk: its block size);
//     at attrib_count - 2 the name's length (2) and the record's own name; then a header of 16
//     bytes a thread, then each thread's data in that order
//   thread header:  +0 class (0 message, 2 data, 3 file name), +2 format (0 stored, 2 LZW/1,
//     3 LZW/2; others not read), +4 kind (data: 0 data fork, 1 disk image, 2 resource fork),
//     +6 CRC-16 of the expanded data from $FFFF (version 3 records), +8 expanded length (a
//     file name thread: the name's length), +12 length in the archive
//
// A file name thread names the record where there is one, else the record's own name does;
// its separator byte splits it into folders. A data fork is an entry with the record's ProDOS
// type and auxiliary type; a disk image is expanded when the archive is opened (bounded by the
// archive's budget) and read as the Apple II disk it is: its files are the archive's when it is
// the only record (a .sdk), else in a folder of the record's name. Pure code on bytes in memory;
// depends on container.h.

#include <string_view>

#include "containers/archive_members.h"
#include "containers/container.h"

namespace meldix::containers {

// The NuFX signature at the start, after a Binary II header or a self-extractor; or ".shk",
// ".sdk", ".bxy" (a ".sea" by its signature only: most are the Mac's StuffIt programs).
int TellShrinkIt(std::string_view bytes, std::string_view file_name);
// Every record that can be read, and a problem for damage (a CRC that does not match, a header
// cut short or not where the last one ends, a thread compressed in a way not read), the records
// before it kept. An entry's CRC is checked when it is read (ReadEntryChecked).
Container OpenShrinkIt(std::string_view bytes, std::string_view file_name);
Container OpenShrinkItWithLimits(std::string_view bytes, const ArchiveLimits& limits);

}  // namespace meldix::containers
