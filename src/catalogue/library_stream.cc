/*
 * Joins an open file to the library reading loop by passing its reads and skips straight to the
 * file.
 */
#include "catalogue/library_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/input_file.h"
#include "formats/library_reader.h"

namespace meldix::catalogue {

std::string FileSource::Read(std::size_t count) { return file_.Read(count); }

std::uint64_t FileSource::Skip(std::uint64_t count) { return file_.Skip(count); }

// `reader_` is given the three members before it, so it must stay declared last: members are
// initialised in the order of declaration.
LibraryStream::LibraryStream(formats::LibraryLayout layout, std::string_view names,
                             files::InputFile& data_file)
    : names_(names), data_(data_file), reader_(layout, names_, data_, reporter_) {}

}  // namespace meldix::catalogue
