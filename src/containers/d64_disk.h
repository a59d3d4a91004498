#pragma once
// Commodore 64 disk images (.d64) of a 1541 drive: 35 tracks (683 sectors, 174,848 bytes), 40
// or 42 tracks (768 or 802 sectors), each size perhaps followed by one error byte a sector.
// Tracks count from 1: tracks 1-17 hold 21 sectors, 18-24 19, 25-30 18, 31-42 17, stored track
// after track, 256 bytes a sector. The layouts:
//
//   BAM, track 18 sector 0:  +0 directory track and sector, +$90 the disk name (16 bytes,
//     PETSCII, padded with $A0), +$A2 the disk ID
//   a sector of a chain:  +0 next track (0: the last sector), +1 next sector, or in the last
//     sector the offset of its last byte used; the data from +2
//   directory: the chain from track 18 sector 1, eight entries of 32 bytes a sector: +2 type
//     (bit 7 closed, bit 6 locked, low bits 0 DEL, 1 SEQ, 2 PRG, 3 USR, 4 REL; 0: no entry),
//     +3 first track and sector, +5 the name (16 bytes, as the disk name), +$1E blocks (LE)
//   error bytes: one a sector in order, 0 or 1 when the sector read well
//
// Pure code; depends on disk_reading.h.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "containers/disk_reading.h"

namespace meldix::containers {

// The tracks of a .d64 image of `size_bytes` bytes and whether it ends with error bytes;
// nothing for any other size.
struct D64Geometry {
  int tracks = 35;
  bool error_bytes = false;
};
std::optional<D64Geometry> D64GeometryOf(std::size_t size_bytes);
// The bytes of the sectors of a disk of 35, 40 or 42 tracks, without error bytes.
std::size_t D64ImageBytes(int tracks);

// PETSCII as the C64 shows it at power-on, as UTF-8: capitals for $41-$5A, small letters for
// the shifted letters ($61-$7A, $C1-$DA), '£', '↑', '←' for $5C, $5E, $5F, a blank for $A0, and
// '?' for every control and graphic character.
std::string PetsciiText(std::string_view bytes);

// Every file of the directory that can be read (the C64 disk's row), with its C64 facts and
// place, and a problem for every chain that loops or leaves the disk and every sector of a file
// that the original disk could not read (error bytes). `bytes` holds the image, perhaps cut
// short of `geometry`.
DiskReading ReadD64Disk(std::string_view bytes, D64Geometry geometry);

// The bytes of the file ReadD64Disk placed at `place` in the same image: its chain of sectors
// whole (a PRG keeps its two-byte load address at the front, as a .prg file does).
std::string ReadD64File(std::string_view bytes, D64Geometry geometry, const EntryPlace& place);

// The C64 disk's row: told by ".d64" (any size: read as the largest disk it holds whole, or as
// a cut 35-track one).
int TellD64(std::string_view bytes, std::string_view file_name);
Container OpenD64(std::string_view bytes, std::string_view file_name);

}  // namespace meldix::containers
