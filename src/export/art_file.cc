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
#include "console/utilities.h"
#include "files/dos_name.h"
#include "files/output_file.h"
#include "files/pending_targets.h"
#include "files/working_directory.h"

namespace meldix::picture_export {
namespace {

constexpr std::size_t kNameBytesUsed = 8;
constexpr std::string_view kExtension = ".ART";
constexpr std::size_t kNumberDigits = 5;
constexpr std::uint8_t kInvert = 255;

void AppendLittleEndian16(std::string& bytes, unsigned value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

std::string NumberedArtName(int number) {
  const std::string digits = std::to_string(number);
  const std::size_t zeros = kNumberDigits - std::min(kNumberDigits, digits.size());
  return "ART" + std::string(zeros, '0') + digits + std::string(kExtension);
}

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
  return ArtNameFromAnswer(answer);
}

}  // namespace

std::string DefaultArtName(std::string_view entry, int number) {
  std::string name(entry.substr(0, kNameBytesUsed));
  // Control bytes and blanks go; RemoveRange fills the freed places, which are cut off here.
  name.resize(static_cast<std::size_t>(console::RemoveRange(name, 0, 32)));
  std::erase_if(name, [](char byte) { return byte == '/' || byte == '\\'; });
  // A derived name stays a visible file of the working directory: nothing left, a leading
  // period (a hidden file) or a drive prefix ("A:CAT", since the cleaning keeps colons) gets
  // the numbered name instead.
  if (name.empty() || name.front() == '.' || files::HasDrivePrefix(name)) {
    return NumberedArtName(number);
  }
  return name + std::string(kExtension);
}

std::string ArtNameFromAnswer(std::string_view answer) {
  // An answer that ends in the extension, in any case, gets no second one, and the cut to 8
  // applies to the name before it.
  if (files::EndsWithExtension(answer, kExtension)) answer.remove_suffix(kExtension.size());
  std::string name(answer.substr(0, kNameBytesUsed));
  name += kExtension;
  std::transform(name.begin(), name.end(), name.begin(), base::AsciiUpper);
  return name;
}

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

std::string ArtHeader(std::uint16_t width_pixels, int source_rows) {
  std::string header(2, '\0');
  AppendLittleEndian16(header, width_pixels);
  header.append(2, '\0');
  AppendLittleEndian16(header, 2 * static_cast<unsigned>(source_rows));
  return header;
}

std::string ArtLines(std::string_view row) {
  std::string line(row);
  console::XorBytes(line, kInvert);
  if (line.size() % 2 != 0) line.push_back(static_cast<char>(kInvert));
  return line + line;
}

void WriteArtHeader(files::OutputFile& picture, std::uint16_t width_pixels, int source_rows) {
  picture.Write(ArtHeader(width_pixels, source_rows));
}

void WriteArtRow(files::OutputFile& picture, std::string_view row) { picture.Write(ArtLines(row)); }

void WriteArtFile(files::OutputFile& picture, std::uint16_t width_pixels, std::size_t row_bytes,
                  std::size_t source_rows, std::string_view bitmap) {
  WriteArtHeader(picture, width_pixels, static_cast<int>(source_rows));
  for (std::size_t row = 0; row < source_rows; ++row) {
    WriteArtRow(picture, bitmap.substr(row * row_bytes, row_bytes));
  }
}

catalogue::ConversionOutcome ExportPictures(
    catalogue::Session& session, int graphic_count, bool blank_line_after_answer,
    const std::function<std::optional<SourcePicture>()>& read_picture) {
  for (int number = 1; number <= graphic_count; ++number) {
    const std::string_view entry = session.name_table.Entry(number);
    std::optional<std::string> name = ChooseArtName(
        session, number, entry, DefaultArtName(entry, number), blank_line_after_answer);
    if (!name) return {};
    // Read whole before the picture is created, which a shape's size needs anyway.
    const std::optional<SourcePicture> picture = read_picture();
    if (!picture) throw base::Failure(base::ErrorNumber::kInputPastEndOfFile);
    // Complete and closed before it takes its name, so that a picture is never seen half.
    files::PendingTargets pending(session.directory);
    WriteArtFile(pending.Create(*name), picture->width_pixels, picture->row_bytes, picture->rows,
                 picture->bitmap);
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
