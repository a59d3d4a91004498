#pragma once
// `convert ... --image IMAGE`: the converted files carried into a disk image for an emulator,
// a fresh one or one already there. The run converts into a scratch folder first, then adds
// what it wrote to the image (each file whole, or not at all, with the type the old programs
// look for) and stages the new image, which replaces the old one only when complete: an
// interrupted run leaves the old image or the new one, never a mix. An image that cannot be
// added to (damaged, of a kind not written, nibbles) is refused before anything is converted
// and left as it was. Depends on containers/ (the writers), files/ and the command line's
// settings.

#include <functional>
#include <string>
#include <string_view>

#include "cli/command.h"
#include "cli/convert_settings.h"
#include "containers/image_writer.h"

namespace meldix::cli {

// The usage problem of --image and --image-kind / --image-size (an image name of no kind
// written, a size its kind has not, -o beside --image); empty when they agree.
std::string ImageOptionsProblem(const ImageOptions& options, bool output_given);

// What a file the conversion wrote (at `relative_path` in its output folder) is in an image:
// its folder, its name without a ProDOS type suffix, and its type: the suffix's
// ("PS.MR.SUN#065800": BIN $5800), BIN $4000 for a Newsroom photo or banner (`PH.`, `BN.`),
// TXT for a .txt, BIN $0000 for everything else.
containers::NewImageFile ImageFileFor(std::string_view relative_path, std::string bytes);

// A run of `settings` (whose `image` is given) carried out by `convert` into a scratch folder,
// then gathered into the image, with lines on the environment's error stream; the exit status.
int RunIntoImage(const ConvertSettings& settings, const Environment& environment,
                 const std::function<int(const ConvertSettings&)>& convert);

}  // namespace meldix::cli
