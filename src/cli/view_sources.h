#pragma once
// What `show` and `sheet` share: their SOURCE arguments resolved and loaded as the other
// commands load them, each graphic labelled with its number and its name as its file
// stores it (each byte its code page 437 glyph, trailing blanks and zeros removed). Depends
// on sources.h, report.h and the view layer.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/report.h"
#include "cli/shared_options.h"
#include "view/contact_sheet.h"

namespace meldix::cli {

// Every source `arguments` name (walked as `shared` says, -r and -L), loaded on the threads -j
// gives, in the order given: a library is one section named by
// its base name ("GRBIRTH"); pictures that follow each other from one folder argument are one
// section named after that folder, a picture given on its own is one named after its file.
// Problems (an argument that names nothing, a damaged file) go to `reporter`, and the sources
// that load still count. With `graphic_words` (-g) only the graphics they pick are kept, each
// labelled with its number among all of its section's, and a section left empty is dropped;
// what a source may be is said only of sources that keep a graphic, and a word that picks
// nothing is a problem.
std::vector<view::SheetSection> LoadSections(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& graphic_words,
                                             const SharedOptions& shared,
                                             const Environment& environment, Reporter& reporter);

// --printed: each item drawn at the shape its kind prints a pixel (formats::Format::printed),
// square where that is not known.
void ToPrintedShapes(std::vector<view::SheetSection>& sections);

// --printed, as show and sheet take it, its help naming the kinds it changes. With --aspect
// too, each row of the shape is drawn twice.
void AddPrintedOption(CLI::App& app, bool& printed);

}  // namespace meldix::cli
