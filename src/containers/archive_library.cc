/*
 * Fills a table of libarchive function pointers from a library opened at run time, and keeps one
 * result for the whole process.
 */
#include "containers/archive_library.h"

#include "base/shared_library.h"

namespace meldix::containers {
namespace {

struct Loaded {
  ArchiveLibrary library;
  std::string problem;
};

Loaded Load() {
  Loaded loaded;
  loaded.library = LoadArchiveLibraryFrom("libarchive.so.13", &loaded.problem);
  return loaded;
}

}  // namespace

ArchiveLibrary LoadArchiveLibraryFrom(const char* file, std::string* problem) {
  ArchiveLibrary library;
  base::SharedLibrary loaded("libarchive", file);
// Field and symbol come from the same macro argument, so a pointer cannot be paired with another
// function's name.
#define MELDIX_ARCHIVE_FIND(name) \
  loaded.Find(&library.name, #name, "libarchive 3.3 or later is needed");
  MELDIX_ARCHIVE_FUNCTIONS(MELDIX_ARCHIVE_FIND)
#undef MELDIX_ARCHIVE_FIND
  *problem = loaded.problem();
  return library;
}

const ArchiveLibrary* LoadArchiveLibrary(std::string* problem) {
  static const Loaded kLoaded = Load();  // once, for every thread
  // A failed load is kept too: later calls return nullptr with the same text and do not try again.
  if (!kLoaded.problem.empty()) {
    *problem = kLoaded.problem;
    return nullptr;
  }
  return &kLoaded.library;
}

}  // namespace meldix::containers
