#pragma once
// The picture export's loops: settling a graphic's picture name with the user, and writing the
// pictures of a library one graphic at a time. The picture itself (formats::WriteArtPicture,
// every row twice) and its names (naming::DefaultArtName, naming::ArtNameFromAnswer, in
// target_naming.h) are the formats layer's.
// Depends on the catalogue session (console, working directory), the files and formats layers.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/outcome.h"
#include "catalogue/session.h"
#include "files/output_file.h"
#include "imaging/graphic.h"

namespace meldix::picture_export {

// Settles the picture name of graphic `number`: prints the progress line ("Converting Graphic # ",
// the number, the 16-byte entry, " to ", the candidate) and returns the candidate when nothing of
// that name exists (readable or not, a directory included, so nothing is overwritten without a
// question). Otherwise it rings the bell, says that the file already exists, asks "Enter new
// filename" and tries the name made from the answer the same way, as often as it takes. An empty
// answer cancels: nullopt. With `blank_line_after_answer` an empty line follows each answer.
std::optional<std::string> ChooseArtName(catalogue::Session& session, int number,
                                         std::string_view entry, std::string candidate,
                                         bool blank_line_after_answer);

// Writes the picture of `graphic` into `picture`, a pending target, each row twice as the
// menu's conversions write it: a failure on the way (a full disk) removes this picture, and
// the pictures written before stay.
void WriteArtFile(files::OutputFile& picture, const imaging::Graphic& graphic);

// The loop both picture conversions share, graphic by graphic in library order: the name is
// settled first (the progress line, and the question when the picture exists; a cancel ends
// the loop with nothing more read), then `read_picture` reads the graphic whole from the open
// source and the picture is written. A graphic the source does not hold whole (`read_picture`
// gives nullopt) gets no picture: Failure(kInputPastEndOfFile), the earlier pictures stay. A
// picture is put in place once complete; a name taken in the meantime gets the question again.
// Returns a cancelled outcome, or the pictures written: one for every graphic.
catalogue::ConversionOutcome ExportPictures(
    catalogue::Session& session, int graphic_count, bool blank_line_after_answer,
    const std::function<std::optional<imaging::Graphic>()>& read_picture);

}  // namespace meldix::picture_export
