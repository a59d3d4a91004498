#include "files/pending_targets.h"

#include <cerrno>

#include "base/error.h"
#include "files/host_errors.h"
#include "files/working_directory.h"

namespace meldix::files {
namespace {

// What renaming into place says when anything of the final name is there already: EEXIST, or
// for a directory of that name ENOTEMPTY or EISDIR on some file systems, and ELOOP for a
// symbolic link met where a file was to be.
bool NameWasTaken(int error) {
  return error == EEXIST || error == ENOTEMPTY || error == EISDIR || error == ELOOP;
}

}  // namespace

// Named temporaries: the working directory's index holds them while they are written.
PendingTargets::PendingTargets(WorkingDirectory& directory)
    : directory_(directory), group_(Staging::kNamed) {}

PendingTargets::~PendingTargets() {
  for (const std::unique_ptr<OutputFile>& file : files_) file->Abandon();
  NoteTemporariesGone();
}

void PendingTargets::NoteTemporariesGone() noexcept {
  std::vector<std::string> temporaries;
  for (std::size_t index = 0; index < group_.size(); ++index) {
    temporaries.push_back(group_.temporary_path(index));
  }
  group_.Discard();
  for (const std::string& temporary : temporaries) directory_.NoteChange(temporary, false);
}

OutputFile& PendingTargets::Create(std::string_view name) {
  const std::string host_path = directory_.TargetPath(name);
  names_.reserve(names_.size() + 1);
  files_.reserve(files_.size() + 1);
  auto file = std::unique_ptr<OutputFile>(new OutputFile(&group_, -1));
  int fd = -1;
  if (const int error = group_.Add(host_path, &fd); error != 0) {
    throw base::Failure(CreatingError(error, host_path));
  }
  file->fd_ = fd;
  directory_.NoteChange(group_.temporary_path(group_.size() - 1), true);
  names_.emplace_back(name);
  files_.push_back(std::move(file));
  return *files_.back();
}

void PendingTargets::Rename(std::size_t index, std::string_view name) {
  group_.SetFinalPath(index, directory_.TargetPath(name));
  names_[index] = std::string(name);
}

bool PendingTargets::Keep() {
  for (const std::unique_ptr<OutputFile>& file : files_) file->Close();
  // A name that came into being in another case is as taken as the same name: renaming cannot
  // see it, the index can.
  for (std::size_t index = 0; index < group_.size(); ++index) {
    if (directory_.NameTaken(names_[index])) {
      taken_name_ = names_[index];
      return false;
    }
  }
  std::vector<std::pair<std::string, std::string>> moves;  // temporary, final
  for (std::size_t index = 0; index < group_.size(); ++index) {
    moves.emplace_back(group_.temporary_path(index), group_.final_path(index));
  }
  std::string failed_path;
  const int error = group_.TryPlace(Placement::kNew, &failed_path);
  if (error == 0) {
    for (const auto& [temporary, final_path] : moves) {
      directory_.NoteChange(temporary, false);
      directory_.NoteChange(final_path, true);
    }
    return true;
  }
  if (NameWasTaken(error)) {
    for (std::size_t index = 0; index < moves.size(); ++index) {
      if (moves[index].second == failed_path) taken_name_ = names_[index];
    }
    return false;
  }
  NoteTemporariesGone();
  throw base::Failure(CreatingError(error, failed_path));
}

}  // namespace meldix::files
