#pragma once
// The naming rules for what MELDIX writes, one set for the menu program and the command line:
// First Publisher picture names made from graphic names (DOS names, numbered when nothing
// usable is left or the name is met again), readable picture file names (PNG, PBM), the base
// names of library targets made from the source's name, names typed for a target pair, and
// the 16-byte names a library stores. Pure functions of byte strings (code page 437); no file
// access. Depends on formats/format.h (the rows) and the base layer's byte rules.

#include <set>
#include <string>
#include <string_view>

#include "table/format_table.h"

namespace meldix::naming {

// DOS's eight characters before the extension.
inline constexpr std::size_t kDosStemBytes = 8;

// A stored name without its trailing blanks and zero bytes.
std::string_view NameText(std::string_view stored_name);

// The picture name a graphic gets in the menu program unless the user types another: the bytes
// among the first 8 of its 16-byte (listed) name `entry` whose code is above 32 and not DEL,
// except the separators and what DOS refuses in any name (`/`, `\`, `:`, `;`, `<`, `=`, `>`,
// `?`), in order and case unchanged, then ".ART" ("CAT" and 13 zero bytes -> "CAT.ART", "TOP
// HAT" -> "TOPHAT.ART", "BIRTHDAYCAKE" -> "BIRTHDAY.ART", "A:CLIP" -> "ACLIP.ART"). Removing the
// separators keeps every derived name in the working directory. When nothing is left, or what
// is left begins with '.' (a hidden file on Linux, or "..."), the name is numbered instead:
// NumberedArtName.
// REQUIRES: 1 <= number <= 99999.
std::string DefaultArtName(std::string_view entry, int number);
// The command line's First Publisher names: as DefaultArtName, but every byte DOS refuses before
// an extension goes too (a period, `"`, `*`, `+`, `,`, `[`, `]`, `|`), so that every name is one
// DOS opens ("CAT......" -> "CAT.ART"); nothing left is numbered.
// REQUIRES: 1 <= number <= 99999.
std::string DosArtName(std::string_view entry, int number);
// `name` without the bytes DosArtName leaves out (controls, blanks, DEL and what DOS refuses
// before an extension), the rest unchanged ("PS.MR.SUN" -> "PSMRSUN").
std::string DosNameBytes(std::string_view name);
// "ART", graphic `number` in five digits, ".ART" (graphic 7 -> "ART00007.ART").
std::string NumberedArtName(int number);
// The picture name made from an answer typed at "Enter new filename": the answer without its
// ".ART" when it ends in one (in any case, as DOS names have none), cut to its first 8 bytes,
// then ".ART", then the letters a-z made capitals; no other byte is changed. "dog" -> "DOG.ART",
// "DOG.ART" -> "DOG.ART", "star.art" -> "STAR.ART", "BIRTHDAYS.art" -> "BIRTHDAY.ART",
// "CAT.PIC" -> "CAT.PIC.ART".
std::string ArtNameFromAnswer(std::string_view answer);

// A readable picture file stem from a graphic's name: its text (NameText) with every byte
// other than a letter, digit, '-' or '_' made '_'; the graphic's `number` when the text is
// empty. "TOP HAT" -> "TOP_HAT", "" (graphic 7) -> "7".
std::string PictureStem(std::string_view stored_name, int number);

// The names taken in one folder, compared without case as `fold` folds them (the files
// layer's FoldCase). Nothing is reserved until a name is claimed, so a graphic that is skipped
// takes no name.
class FolderNames {
 public:
  using Fold = std::string (*)(std::string_view name);
  explicit FolderNames(Fold fold) : fold_(fold) {}

  // `stem` + `extension`, or, when that is taken, the stem with `separator` and 2, 3, ... (cut
  // first so that the stem stays within `longest_stem` bytes, 0 for no limit): "CAT.png",
  // "CAT-2.png"; "CAT#065800", "CAT.2#065800".
  std::string Claim(std::string_view stem, std::string_view extension, std::size_t longest_stem,
                    std::string_view separator = "-");
  // A First Publisher name for graphic `number` listed as `entry`: DosArtName, or when
  // that is taken the numbered name (as the menu program's numbered names), or the first
  // numbered name that is free (ART00001.ART, ART00002.ART, ...).
  std::string ClaimArt(std::string_view entry, int number);

 private:
  bool Take(const std::string& name);
  Fold fold_;
  std::set<std::string> taken_;  // folded
};

// The file name (before any host encoding) that a picture of format `to` gets for graphic
// `number` named `stored_name` from a library of format `from`: a DOS name (First Publisher)
// from the name as `from` lists it, a name by the target format's own rules (Naming::file_name,
// from the name as stored), or a readable one.
std::string ClaimPictureName(FolderNames& names, const formats::Format& from,
                             const formats::Format& to, std::string_view stored_name, int number);

// The base name of a library of format `to` made from a source named `base` of format `from`
// (null: from pictures), as the menu program makes it, for the menu and the command line alike:
// the same format keeps the name; otherwise the file-name part of `base` counts. From a format
// whose names carry a prefix ("gr") two characters are dropped (a name of two or fewer stays
// whole). Into such a format, an ending in an extension of the target pair, in any case, is
// dropped ("grbirds.NAM" -> "grbirds"); a name that then begins with the prefix, byte for byte,
// is kept whole, however long, and any other gets the prefix in front of its first 6 bytes.
// No other name is cut: one longer than 8 is written as it is. "grbirth" -> "birth",
// "clipart" -> "grclipar", "grzpo" -> "grzpo", "CLIPART" -> "grCLIPAR", "GRBIRTH" ->
// "grGRBIRT", "grandmothers" -> "grandmothers", "" -> "gr".
std::string LibraryTargetBase(const formats::Format* from, const formats::Format& to,
                              std::string_view base);
// The base name of part `part` (1, 2, ...) of a library split into parts: `base` for the
// first, then `base` and the part's number, the base cut so that the whole stays within 8
// characters where `base` did ("GRMANY" -> "GRMANY", "GRMANY2", ...; "GRBIGLIB" part 12 ->
// "GRBIGL12").
std::string LibraryPartBase(std::string_view base, std::size_t part);
// A base name typed for a target pair of format `to` (an answer, or `-o NAME`): an ending in an
// extension of either file of the pair, in any case, names that pair and is dropped
// ("GRNEW.NAM" -> "GRNEW", "grnew.dat" -> "grnew").
std::string_view TypedPairBase(std::string_view typed, const formats::Format& to);
// The file names of the pair of format `to` with base `base`: the base and each file's first
// extension, in small letters as the menu program writes them, whatever the base's case
// ("grbirth" -> "grbirth.nam", "grbirth.dat"; "GRNEW" -> "GRNEW.nam").
std::string PairFileName(const formats::Format& to, std::string_view base, bool name_file);
// That extension with its dot: ".nam" (the name file) or ".dat" (the data file) of Print Shop.
std::string PairExtension(const formats::Format& to, bool name_file);

// The 16 bytes a library of format `to` stores for a graphic named `name`, read from a source
// of format `from` (null: a picture): from the same format, a 16-byte name byte for byte; from
// another library format, the name as that format lists it (the menu program's conversions
// write the cleaned names); from a picture, its text cut to 16, then Naming::name_fill.
std::string StoredName(std::string_view name, const formats::Format* from,
                       const formats::Format& to);
// A graphic named after its host file, as a library stores it: cut to 16, capitals, only the
// characters a library's program lists (0-9, :;<=>?@, A-Z) kept ("my cat" -> "MYCAT",
// "a-very-long-picture-name" -> "AVERYLONGPICT").
std::string LibraryNameFromFileName(std::string_view name);
// The name file of a library of format `to` that holds the first `records` names of
// `name_file`, the name file of a library of format `from`: each record as StoredName makes
// it, made in place (a library's names written without a graphic for each).
// REQUIRES: `name_file` holds at least 16 x `records` bytes.
std::string StoredNameFile(std::string_view name_file, std::size_t records,
                           const formats::Format& from, const formats::Format& to);

// The menu program's target names (the selection of choices 1 and 3 and their questions).
// The base name of the PrintMaster library made from the Print Shop library `print_shop_base`:
// LibraryTargetBase from Print Shop to PrintMaster ("grbirth" -> "birth", "../clips/grbirth"
// -> "birth", "mylib" -> "lib", "gr" -> "gr", "x" -> "x").
std::string PrintMasterTargetBase(std::string_view print_shop_base);

// The target path made from an answer typed at an existing-target question. An answer that
// ends in `extension` or `companion_extension`, in any case (DOS names have none), names that
// pair: the extension typed is dropped. Then `extension` is appended, `prefix` put in front of
// the file-name part unless that already begins with it (byte for byte), and the part of the
// file name before the extension cut to 8 characters. A directory part of the answer stays.
// The cut keeps the extension, so the two files of the pair still match; a result of 12
// characters or fewer is never cut. With ".sdr" and ".shp": "party" -> "party.sdr",
// "BIG.SDR" -> "BIG.sdr", "mine.shp" -> "mine.sdr", "abcdefghijk" -> "abcdefgh.sdr". With
// ".nam", ".dat" and "gr": "party.nam" -> "grparty.nam", "grbirds.NAM" -> "grbirds.nam",
// "" -> "gr.nam", "abcdefghij" -> "grabcdef.nam".
std::string TypedTargetPath(std::string_view answer, std::string_view extension,
                            std::string_view companion_extension, std::string_view prefix = {});

// The other file of a pair: `path` without its last three characters, then `extension`
// ("birth.sdr", "shp" -> "birth.shp"). REQUIRES: `path` ends in a three-letter extension.
std::string CompanionPath(std::string_view path, std::string_view extension);

}  // namespace meldix::naming
