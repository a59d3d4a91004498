/*
 * Recognises, opens and builds 2IMG files. Opening reads the header, turns away image formats
 * other than DOS or ProDOS order, caps the data length, cuts it to whole blocks and hands that
 * span to ReadAppleImage. A refusal is still a Container with a format, the wrapper row and a
 * problem that says why. TwoImgFile goes the other way and must put each field at the offset where
 * ReadTwoImgHeader looks for it.
 */
#include "containers/two_img.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/path_pieces.h"
#include "base/problem.h"
#include "containers/apple_disk.h"
#include "containers/apple_image.h"
#include "containers/container_table.h"

namespace meldix::containers {

namespace {

// The container keeps the address of `format`, so pass a row that outlives it.
Container NotRead(const ContainerFormat& format, std::string why) {
  Container image;
  image.format = &format;
  image.wrapper = &kTwoImgFile;
  image.problems.push_back({"", std::move(why)});
  return image;
}

}  // namespace

std::optional<TwoImgHeader> ReadTwoImgHeader(std::string_view bytes) {
  if (bytes.size() < kTwoImgHeaderBytes || !bytes.starts_with("2IMG")) return std::nullopt;
  TwoImgHeader header;
  header.image_format = base::LittleEndian(bytes, 12, 4);
  header.blocks = base::LittleEndian(bytes, 20, 4);
  header.data_offset = base::LittleEndian(bytes, 24, 4);
  header.data_length = base::LittleEndian(bytes, 28, 4);
  // 280 blocks give 143,360 bytes. The count is widened to 64 bits before the product, which would
  // wrap in 32 bits from 8,388,608 blocks on. A zero length in any other format stays zero.
  if (header.data_length == 0 && header.image_format == 1) {
    header.data_length = std::uint64_t{header.blocks} * 512;
  }
  return header;
}

std::string TwoImgFile(std::string_view image, AppleOrder order, std::size_t blocks) {
  std::string file = "2IMGMLDX";
  // Appends the low byte first: put(64, 2) adds 0x40, then 0x00.
  const auto put = [&file](std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) file.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(kTwoImgHeaderBytes, 2);
  put(1, 2);
  put(order == AppleOrder::kDos ? 0 : 1, 4);
  put(0, 4);
  put(order == AppleOrder::kProdos ? static_cast<std::uint32_t>(blocks) : 0, 4);
  put(kTwoImgHeaderBytes, 4);
  put(static_cast<std::uint32_t>(image.size()), 4);
  // The fields above end at byte 32; the zeros fill the header up to 64, the data offset just
  // written.
  file.resize(kTwoImgHeaderBytes, '\0');
  file += image;
  return file;
}

int TellTwoImg(std::string_view bytes, std::string_view file_name) {
  if (bytes.starts_with("2IMG")) return kByMagic;
  const std::string extension = base::FoldedExtension(file_name);
  return extension == "2mg" || extension == "2img" ? kByName : 0;
}

Container OpenTwoImg(std::string_view bytes, std::string_view /*file_name*/) {
  const std::optional<TwoImgHeader> header = ReadTwoImgHeader(bytes);
  if (!header) {
    return NotRead(kAppleDisk, bytes.starts_with("2IMG")
                                   ? "its 2IMG header is cut short: the file ends at byte " +
                                         base::WithThousands(bytes.size()) + " of 64"
                                   : "it is named as a 2IMG file but has no 2IMG header");
  }
  if (header->image_format == 2) {
    return NotRead(kNibbleImage,
                   "a nibble image (the disk's raw tracks): not read, only images of sectors are");
  }
  if (header->image_format > 2) {
    return NotRead(kAppleDisk, "its header names image format " +
                                   std::to_string(header->image_format) +
                                   ", not 0 (DOS order), 1 (ProDOS order) or 2 (nibbles)");
  }
  std::vector<ContainerProblem> problems;
  std::uint64_t length = header->data_length;
  // Capped before the cast and the rounding below, so a huge length in the header never reaches
  // them.
  if (length > kLargestProdosBytes) {
    problems.push_back({"", "its header gives " + base::WithThousands(length) +
                                " bytes of data, more than a ProDOS volume holds: only the first " +
                                base::WithThousands(kLargestProdosBytes) + " are read"});
    length = kLargestProdosBytes;
  }
  // Drops a partial last block: with blocks of 512 bytes, a length of 1,000 becomes 512.
  const std::size_t size_bytes =
      static_cast<std::size_t>(length) / kAppleBlockBytes * kAppleBlockBytes;
  // The DOS-order test uses the rounded size, so a 5.25" image with a few stray bytes counted in
  // its length still passes.
  Container image =
      header->image_format == 0 && size_bytes != kApple525Bytes
          ? NotRead(kAppleDisk, "its header says DOS order for " + base::WithThousands(length) +
                                    " bytes of data: only 5.25\" images (143,360 bytes) are kept "
                                    "in DOS order")
          : ReadAppleImage(bytes, {header->data_offset, size_bytes}, size_bytes,
                           {header->image_format == 0 ? AppleOrder::kDos : AppleOrder::kProdos});
  image.wrapper = &kTwoImgFile;
  // Problems of the header go in front of those ReadAppleImage found.
  image.problems.insert(image.problems.begin(), problems.begin(), problems.end());
  return image;
}

}  // namespace meldix::containers
