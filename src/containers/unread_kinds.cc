/*
 * Recognises nibble and WOZ images and opens each as a container that holds only its format and
 * one problem. The openers ignore both arguments, so damaged or empty files get the same answer.
 */
#include "containers/unread_kinds.h"

#include <string>
#include <string_view>
#include <utility>

#include "base/path_pieces.h"
#include "containers/container_table.h"

namespace meldix::containers {

namespace {

Container NotRead(const ContainerFormat& format, std::string why) {
  Container image;
  // Kept by address: `format` must outlive the container.
  image.format = &format;
  image.problems.push_back({"", std::move(why)});
  return image;
}

}  // namespace

int TellNibbles(std::string_view /*bytes*/, std::string_view file_name) {
  return base::HasExtension(file_name, "nib") ? kByName : 0;
}

Container OpenNibbles(std::string_view /*bytes*/, std::string_view /*file_name*/) {
  return NotRead(kNibbleImage,
                 "a nibble image (the disk's raw tracks): not read, only images of sectors are");
}

int TellWoz(std::string_view bytes, std::string_view file_name) {
  // The signature is tested before the name, so a WOZ image named "disk.nib" still gives kByMagic
  // here.
  if (bytes.starts_with("WOZ1") || bytes.starts_with("WOZ2")) return kByMagic;
  return base::HasExtension(file_name, "woz") ? kByName : 0;
}

Container OpenWoz(std::string_view /*bytes*/, std::string_view /*file_name*/) {
  return NotRead(kWozImage,
                 "a WOZ image (the disk's raw tracks): not read, only images of sectors are");
}

}  // namespace meldix::containers
