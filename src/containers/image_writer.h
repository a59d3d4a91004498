#pragma once
// Writing files into a disk image: the one interface the image writers share (a writer a file
// system, beside its reader: prodos_writer.h, dos33_writer.h, d64_writer.h). A writer holds a
// whole image in memory, fresh or read from an existing one, and adds one file at a time,
// whole or not at all: a file that does not fit leaves the image as it was, so an image full
// before all files fit holds exactly the files added before. Nothing here touches the host;
// the caller stages the bytes (files/staged_file.h). Pure code; depends on the standard library.

#include <cstdint>
#include <string>
#include <string_view>

namespace meldix::containers {

// A file to add. The ProDOS type says what the file is on every file system: ProDOS keeps it
// as it is; DOS 3.3 makes a BIN ($06) a B file loaded at the auxiliary type and a TXT ($04) a
// T file; a C64 disk makes every file a PRG, its load address in its first two bytes.
struct NewImageFile {
  std::string folder;  // ProDOS: the subfolder's path below the volume, '/' between; "" the root
  std::string name;    // as wanted; shortened by the file system's rules
  std::string data;
  std::uint8_t prodos_type = 0x06;
  std::uint16_t aux_type = 0;
};

// When files are written, as the file systems that keep dates record it.
struct ImageDate {
  int year = 2000;  // 1940 to 2039 (ProDOS counts 40 to 99 as 19xx, 0 to 39 as 20xx)
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
};

enum class AddOutcome {
  kAdded,
  kExists,   // a file of that name is there and replacing was not asked for: nothing changed
  kFull,     // not enough free space or directory entries: nothing changed
  kRefused,  // the file system cannot hold the file at all (`why` says why): nothing changed
};

struct AddResult {
  AddOutcome outcome = AddOutcome::kAdded;
  std::string stored_name;  // the name as the file system keeps it (readable text)
  std::string why;          // for kRefused and kFull, one sentence
};

class ImageWriter {
 public:
  virtual ~ImageWriter() = default;
  // Adds `file` whole, or changes nothing. `replace`: a file of the same name in the same
  // folder is deleted first (its space freed), as --force replaces a host file.
  virtual AddResult Add(const NewImageFile& file, bool replace) = 0;
  // The name `wanted` becomes on this file system (what Add would store).
  virtual std::string StoredName(std::string_view wanted) const = 0;
  // The image's bytes as its file holds them.
  virtual std::string Bytes() const = 0;
};

}  // namespace meldix::containers
