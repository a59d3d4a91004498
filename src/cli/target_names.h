#pragma once
// The names of what `convert` writes: picture files named after their graphics (unique in their
// folder), First Publisher names that DOS can open, library base names made from the source's
// name as the menu program makes them, and the 16-byte names a library stores. Pure functions
// of byte strings; no file access. Depends on the standard library and files/dos_name.h.

#include <set>
#include <string>
#include <string_view>

namespace meldix::cli {

// A PNG or PBM file stem from a graphic's name: its text (trailing blanks and zero bytes
// removed) with every byte other than a letter, digit, '-' or '_' made '_'; the graphic's
// `number` when the text is empty. "TOP HAT" -> "TOP_HAT", "" (graphic 7) -> "7".
std::string PictureStem(std::string_view stored_name, int number);

// A First Publisher stem as the menu program makes it: the bytes among the first 8 of the name
// whose code is above 32, except '/' and '\', case unchanged; "ART" and the number in five
// digits when nothing is left or it begins with '.'. Code page 437 bytes ("CAT", "ART00007").
std::string ArtStem(std::string_view stored_name, int number);

// The names taken in one folder, compared without case. Claim gives `stem` + `extension`, or,
// when that is taken, the stem with "-2", "-3", ... (cut first so that the stem stays within
// `longest_stem` bytes, 0 for no limit): "CAT.png", "CAT-2.png"; "BIRTHDAY.ART", "BIRTHD-2.ART".
class FolderNames {
 public:
  std::string Claim(std::string_view stem, std::string_view extension, std::size_t longest_stem);

 private:
  std::set<std::string> taken_;  // folded
};

// The base name of the library made from a library: Print Shop to PrintMaster drops the two
// characters in front ("GRBIRTH" -> "BIRTH"; a name of two characters or fewer stays whole),
// PrintMaster to Print Shop puts "gr" in front ("BIRTH" -> "GRBIRTH", in capitals when the
// name has no small letter); the same kind keeps the name.
std::string LibraryBaseFromLibrary(std::string_view base, bool from_print_shop, bool to_print_shop);
// The base name of a Print Shop library made from pictures named `name`: "gr" in front, as the
// menu program names Print Shop libraries, unless it begins with "gr" already; a PrintMaster
// library keeps the name.
std::string LibraryBaseFromPictures(std::string_view name, bool to_print_shop);
// ".NAM" or ".nam": capitals when the base name has no small letter and has a capital.
std::string ExtensionFor(std::string_view base, std::string_view lower_case_extension);

// The 16 bytes a library stores for a graphic named `name`: a name already 16 bytes long and
// from a library of the same kind stays byte for byte; otherwise its text (without trailing
// blanks and zero bytes), cut to 16, then blanks (Print Shop) or zero bytes (PrintMaster).
std::string StoredName(std::string_view name, bool same_kind, bool to_print_shop);

}  // namespace meldix::cli
