#pragma once
// `--graphic N|NAME` (repeatable), as `show` and `convert` take it: the words that pick graphics
// out of the sources by number or by name, and the words that picked nothing. Depends on the
// format rows (how a kind lists a name).

#include <string>
#include <string_view>
#include <vector>

#include "formats/format.h"

namespace meldix::cli {

class GraphicPicks {
 public:
  explicit GraphicPicks(std::vector<std::string> wanted)
      : wanted_(std::move(wanted)), picked_(wanted_.size(), false) {}

  // No word given: every graphic is kept.
  bool Empty() const { return wanted_.empty(); }
  // Whether a word picks graphic `number` (from 1) whose label is `label` ("12 BIRTHDAYCAKE",
  // the name as the menu program lists it): a word of digits its number, any other its name,
  // compared without case. Every word that picks it counts as having picked something.
  bool Picks(int number, const std::string& label);
  // Picks for graphic `number` of a source of `format` whose name is `stored`: a name word
  // matches the name as stored or as the menu program lists it ("BIRTHDAY CAKE" or
  // "BIRTHDAYCAKE").
  bool PicksGraphic(int number, std::string_view stored, const formats::Format& format);
  // "no graphic X in the sources given" for each word that picked nothing, in the order given.
  std::vector<std::string> Unmatched() const;

 private:
  std::vector<std::string> wanted_;
  std::vector<bool> picked_;
};

}  // namespace meldix::cli
