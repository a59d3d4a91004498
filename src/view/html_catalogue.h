#pragma once
// HTML catalogues: every graphic of one or more libraries as a figure on one self-contained web
// page: its PNG embedded as a data: URL and downloadable under its own name, its number, name,
// size and kind as text; a section a library, picture folder or image under a table of
// contents; and a search by name that filters the figures as one types. The search is the
// page's one script, inline, allowed by its digest in a Content-Security-Policy that forbids
// everything else, so the page loads nothing from outside; without scripts every figure shows.
// A large collection comes in pages of so many graphics and so many bytes, linked to each
// other. Pure code: bytes out, no I/O. Depends on the formats layer and the base layer.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view/contact_sheet.h"

namespace meldix::view {

// A page holds at most this many graphics unless told otherwise, and no more figures than fit
// in about this many bytes, so that a browser opens it without a long wait.
inline constexpr std::size_t kHtmlGraphicsAPage = 5000;
inline constexpr std::size_t kHtmlBytesAPage = 20'000'000;

struct HtmlOptions {
  int scale = 2;       // each pixel shown scale x scale CSS pixels
  int row_repeat = 1;  // 2: each row shown twice, for the look on paper
  std::size_t graphics_a_page = kHtmlGraphicsAPage;
  std::size_t bytes_a_page = kHtmlBytesAPage;
  // The first page's file name, as the pages' links name it ("catalogue.html"); the others are
  // named by HtmlPageFileName.
  std::string file_name = "catalogue.html";
};

// The file name of page `page` (1 first) of a catalogue whose first page is `first`:
// "cat.html", "cat-2.html", "cat-3.html", ... (a name without a dot gets the number at its end).
std::string HtmlPageFileName(std::string_view first, std::size_t page);

// The page's script, and the Content-Security-Policy that allows it and nothing else but the
// page's own images (data: URLs) and inline styles.
std::string_view HtmlSearchScript();
std::string HtmlContentSecurityPolicy();

// `text` (UTF-8) as HTML text or a double-quoted attribute's value: the markup characters
// escaped, every byte that is not well-formed UTF-8, every control character (C0, DEL, C1, the
// bidirectional controls) and every noncharacter made U+FFFD.
void AppendHtmlText(std::string& out, std::string_view text);

// A catalogue made ready to write: each graphic's PNG made (as `convert --to png` writes it,
// the graphic's name in its Title) and named for its download (as `convert` names PNG files,
// each name once in the catalogue), and the sections parted into pages.
class HtmlCatalogue {
 public:
  // REQUIRES: options.scale >= 1, options.row_repeat >= 1, options.graphics_a_page >= 1.
  HtmlCatalogue(std::vector<SheetSection> sections, HtmlOptions options);

  std::size_t PageCount() const { return pages_.size(); }
  // Page `page` (0 first) handed to `write` in pieces as it is made.
  void WritePage(std::size_t page, const std::function<void(std::string_view)>& write) const;
  std::string Page(std::size_t page) const;

 private:
  // The items [first, first + count) of section `section`.
  struct Part {
    std::size_t section = 0;
    std::size_t first = 0;
    std::size_t count = 0;
  };
  struct Figure {
    std::string png;  // empty: a graphic PNG cannot hold (no pixels)
    std::string download_name;
  };

  void PlanPages();
  std::string Head(std::size_t page) const;
  std::string Contents(std::size_t page) const;
  std::string PageLinks(std::size_t page) const;
  void WritePart(const Part& part, bool first_on_page,
                 const std::function<void(std::string_view)>& write) const;
  void AppendFigure(std::string& out, const ShowItem& item, const Figure& figure) const;

  std::vector<SheetSection> sections_;
  HtmlOptions options_;
  std::vector<std::vector<Figure>> figures_;  // a section's, an item's
  std::vector<std::vector<Part>> pages_;
  std::vector<std::size_t> first_page_;  // the page of each section's first part
  std::size_t graphics_ = 0;
};

}  // namespace meldix::view
