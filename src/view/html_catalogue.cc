#include "view/html_catalogue.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

#include "base/base64.h"
#include "base/bytes.h"
#include "base/cp437.h"
#include "base/problem.h"
#include "base/sha256.h"
#include "base/utf8.h"
#include "formats/format.h"
#include "imaging/graphic.h"
#include "naming/target_naming.h"
#include "pictures/png_picture.h"
#include "table/format_table.h"

namespace meldix::view {
namespace {

// The search: shown only where scripts run (the box is hidden in the markup), it hides the
// figures whose name does not hold what is typed, without case, and the sections left empty.
constexpr std::string_view kSearchScript = R"(
(function () {
  var box = document.getElementById('search-box');
  var count = document.getElementById('search-count');
  var figures = Array.prototype.slice.call(document.querySelectorAll('main figure'));
  var names = figures.map(function (f) {
    return f.querySelector('.name').textContent.toLowerCase();
  });
  var sections = Array.prototype.slice.call(document.querySelectorAll('main section'));
  document.getElementById('search').hidden = false;
  box.addEventListener('input', function () {
    var query = box.value.trim().toLowerCase();
    var shown = 0;
    figures.forEach(function (figure, i) {
      figure.hidden = names[i].indexOf(query) < 0;
      if (!figure.hidden) shown++;
    });
    sections.forEach(function (section) {
      section.hidden = query !== '' && !section.querySelector('figure:not([hidden])');
    });
    count.textContent = query === '' ? '' : shown + ' of ' + figures.length + ' shown';
  });
})();
)";

// One style for every page: a grid of figures as wide as a section's widest graphic (--cell)
// or the screen, whichever is narrower; graphics drawn as their pixels; white paper whatever
// the reader's theme, as the art was printed; the search and page links left out on paper.
constexpr std::string_view kStyle = R"(
:root { color-scheme: light; font-family: system-ui, sans-serif; line-height: 1.4; }
body { margin: 0 auto; max-width: 120rem; padding: 0 1rem 2rem; background: #fff; color: #111; }
h1 { font-size: 1.6rem; margin: 1rem 0 .25rem; }
h2 { font-size: 1.25rem; margin: 2rem 0 .75rem; overflow-wrap: anywhere; }
a { color: #1a4d99; }
a:focus-visible, input:focus-visible { outline: 3px solid #e66100; outline-offset: 2px; }
[hidden] { display: none !important; }
.toc { columns: 16rem; padding-left: 1.5rem; }
.grid { display: grid; gap: 1.25rem 1rem; align-items: end;
  grid-template-columns: repeat(auto-fill, minmax(min(100%, max(10rem, var(--cell))), 1fr)); }
figure { margin: 0; min-width: 0; }
figure a { display: inline-block; max-width: 100%; vertical-align: bottom; }
img { display: block; max-width: 100%; height: auto; image-rendering: pixelated;
  background: #fff; }
figcaption { font-size: .9rem; overflow-wrap: anywhere; }
.number { color: #555; }
.facts { display: block; color: #555; font-size: .8rem; }
.missing { padding: 1rem; border: 1px dashed #999; }
input { font: inherit; padding: .25rem .5rem; }
@media print {
  body { max-width: none; padding: 0; }
  #search, .pages { display: none !important; }
  figure { break-inside: avoid; }
  h2 { break-after: avoid; }
  a { color: inherit; text-decoration: none; }
}
)";

constexpr bool IsNoncharacter(char32_t c) {
  return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

std::string Html(std::string_view text) {
  std::string out;
  AppendHtmlText(out, text);
  return out;
}

// `name` as a URL path segment: every byte but the unreserved ones percent-encoded.
std::string PercentEncoded(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string Count(std::size_t graphics) {
  return base::WithThousands(graphics) + (graphics == 1 ? " graphic" : " graphics");
}

// The graphic's name as its library stores it, each byte its code page 437 glyph.
std::string ShownName(const imaging::Graphic& graphic) {
  return base::GlyphsUtf8(naming::NameText(graphic.name));
}

// The number a label begins with ("12 BIRTHDAYCAKE": "12").
std::string_view LabelNumber(std::string_view label) { return label.substr(0, label.find(' ')); }

// The pixels a graphic's PNG is wide: a colour one is written its stored width wide.
int PngWidth(const imaging::Graphic& graphic) {
  return graphic.IsColour() ? graphic.width_pixels : graphic.VisibleWidth();
}

struct DisplaySize {
  long long width = 0;
  long long height = 0;
};
// The CSS pixels a graphic is shown in: its pixels scale x scale (rows repeated), a graphic
// larger than the largest clip-art on a sheet scaled down to that size, its aspect kept.
DisplaySize DisplaySizeOf(const imaging::Graphic& graphic, const HtmlOptions& options) {
  DisplaySize size{
      static_cast<long long>(PngWidth(graphic)) * options.scale,
      static_cast<long long>(graphic.height_rows) * options.row_repeat * options.scale};
  if (size.width > kLargestSheetGraphicWidth) {
    size.height = std::max(1LL, size.height * kLargestSheetGraphicWidth / size.width);
    size.width = kLargestSheetGraphicWidth;
  }
  if (size.height > kLargestSheetGraphicHeight) {
    size.width = std::max(1LL, size.width * kLargestSheetGraphicHeight / size.height);
    size.height = kLargestSheetGraphicHeight;
  }
  return size;
}

// The bytes a figure takes on a page, at most: its PNG twice as Base64 (the image and the
// download link) and its markup, where its name and download name are twice each, every byte
// of them at most six once escaped.
std::size_t FigureBytes(const ShowItem& item, std::string_view png, std::string_view download) {
  return 2 * base::Base64Length(png.size()) + 600 + 12 * item.graphic.name.size() +
         12 * download.size() + (item.format != nullptr ? item.format->title.size() : 0);
}

std::string SectionId(std::size_t section) { return "s" + std::to_string(section + 1); }

std::size_t SectionCount(const SheetSection& section) {
  return section.library_count != 0 ? section.library_count : section.items.size();
}

}  // namespace

std::string HtmlPageFileName(std::string_view first, std::size_t page) {
  if (page <= 1) return std::string(first);
  // The extension is the file name's: a dot in a folder's name or at the name's start is none.
  const std::size_t name = first.rfind('/') + 1;
  const std::size_t dot = first.rfind('.');
  const std::size_t stem = dot == std::string_view::npos || dot <= name ? first.size() : dot;
  return std::string(first.substr(0, stem)) + "-" + std::to_string(page) +
         std::string(first.substr(stem));
}

std::string_view HtmlSearchScript() { return kSearchScript; }

std::string HtmlContentSecurityPolicy() {
  static const std::string kPolicy = [] {
    const base::Sha256Digest digest = base::Sha256(kSearchScript);
    return "default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src 'sha256-" +
           base::Base64({reinterpret_cast<const char*>(digest.data()), digest.size()}) +
           "'; base-uri 'none'; form-action 'none'";
  }();
  return kPolicy;
}

void AppendHtmlText(std::string& out, std::string_view text) {
  base::AppendMarkupText(
      out, text, [](char32_t c) { return !(base::IsShownAsReplacement(c) || IsNoncharacter(c)); },
      "&#39;");
}

HtmlCatalogue::HtmlCatalogue(std::vector<SheetSection> sections, HtmlOptions options)
    : sections_(std::move(sections)), options_(std::move(options)) {
  const formats::Format& png = *table::FormatNamed("png");
  naming::FolderNames names([](std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = base::AsciiLower(c);
    return folded;
  });
  figures_.resize(sections_.size());
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    for (const ShowItem& item : sections_[s].items) {
      const imaging::Graphic& graphic = item.graphic;
      Figure figure;
      figure.png = pictures::WritePng(graphic, 1, ShownName(graphic));
      const std::string_view digits = LabelNumber(item.label);
      int number = 1;
      std::from_chars(digits.data(), digits.data() + digits.size(), number);
      figure.download_name = naming::ClaimPictureName(
          names, item.format != nullptr ? *item.format : png, png, graphic.name, number);
      figures_[s].push_back(std::move(figure));
    }
    graphics_ += sections_[s].items.size();
  }
  PlanPages();
}

void HtmlCatalogue::PlanPages() {
  // What every page holds besides its figures: the style, the script and the page links, then
  // a heading and an entry in the contents for each section on it. (The first page's list of
  // every section is not counted: a few bytes a section more on one page.)
  const std::size_t frame_bytes = kStyle.size() + kSearchScript.size() + 4096;
  auto section_bytes = [this](std::size_t s) {
    return 2 * (200 + 6 * sections_[s].library_name.size());
  };
  pages_.assign(1, {});
  first_page_.assign(sections_.size(), 0);
  std::size_t on_page = 0;
  std::size_t bytes = frame_bytes;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    first_page_[s] = pages_.size() - 1;
    if (sections_[s].items.empty()) {
      pages_.back().push_back({s, 0, 0});
      bytes += section_bytes(s);
    }
    for (std::size_t i = 0; i < sections_[s].items.size(); ++i) {
      const Figure& figure = figures_[s][i];
      const std::size_t figure_bytes =
          FigureBytes(sections_[s].items[i], figure.png, figure.download_name);
      if (on_page > 0 &&
          (on_page == options_.graphics_a_page || bytes + figure_bytes > options_.bytes_a_page)) {
        pages_.emplace_back();
        on_page = 0;
        bytes = frame_bytes;
      }
      if (i == 0) first_page_[s] = pages_.size() - 1;
      if (pages_.back().empty() || pages_.back().back().section != s) {
        pages_.back().push_back({s, i, 0});
        bytes += section_bytes(s);
      }
      ++pages_.back().back().count;
      ++on_page;
      bytes += figure_bytes;
    }
  }
}

std::string HtmlCatalogue::Head(std::size_t page) const {
  // The title names the sources, the first few of them when there are many.
  constexpr std::size_t kNamedInTitle = 4;
  std::string names;
  for (std::size_t s = 0; s < sections_.size() && s < kNamedInTitle; ++s) {
    names += (s == 0 ? "" : ", ") + sections_[s].library_name;
  }
  if (sections_.size() > kNamedInTitle) {
    names += " and " + base::WithThousands(sections_.size() - kNamedInTitle) + " more";
  }
  std::string title = "Clip-art catalogue: " + names;
  if (pages_.size() > 1) {
    title += " (page " + std::to_string(page + 1) + " of " + std::to_string(pages_.size()) + ")";
  }
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
      HtmlContentSecurityPolicy() +
      "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"MELDIX\">\n<title>" +
      Html(title) + "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n" +
      "<header>\n<h1>" + Html(title) + "</h1>\n<p>" + Count(graphics_) + " in " +
      base::WithThousands(sections_.size()) + (sections_.size() == 1 ? " section" : " sections") +
      "</p>\n" + PageLinks(page) +
      "<p id=\"search\" hidden><label for=\"search-box\">Find by name</label> "
      "<input id=\"search-box\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\"> "
      "<span id=\"search-count\" aria-live=\"polite\"></span></p>\n" +
      Contents(page) + "</header>\n<main>\n";
  return out;
}

std::string HtmlCatalogue::Contents(std::size_t page) const {
  // The first page lists every section, each linked where it starts; the others list their
  // own and link to that list, so that a catalogue of many pages does not repeat it on each.
  std::vector<std::size_t> listed;
  for (std::size_t s = 0; s < sections_.size(); ++s) listed.push_back(s);
  if (page > 0) {
    listed.clear();
    for (const Part& part : pages_[page]) listed.push_back(part.section);
  }
  std::string out = "<nav id=\"contents\" aria-label=\"Contents\">\n<ol class=\"toc\">\n";
  for (const std::size_t s : listed) {
    // Linked on this page when it is here (on the first page: when it starts there).
    const bool here = page > 0 || first_page_[s] == 0;
    const std::string file =
        here ? "" : PercentEncoded(HtmlPageFileName(options_.file_name, first_page_[s] + 1));
    out += "<li value=\"" + std::to_string(s + 1) + "\"><a href=\"" + file + "#" + SectionId(s) +
           "\">" + Html(sections_[s].library_name) + "</a> (" + Count(SectionCount(sections_[s])) +
           ")</li>\n";
  }
  out += "</ol>\n";
  if (page > 0) {
    out += "<p><a href=\"" + PercentEncoded(options_.file_name) + "#contents\">All " +
           base::WithThousands(sections_.size()) + " sections</a></p>\n";
  }
  return out + "</nav>\n";
}

std::string HtmlCatalogue::PageLinks(std::size_t page) const {
  if (pages_.size() == 1) return {};
  auto link = [&](std::size_t to, std::string_view text, std::string_view rel) {
    return "<a href=\"" + PercentEncoded(HtmlPageFileName(options_.file_name, to + 1)) + "\"" +
           (rel.empty() ? "" : " rel=\"" + std::string(rel) + "\"") + ">" + std::string(text) +
           "</a>";
  };
  // The first and last pages and those near this one, so that the links stay few however many
  // pages there are.
  constexpr std::size_t kNear = 3;
  std::string out = "<nav class=\"pages\" aria-label=\"Pages\"><p>";
  if (page > 0) out += link(page - 1, "Previous page", "prev") + " ";
  out += "Page";
  const std::size_t last = pages_.size() - 1;
  const std::size_t from = page > kNear ? page - kNear : 0;
  const std::size_t to = std::min(last, page + kNear);
  auto number = [&](std::size_t p) {
    out += " ";
    out += p == page ? "<strong aria-current=\"page\">" + std::to_string(p + 1) + "</strong>"
                     : link(p, std::to_string(p + 1), "");
  };
  if (from > 0) number(0);
  if (from > 1) out += " \u2026";
  for (std::size_t p = from; p <= to; ++p) number(p);
  if (to + 1 < last) out += " \u2026";
  if (to < last) number(last);
  out += " of " + std::to_string(pages_.size());
  if (page + 1 < pages_.size()) out += " " + link(page + 1, "Next page", "next");
  return out + "</p></nav>\n";
}

void HtmlCatalogue::AppendFigure(std::string& out, const ShowItem& item,
                                 const Figure& figure) const {
  const imaging::Graphic& graphic = item.graphic;
  const std::string name = Html(ShownName(graphic));
  const std::string_view number = LabelNumber(item.label);
  out += "<figure>";
  if (figure.png.empty()) {
    out += "<div class=\"missing\">no picture: no PNG holds a graphic of this size</div>";
  } else {
    std::string data = "data:image/png;base64,";
    base::AppendBase64(data, figure.png);
    const DisplaySize size = DisplaySizeOf(graphic, options_);
    const std::string download = Html(figure.download_name);
    out += "<a href=\"" + data + "\" download=\"" + download + "\" title=\"Download " + download +
           "\"><img src=\"" + data + "\" width=\"" + std::to_string(size.width) + "\" height=\"" +
           std::to_string(size.height) + "\"" +
           // Rows shown twice: the box's shape, not the picture's, as its shape when it shrinks.
           (options_.row_repeat != 1 ? " style=\"aspect-ratio: " + std::to_string(size.width) +
                                           " / " + std::to_string(size.height) + "\""
                                     : "") +
           " alt=\"" + (name.empty() ? "graphic " + std::string(number) : name) +
           "\" loading=\"lazy\" decoding=\"async\"></a>";
  }
  out += "<figcaption><span class=\"number\">" + Html(number) + "</span> <span class=\"name\">" +
         name + "</span><span class=\"facts\">" + std::to_string(graphic.VisibleWidth()) + " x " +
         std::to_string(graphic.height_rows) +
         (item.format != nullptr ? ", " + Html(item.format->title) : "") +
         (graphic.IsColour() ? ", colour" : ", monochrome") + "</span></figcaption></figure>\n";
}

void HtmlCatalogue::WritePart(const Part& part, bool first_on_page,
                              const std::function<void(std::string_view)>& write) const {
  const SheetSection& section = sections_[part.section];
  const bool continued = section.continued || part.first > 0;
  long long cell = 0;
  for (std::size_t i = part.first; i < part.first + part.count; ++i) {
    cell = std::max(cell, DisplaySizeOf(section.items[i].graphic, options_).width);
  }
  const std::string id = SectionId(part.section);
  std::string out = std::string(first_on_page ? "" : "\n") + "<section id=\"" + id +
                    "\" aria-labelledby=\"" + id + "-title\">\n<h2 id=\"" + id + "-title\">" +
                    Html(section.library_name) + " (" + Count(SectionCount(section)) + ")" +
                    (continued ? " (continued)" : "") + "</h2>\n";
  if (part.count == 0) {
    write(out + "<p>No graphic.</p>\n</section>\n");
    return;
  }
  out += "<div class=\"grid\" style=\"--cell: " + std::to_string(cell) + "px\">\n";
  for (std::size_t i = part.first; i < part.first + part.count; ++i) {
    AppendFigure(out, section.items[i], figures_[part.section][i]);
    // Handed on a figure at a time once it has grown, so that a page is never held whole.
    if (out.size() >= 1 << 16) {
      write(out);
      out.clear();
    }
  }
  write(out + "</div>\n</section>\n");
}

void HtmlCatalogue::WritePage(std::size_t page,
                              const std::function<void(std::string_view)>& write) const {
  write(Head(page));
  for (const Part& part : pages_[page]) WritePart(part, &part == &pages_[page].front(), write);
  write("</main>\n<footer>\n" + PageLinks(page) + "</footer>\n<script>" +
        std::string(kSearchScript) + "</script>\n</body>\n</html>\n");
}

std::string HtmlCatalogue::Page(std::size_t page) const {
  std::string out;
  WritePage(page, [&out](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace meldix::view
