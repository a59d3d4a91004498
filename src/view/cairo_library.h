#pragma once
// cairo, loaded when a PDF is first drawn rather than linked: cairo brings some twenty shared
// libraries with it (pixman, FreeType, fontconfig, the X client libraries), whose loading would
// add milliseconds to every run of the program, most of which never write a PDF. The functions
// the PDF writers use, found in libcairo.so.2 (Debian libcairo2) once, for every thread.
// Depends on cairo's headers and the dynamic loader.

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

namespace meldix::view {

// clang-format off
#define MELDIX_CAIRO_FUNCTIONS(X)        \
  X(cairo_create)                        \
  X(cairo_destroy)                       \
  X(cairo_font_extents)                  \
  X(cairo_image_surface_create)          \
  X(cairo_image_surface_get_data)        \
  X(cairo_image_surface_get_stride)      \
  X(cairo_mask)                          \
  X(cairo_move_to)                       \
  X(cairo_pattern_create_for_surface)    \
  X(cairo_pattern_destroy)               \
  X(cairo_pattern_set_filter)            \
  X(cairo_pdf_surface_create_for_stream) \
  X(cairo_pdf_surface_set_metadata)      \
  X(cairo_restore)                       \
  X(cairo_save)                          \
  X(cairo_scale)                         \
  X(cairo_select_font_face)              \
  X(cairo_set_font_size)                 \
  X(cairo_set_source_rgb)                \
  X(cairo_show_page)                     \
  X(cairo_show_text)                     \
  X(cairo_status_to_string)              \
  X(cairo_surface_destroy)               \
  X(cairo_surface_finish)                \
  X(cairo_surface_mark_dirty)            \
  X(cairo_surface_status)                \
  X(cairo_text_extents)                  \
  X(cairo_translate)
// clang-format on

struct CairoLibrary {
#define MELDIX_CAIRO_POINTER(name) \
  decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
  MELDIX_CAIRO_FUNCTIONS(MELDIX_CAIRO_POINTER)
#undef MELDIX_CAIRO_POINTER
};

// The library, loaded by the first call (later calls give the same); nullptr when it cannot be
// loaded, with `*problem` saying why ("cairo (libcairo.so.2) cannot be loaded: ...").
const CairoLibrary* LoadCairo(std::string* problem);

}  // namespace meldix::view
