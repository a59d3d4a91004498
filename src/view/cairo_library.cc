/*
 * Looks up the listed cairo functions on the first request and keeps the outcome, so a failed load
 * is not retried and later calls get the same problem text.
 */
#include "view/cairo_library.h"

#include "base/shared_library.h"

namespace meldix::view {
namespace {

struct Loaded {
  CairoLibrary library;
  std::string problem;
};

Loaded Load() {
  Loaded loaded;
  base::SharedLibrary cairo("cairo", "libcairo.so.2");
// Expanded once for each name in the list, so a function added there gets its pointer and its
// lookup together.
#define MELDIX_CAIRO_FIND(name) \
  cairo.Find(&loaded.library.name, #name, "cairo 1.16 or later is needed");
  MELDIX_CAIRO_FUNCTIONS(MELDIX_CAIRO_FIND)
#undef MELDIX_CAIRO_FIND
  loaded.problem = cairo.problem();
  return loaded;
}

}  // namespace

const CairoLibrary* LoadCairo(std::string* problem) {
  static const Loaded kLoaded = Load();  // once, for every thread
  if (!kLoaded.problem.empty()) {
    *problem = kLoaded.problem;
    return nullptr;
  }
  return &kLoaded.library;
}

}  // namespace meldix::view
