#pragma once
// libarchive, loaded when the first archive is opened rather than linked: it brings a dozen
// compression and XML libraries with it (liblzma, libzstd, libxml2, nettle, ...), whose loading
// would slow every run of the program, most of which open no archive. The functions the archive
// readers use, found in libarchive.so.13 (Debian libarchive13) once, for every thread. Depends
// on libarchive's headers (for the functions' types) and base/shared_library.h.

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace meldix::containers {

// clang-format off
#define MELDIX_ARCHIVE_FUNCTIONS(X)             \
  X(archive_entry_filetype)                     \
  X(archive_entry_is_encrypted)                 \
  X(archive_entry_pathname)                     \
  X(archive_entry_size)                         \
  X(archive_entry_size_is_set)                  \
  X(archive_error_string)                       \
  X(archive_filter_count)                       \
  X(archive_format)                             \
  X(archive_read_data)                          \
  X(archive_read_free)                          \
  X(archive_read_header_position)               \
  X(archive_read_new)                           \
  X(archive_read_next_header)                   \
  X(archive_read_open1)                         \
  X(archive_read_open_memory)                   \
  X(archive_read_set_callback_data)             \
  X(archive_read_set_read_callback)             \
  X(archive_read_set_seek_callback)             \
  X(archive_read_set_skip_callback)             \
  X(archive_read_support_filter_all)            \
  X(archive_read_support_format_all)            \
  X(archive_read_support_format_zip_streamable)
// clang-format on

struct ArchiveLibrary {
#define MELDIX_ARCHIVE_POINTER(name) \
  decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
  MELDIX_ARCHIVE_FUNCTIONS(MELDIX_ARCHIVE_POINTER)
#undef MELDIX_ARCHIVE_POINTER
};

// The library, loaded by the first call (later calls give the same); nullptr when it cannot be
// loaded, with `*problem` saying why ("libarchive (libarchive.so.13) cannot be loaded: ...").
const ArchiveLibrary* LoadArchiveLibrary(std::string* problem);

// The library in `file`, loaded now and not kept: what LoadArchiveLibrary does (tests).
ArchiveLibrary LoadArchiveLibraryFrom(const char* file, std::string* problem);

}  // namespace meldix::containers
