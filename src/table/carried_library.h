#pragma once
// A library converted into another library format without decoding its graphics, for the
// formats whose records carry (CarriesRecords in format_table.h): the target's name file made
// alone, its data file as pieces of the source's (carried_records.h), and what reading the
// source would have said of it, so that a conversion that changes no pixel gives the same files
// and the same messages as one through graphics, holding no graphic. Pure code on bytes.
// Depends on format_table.h, carried_records.h, library_reader.h and target_naming.h.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/problem.h"
#include "formats/library_reader.h"
#include "table/format_table.h"

namespace meldix::table {

struct CarriedLibrary {
  std::size_t graphics = 0;  // the graphics both files hold whole, as the reader gives them
  std::string name_file;     // the target's, each name as StoredName makes it
  // The layouts of the source's records and of the target's, and the source's whole records
  // (a view into its data file, which must outlive it), of which ForEachDataWindow makes the
  // target's data file.
  formats::LibraryLayout from = formats::LibraryLayout::kPrintShop;
  formats::LibraryLayout to = formats::LibraryLayout::kPrintShop;
  std::string_view records;
  // Worded and ordered as the source format's reader gives them (libraries.h).
  std::vector<base::Problem> problems;
};

// The library `source` of format `from` as a library of format `to`; nullopt when a graphic
// of it needs a change of its pixels or is left out by the conversion through graphics (a shape
// that is not 88 x 52 going to Print Shop, a shape without pixels): convert it through
// graphics. REQUIRES: CarriesRecords(from, to).
std::optional<CarriedLibrary> CarryLibrary(const formats::Format& from, const formats::Format& to,
                                           const formats::SourceBytes& source);

// The records of a window: about a megabyte of a library of standard records.
inline constexpr std::size_t kCarriedWindowRecords = 2048;

// Hands the target's data file of `carried` to `write` a window of `window_records` records at
// a time, as pieces one after the other (carried_records.h: views into the source's data file
// and into constants, valid during the call), so that no list of the whole library's pieces is
// made; stops at the first nonzero that `write` returns and gives it, else 0 (EIO when the
// records are no longer those CarryLibrary looked at).
// REQUIRES: `carried` is what CarryLibrary gave; `window_records` > 0.
int ForEachDataWindow(const CarriedLibrary& carried, std::size_t window_records,
                      const std::function<int(std::span<const std::string_view>)>& write);

}  // namespace meldix::table
