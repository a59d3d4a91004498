/*
 * Creates a directory on construction and deletes the tree on destruction, so files that the
 * helpers write by name live only as long as the object.
 */
#pragma once
// A unique temporary directory for one test, removed with everything in it afterwards, and
// helpers to put files into it and read them back as bytes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace meldix::testing {

class TempDirectory {
 public:
  TempDirectory() {
    // mkdtemp overwrites the six X's in this buffer, so `pattern` holds the real name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "meldix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // A copy's destructor would remove the directory while the original still uses it.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() {
    std::error_code ignored;
    // Gives the owner's rights back if a test took them from the directory, since remove_all could
    // not empty it otherwise; subdirectories are not changed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as an empty string; Exists tells the two apart.
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
};

}  // namespace meldix::testing
