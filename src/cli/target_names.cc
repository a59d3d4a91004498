/*
 * Turns the names of graphics and libraries into file names and into the 16 bytes of a library
 * entry. The stem and base name functions look only at their arguments, so two graphics can get
 * the same stem. Claim settles that: a FolderNames remembers, case folded, what it has given.
 */
#include "cli/target_names.h"

#include <cstdio>

#include "cli/display.h"
#include "files/dos_name.h"

namespace meldix::cli {

std::string PictureStem(std::string_view stored_name, int number) {
  const std::string_view text = NameText(stored_name);
  if (text.empty()) return std::to_string(number);
  std::string stem(text);
  for (char& c : stem) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    if (!kept) c = '_';
  }
  return stem;
}

std::string ArtStem(std::string_view stored_name, int number) {
  std::string stem;
  // The cut comes before the filter, so a dropped byte is not made up from further on: "A B C D E
  // F" gives "ABCD".
  for (char c : stored_name.substr(0, 8)) {
    // The cast keeps bytes above 127 where char is signed, as they would be negative there.
    if (static_cast<unsigned char>(c) > 32 && c != '/' && c != '\\') stem += c;
  }
  if (stem.empty() || stem.front() == '.') {
    char numbered[16];
    std::snprintf(numbered, sizeof numbered, "ART%05d", number);
    stem = numbered;
  }
  return stem;
}

std::string FolderNames::Claim(std::string_view stem, std::string_view extension,
                               std::size_t longest_stem) {
  std::string name = std::string(stem) + std::string(extension);
  // The insert both tests and records, so a numbered name that is taken too goes round again.
  for (int copy = 2; !taken_.insert(files::FoldCase(name)).second; ++copy) {
    const std::string suffix = "-" + std::to_string(copy);
    std::string_view kept = stem;
    if (longest_stem != 0 && kept.size() + suffix.size() > longest_stem) {
      // Cut from the original stem each time, so suffixes do not pile up: within 8 bytes
      // "BIRTHDAY" becomes "BIRTHD-2", and later "BIRTH-10".
      kept = kept.substr(0, longest_stem > suffix.size() ? longest_stem - suffix.size() : 0);
    }
    name = std::string(kept) + suffix + std::string(extension);
  }
  return name;
}

namespace {

bool HasSmallLetter(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

bool HasCapital(std::string_view text) {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

std::string GrPrefixFor(std::string_view base) {
  // A name without letters gets the small prefix: "1234" gives "gr1234".
  return HasSmallLetter(base) || !HasCapital(base) ? "gr" : "GR";
}

}  // namespace

std::string LibraryBaseFromLibrary(std::string_view base, bool from_print_shop,
                                   bool to_print_shop) {
  if (from_print_shop == to_print_shop) return std::string(base);
  if (from_print_shop) return std::string(base.size() > 2 ? base.substr(2) : base);
  return GrPrefixFor(base) + std::string(base);
}

std::string LibraryBaseFromPictures(std::string_view name, bool to_print_shop) {
  if (!to_print_shop || files::FoldCase(name.substr(0, 2)) == "gr") return std::string(name);
  return GrPrefixFor(name) + std::string(name);
}

std::string ExtensionFor(std::string_view base, std::string_view lower_case_extension) {
  return !HasSmallLetter(base) && HasCapital(base) ? files::UpperCase(lower_case_extension)
                                                   : std::string(lower_case_extension);
}

std::string StoredName(std::string_view name, bool same_kind, bool to_print_shop) {
  if (same_kind && name.size() == 16) return std::string(name);
  std::string stored(NameText(name).substr(0, 16));
  // Only a text shorter than 16 is padded; no terminator is added to a full one.
  stored.resize(16, to_print_shop ? ' ' : '\0');
  return stored;
}

}  // namespace meldix::cli
