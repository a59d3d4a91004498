#pragma once
// The pieces of a file's name that every layer asks for: the name in its folder, and its
// extension, by one rule. A path's separators are '/' and '\' (DOS names reach the menu program
// with either); the extension is what follows the name's last '.', compared without ASCII case,
// and a name whose only '.' is its first byte (".profile", ".po") has none, as on the host. Pure
// code on byte strings; depends on the standard library only.

#include <string>
#include <string_view>

namespace meldix::base {

// The part of `path` after its last '/' or '\' (all of it when there is none): the name of the
// file in its folder. A drive prefix ("A:CLIP") is no separator.
std::string_view FileNamePart(std::string_view path);

// The extension of `path`'s file name in ASCII lower case, without its dot: "nam" for
// "clips/GRBIRTH.NAM"; empty when the name has none ("README", ".po", "a.b/c").
std::string FoldedExtension(std::string_view path);

// `path` without its file name's extension and that dot ("clips/GRBIRTH" for
// "clips/GRBIRTH.NAM"); `path` itself when the name has none.
std::string_view WithoutExtension(std::string_view path);

// True when `path`'s file name has the extension `folded_extension` (lower case, no dot).
bool HasExtension(std::string_view path, std::string_view folded_extension);

}  // namespace meldix::base
