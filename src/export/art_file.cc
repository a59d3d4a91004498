#include "export/art_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.h"
#include "base/error.h"
#include "console/console.h"
#include "files/dos_name.h"
#include "files/output_file.h"
#include "files/pending_targets.h"
#include "files/working_directory.h"
#include "formats/art_picture.h"
#include "imaging/graphic.h"
#include "naming/target_naming.h"

namespace meldix::picture_export {
namespace {

// Every row twice: the pictures look on paper as the graphics did.
constexpr int kLinesPerRow = 2;

// The question for a picture name that is taken; nullopt for an empty answer (a cancel).
std::optional<std::string> AskForAnotherArtName(console::Console& console,
                                                std::string_view candidate,
                                                bool blank_line_after_answer) {
  console.PrintLine("\x07");
  console.PrintItem("PFS: First Publisher .ART file ");
  console.PrintItem(candidate);
  console.PrintLine(" already exists.");
  console.PrintLine("Enter new filename");
  const std::string answer = console.InputLine();
  if (answer.empty()) return std::nullopt;
  if (blank_line_after_answer) console.PrintLine("");
  return naming::ArtNameFromAnswer(answer);
}

}  // namespace

std::optional<std::string> ChooseArtName(catalogue::Session& session, int number,
                                         std::string_view entry, std::string candidate,
                                         bool blank_line_after_answer) {
  console::Console& console = session.console;
  for (;;) {
    console.PrintItem("Converting Graphic # ");
    console.PrintNumber(number);
    console.PrintItem(entry);
    console.PrintItem(" to ");
    console.PrintLine(candidate);
    if (!session.directory.NameTaken(candidate)) return candidate;
    std::optional<std::string> answer =
        AskForAnotherArtName(console, candidate, blank_line_after_answer);
    if (!answer) return std::nullopt;
    candidate = std::move(*answer);
  }
}

void WriteArtFile(files::OutputFile& picture, const imaging::Graphic& graphic) {
  picture.Write(formats::WriteArtPicture(graphic, kLinesPerRow));
}

catalogue::ConversionOutcome ExportPictures(
    catalogue::Session& session, int graphic_count, bool blank_line_after_answer,
    const std::function<std::optional<imaging::Graphic>()>& read_picture) {
  for (int number = 1; number <= graphic_count; ++number) {
    const std::string_view entry = session.name_table.Entry(number);
    std::optional<std::string> name = ChooseArtName(
        session, number, entry, naming::DefaultArtName(entry, number), blank_line_after_answer);
    if (!name) return {};
    // Read whole before the picture is created, which a shape's size needs anyway.
    const std::optional<imaging::Graphic> picture = read_picture();
    if (!picture) throw base::Failure(base::ErrorNumber::kInputPastEndOfFile);
    // Complete and closed before it takes its name, so that a picture is never seen half.
    files::PendingTargets pending(session.directory);
    WriteArtFile(pending.Create(*name), *picture);
    // A name taken since it was tested gets the same question as any taken name, and the
    // picture goes in under the answer; a cancel lets it go with the rest.
    while (!pending.Keep()) {
      name = AskForAnotherArtName(session.console, *name, blank_line_after_answer);
      if (name) name = ChooseArtName(session, number, entry, *name, blank_line_after_answer);
      if (!name) return {};
      pending.Rename(0, *name);
    }
  }
  return {.end = catalogue::ConversionOutcome::End::kPictures,
          .graphic_count = graphic_count,
          .graphics_written = graphic_count};
}

}  // namespace meldix::picture_export
