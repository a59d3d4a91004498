/*
 * Turns a conversion's outcome into one English line, and cuts a line into rows that fit a screen.
 * The two public functions share no state: the menu passes the line made by the first to the
 * second, then prints each row.
 */
#include "menu/summary.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace meldix::menu {
namespace {

// "1 graphic", "12 graphics".
std::string Counted(int count, std::string_view noun) {
  // Zero takes the plural like every count but 1: "0 graphics".
  std::string text = std::to_string(count) + " " + std::string(noun);
  if (count != 1) text += "s";
  return text;
}

}  // namespace

std::string SummaryLine(const catalogue::ConversionOutcome& outcome) {
  using End = catalogue::ConversionOutcome::End;
  switch (outcome.end) {
    case End::kPictures:
      return Counted(outcome.graphics_written, "picture") + " written";
    case End::kLibrary: {
      std::string line = outcome.graphics_written == outcome.graphic_count
                             ? Counted(outcome.graphic_count, "graphic")
                             : std::to_string(outcome.graphics_written) + " of " +
                                   Counted(outcome.graphic_count, "graphic");
      line += " written to " + outcome.name_path + " and " + outcome.data_path;
      // With 12 graphics of which 11 were written, 1 is left out; when all were written the clause
      // is dropped.
      const int left_out = outcome.graphic_count - outcome.graphics_written;
      if (left_out > 0) line += "; " + std::to_string(left_out) + " cannot be converted";
      return line;
    }
    case End::kNoLibrary:
    case End::kCancelled:
      break;
  }
  return "No library converted";
}

std::vector<std::string> BrokenAtBlanks(std::string_view line, std::size_t width) {
  std::vector<std::string> rows;
  while (line.size() > width) {
    // The search includes index `width` itself, so a word that ends exactly at the edge stays:
    // "aaaa bbbb cc" at width 9 breaks at index 9.
    std::size_t blank = line.rfind(' ', width);
    if (blank == std::string_view::npos || blank == 0) blank = line.find(' ');
    if (blank == std::string_view::npos) break;
    rows.emplace_back(line.substr(0, blank));
    line.remove_prefix(blank + 1);
  }
  // The rest is added even when empty, so the result has at least one row.
  rows.emplace_back(line);
  return rows;
}

}  // namespace meldix::menu
