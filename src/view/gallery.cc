/*
 * Lays out graphics and labels in rows of terminal cells and hands each row on as text.
 * StreamGallery first prepares a Slot for every item, scaling its pixels and settling its width,
 * then PackRows groups pointers to the slots into rows, and each row is drawn, labelled, written
 * and released in turn. Text modes join the cell lines of a row's graphics side by side, while
 * sixel mode merges them into one image. DrawGallery collects the same stream into one string.
 */
#include "view/gallery.h"

#include <algorithm>
#include <climits>

#include "view/canvas.h"
#include "view/cell_pictures.h"
#include "view/labels.h"

namespace meldix::view {
namespace {

// One graphic as it will be shown: its pixels (scaled if need be), its width in cells and its
// label cut to that width.
struct Slot {
  imaging::Graphic pixels;
  std::vector<std::string> lines;  // text modes
  // Stays 0 for a sixel image when the cell's width is not known; the label alone then sets
  // width_cells.
  int picture_cells = 0;
  int width_cells = 0;  // the wider of the picture and the label
  std::u32string label;
};

// Sixel falls through to braille, but StreamGallery does not use the result in that mode.
TextMode TextModeOf(ShowMode mode) {
  return mode == ShowMode::kBlocks  ? TextMode::kBlocks
         : mode == ShowMode::kAscii ? TextMode::kAscii
                                    : TextMode::kBraille;
}

// Groups the slots into rows of graphics side by side within `columns` (0: one a row).
std::vector<std::vector<Slot*>> PackRows(std::vector<Slot>& slots, int columns) {
  // The rows point into `slots`, so that vector must not grow or shrink while they are in use.
  std::vector<std::vector<Slot*>> rows;
  int used = 0;
  for (Slot& slot : slots) {
    // Two slots of 7 cells need 7 + 2 + 7 = 16 columns: at 16 they share a row, at 15 the second
    // opens its own.
    if (rows.empty() || columns == 0 || used + kGapCells + slot.width_cells > columns) {
      rows.emplace_back();
      used = slot.width_cells;
    } else {
      used += kGapCells + slot.width_cells;
    }
    rows.back().push_back(&slot);
  }
  return rows;
}

// Padding is added after every slot, the last one too; this takes it off the line's end.
void TrimBlanks(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

// The line of labels under a row of graphics, each at its graphic's first column.
std::string LabelLine(const std::vector<Slot*>& row) {
  std::string line;
  for (const Slot* slot : row) {
    line += Utf8(slot->label);
    // Counts code points, not UTF-8 bytes, since each takes one cell. The label is never longer
    // than width_cells; if it were, the unsigned subtraction would wrap to a huge count.
    line.append(static_cast<std::size_t>(slot->width_cells + kGapCells) - slot->label.size(), ' ');
  }
  TrimBlanks(line);
  return line;
}

void AppendTextRow(std::string& out, const std::vector<Slot*>& row) {
  std::size_t height = 0;
  for (const Slot* slot : row) height = std::max(height, slot->lines.size());
  for (std::size_t i = 0; i < height; ++i) {
    std::string line;
    for (const Slot* slot : row) {
      // Graphics are aligned at the top: one with fewer lines than the tallest gets blanks below,
      // so that its neighbours keep their columns.
      if (i < slot->lines.size()) {
        line += slot->lines[i];
        // Relies on each drawn line being picture_cells wide. A 3-cell picture over a 7-cell label
        // gets 7 - 3 + 2 = 6 blanks.
        line.append(static_cast<std::size_t>(slot->width_cells - slot->picture_cells + kGapCells),
                    ' ');
      } else {
        line.append(static_cast<std::size_t>(slot->width_cells + kGapCells), ' ');
      }
    }
    TrimBlanks(line);
    out += line;
    out += '\n';
  }
}

void AppendSixelRow(std::string& out, const std::vector<Slot*>& row, int cell_width,
                    const std::optional<Rgb>& ink) {
  int width_cells = 0;
  int height = 0;
  for (const Slot* slot : row) {
    width_cells += slot->width_cells + kGapCells;
    height = std::max(height, slot->pixels.height_rows);
  }
  // No gap follows the last slot.
  width_cells -= kGapCells;
  imaging::Graphic image;
  // A graphic alone needs no canvas. This is also the only path when cell_width is 0, where a
  // canvas would have no width.
  if (row.size() == 1) {
    image = row.front()->pixels;
  } else {
    image = BlankPixels(width_cells * cell_width, height);
    int cell = 0;
    for (const Slot* slot : row) {
      // Placed at whole cells, so that a picture starts over its label: after a 7-cell slot the
      // next begins at cell 9, pixel 90 with 10-pixel cells.
      PutPixels(image, slot->pixels, cell * cell_width, 0, 1, 1);
      cell += slot->width_cells + kGapCells;
    }
  }
  // An empty graphic gives no image, but its line break and label are still written.
  if (image.width_pixels > 0 && image.height_rows > 0) out += EncodeSixel(image, ink);
  out += '\n';
}

}  // namespace

void StreamGallery(const std::vector<ShowItem>& items, const ShowOptions& options,
                   const std::function<void(std::size_t)>& scaled,
                   const std::function<void(std::string_view)>& write) {
  const bool sixel = options.mode == ShowMode::kSixel;
  const TextMode text_mode = TextModeOf(options.mode);
  const int cell_width = sixel ? options.cell_width_pixels : 0;
  // 0 turns off scaling, label cutting and sharing of rows alike.
  const int columns = sixel && cell_width == 0 ? 0 : options.columns;
  // The widest picture that fits, in pixels.
  const int max_pixels = columns == 0 ? INT_MAX
                         : sixel      ? columns * cell_width
                                      : columns * PixelsAcross(text_mode);

  // Given its full size here and not resized later, as the rows keep pointers into it.
  std::vector<Slot> slots(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    Slot& slot = slots[i];
    slot.pixels = PreparePixels(items[i].graphic, options.row_repeat, options.invert);
    if (slot.pixels.width_pixels > max_pixels) {
      slot.pixels = FitToWidth(slot.pixels, max_pixels);
      scaled(i);
    }
    if (sixel) {
      // Rounds up, as a partly covered cell is taken: 21 pixels in 10-pixel cells make 3.
      slot.picture_cells =
          cell_width == 0 ? 0 : (slot.pixels.width_pixels + cell_width - 1) / cell_width;
    } else {
      slot.picture_cells = CellsAcross(text_mode, slot.pixels.width_pixels);
    }
    slot.label = PrintableCodePoints(items[i].label);
    slot.width_cells = std::max(slot.picture_cells, static_cast<int>(slot.label.size()));
    // The picture already fits, so only the label can be too long, and the resize cuts it rather
    // than pads it.
    if (columns > 0 && slot.width_cells > columns) {
      slot.width_cells = columns;
      slot.label.resize(static_cast<std::size_t>(columns));
    }
  }

  // A row at a time: only its text is ever held, and its slots' pixels are let go once drawn.
  bool first = true;
  std::string text;
  for (const std::vector<Slot*>& row : PackRows(slots, columns)) {
    text.clear();
    // The empty line goes before each row but the first, so none trails the last.
    if (!first) text += '\n';
    first = false;
    if (sixel) {
      AppendSixelRow(text, row, cell_width, options.ink);
    } else {
      for (Slot* slot : row) slot->lines = DrawCells(slot->pixels, text_mode, options.colour);
      AppendTextRow(text, row);
    }
    text += LabelLine(row);
    text += '\n';
    // Only after LabelLine, which still reads the slot. The slot itself stays in place, so the
    // pointers of later rows hold.
    for (Slot* slot : row) *slot = Slot();
    // The view is good only during the call, as the next row reuses the buffer; `write` must copy
    // what it keeps.
    write(text);
  }
}

Gallery DrawGallery(const std::vector<ShowItem>& items, const ShowOptions& options) {
  Gallery gallery;
  StreamGallery(
      items, options, [&](std::size_t index) { gallery.scaled.push_back(index); },
      [&](std::string_view text) { gallery.text += text; });
  return gallery;
}

}  // namespace meldix::view
