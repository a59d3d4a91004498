#pragma once
// A shared library opened at run time with dlopen, for the libraries only some runs need (cairo
// for PDF catalogues, libarchive for archives): each brings a dozen libraries of its own, whose
// loading would slow every run of the program. The library is never closed: its functions are
// used until the program ends. Depends on the dynamic loader.

#include <string>

namespace meldix::base {

class SharedLibrary {
 public:
  // Opens `file` ("libcairo.so.2"), `title` naming it in messages ("cairo"). On failure
  // problem() says why: "cairo (libcairo.so.2) cannot be loaded: <the loader's reason>".
  SharedLibrary(const char* title, const char* file);

  // Sets `*function` to the library's symbol `name`. A symbol missing is the first problem
  // found, unless one is said already: "cairo (libcairo.so.2) has no cairo_mask (<needed>)",
  // `needed` saying which version has it. Nothing is looked up once a problem is found.
  template <typename Function>
  void Find(Function** function, const char* name, const char* needed) {
    *function = reinterpret_cast<Function*>(Symbol(name, needed));
  }

  // Empty while the library and every symbol asked for were found.
  const std::string& problem() const { return problem_; }

 private:
  void* Symbol(const char* name, const char* needed);

  std::string title_;
  std::string file_;
  void* handle_ = nullptr;
  std::string problem_;
};

}  // namespace meldix::base
