/*
 * Opens a library and looks up its symbols, keeping the first failure as a message that stops
 * later lookups.
 */
#include "base/shared_library.h"

#include <dlfcn.h>

namespace meldix::base {

SharedLibrary::SharedLibrary(const char* title, const char* file) : title_(title), file_(file) {
  // RTLD_NOW makes unresolved functions fail here and not at a later call.
  handle_ = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): glibc keeps dlerror's message for each thread.
    const char* reason = ::dlerror();
    problem_ =
        title_ + " (" + file_ + ") cannot be loaded: " + (reason != nullptr ? reason : "not found");
  }
}

void* SharedLibrary::Symbol(const char* name, const char* needed) {
  // This also keeps the null handle of a failed open from reaching dlsym.
  if (!problem_.empty()) return nullptr;
  void* symbol = ::dlsym(handle_, name);
  if (symbol == nullptr) {
    problem_ = title_ + " (" + file_ + ") has no " + name + " (" + needed + ")";
  }
  return symbol;
}

}  // namespace meldix::base
