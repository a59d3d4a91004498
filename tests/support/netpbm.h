#pragma once
// netpbm (Debian `netpbm`) as an independent reader and writer of the era's picture formats
// (GEM IMG, PCX and their neighbours): whether it is installed, one of its tools run on bytes,
// and a reader of the colour pictures (PPM) it gives. Depends on the standard library and
// support/graphics_magick.h (the PBM reader), support/shell.h and support/temp_directory.h.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/graphics_magick.h"
#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::testing {

inline bool NetpbmInstalled() {
  return Shell("command -v pcxtoppm >/dev/null 2>&1 && command -v gemtopbm >/dev/null 2>&1") == 0;
}

// `command` (a netpbm tool and its options, "gemtopbm" or "ppmtopcx -8bit") run on `input` as
// its standard input: its standard output, or nullopt when it fails.
inline std::optional<std::string> RunNetpbm(const std::string& command, std::string_view input) {
  const TempDirectory temp;
  temp.Write("in", input);
  const std::string line =
      command + " < '" + temp.str() + "/in' > '" + temp.str() + "/out' 2>/dev/null";
  if (Shell(line.c_str()) != 0) return std::nullopt;
  return temp.Read("out");
}

struct Ppm {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // red, green, blue a pixel, row after row
};

// Reads a raw PPM (P6) of 8 bits a sample, or a PBM (as black and white); width 0 on anything
// else.
inline Ppm ParsePpm(const std::string& bytes) {
  Ppm ppm;
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '1' || bytes[1] == '4')) {
    const Pbm pbm = ParsePbm(bytes);
    for (const bool black : pbm.black) ppm.rgb.insert(ppm.rgb.end(), 3, black ? 0 : 255);
    ppm.width = pbm.width;
    ppm.height = pbm.height;
    return ppm;
  }
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return ppm;
  std::size_t at = 2;
  auto number = [&] { return NetpbmHeaderNumber(bytes, at); };
  const int width = number();
  const int height = number();
  const int most = number();
  ++at;
  const std::size_t samples =
      3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (most != 255 || bytes.size() < at + samples) return ppm;
  ppm.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + samples));
  ppm.width = width;
  ppm.height = height;
  return ppm;
}

// A raw PPM of `rgb` (3 x width x height samples), for a netpbm writer's input.
inline std::string WritePpm(int width, int height, const std::vector<std::uint8_t>& rgb) {
  return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
         std::string(rgb.begin(), rgb.end());
}

}  // namespace meldix::testing
