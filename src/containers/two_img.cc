#include "containers/two_img.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace meldix::containers {

namespace {

std::uint32_t Long(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) {
    value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
  }
  return value;
}

}  // namespace

std::optional<TwoImgHeader> ReadTwoImgHeader(std::string_view bytes) {
  if (bytes.size() < kTwoImgHeaderBytes || !bytes.starts_with("2IMG")) return std::nullopt;
  TwoImgHeader header;
  header.image_format = Long(bytes, 12);
  header.blocks = Long(bytes, 20);
  header.data_offset = Long(bytes, 24);
  header.data_length = Long(bytes, 28);
  if (header.data_length == 0 && header.image_format == 1) {
    header.data_length = std::uint64_t{header.blocks} * 512;
  }
  return header;
}

}  // namespace meldix::containers
