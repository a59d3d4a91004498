#pragma once
// The First Publisher picture file (.ART) as this program writes it, and the naming of a
// graphic's picture. A picture is an 8-byte header (bytes 2-3 the width in pixels, bytes 6-7 the
// height in lines, both 16-bit little-endian, the rest zero) and then every source row twice,
// each time inverted and padded with bytes 255 to an even length. Nothing else: no end marker.
// Depends on the catalogue session (console, working directory) and the files layer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/outcome.h"
#include "catalogue/session.h"
#include "files/output_file.h"

namespace meldix::picture_export {

inline constexpr std::size_t kArtHeaderBytes = 8;

// The picture name a graphic gets unless the user types another: the bytes among the first 8 of
// its 16-byte name-table `entry` whose code is above 32, except `/` and `\`, in order and case
// unchanged, then ".ART" ("CAT" and 13 zero bytes -> "CAT.ART", "TOP HAT" -> "TOPHAT.ART",
// "BIRTHDAYCAKE" -> "BIRTHDAY.ART"). Removing the separators keeps every derived name in the
// working directory. When nothing is left, or what is left begins with '.' (a hidden file on
// Linux, or "..."), the name is numbered instead: "ART", graphic `number` in five digits, ".ART"
// (graphic 7 -> "ART00007.ART").
// REQUIRES: 1 <= number <= 99999.
std::string DefaultArtName(std::string_view entry, int number);

// The picture name made from an answer typed at "Enter new filename": the answer without its
// ".ART" when it ends in one (in any case, as DOS names have none), cut to its first 8 bytes,
// then ".ART", then the letters a-z made capitals; no other byte is changed. "dog" -> "DOG.ART",
// "DOG.ART" -> "DOG.ART", "star.art" -> "STAR.ART", "BIRTHDAYS.art" -> "BIRTHDAY.ART",
// "CAT.PIC" -> "CAT.PIC.ART".
std::string ArtNameFromAnswer(std::string_view answer);

// Settles the picture name of graphic `number`: prints the progress line ("Converting Graphic # ",
// the number, the 16-byte entry, " to ", the candidate) and returns the candidate when nothing of
// that name exists (readable or not, a directory included, so nothing is overwritten without a
// question). Otherwise it rings the bell, says that the file already exists, asks "Enter new
// filename" and tries the name made from the answer the same way, as often as it takes. An empty
// answer cancels: nullopt. With `blank_line_after_answer` an empty line follows each answer.
std::optional<std::string> ChooseArtName(catalogue::Session& session, int number,
                                         std::string_view entry, std::string candidate,
                                         bool blank_line_after_answer);

// The 8 header bytes of a picture `width_pixels` wide made from `source_rows` rows.
// REQUIRES: 0 <= source_rows <= 32767.
std::string ArtHeader(std::uint16_t width_pixels, int source_rows);
// The two identical lines of one source row (any length, 0 included): the row with every bit
// inverted, then a byte 255 when the row's length is odd. Picture readers take a line as a
// whole number of 16-bit words, so an even row gets no filling and an odd one exactly one byte.
std::string ArtLines(std::string_view row);

void WriteArtHeader(files::OutputFile& picture, std::uint16_t width_pixels, int source_rows);
void WriteArtRow(files::OutputFile& picture, std::string_view row);

// Writes the picture of a bitmap of `source_rows` rows of `row_bytes` bytes into `picture`, a
// pending target: a failure on the way (a full disk) removes this picture, and the pictures
// written before stay.
// REQUIRES: bitmap.size() == row_bytes * source_rows, source_rows <= 32767.
void WriteArtFile(files::OutputFile& picture, std::uint16_t width_pixels, std::size_t row_bytes,
                  std::size_t source_rows, std::string_view bitmap);

// One graphic's bitmap as the picture export takes it from a library.
struct SourcePicture {
  std::uint16_t width_pixels = 0;
  std::size_t row_bytes = 0;
  std::size_t rows = 0;
  std::string bitmap;  // rows x row_bytes bytes
};

// The loop both picture conversions share, graphic by graphic in library order: the name is
// settled first (the progress line, and the question when the picture exists; a cancel ends
// the loop with nothing more read), then `read_picture` reads the graphic whole from the open
// source and the picture is written. A graphic the source does not hold whole (`read_picture`
// gives nullopt) gets no picture: Failure(kInputPastEndOfFile), the earlier pictures stay. A
// picture is put in place once complete; a name taken in the meantime gets the question again.
// Returns a cancelled outcome, or the pictures written: one for every graphic.
catalogue::ConversionOutcome ExportPictures(
    catalogue::Session& session, int graphic_count, bool blank_line_after_answer,
    const std::function<std::optional<SourcePicture>()>& read_picture);

}  // namespace meldix::picture_export
