// `meldix sheet -o FILE.html` opened in headless Chromium (a fresh profile each run, no
// network): the page as the browser builds it holds a figure a graphic with its name and its
// download name and loads nothing from outside; its search filters the figures as one types,
// and with scripts off every figure shows; a screenshot has the first graphic's pixels at its
// place at the display scale; and names that look like markup stay text. A measuring page of
// the test's own holds the catalogue in a frame and reports what the browser shows of it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "support/disk_images.h"
#include "support/library_bytes.h"
#include "support/program_process.h"
#include "support/temp_directory.h"
#include "view_libraries.h"

namespace meldix::testing {
namespace {

// chromium-headless-shell, else chromium in its headless mode; empty when neither is there.
std::string FindChromium() {
  for (const char* name : {"chromium-headless-shell", "chromium"}) {
    bool ok = false;
    std::string path = Capture(std::string("command -v ") + name + " 2>/dev/null", &ok);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    if (ok && !path.empty()) return path;
  }
  return {};
}

// `text` with each %XX made its byte (what encodeURIComponent made of a name).
std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The measuring page: the catalogue in a frame as large as the window, so that the frame's
// layout is the page's own, and a report under it of what the browser shows: the first
// image's place, the headings, the names and download names of the figures shown (before and
// after each query typed into the search box), and every reference that is not data: or #.
// Each text is encodeURIComponent'd, one line a fact.
constexpr const char* kMeasuringPage = R"(<!DOCTYPE html>
<meta charset="utf-8"><style>html, body { margin: 0 } iframe { display: block; border: 0;
width: 100vw; height: 100vh }</style><iframe id="page" SANDBOX src="PAGE"></iframe><pre id="report">
</pre><script>
document.getElementById('page').addEventListener('load', function () {
  var d = this.contentDocument, lines = [];
  function texts(selector, read) {
    return Array.prototype.filter.call(d.querySelectorAll(selector), function (e) {
      return e.getClientRects().length > 0;
    }).map(function (e) { return encodeURIComponent(read(e)); }).join(' ');
  }
  function names() { return texts('figure .name', function (e) { return e.textContent; }); }
  var first = d.querySelector('main img').getBoundingClientRect();
  lines.push('first ' + [first.left, first.top, first.width, first.height].join(' '));
  lines.push('headings ' + texts('main h2', function (e) { return e.textContent; }));
  lines.push('names ' + names());
  lines.push('downloads ' + texts('a[download]', function (e) { return e.download; }));
  lines.push('scripts ' + d.scripts.length + ' search ' +
             (d.getElementById('search').getClientRects().length > 0 ? 'shown' : 'hidden'));
  var outside = [];
  d.querySelectorAll('*').forEach(function (e) {
    ['src', 'href', 'srcset', 'poster', 'data', 'action', 'formaction'].forEach(function (a) {
      var value = e.getAttribute(a);
      if (value !== null && !/^(data:|#)/.test(value)) outside.push(e.tagName + ' ' + value);
    });
  });
  lines.push('outside ' + encodeURIComponent(outside.join(', ')));
  var box = d.getElementById('search-box');
  QUERIES.forEach(function (query) {
    box.value = query;
    box.dispatchEvent(new Event('input', {bubbles: true}));
    lines.push('query ' + encodeURIComponent(query) + ' ' + names());
  });
  document.getElementById('report').textContent = lines.join('\n');
});
</script>
)";

// What the measuring page reported: each line's first word and the rest.
struct Report {
  std::string text;
  std::string Line(const std::string& key) const {
    const std::size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) return "(no " + key + ")";
    const std::size_t from = at + key.size() + 2;
    return text.substr(from, text.find('\n', from) - from);
  }
  // The words of a line, each decoded.
  std::vector<std::string> Words(const std::string& key) const {
    std::vector<std::string> words;
    const std::string line = Line(key);
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t end = std::min(line.find(' ', at), line.size());
      words.push_back(PercentDecoded(line.substr(at, end - at)));
      at = end + 1;
    }
    return words;
  }
};

class HtmlCatalogueInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium_ = FindChromium();
    // Not a skip: the test machine installs Chromium (make test), and a catalogue no browser
    // has opened is not tested.
    ASSERT_FALSE(chromium_.empty())
        << "no chromium-headless-shell or chromium: install chromium-headless-shell "
           "(make test installs the packages the tests need)";
    data_ = WritePrintShopLibrary(directory_);
    WritePatternLibrary(directory_);
  }

  int Meldix(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {MELDIX_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramProcess process(argv, directory_.str());
    const int status = process.Wait(std::chrono::seconds(60));
    EXPECT_EQ(status, 0) << process.output();
    return status;
  }

  std::string Path(const std::string& name) const { return (directory_.path() / name).string(); }

  // Chromium on the file `page` of the test's folder with `flags`: a fresh profile, no
  // network, a window of 900 x 700 CSS pixels at one device pixel each. Its standard output.
  std::string Chromium(const std::string& page, const std::string& flags) {
    const std::string profile = Path("profile-" + std::to_string(++runs_));
    bool ok = false;
    std::string output =
        Capture("'" + chromium_ + "' --headless --no-sandbox --user-data-dir='" + profile +
                    "' --no-first-run --disable-gpu --disable-background-networking "
                    "--host-resolver-rules='MAP * ~NOTFOUND' --allow-file-access-from-files "
                    "--hide-scrollbars --force-device-scale-factor=1 --window-size=900,700 " +
                    flags + " 'file://" + Path(page) + "' 2>/dev/null",
                &ok);
    EXPECT_TRUE(ok) << "chromium failed on " << page;
    return output;
  }

  // The measuring page around `catalogue`, after each of `queries` (a JavaScript array); with
  // `scripts_off`, the catalogue's frame runs no script, as a browser with scripts off.
  // (Chromium's headless shell dumps no page at all under --blink-settings=scriptEnabled=false,
  // which turns off the measuring page's script too.)
  Report Measure(const std::string& catalogue, const std::string& queries = "[]",
                 bool scripts_off = false) {
    std::string page = kMeasuringPage;
    page.replace(page.find("SANDBOX"), 7, scripts_off ? "sandbox=\"allow-same-origin\"" : "");
    page.replace(page.find("PAGE"), 4, catalogue);
    page.replace(page.find("QUERIES"), 7, queries);
    directory_.Write("measure.html", page);
    const std::string dom = Chromium("measure.html", "--dump-dom");
    const std::size_t from = dom.find("<pre id=\"report\">");
    if (from == std::string::npos) return {};
    return {"\n" + dom.substr(from + 17, dom.find("</pre>", from) - from - 17)};
  }

  TempDirectory directory_;
  std::string data_;
  std::string chromium_;
  int runs_ = 0;
};

// A ProDOS disk with a PBM picture at its top and a Print Shop library in its folder ART.
std::string ClipsDisk(const std::string& data) {
  ProdosImage image("CLIPS", 280);
  image.AddFile(image.Volume(), "CAT", 0x06, 0x2000, "P4\n88 52\n" + data.substr(0, 572));
  ProdosImage::Directory& art = image.AddFolder(image.Volume(), "ART");
  image.AddFile(art, "GRPETS.NAM", 0x06, 0, PaddedName("DOG", ' ') + PaddedName("BIRD", ' '));
  image.AddFile(art, "GRPETS.DAT", 0x06, 0, data.substr(0, 2 * kDataRecordBytes));
  return image.Bytes();
}

TEST_F(HtmlCatalogueInBrowser, EveryGraphicIsAFigureAndNothingLoadsFromOutside) {
  directory_.Write("clips.po", ClipsDisk(data_));
  ASSERT_EQ(Meldix({"sheet", "grtest", "pattern", "clips.po", "-r", "-o", "cat.html"}), 0);
  const Report report = Measure("cat.html");
  // The sections in the order list gives them (an image's folder as list shows it), the names
  // as the libraries store them.
  EXPECT_EQ(report.Words("headings"),
            (std::vector<std::string>{"GRTEST (3 graphics)", "PATTERN (2 graphics)",
                                      "clips.po (1 graphic)", "GRPETS (2 graphics)"}));
  EXPECT_EQ(report.Words("names"),
            (std::vector<std::string>{"Cat", "BIRTHDAY CAKE", "TREE 2 (BIG)", "Cross", "x_y", "CAT",
                                      "DOG", "BIRD"}));
  EXPECT_EQ(report.Words("downloads"),
            (std::vector<std::string>{"Cat.png", "BIRTHDAY_CAKE.png", "TREE_2__BIG_.png",
                                      "Cross.png", "x_y.png", "CAT-2.png", "DOG.png", "BIRD.png"}));
  EXPECT_EQ(report.Line("outside"), "");
  EXPECT_EQ(report.Line("scripts"), "1 search shown");
  const std::string html = directory_.Read("cat.html");
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                      "'none'; img-src data:; style-src 'unsafe-inline'; script-src 'sha256-"),
            std::string::npos);
  EXPECT_EQ(html.find("url("), std::string::npos);
}

TEST_F(HtmlCatalogueInBrowser, SearchFiltersAsOneTypesAndWithoutScriptsEveryFigureShows) {
  ASSERT_EQ(Meldix({"sheet", "grtest", "pattern", "-o", "cat.html"}), 0);
  // The script runs only because the page's policy names its digest: a wrong one leaves the
  // search box hidden and every query showing all.
  const Report report = Measure("cat.html", R"(["c", "CROSS", "  tree 2 ", "zz", ""])");
  EXPECT_EQ(report.Line("scripts"), "1 search shown");
  EXPECT_EQ(report.Words("query c"), (std::vector<std::string>{"Cat", "BIRTHDAY CAKE", "Cross"}));
  EXPECT_EQ(report.Words("query CROSS"), (std::vector<std::string>{"Cross"}));
  EXPECT_EQ(report.Words("query %20%20tree%202%20"), (std::vector<std::string>{"TREE 2 (BIG)"}));
  EXPECT_EQ(report.Line("query zz"), "");
  EXPECT_EQ(report.Line("query "), report.Line("names"));

  // Without scripts: every figure shown, whatever is typed, and no search box.
  const Report off = Measure("cat.html", R"(["zz"])", true);
  EXPECT_EQ(off.Line("scripts"), "1 search hidden");
  EXPECT_EQ(off.Line("query zz"), report.Line("names"));
}

// The screenshot, read back by GraphicsMagick: the first graphic of GRTEST at the place the
// browser gives its image, each of its pixels scale x scale (rows twice with --aspect).
TEST_F(HtmlCatalogueInBrowser, ScreenshotHasTheFirstGraphicAtItsPlaceAtTheDisplayScale) {
  struct Case {
    std::vector<std::string> options;
    int scale_x;
    int scale_y;
  };
  const Case cases[] = {{{}, 2, 2}, {{"--scale", "3", "--aspect"}, 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale_y);
    std::vector<std::string> arguments = {"sheet", "grtest", "-o", "shot.html", "--force"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(Meldix(arguments), 0);
    const Report report = Measure("shot.html");
    // The browser paints an image at a place snapped to whole device pixels.
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    ASSERT_EQ(
        std::sscanf(report.Line("first").c_str(), "%lf %lf %lf %lf", &left, &top, &width, &height),
        4)
        << report.text;
    const auto x = static_cast<int>(std::lround(left));
    const auto y = static_cast<int>(std::lround(top));
    EXPECT_EQ(width, 88 * c.scale_x);
    EXPECT_EQ(height, 52 * c.scale_y);
    Chromium("measure.html", "--virtual-time-budget=2000 --screenshot='" + Path("shot.png") + "'");
    bool ok = false;
    const std::string pgm =
        Capture("gm convert '" + Path("shot.png") + "' -colorspace gray pgm:-", &ok);
    ASSERT_TRUE(ok);
    int shot_width = 0;
    int shot_height = 0;
    int consumed = 0;
    ASSERT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d 255%n", &shot_width, &shot_height, &consumed), 2);
    const std::string grey = pgm.substr(static_cast<std::size_t>(consumed) + 1);
    ASSERT_LE(x + 88 * c.scale_x, shot_width);
    ASSERT_LE(y + 52 * c.scale_y, shot_height);
    int wrong = 0;
    for (int sy = y; sy < y + 52 * c.scale_y; ++sy) {
      for (int sx = x; sx < x + 88 * c.scale_x; ++sx) {
        const int gx = (sx - x) / c.scale_x;
        const int gy = (sy - y) / c.scale_y;
        const auto byte =
            static_cast<unsigned char>(data_[static_cast<std::size_t>(gy * 11 + gx / 8)]);
        const bool ink = ((byte >> (7 - gx % 8)) & 1) != 0;
        const auto shade = static_cast<unsigned char>(
            grey[static_cast<std::size_t>(sy) * static_cast<std::size_t>(shot_width) +
                 static_cast<std::size_t>(sx)]);
        wrong += ink ? shade > 64 : shade < 192;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// Names and a folder name that look like markup or reorder text: on the page as text, and the
// file parses as HTML with every element closed where it was opened.
TEST_F(HtmlCatalogueInBrowser, HostileNamesStayTextAndThePageParses) {
  const std::vector<std::string> names = {"<script>x</scr", "A&amp;B", "\"quo'te\"", "</figure>"};
  std::string name_file;
  for (const std::string& name : names) name_file += PaddedName(name, ' ');
  const std::string folder = "odd\xE2\x80\xAE<b>&";  // U+202E, the right-to-left override
  std::filesystem::create_directory(directory_.path() / folder);
  directory_.Write(folder + "/GRODD.NAM", name_file);
  directory_.Write(folder + "/GRODD.DAT", data_ + data_.substr(0, kDataRecordBytes));
  directory_.Write(folder + "/pic.pbm", "P4\n88 52\n" + data_.substr(0, kDataRecordBytes));
  ASSERT_EQ(Meldix({"sheet", folder, "-o", "odd.html"}), 0);
  const Report report = Measure("odd.html");
  std::vector<std::string> expected = names;
  expected.push_back("pic");  // a picture's name is its file's, as stored
  EXPECT_EQ(report.Words("names"), expected);
  EXPECT_EQ(report.Words("headings"),
            (std::vector<std::string>{"GRODD (4 graphics)", "odd\uFFFD<b>& (1 graphic)"}));
  EXPECT_EQ(report.Line("scripts"), "1 search shown");

  const std::string html = directory_.Read("odd.html");
  EXPECT_EQ(html.find("\xE2\x80\xAE"), std::string::npos);
  bool ok = false;
  const std::string parsed = Capture(
      "python3 -c '\n"
      "import sys, html.parser\n"
      "VOID = {\"meta\", \"img\", \"input\", \"br\", \"link\"}\n"
      "class Check(html.parser.HTMLParser):\n"
      "    stack = []\n"
      "    def handle_starttag(self, tag, attrs):\n"
      "        if len(set(a for a, _ in attrs)) != len(attrs): sys.exit(\"repeated attribute\")\n"
      "        if tag not in VOID: self.stack.append(tag)\n"
      "    def handle_endtag(self, tag):\n"
      "        if not self.stack or self.stack.pop() != tag: sys.exit(\"misnested \" + tag)\n"
      "    def handle_data(self, data):\n"
      "        if self.stack and self.stack[-1] == \"title\": print(data)\n"
      "check = Check()\n"
      "check.feed(open(sys.argv[1], encoding=\"utf-8\").read())\n"
      "check.close()\n"
      "if check.stack: sys.exit(\"left open: \" + \" \".join(check.stack))\n"
      "' '" +
          Path("odd.html") + "'",
      &ok);
  EXPECT_TRUE(ok) << parsed;
  EXPECT_EQ(parsed, "Clip-art catalogue: GRODD, odd\uFFFD<b>&\n");
}

}  // namespace
}  // namespace meldix::testing
