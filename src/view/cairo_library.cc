#include "view/cairo_library.h"

#include <dlfcn.h>

namespace meldix::view {
namespace {

struct Loaded {
  CairoLibrary library;
  std::string problem;
};

Loaded Load() {
  Loaded loaded;
  void* handle = ::dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): glibc keeps dlerror's message for each thread.
    const char* reason = ::dlerror();
    loaded.problem = std::string("cairo (libcairo.so.2) cannot be loaded: ") +
                     (reason != nullptr ? reason : "not found");
    return loaded;
  }
  // Never closed: the functions are used until the program ends.
#define MELDIX_CAIRO_FIND(name)                                                                \
  loaded.library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));           \
  if (loaded.library.name == nullptr && loaded.problem.empty()) {                              \
    loaded.problem = "cairo (libcairo.so.2) has no " #name " (cairo 1.16 or later is needed)"; \
  }
  MELDIX_CAIRO_FUNCTIONS(MELDIX_CAIRO_FIND)
#undef MELDIX_CAIRO_FIND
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
