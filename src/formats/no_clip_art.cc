// Files that hold no clip art, told by type suffix, size and name.

#include "formats/no_clip_art.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "formats/apple2_graphic.h"
#include "formats/format.h"
#include "formats/printshop_gs.h"
#include "formats/prodos_type.h"

namespace meldix::formats {
namespace {}  // namespace

std::optional<std::string> DescribeNoClipArt(std::string_view bytes, std::string_view file_name) {
  const ProdosName split = SplitProdosName(file_name);
  if (base::StartsWithNoCase(split.name, "PN.")) return "a Newsroom text panel";
  if (base::StartsWithNoCase(split.name, "PG.")) return "a Newsroom page layout";
  if (!split.type) return std::nullopt;
  const ProdosType type = *split.type;
  if (type.file_type == kPrintShopGsType && type != kGsSingleColourType &&
      type != kPrintShopGsColourType) {
    std::string aux = ProdosSuffix(type).substr(3);
    for (char& digit : aux) digit = base::AsciiUpper(digit);
    return "a Print Shop GS border, pattern or font (type $F8/$" + aux + ")";
  }
  if (type.file_type == kProdosBinType && bytes.size() == kApple2SmallBinBytes) {
    return "an Apple II Print Shop border or font (a BIN file of 148 bytes)";
  }
  return std::nullopt;
}

int IdentifyNoClipArt(std::string_view bytes, std::string_view file_name) {
  if (!DescribeNoClipArt(bytes, file_name)) return 0;
  // A type suffix is the file system's word; a `PN.` or `PG.` prefix is only a name, which any
  // graphic may be given ("PN.ART"): a little more than an extension, less than any content.
  return SplitProdosName(file_name).type ? kBySignature : kByExtension + 2;
}

namespace {

// A file that holds no clip art: its one problem says what it is.
void ReadNoClipArt(const SourceBytes& source, ReadSink& sink) {
  std::optional<std::string> what = DescribeNoClipArt(source.first, source.file_name);
  sink.Fault(base::Problem{false, what ? std::move(*what) : "holds no clip art"});
}

constexpr Reader kNoClipArtReader{.identify = IdentifyNoClipArt, .read = ReadNoClipArt};

}  // namespace

constexpr Format kNoClipArtFormat{
    .key = "no-clip-art",
    .title = "no clip art",
    .holds = Holds::kNoClipArt,
    .reader = &kNoClipArtReader,
};

}  // namespace meldix::formats
