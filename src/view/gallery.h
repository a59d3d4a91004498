#pragma once
// Graphics shown in a terminal: each drawn in one of the ways a terminal can show pixels, with
// its label under it, as many side by side as the terminal's width allows, in the order given.
// A graphic wider than the terminal is scaled down to fit, never wrapped. The result is the
// text to write; no escape sequence but a sixel image's is ever in it. Pure code; depends on the
// formats layer.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/graphic.h"
#include "view/sixel.h"

namespace meldix::formats {
struct Format;
}  // namespace meldix::formats

namespace meldix::view {

enum class ShowMode { kBraille, kBlocks, kSixel, kAscii };

struct ShowItem {
  imaging::Graphic graphic;
  std::string label;  // UTF-8, one cell a code point; controls are shown as U+FFFD
  // The format it was read from, for what a catalogue says of it (its kind); null: not known.
  const formats::Format* format = nullptr;
};

struct ShowOptions {
  ShowMode mode = ShowMode::kBraille;
  int row_repeat = 1;  // 2 for the look on paper
  bool invert = false;
  // The terminal's width in cells; 0 for output that is no terminal: one graphic a row, none
  // scaled.
  int columns = 0;
  // Sixel: the width of a cell in pixels when the terminal tells it (0: not known, so one
  // graphic a row and none scaled, since the picture's place under the text is not known).
  int cell_width_pixels = 0;
  // Sixel: the terminal's foreground colour when it reports it (see EncodeSixel).
  std::optional<Rgb> ink;
  // Braille and blocks: colour graphics in 24-bit colour (see DrawCells).
  bool colour = false;
};

struct Gallery {
  std::string text;
  // The indices of the items scaled down to fit the width.
  std::vector<std::size_t> scaled;
};

// Two cells between graphics side by side; an empty line between rows of graphics.
inline constexpr int kGapCells = 2;

Gallery DrawGallery(const std::vector<ShowItem>& items, const ShowOptions& options);

// The same text a row of graphics at a time, so that no more than a row is ever held: `scaled`
// is called with the index of each item scaled down to fit, all before the first `write`, and
// `write` with each row's text in order.
void StreamGallery(const std::vector<ShowItem>& items, const ShowOptions& options,
                   const std::function<void(std::size_t)>& scaled,
                   const std::function<void(std::string_view)>& write);

}  // namespace meldix::view
