#pragma once
// The table of formats: the list of every format's row (each row is its codec file's, see
// formats/format.h) and the lookups over it: by key, by extension, by content. The one place
// the command line (list, convert, show, sheet), the fuzzers and the benchmarks learn which
// formats there are; callers ask the table and never switch over formats. The words users read
// about the formats (--help, usage errors) come from the rows through here. Pure code; no I/O.
// Depends on formats/ and pictures/ (the rows).
//
// Adding a format: its codec file with its row (formats/ for the clip-art programs' formats,
// pictures/ for the general picture formats), its tests, one line in kFormats
// (format_table.cc) and one README line. Nothing else changes: `--to`, `list --json`'s "kind",
// recognition by extension and content, the size checks of `convert` and the naming of its
// targets all come from the row.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format.h"

namespace meldix::table {

// Every format, in the order listings and help name them: a range of `const Format&`.
class FormatList {
 public:
  class Iterator {
   public:
    explicit Iterator(const formats::Format* const* at) : at_(at) {}
    const formats::Format& operator*() const { return **at_; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const Iterator& other) const = default;

   private:
    const formats::Format* const* at_;
  };
  FormatList(const formats::Format* const* first, std::size_t size) : first_(first), size_(size) {}
  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(first_ + size_); }
  std::size_t size() const { return size_; }

 private:
  const formats::Format* const* first_;
  std::size_t size_;
};
FormatList AllFormats();

// The format whose key or an alias is `name`, compared without case; null when none is.
const formats::Format* FormatNamed(std::string_view name);
// "printshop (ps), printmaster (pm), ...": the formats `--to` takes (writable ones).
std::string WritableFormatNames();
// "art, png (...) or pdf": the single-file clip-art kinds read, which `--kind` takes.
std::string PictureKindNames();
// The single-file clip-art kind read whose key or alias is `name`; null when none is (a library
// pair, a file that holds no clip art, a kind only written).
const formats::Format* PictureKindNamed(std::string_view name);
// "svg or pdf": the formats `--trace` is for.
std::string TracingFormatNames();
// "Print Shop and Apple II Print Shop 2 x 3": the formats whose pixels are printed other than
// square (Format::printed), by title, each shape once after the titles of that shape.
std::string PrintedShapeNames();
// The titles the program's description names, each list joined as a sentence does ("Print
// Shop, PrintMaster/NewsMaster and First Publisher"): the formats read and written, those only
// read and those only written; files that hold no clip art are none of them.
struct FormatTitles {
  std::string read_and_written;
  std::string read_only;
  std::string written_only;
};
FormatTitles TitlesByCapability();

// The row of `format` for `platform` (one of its platforms): the format itself for its own
// platform or an empty `platform`, null for a platform it does not have.
const formats::Format* FormatOnPlatform(const formats::Format& format, std::string_view platform);
// "newsroom and newsroom-banner": the formats that have platforms.
std::string FormatsWithPlatforms();
// "apple2 or c64": the platforms of the formats that have platforms, each once, the default
// first.
std::string PlatformNames(std::string_view last_joint = " or ");
// The platform a format that has platforms is written for unless --platform says otherwise.
std::string_view DefaultPlatform();

// The pair format one of whose files has the folded extension `extension`; `*is_name_file`
// tells which file. Null when no pair format has it.
const formats::Format* PairFormatOfExtension(std::string_view extension, bool* is_name_file);
// The single-file readable format known by the folded extension `extension`; null when none.
const formats::Format* PictureFormatOfExtension(std::string_view extension);
// The single-file format a file called `file_name` is likely to be by its name alone (its
// extension, a ProDOS type suffix, a `PH.` prefix), which the content confirms when read;
// null when the name says nothing (a folder's other files are not sources).
const formats::Format* PictureFormatOfName(std::string_view file_name);

// The library format whose one file is a whole disk image and `bytes` one of them (a Newsroom
// clip-art disk, whose pages are no files), told by its signature before the image is opened
// as a folder of files; null when none claims them.
const formats::Format* DiskLibraryFormat(std::string_view bytes, std::string_view file_name);

// The one identification of a single file, for every source (a host file, a folder's, a disk
// image's entry): each readable single-file row's confidence (formats::IdentifyFn: the bytes,
// the name, and the container's type information that `file_name` carries as a `#TTAAAA`
// suffix), the highest taken; of two equal, the one listed first. One rule on top: a size alone
// (below kByStructure) never outweighs an extension that names another row ("X.PBM" of 572
// bytes is a damaged PBM, not an Apple II graphic; "PH.svg" an SVG MELDIX wrote, not a damaged
// Newsroom photo), so such an answer counts as a last guess.
struct Guess {
  const formats::Format* format = nullptr;
  int confidence = 0;
};
struct Identified {
  // The highest, or null when no row answers; claimed only from kByExtension up (Claimed).
  const formats::Format* format = nullptr;
  int confidence = 0;
  // The runner-up when it comes within kNearTie and is claimed itself: a file that may be
  // either, reported as such. Null otherwise.
  const formats::Format* rival = nullptr;
  // Every row that answered more than 0, the highest first (what the file was tried as).
  std::vector<Guess> tried;

  bool Claimed() const { return format != nullptr && confidence >= formats::kByExtension; }
  // Claimed by its size or name alone, nothing in the bytes to confirm it.
  bool Weak() const { return Claimed() && confidence < formats::kByStructure; }
};
inline constexpr int kNearTie = 15;
Identified IdentifyPicture(std::string_view bytes, std::string_view file_name);
// The same with every row's answer but `kind`'s left out (--kind: the user knows better): its
// own confidence, which may be 0.
Identified IdentifyAs(const formats::Format& kind, std::string_view bytes,
                      std::string_view file_name);

// What a user reads of an identification that is not sure, or nothing: "may be First Publisher
// or Apple II Print Shop: given as First Publisher; --kind apple2 to read it as Apple II Print
// Shop", "may be Apple II Print Shop: told by its size or name alone, not by its content
// (--kind KIND reads it as another)".
std::optional<std::string> IdentificationNote(const Identified& identified);
// "First Publisher, Apple II Print Shop": what it was tried as; "no kind" when nothing answered.
std::string TriedAs(const Identified& identified);

// Whether a library of `from` converts into one of `to` by carrying its records
// (formats::CarriedRecords): both formats carry records, `to` is written, and its records
// begin at its data file's first byte.
bool CarriesRecords(const formats::Format& from, const formats::Format& to);

}  // namespace meldix::table
