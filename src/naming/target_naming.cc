#include "naming/target_naming.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/path_pieces.h"
#include "formats/libraries.h"

namespace meldix::naming {
namespace {

constexpr std::string_view kArtExtension = ".ART";
constexpr std::size_t kArtNumberDigits = 5;
constexpr int kMostNumberedArt = 99999;
constexpr std::size_t kExtensionLetters = 3;
constexpr char kDelete = 0x7F;

// The bytes the menu program's default picture names leave out, beyond the control bytes and
// the blank: the separators and what DOS refuses anywhere in a name.
bool RefusedInMenuNames(char byte) {
  constexpr std::string_view kRefused = "/\\:;<=>?";
  return kRefused.find(byte) != std::string_view::npos;
}

// The bytes DOS refuses in the eight characters before a file name's extension: those above,
// and a period (which would start a second extension) and `"*+,[]|`.
bool RefusedBeforeDosExtension(char byte) {
  constexpr std::string_view kRefused = ".\"*+,[]|";
  return RefusedInMenuNames(byte) || kRefused.find(byte) != std::string_view::npos;
}

// `name` without control bytes, DEL, blanks and the bytes `refused` names.
std::string KeptNameBytes(std::string_view name, bool (*refused)(char)) {
  std::string kept(name);
  std::erase_if(kept, [refused](char byte) {
    return static_cast<unsigned char>(byte) <= ' ' || byte == kDelete || refused(byte);
  });
  return kept;
}

}  // namespace

std::string_view NameText(std::string_view stored_name) {
  std::size_t end = stored_name.size();
  while (end > 0 && (stored_name[end - 1] == ' ' || stored_name[end - 1] == '\0')) --end;
  return stored_name.substr(0, end);
}

std::string NumberedArtName(int number) {
  const std::string digits = std::to_string(number);
  const std::size_t zeros = kArtNumberDigits - std::min(kArtNumberDigits, digits.size());
  return "ART" + std::string(zeros, '0') + digits + std::string(kArtExtension);
}

std::string DosNameBytes(std::string_view name) {
  return KeptNameBytes(name, &RefusedBeforeDosExtension);
}

std::string DefaultArtName(std::string_view entry, int number) {
  const std::string name = KeptNameBytes(entry.substr(0, kDosStemBytes), &RefusedInMenuNames);
  // A derived name stays a visible file of the working directory: nothing left, or a leading
  // period (a hidden file), gets the numbered name instead.
  if (name.empty() || name.front() == '.') return NumberedArtName(number);
  return name + std::string(kArtExtension);
}

std::string DosArtName(std::string_view entry, int number) {
  const std::string name = DosNameBytes(entry.substr(0, kDosStemBytes));
  if (name.empty()) return NumberedArtName(number);
  return name + std::string(kArtExtension);
}

std::string ArtNameFromAnswer(std::string_view answer) {
  // An answer that ends in the extension, in any case, gets no second one, and the cut to 8
  // applies to the name before it.
  if (base::EndsWithNoCase(answer, kArtExtension)) answer.remove_suffix(kArtExtension.size());
  std::string name(answer.substr(0, kDosStemBytes));
  name += kArtExtension;
  std::transform(name.begin(), name.end(), name.begin(), base::AsciiUpper);
  return name;
}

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

bool FolderNames::Take(const std::string& name) { return taken_.insert(fold_(name)).second; }

std::string FolderNames::Claim(std::string_view stem, std::string_view extension,
                               std::size_t longest_stem, std::string_view separator) {
  std::string name = std::string(stem) + std::string(extension);
  for (int copy = 2; !Take(name); ++copy) {
    const std::string suffix = std::string(separator) + std::to_string(copy);
    std::string_view kept = stem;
    if (longest_stem != 0 && kept.size() + suffix.size() > longest_stem) {
      kept = kept.substr(0, longest_stem > suffix.size() ? longest_stem - suffix.size() : 0);
    }
    name = std::string(kept) + suffix + std::string(extension);
  }
  return name;
}

std::string FolderNames::ClaimArt(std::string_view entry, int number) {
  std::string name = DosArtName(entry, number);
  if (Take(name)) return name;
  name = NumberedArtName(number);
  if (Take(name)) return name;
  // Taken too: the next numbered name that is free, in the same form (ART00002.ART), so that
  // every name stays one DOS takes.
  for (int next = 1; next <= kMostNumberedArt; ++next) {
    name = NumberedArtName(next);
    if (Take(name)) return name;
  }
  const std::string_view stem =
      std::string_view(name).substr(0, name.size() - kArtExtension.size());
  return Claim(stem, kArtExtension, kDosStemBytes);
}

std::string ClaimPictureName(FolderNames& names, const formats::Format& from,
                             const formats::Format& to, std::string_view stored_name, int number) {
  if (to.naming.dos_picture_names) {
    // A kind the menu program does not list (an Apple II graphic's "PS.MR.SUN") has its name's
    // DOS-refused bytes taken out before the eight are counted, as a library's listed name has
    // them, so that the same graphic gets the same name from every kind ("PSMRSUN.ART").
    return names.ClaimArt(from.naming.listed_name != nullptr
                              ? formats::ListedName(from, stored_name)
                              : DosNameBytes(NameText(stored_name)),
                          number);
  }
  if (to.naming.file_name != nullptr) {
    const formats::OwnFileName own = to.naming.file_name(stored_name, number);
    return names.Claim(own.stem, own.extension, own.longest_stem, own.copy_separator);
  }
  return names.Claim(PictureStem(stored_name, number), to.naming.written_extension, 0);
}

std::string LibraryTargetBase(const formats::Format* from, const formats::Format& to,
                              std::string_view base) {
  if (from == &to) return std::string(base);
  std::string_view name = base::FileNamePart(base);
  const std::string_view from_prefix = from != nullptr ? from->naming.library_prefix : "";
  if (!from_prefix.empty() && name.size() > from_prefix.size()) {
    name.remove_prefix(from_prefix.size());
  }
  const std::string_view to_prefix = to.naming.library_prefix;
  if (to_prefix.empty()) return std::string(name);
  // A name that already names the pair ("grbirds.NAM") gets no second extension, and one that
  // begins with the prefix, byte for byte, is kept whole.
  name = TypedPairBase(name, to);
  if (name.starts_with(to_prefix)) return std::string(name);
  return std::string(to_prefix) + std::string(name.substr(0, kDosStemBytes - to_prefix.size()));
}

std::string_view TypedPairBase(std::string_view typed, const formats::Format& to) {
  if (to.files.extensions.empty() && base::EndsWithNoCase(typed, to.naming.written_extension)) {
    return typed.substr(0, typed.size() - to.naming.written_extension.size());
  }
  for (const auto& extensions : {to.files.extensions, to.files.pair_extensions}) {
    for (std::string_view extension : extensions) {
      const std::string dotted = "." + std::string(extension);
      if (base::EndsWithNoCase(typed, dotted)) return typed.substr(0, typed.size() - dotted.size());
    }
  }
  return typed;
}

std::string PairExtension(const formats::Format& to, bool name_file) {
  // A library of one file named by its own rules (a clip-art disk's ".dsk").
  if (to.files.extensions.empty()) return std::string(to.naming.written_extension);
  const std::string_view extension =
      name_file ? to.files.extensions.front() : to.files.pair_extensions.front();
  return "." + std::string(extension);
}

std::string PairFileName(const formats::Format& to, std::string_view base, bool name_file) {
  return std::string(base) + PairExtension(to, name_file);
}

std::string StoredName(std::string_view name, const formats::Format* from,
                       const formats::Format& to) {
  if (from == &to && name.size() == imaging::kNameRecordBytes) return std::string(name);
  if (from != nullptr && from->IsLibrary()) return formats::ListedName(*from, name);
  std::string stored(NameText(name).substr(0, imaging::kNameRecordBytes));
  stored.resize(imaging::kNameRecordBytes, to.naming.name_fill);
  return stored;
}

std::string LibraryNameFromFileName(std::string_view name) {
  std::string listed;
  for (const char byte : name.substr(0, imaging::kNameRecordBytes)) {
    const char upper = base::AsciiUpper(byte);
    if (upper >= '0' && upper <= 'Z') listed += upper;
  }
  return listed;
}

std::string LibraryPartBase(std::string_view base, std::size_t part) {
  if (part <= 1) return std::string(base);
  const std::string number = std::to_string(part);
  const std::size_t room = std::max(base.size(), kDosStemBytes);
  const std::size_t kept = room > number.size() ? std::min(base.size(), room - number.size()) : 0;
  return std::string(base.substr(0, kept)) + number;
}

std::string StoredNameFile(std::string_view name_file, std::size_t records,
                           const formats::Format& from, const formats::Format& to) {
  std::string names(name_file.substr(0, records * imaging::kNameRecordBytes));
  if (&from == &to) return names;
  names.resize(records * imaging::kNameRecordBytes);
  // A library's names are cleaned where they lie (StoredName lists them, always 16 bytes):
  // 20,000 names so made are no heap block each.
  const auto clean = from.IsLibrary() ? from.naming.list_name_in_place : nullptr;
  for (std::size_t at = 0; at < names.size(); at += imaging::kNameRecordBytes) {
    const std::span<char, imaging::kNameRecordBytes> record(names.data() + at,
                                                            imaging::kNameRecordBytes);
    if (clean != nullptr) {
      clean(record);
      continue;
    }
    const std::string stored =
        StoredName(std::string_view(names).substr(at, imaging::kNameRecordBytes), &from, to);
    const std::size_t kept = std::min(stored.size(), imaging::kNameRecordBytes);
    std::copy_n(stored.data(), kept, record.begin());
    std::fill(record.begin() + static_cast<std::ptrdiff_t>(kept), record.end(),
              to.naming.name_fill);
  }
  return names;
}

std::string PrintMasterTargetBase(std::string_view print_shop_base) {
  return LibraryTargetBase(&formats::LibraryFormat(formats::LibraryLayout::kPrintShop),
                           formats::LibraryFormat(formats::LibraryLayout::kPrintMaster),
                           print_shop_base);
}

std::string TypedTargetPath(std::string_view answer, std::string_view extension,
                            std::string_view companion_extension, std::string_view prefix) {
  for (std::string_view typed : {extension, companion_extension}) {
    if (base::EndsWithNoCase(answer, typed)) {
      answer.remove_suffix(typed.size());
      break;
    }
  }
  std::string path(answer);
  path.append(extension);
  const std::size_t name_start = path.size() - base::FileNamePart(path).size();
  if (std::string_view(path).substr(name_start, prefix.size()) != prefix) {
    path.insert(name_start, prefix);
  }
  const std::size_t stem_bytes = path.size() - extension.size() - name_start;
  if (stem_bytes > kDosStemBytes) {
    path.erase(name_start + kDosStemBytes, stem_bytes - kDosStemBytes);
  }
  return path;
}

std::string CompanionPath(std::string_view path, std::string_view extension) {
  std::string companion(path.substr(0, path.size() - kExtensionLetters));
  companion.append(extension);
  return companion;
}

}  // namespace meldix::naming
