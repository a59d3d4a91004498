#pragma once
// The chosen library's graphics as the menu's conversions read them: the formats layer's reading
// loop (formats/library_reader.h) over the session's cleaned names and the data or shape file
// open for reading, record by record, at most one record in memory. It stops at the first record
// the file does not hold whole; a file that shrinks while it is read ends there too. Depends on
// the files and formats layers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/input_file.h"
#include "formats/library_reader.h"
#include "imaging/graphic.h"

namespace meldix::catalogue {

// An open file as the reading loop's source of bytes, from where the file stands. The file
// must outlive it.
class FileSource final : public formats::RecordSource {
 public:
  explicit FileSource(files::InputFile& file) : file_(file) {}
  std::string Read(std::size_t count) override;
  std::uint64_t Skip(std::uint64_t count) override;

 private:
  files::InputFile& file_;
};

// Neither copied nor moved: the loop holds its sources and reporter.
class LibraryStream {
 public:
  // `names` (whole 16-byte records, NameTable::Records) name the records of `data_file`, read
  // from where it stands; both must outlive the stream.
  LibraryStream(formats::LibraryLayout layout, std::string_view names, files::InputFile& data_file);
  LibraryStream(const LibraryStream&) = delete;
  LibraryStream& operator=(const LibraryStream&) = delete;

  // The next graphic, named by its name record, or nullopt when the names are done or the file
  // does not hold the record whole (from then on, always nullopt). A device failure is
  // Failure(kDeviceIoError).
  std::optional<imaging::Graphic> Next() { return reader_.Next(); }

 private:
  formats::BytesSource names_;
  FileSource data_;
  formats::StopAtFirstProblem reporter_;
  formats::LibraryReader reader_;
};

}  // namespace meldix::catalogue
