/*
 * Builds names that carry a file's type and reads an entry's bytes through whichever reader its
 * container was given.
 */
#include "containers/container.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace meldix::containers {

// Fixed width, high digit first: type 0x06 with auxiliary type 0x0800 gives "#060800".
std::string ProdosTypeSuffix(const ProdosFileFacts& facts) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string suffix = "#";
  for (int shift : {4, 0}) suffix.push_back(kHex[(facts.file_type >> shift) & 0xF]);
  for (int shift : {12, 8, 4, 0}) suffix.push_back(kHex[(facts.aux_type >> shift) & 0xF]);
  return suffix;
}

std::string TypedName(const Entry& entry) {
  if (entry.prodos) return entry.name + ProdosTypeSuffix(*entry.prodos);
  // A DOS 3.3 binary borrows ProDOS type 0x06, its load address standing as the auxiliary type;
  // the suffix ignores the final 1.
  if (entry.dos33 && entry.dos33->type == 'B' && entry.dos33->load_address) {
    return entry.name + ProdosTypeSuffix({0x06, *entry.dos33->load_address, 1});
  }
  return entry.name;
}

std::string Container::ReadEntry(std::size_t index, std::string_view bytes) const {
  return ReadEntryChecked(index, bytes).bytes;
}

// The index must be below the number of entries.
EntryBytes Container::ReadEntryChecked(std::size_t index, std::string_view bytes) const {
  const Entry& entry = entries[index];
  if (entry.folder) return {};
  EntryBytes found;
  if (checked_reader) {
    found = checked_reader(entry.place, bytes);
  } else if (reader) {
    found.bytes = reader(entry.place, bytes);
  }
  // Caps what either reader returns at the entry's length; a problem already reported is kept.
  if (found.bytes.size() > entry.place.length) {
    found.bytes.resize(static_cast<std::size_t>(entry.place.length));
  }
  return found;
}

}  // namespace meldix::containers
