#include "convert/target_names.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "files/dos_name.h"

namespace meldix::convert {
namespace {

// The characters a Print Shop library name carries in front ("gr") and that the PrintMaster
// library made from it leaves out.
constexpr std::size_t kPrintShopPrefixBytes = 2;
// DOS's eight characters before the extension.
constexpr std::size_t kFileNameStemBytes = 8;
constexpr std::size_t kExtensionLetters = 3;

std::size_t FileNameStart(std::string_view path) {
  return path.size() - files::FileNamePart(path).size();
}

}  // namespace

std::string PrintMasterTargetBase(std::string_view print_shop_base) {
  // Only the file-name part counts: the target is written to the working directory, whatever
  // directory the source was typed with.
  std::string_view name = files::FileNamePart(print_shop_base);
  if (name.size() <= kPrintShopPrefixBytes) return std::string(name);
  return std::string(name.substr(kPrintShopPrefixBytes));
}

std::string TypedTargetPath(std::string_view answer, std::string_view extension,
                            std::string_view companion_extension, std::string_view prefix) {
  for (std::string_view typed : {extension, companion_extension}) {
    if (files::EndsWithExtension(answer, typed)) {
      answer.remove_suffix(typed.size());
      break;
    }
  }
  std::string path(answer);
  path.append(extension);
  const std::size_t name_start = FileNameStart(path);
  if (std::string_view(path).substr(name_start, prefix.size()) != prefix) {
    path.insert(name_start, prefix);
  }
  const std::size_t stem_bytes = path.size() - extension.size() - name_start;
  if (stem_bytes > kFileNameStemBytes) {
    path.erase(name_start + kFileNameStemBytes, stem_bytes - kFileNameStemBytes);
  }
  return path;
}

std::string CompanionPath(std::string_view path, std::string_view extension) {
  std::string companion(path.substr(0, path.size() - kExtensionLetters));
  companion.append(extension);
  return companion;
}

}  // namespace meldix::convert
