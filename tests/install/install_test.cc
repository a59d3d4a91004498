#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/shell.h"
#include "support/temp_directory.h"

namespace meldix::testing {
namespace {

// What `command` writes on standard output (run by the shell).
std::string Output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  std::size_t length = 0;
  while ((length = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    output.append(buffer.data(), length);
  }
  ::pclose(pipe);
  return output;
}

TEST(Install, PutsTheProgramItsManualPageAndItsCompletionUnderThePrefix) {
  TempDirectory prefix;
  const std::string command = "cmake --install '" + std::string(MELDIX_BUILD_DIR) + "' --prefix '" +
                              prefix.str() + "' >/dev/null";
  ASSERT_EQ(Shell(command.c_str()), 0) << command;
  const std::filesystem::path root = prefix.str();
  EXPECT_TRUE(std::filesystem::exists(root / "bin/meldix"));
  EXPECT_EQ(Output("'" + (root / "bin/meldix").string() + "' --version"), "meldix 1.0\n");
  EXPECT_TRUE(std::filesystem::exists(root / "share/bash-completion/completions/meldix"));
  if (!MELDIX_MANUAL_PAGE) GTEST_SKIP() << "help2man is not installed: no manual page is made";
  const std::string page = prefix.Read("share/man/man1/meldix.1");
  EXPECT_NE(page.find(".SH NAME"), std::string::npos);
  // The page holds each command's options, not only the program's.
  EXPECT_NE(page.find("meldix convert"), std::string::npos);
  EXPECT_NE(page.find("--dither"), std::string::npos);
  // Read at 80 columns, no line is wider.
  if (Shell("command -v man >/dev/null") != 0) return;
  const std::string shown = Output("MANWIDTH=80 MAN_KEEP_FORMATTING= man -l '" +
                                   (root / "share/man/man1/meldix.1").string() + "' 2>/dev/null");
  EXPECT_NE(shown.find("EXIT STATUS"), std::string::npos);
  std::size_t start = 0;
  while (start < shown.size()) {
    const std::size_t end = std::min(shown.find('\n', start), shown.size());
    const std::string line = shown.substr(start, end - start);
    // Characters, not bytes: the page may hold UTF-8 quotes and dashes.
    const auto characters = std::count_if(line.begin(), line.end(), [](char byte) {
      return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    });
    EXPECT_LE(characters, 80) << line;
    start = end + 1;
  }
}

// The words the completion offers for a command line whose last word is being typed, in
// `folder`, with whatever it writes on standard error.
std::string Completions(const std::string& words, const std::string& folder = ".") {
  const std::filesystem::path binary_dir = std::filesystem::path(MELDIX_BINARY).parent_path();
  return Output(
      "cd '" + folder + "' && PATH='" + binary_dir.string() +
      "':\"$PATH\" bash --norc --noprofile -c '. " + MELDIX_COMPLETION + "; COMP_WORDS=(" + words +
      "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _meldix; echo \"${COMPREPLY[*]}\"' 2>&1");
}

TEST(Completion, OffersTheCommandsOptionsAndKindsTheProgramNames) {
  if (Shell("bash -c true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  struct Case {
    std::string words;
    std::string offered;
  };
  // The kinds are the ones `convert --help` names (a key and its short alias each), in order.
  std::string kinds;
  std::string kinds_with_p;
  const std::string help = Output("'" + std::string(MELDIX_BINARY) + "' convert --help");
  const std::size_t line = help.find("KINDS: ");
  ASSERT_NE(line, std::string::npos) << help;
  std::string listed = help.substr(line + 7, help.find('\n', line) - line - 7);
  for (char& c : listed) {
    if (c == ',' || c == '(' || c == ')') c = ' ';
  }
  std::istringstream words(listed);
  for (std::string word; words >> word;) {
    if (word == "or") continue;
    kinds += (kinds.empty() ? "" : " ") + word;
    if (word.starts_with("p")) kinds_with_p += (kinds_with_p.empty() ? "" : " ") + word;
  }
  EXPECT_TRUE(kinds.starts_with("printshop ps printmaster pm art png")) << kinds;
  const Case cases[] = {
      {"meldix \"\"", "list convert show sheet --help --version\n"},
      {"meldix co", "convert\n"},
      {"meldix convert x --to \"\"", kinds + "\n"},
      {"meldix convert x -t p", kinds_with_p + "\n"},
      {"meldix convert x --fit \"\"", "scale crop\n"},
      {"meldix convert x --platform \"\"", "apple2 c64\n"},
      {"meldix sheet x --paper \"\"", "a4 letter\n"},
      {"meldix show x --mode b", "braille blocks\n"},
      {"meldix convert x --di", "--dither\n"},
      {"meldix list --j", "--json --jobs\n"},
      // Files and folders after anything that is no option name, a word of pattern characters
      // too.
      {"meldix convert x \"--[a\" c", "cat.png\n"},
      {"meldix convert x -o a", "apple2\n"},
  };
  TempDirectory folder;
  folder.Write("cat.png", "");
  std::filesystem::create_directory(folder.path() / "apple2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(Completions(c.words, folder.str()), c.offered);
  }
  // Only names are marked as names (a folder then gains its slash): a kind named as a folder
  // is offered as the kind.
  EXPECT_EQ(Output("bash --norc --noprofile -c '. " + std::string(MELDIX_COMPLETION) +
                   "; complete -p meldix'"),
            "complete -F _meldix meldix\n");
}

}  // namespace
}  // namespace meldix::testing
