#pragma once
// How the format readers word what is wrong with a file: one problem a sentence, to follow the
// file's name and a colon, with byte offsets and counts written with thousands separators
// ("record 13 is cut short: the file ends at byte 7,436"); and the most pixels a picture reader
// decodes. Depends on the standard library only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace meldix::base {

// A picture read, or the reason it could not be: `problem` is worded to follow the file's name
// and a colon ("the header says 88 x 52 but the file holds 1,024 bytes").
template <typename Image>
struct Read {
  std::optional<Image> image;
  std::string problem;
};

// What is wrong with a file. `in_name_file` tells which file of a library pair it is about
// (false for the data or shape file, and for a single picture).
struct Problem {
  bool in_name_file = false;
  std::string text;
};

// `count` with thousands separators and the word that goes with it: "1 byte", "1,024 bytes".
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);

// `value` in decimal with a comma between each group of three digits: 7436 -> "7,436".
std::string WithThousands(std::uint64_t value);

// The most pixels a picture may have for a reader to decode it (4,096 x 4,096; 2 MB as a
// graphic, 16 MB as a grey raster), so that what a header declares never sets how much memory
// a run takes. Every picture reader refuses larger pictures before it allocates their pixels.
inline constexpr std::uint64_t kMostPicturePixels = std::uint64_t{1} << 24;

// Empty when a picture `width` x `height` is within kMostPicturePixels; otherwise the problem
// that refuses it: "the picture is 65,535 x 65,535 pixels, more than MELDIX reads (16,777,216)".
// REQUIRES: width, height < 2^32.
std::string PixelBudgetProblem(std::uint64_t width, std::uint64_t height);

}  // namespace meldix::base
