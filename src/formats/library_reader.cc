/*
 * Walks a name file and a data file in step and hands out a graphic only when both hold its record
 * whole. Next, NextHeader and Pass take one name and then one data record through ReadRecord, and
 * differ in how much of the record they keep. The first short read on either side leads to Finish,
 * which goes through what is left of the pair and reports the damage in a fixed order. The byte
 * and record counts kept along the way supply the positions and totals in those reports, so a new
 * read or skip must be added to them too.
 */
#include "formats/library_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/problem.h"
#include "formats/library_format.h"
#include "imaging/graphic.h"

namespace meldix::formats {
namespace {

std::string RecordsText(std::size_t first, std::size_t last) {
  if (first == last) return "record " + base::WithThousands(first) + " is";
  return "records " + base::WithThousands(first) + " to " + base::WithThousands(last) + " are";
}

std::string GraphicsText(std::size_t count) {
  return base::WithThousands(count) + (count == 1 ? " graphic" : " graphics");
}

}  // namespace

// Trimming the view from the front is what moves the reading position; at the end this gives an
// empty string.
std::string BytesSource::Read(std::size_t count) {
  const std::size_t take = std::min(count, bytes_.size());
  std::string bytes(bytes_.substr(0, take));
  bytes_.remove_prefix(take);
  return bytes;
}

std::uint64_t BytesSource::Skip(std::uint64_t count) {
  // The minimum is taken in 64 bits before the cast, so that a huge count, such as the one Finish
  // passes, is not truncated first.
  const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size()));
  bytes_.remove_prefix(take);
  return take;
}

LibraryReader::LibraryReader(LibraryLayout layout, RecordSource& names, RecordSource& data,
                             Reporter& reporter, std::uint64_t data_offset)
    : layout_(layout), names_(names), data_(data), reporter_(reporter), data_bytes_(data_offset) {}

std::optional<imaging::Graphic> LibraryReader::Next() { return NextRecord(Keep::kBitmap); }

std::optional<imaging::Graphic> LibraryReader::NextHeader() { return NextRecord(Keep::kSizes); }

std::optional<imaging::Graphic> LibraryReader::NextRecord(Keep keep) {
  if (finished_) return std::nullopt;
  std::string name = names_.Read(imaging::kNameRecordBytes);
  name_bytes_ += name.size();
  // A short name, even an empty one, ends the pair. No data was read for it, hence kWhole, which
  // tells Finish to count the records left there.
  if (name.size() < imaging::kNameRecordBytes) {
    Finish(RecordEnd::kWhole);
    return std::nullopt;
  }
  DataRecord record = ReadRecord(keep);
  if (record.end != RecordEnd::kWhole) {
    Finish(record.end);
    return std::nullopt;
  }
  ++whole_records_;
  // A whole record read with kBitmap or kSizes has a graphic, so the dereference holds; with
  // kNothing it would not.
  record.graphic->name = std::move(name);
  return std::move(record.graphic);
}

bool LibraryReader::Pass() {
  if (finished_) return false;
  const std::uint64_t name_bytes = names_.Skip(imaging::kNameRecordBytes);
  name_bytes_ += name_bytes;
  if (name_bytes < imaging::kNameRecordBytes) {
    Finish(RecordEnd::kWhole);
    return false;
  }
  const RecordEnd end = ReadRecord(Keep::kNothing).end;
  if (end != RecordEnd::kWhole) {
    Finish(end);
    return false;
  }
  ++whole_records_;
  return true;
}

LibraryReader::DataRecord LibraryReader::ReadRecord(Keep keep) {
  // A Print Shop record is all bitmap; a shape record's header says how many bytes follow it.
  std::size_t body_bytes = kPrintShopRecordBytes;
  ShapeHeader header;
  const bool shape = layout_ == LibraryLayout::kPrintMaster;
  if (shape) {
    const std::string header_bytes = data_.Read(kShapeHeaderBytes);
    data_bytes_ += header_bytes.size();
    // No header byte at all means the file ended between records; one to three bytes are a record
    // begun and cut.
    if (header_bytes.empty()) return {RecordEnd::kEnd, std::nullopt};
    if (header_bytes.size() < kShapeHeaderBytes) return {RecordEnd::kCut, std::nullopt};
    header = ShapeHeader::FromBytes(header_bytes);
    // For 2 bytes by 3 rows this is 11 - 4 = 7: the bitmap and the trailing byte. It is at least
    // 1.
    body_bytes = header.RecordBytes() - kShapeHeaderBytes;
  }
  if (keep != Keep::kBitmap) {
    const std::uint64_t skipped = data_.Skip(body_bytes);
    data_bytes_ += skipped;
    if (skipped == body_bytes) {
      if (keep == Keep::kNothing) return {RecordEnd::kWhole, std::nullopt};
      return {RecordEnd::kWhole, shape ? ShapeGraphic({}, header, {}) : PrintShopGraphic({}, {})};
    }
    // Once its header is read, a shape is cut even if nothing follows; a Print Shop record without
    // a byte was never begun.
    return {skipped == 0 && !shape ? RecordEnd::kEnd : RecordEnd::kCut, std::nullopt};
  }
  std::string body = data_.Read(body_bytes);
  data_bytes_ += body.size();
  if (body.size() < body_bytes) {
    return {body.empty() && !shape ? RecordEnd::kEnd : RecordEnd::kCut, std::nullopt};
  }
  if (!shape) return {RecordEnd::kWhole, PrintShopGraphic({}, std::move(body))};
  body.resize(header.BitmapBytes());  // the trailing byte dropped
  return {RecordEnd::kWhole, ShapeGraphic({}, header, std::move(body))};
}

void LibraryReader::Finish(RecordEnd data_end) {
  // Set before any report, so that later calls report nothing again even if the reporter stops the
  // walk early.
  finished_ = true;
  if (data_end != RecordEnd::kWhole) {
    name_bytes_ += names_.Skip(std::numeric_limits<std::uint64_t>::max());
  }
  // Whole names only: 35 bytes give 2, and the 3 left over are a cut third record.
  const std::size_t names = name_bytes_ / imaging::kNameRecordBytes;
  if (name_bytes_ % imaging::kNameRecordBytes != 0 &&
      !reporter_.Report({true, RecordsText(names + 1, names + 1) +
                                   " cut short: the file ends at byte " +
                                   base::WithThousands(name_bytes_)})) {
    return;
  }
  // Runs only when the names ended first; otherwise the data file is already at its end.
  while (data_end == RecordEnd::kWhole) {
    data_end = ReadRecord(Keep::kNothing).end;
    if (data_end == RecordEnd::kWhole) ++whole_records_;
  }
  const std::string end = "the file ends at byte " + base::WithThousands(data_bytes_);
  // Names beyond a cut record are not reported missing as well: 3 names with 672 bytes of Print
  // Shop data report record 2 alone.
  if (data_end == RecordEnd::kCut) {
    if (!reporter_.Report(
            {false, RecordsText(whole_records_ + 1, whole_records_ + 1) + " cut short: " + end})) {
      return;
    }
  } else if (whole_records_ < names) {
    if (!reporter_.Report({false, RecordsText(whole_records_ + 1, names) + " missing: " + end})) {
      return;
    }
  }
  // Possible only when the loop above met whole records without a name, since every earlier one
  // was paired with a name.
  if (whole_records_ > names) {
    const std::string_view data_word = layout_ == LibraryLayout::kPrintShop ? "data" : "shape";
    reporter_.Report({true, "it names " + GraphicsText(names) + " but the " +
                                std::string(data_word) + " file holds " +
                                base::WithThousands(whole_records_)});
  }
}

bool CollectProblems::Report(const base::Problem& problem) {
  problems.push_back(problem);
  return true;
}

// Returning false makes Finish return at once, so `first` is not overwritten by a later problem.
bool StopAtFirstProblem::Report(const base::Problem& problem) {
  first = problem;
  return false;
}

}  // namespace meldix::formats
