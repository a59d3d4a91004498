/*
 * Tests each word against a graphic's number or name and marks the words that match in flags
 * parallel to the list. The flags build up over calls, so the unmatched words are final only after
 * the last graphic is offered.
 */
#include "cli/graphic_picks.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "base/bytes.h"
#include "view/labels.h"

namespace meldix::cli {
namespace {

bool WordPicks(const std::string& wanted, int number, const std::string& label) {
  if (!wanted.empty() && std::all_of(wanted.begin(), wanted.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    // At most nine digits keep std::stoi within int; ten could overflow and throw. "007" picks
    // graphic 7.
    return wanted.size() < 10 && std::stoi(wanted) == number;
  }
  const std::string name = label.substr(label.find(' ') + 1);
  return base::EqualNoCase(name, wanted);
}

}  // namespace

bool GraphicPicks::Picks(int number, const std::string& label) {
  bool picks = false;
  for (std::size_t w = 0; w < wanted_.size(); ++w) {
    if (WordPicks(wanted_[w], number, label)) {
      picks = true;
      picked_[w] = true;
    }
  }
  return picks;
}

bool GraphicPicks::PicksGraphic(int number, std::string_view stored,
                                const formats::Format& format) {
  // Both tests run before their results are joined: a short-circuit would leave a word that
  // matches only the listed name unmarked.
  const bool as_stored = Picks(number, view::GraphicLabel(number, stored));
  const std::string listed = formats::ListedName(format, stored);
  const bool as_listed = listed != stored && Picks(number, view::GraphicLabel(number, listed));
  return as_stored || as_listed;
}

std::vector<std::string> GraphicPicks::Unmatched() const {
  std::vector<std::string> lines;
  for (std::size_t w = 0; w < wanted_.size(); ++w) {
    if (!picked_[w])
      lines.push_back("no graphic " + view::Printable(wanted_[w]) + " in the sources given");
  }
  return lines;
}

}  // namespace meldix::cli
