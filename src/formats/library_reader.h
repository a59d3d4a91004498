#pragma once
// The one reading loop of both library formats: a name file of 16-byte records and its data or
// shape file (library_format.h), walked side by side, one graphic at a time, with every problem
// of the pair handed to a reporter that says whether to read on. The command line's reader
// collects them all (libraries.h); the menu's conversions stop at the first, the record the file
// does not hold whole. The loop pulls its bytes from two RecordSources, so that the same loop
// reads bytes in memory (BytesSource) and an open file record by record (the menu's
// catalogue/library_stream.h); at most one record is held at a time. Pure code: no I/O.
// Depends on graphic.h, library_format.h and problem.h.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/problem.h"
#include "imaging/graphic.h"

namespace meldix::formats {

// The bytes of one file, front to back.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Up to `count` further bytes: fewer only where the source ends, none past it.
  virtual std::string Read(std::size_t count) = 0;
  // Passes over up to `count` further bytes; returns how many there were.
  virtual std::uint64_t Skip(std::uint64_t count) = 0;
};

// Bytes in memory as a RecordSource. The bytes must outlive it.
class BytesSource final : public RecordSource {
 public:
  explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
  std::string Read(std::size_t count) override;
  std::uint64_t Skip(std::uint64_t count) override;

 private:
  std::string_view bytes_;
};

// How the data or shape file holds its records: Print Shop's 572-byte bitmaps, or
// PrintMaster/NewsMaster's self-sized shape records.
enum class LibraryLayout { kPrintShop, kPrintMaster };

class LibraryReader {
 public:
  // What the caller does with the problems of the pair.
  class Reporter {
   public:
    virtual ~Reporter() = default;
    // One problem, worded and ordered as LibraryContents (libraries.h) lists them. Returns
    // whether to read on: false, and nothing more is reported.
    virtual bool Report(const base::Problem& problem) = 0;
  };

  // Reads `names` and `data` from where they stand. All three must outlive the reader.
  // `data_offset` is where `data` begins in its file (the bytes before are a header its caller
  // reads), so that the problems count bytes of the whole file.
  LibraryReader(LibraryLayout layout, RecordSource& names, RecordSource& data, Reporter& reporter,
                std::uint64_t data_offset = 0);

  // The next graphic that both files hold whole, in library order, named as stored (the
  // 16-byte record, uncleaned); a shape keeps the size its header gives, its trailing byte
  // dropped. nullopt at the end: the first call that finds either file ended walks the rest of
  // both (while the reporter reads on) and reports the pair's problems. All graphics come before
  // any problem, so a caller that stops at the first problem gets the same graphics as one
  // that collects them all.
  std::optional<imaging::Graphic> Next();
  // As Next, but the record is passed over, its graphic not made: true for each record that
  // Next would give, false at the end (the pair's problems reported as Next reports them), so
  // that a caller can count a pair's graphics and learn its problems without decoding them.
  bool Pass();
  // As Next, but the bitmap is passed over: the graphic has its name and sizes and no rows.
  // The same graphics (but their rows) and the same problems as Next, so that a caller can
  // tell what a pair holds without decoding it.
  std::optional<imaging::Graphic> NextHeader();

 private:
  // How a read of the data file ended: a whole record, the file's end at a record's end, or a
  // record the file does not hold whole.
  enum class RecordEnd { kWhole, kEnd, kCut };
  struct DataRecord {
    RecordEnd end = RecordEnd::kEnd;
    std::optional<imaging::Graphic> graphic;  // the whole record's, when it was kept
  };
  // What ReadRecord makes of a record: nothing, its graphic's sizes alone, or its graphic.
  enum class Keep { kNothing, kSizes, kBitmap };
  // One graphic that both files hold whole, made as `keep` says; nullopt at the end.
  std::optional<imaging::Graphic> NextRecord(Keep keep);
  // The next record of the data file; its graphic (unnamed) made as `keep` says.
  DataRecord ReadRecord(Keep keep);
  // Walks the rest of both files and reports what is wrong with the pair. `data_end` is how
  // the last read of the data file ended (kWhole when the name file ended first).
  void Finish(RecordEnd data_end);

  LibraryLayout layout_;
  RecordSource& names_;
  RecordSource& data_;
  Reporter& reporter_;
  bool finished_ = false;
  std::uint64_t name_bytes_ = 0;  // read from the name file so far
  std::uint64_t data_bytes_ = 0;  // read from the data file so far
  std::size_t whole_records_ = 0;
};

// Keeps every problem.
class CollectProblems final : public LibraryReader::Reporter {
 public:
  bool Report(const base::Problem& problem) override;
  std::vector<base::Problem> problems;
};

// Keeps the first problem and stops there.
class StopAtFirstProblem final : public LibraryReader::Reporter {
 public:
  bool Report(const base::Problem& problem) override;
  std::optional<base::Problem> first;
};

}  // namespace meldix::formats
