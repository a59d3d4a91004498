#pragma once
// The targets of one conversion step (a library's two files, or one picture), written under
// temporary names and put in place under their own names only when every one of them is
// complete, without replacing anything. Until then a failure or a signal that ends the program
// removes them, and a kill leaves only hidden temporaries. Depends on base/ and the files layer.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/output_file.h"
#include "files/staged_file.h"

namespace meldix::files {

class WorkingDirectory;

class PendingTargets {
 public:
  explicit PendingTargets(WorkingDirectory& directory);
  PendingTargets(const PendingTargets&) = delete;
  PendingTargets& operator=(const PendingTargets&) = delete;
  // Not kept: closes every file (no throw) and removes it.
  ~PendingTargets();

  // Starts the target `name` (resolved as every name of the working directory), written into a
  // new temporary file beside it. Errors as for any file the program creates: missing directory
  // 76, no permission 75, read-only file system 70, no space 61, no handle 67, a name too long
  // or not valid on the host 64, a drive prefix 68, any other 57. Whether the name is taken is
  // not looked at here but when the targets are put in place. The reference stays valid for
  // this object's life.
  OutputFile& Create(std::string_view name);
  // Closes every file still open (throws on failure: then they are removed) and puts them all in
  // place. Returns false, with nothing in place and every file still complete and pending, when
  // a name was taken meanwhile (anything of that name, a link or a directory included, came into
  // being since the caller tested it): the caller asks for another name as for any taken name,
  // calls Rename and Keep again, or lets the targets go. A name the host refuses ends as Create.
  [[nodiscard]] bool Keep();
  // Target `index` (in the order of Create) is to be put in place as `name`.
  void Rename(std::size_t index, std::string_view name);
  // The name that Keep found taken: the one given to Create or Rename.
  const std::string& taken_name() const { return taken_name_; }

 private:
  // Keeps the working directory's index in step with the temporaries that went.
  void NoteTemporariesGone() noexcept;
  WorkingDirectory& directory_;
  StagedGroup group_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<OutputFile>> files_;
  std::string taken_name_;
};

}  // namespace meldix::files
