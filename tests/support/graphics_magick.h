#pragma once
// GraphicsMagick as an independent reader of the pictures the program writes: whether it is
// installed, and a reader of the PBM it converts them to. Depends on the standard library and
// support/shell.h only.

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/shell.h"

namespace meldix::testing {

struct Pbm {
  int width = 0;
  int height = 0;
  std::vector<bool> black;  // row after row
};

// The whole number at `at` in a netpbm header, the blanks and comments before it passed over;
// `at` left after it.
inline int NetpbmHeaderNumber(const std::string& bytes, std::size_t& at) {
  while (at < bytes.size() &&
         (std::isspace(static_cast<unsigned char>(bytes[at])) != 0 || bytes[at] == '#')) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else {
      ++at;
    }
  }
  int value = 0;
  while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) != 0) {
    value = value * 10 + (bytes[at++] - '0');
  }
  return value;
}

// Reads a plain (P1) or raw (P4) PBM; width 0 on anything else.
inline Pbm ParsePbm(const std::string& bytes) {
  Pbm pbm;
  std::size_t at = 0;
  auto skip_space = [&] {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
  };
  auto number = [&] { return NetpbmHeaderNumber(bytes, at); };
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '1' && bytes[1] != '4')) return pbm;
  const bool raw = bytes[1] == '4';
  at = 2;
  const int width = number();
  const int height = number();
  if (raw) {
    ++at;  // the single whitespace byte before the raster
    const std::size_t line_bytes = (static_cast<std::size_t>(width) + 7) / 8;
    if (bytes.size() < at + line_bytes * static_cast<std::size_t>(height)) return pbm;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto byte = static_cast<unsigned char>(
            bytes[at + static_cast<std::size_t>(y) * line_bytes + static_cast<std::size_t>(x / 8)]);
        pbm.black.push_back(((byte >> (7 - x % 8)) & 1) != 0);
      }
    }
  } else {
    for (long i = 0; i < static_cast<long>(width) * height; ++i) {
      skip_space();
      if (at >= bytes.size()) return pbm;
      pbm.black.push_back(bytes[at++] == '1');
    }
  }
  pbm.width = width;
  pbm.height = height;
  return pbm;
}

struct Pgm {
  int width = 0;
  int height = 0;
  std::vector<int> luminance;  // 0 to 255, row after row
};

// Reads a raw PGM (P5) of at most 8 bits a sample; width 0 on anything else.
inline Pgm ParsePgm(const std::string& bytes) {
  Pgm pgm;
  std::size_t at = 2;
  auto number = [&] { return NetpbmHeaderNumber(bytes, at); };
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5') return pgm;
  const int width = number();
  const int height = number();
  const int most = number();
  ++at;
  if (most == 0 || most > 255 ||
      bytes.size() < at + static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return pgm;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
       ++i) {
    pgm.luminance.push_back(static_cast<unsigned char>(bytes[at + i]) * 255 / most);
  }
  pgm.width = width;
  pgm.height = height;
  return pgm;
}

inline bool GraphicsMagickInstalled() { return Shell("command -v gm >/dev/null 2>&1") == 0; }

// The picture at `path` as GraphicsMagick reads it (`coder` names its kind when the extension
// does not, "ART:"), converted to PBM beside it and parsed; width 0 when gm fails.
inline Pbm ReadWithGraphicsMagick(const std::string& path, const std::string& coder = "") {
  const std::string pbm_path = path + ".check.pbm";
  const std::string command = "gm convert '" + coder + path + "' 'PBM:" + pbm_path + "'";
  if (Shell(command.c_str()) != 0) return {};
  std::ifstream in(pbm_path, std::ios::binary);
  Pbm pbm =
      ParsePbm(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  std::remove(pbm_path.c_str());
  return pbm;
}

// The picture at `path` as GraphicsMagick reads it, made 8-bit grey (transparency flattened
// onto white); width 0 when gm fails.
inline Pgm ReadGreyWithGraphicsMagick(const std::string& path) {
  const std::string pgm_path = path + ".check.pgm";
  const std::string command =
      "gm convert '" + path +
      "[0]' -background white -flatten -depth 8 -colorspace gray 'PGM:" + pgm_path + "'";
  if (Shell(command.c_str()) != 0) return {};
  std::ifstream in(pgm_path, std::ios::binary);
  Pgm pgm =
      ParsePgm(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  std::remove(pgm_path.c_str());
  return pgm;
}

}  // namespace meldix::testing
