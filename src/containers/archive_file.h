#pragma once
// Archives read as folders through libarchive: ZIP (self-extracting .exe/.com ones too), LHA,
// ISO 9660, tar (plain or compressed with gzip, bzip2 or xz), 7z and CAB. Opening reads the
// headers only; a member is decompressed when its bytes are asked for, never further than the
// size its header gives, and the sizes members may claim are bounded (ArchiveLimits). A ZIP's
// members are found by its central directory and each is read from its own local header; a
// plain tar's and an LHA's from their header's offset; the other kinds by walking the headers
// to the member. Names are text (UTF-8 kept where the archive says or the bytes are UTF-8, else
// code page 437, as DOS archivers wrote them) and paths of one entry each, never a place of the
// host. Pure code on bytes in memory; depends on container.h and libarchive.

#include <cstdint>
#include <string_view>

#include "containers/archive_members.h"
#include "containers/container.h"

namespace meldix::containers {

struct ContainerFormat;

// The largest archive file read: a CD image.
inline constexpr std::uint64_t kLargestArchiveBytes = 1ULL << 30;

int TellZip(std::string_view bytes, std::string_view file_name);
int TellLha(std::string_view bytes, std::string_view file_name);
int TellIso(std::string_view bytes, std::string_view file_name);
int TellTar(std::string_view bytes, std::string_view file_name);
int TellSevenZip(std::string_view bytes, std::string_view file_name);
int TellCab(std::string_view bytes, std::string_view file_name);

// `bytes` opened as the archive of the row: its members as entries (folders made for the
// directories their paths name), and a problem for each member not read (encrypted, too large,
// past the budget) and for damage met while reading the headers (the entries read before it
// kept). Its reader gives a member's bytes and, in ReadEntryChecked, what was wrong with them (a
// bad CRC, data shorter or longer than the header says).
Container OpenZip(std::string_view bytes, std::string_view file_name);
Container OpenLha(std::string_view bytes, std::string_view file_name);
Container OpenIso(std::string_view bytes, std::string_view file_name);
Container OpenTar(std::string_view bytes, std::string_view file_name);
Container OpenSevenZip(std::string_view bytes, std::string_view file_name);
Container OpenCab(std::string_view bytes, std::string_view file_name);
// OpenZip, or for `row` another kind, with limits of its own (tests).
Container OpenArchiveWithLimits(std::string_view bytes, const ContainerFormat& row,
                                const ArchiveLimits& limits);

}  // namespace meldix::containers
