#pragma once
// The 2IMG wrapper (.2mg, .2img) around an Apple II image: a header, then the image's data.
//
//   offset | bytes | meaning (all LE)
//   0      | 4     | "2IMG"
//   4      | 4     | creator
//   8      | 2     | header length (64)
//   10     | 2     | version
//   12     | 4     | image format: 0 DOS order, 1 ProDOS order, 2 nibbles
//   16     | 4     | flags (bit 31 locked, bit 8: volume number valid, in bits 0-7)
//   20     | 4     | blocks (ProDOS order)
//   24     | 4     | data offset
//   28     | 4     | data length (0 in some files of ProDOS order: the blocks tell it)
//   32     | 32    | comment and creator data (offset, length), reserved
//
// Pure code; depends on container.h (its opener on apple_image.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "containers/container.h"

namespace meldix::containers {

inline constexpr std::size_t kTwoImgHeaderBytes = 64;

struct TwoImgHeader {
  std::uint32_t image_format = 0;
  std::uint32_t blocks = 0;
  std::uint32_t data_offset = 0;
  // The data's length as the header gives it (from the blocks when the field is 0).
  std::uint64_t data_length = 0;
};

// The header, or nothing when the bytes do not begin with "2IMG" and 64 bytes of header.
std::optional<TwoImgHeader> ReadTwoImgHeader(std::string_view bytes);

// A 2IMG file around `image`, an Apple II image in `order` of `blocks` blocks: the header
// (creator "MLDX", version 1, no flags, no comment), then the image.
std::string TwoImgFile(std::string_view image, AppleOrder order, std::size_t blocks);

// The 2IMG row, a wrapper: told by its signature (any name) or its extension, and opened as the
// image it wraps in the order its header gives (container.h's `wrapper` is this row). A file
// named as one without a whole header is an Apple II disk not read, with a problem.
int TellTwoImg(std::string_view bytes, std::string_view file_name);
Container OpenTwoImg(std::string_view bytes, std::string_view file_name);

}  // namespace meldix::containers
