#include "catalogue/selection.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/dos_name.h"
#include "files/working_directory.h"
#include "formats/libraries.h"
#include "naming/target_naming.h"
#include "table/format_table.h"

namespace meldix::catalogue {
namespace {

constexpr std::size_t kFoundNameBytes = 12;
constexpr std::size_t kListEntryColumns = 16;
constexpr std::size_t kExtensionBytes = 4;  // the dot and three letters

// What differs between the Print Shop and the PrintMaster selection; the files' extensions and
// the name prefix come from the library's row of the format table.
struct SelectionTexts {
  formats::LibraryLayout layout;
  std::string_view header;
  std::string_view no_library_message;
  std::string_view prompt;
  bool search_data_file;  // the listing searches the data file (Print Shop), else the name file
};

constexpr SelectionTexts kPrintShopTexts{
    formats::LibraryLayout::kPrintShop,
    "The following Print Shop Libraries are on this directory:",
    "No Print Shop Libraries on this directory",
    "Enter name of Print Shop library to convert",
    true,
};

constexpr SelectionTexts kPrintMasterTexts{
    formats::LibraryLayout::kPrintMaster,
    "The following PrintMaster/NewsMaster Libraries are on this directory:",
    "No PrintMaster/NewsMaster Libraries on this directory",
    "Enter name of PrintMaster/NewsMaster library to convert",
    false,
};

// The search of the listing: the prefix, then '*' to eight characters, then the extension of
// the file searched ("gr******.dat", "********.sdr").
std::string SearchPattern(const SelectionTexts& texts) {
  const formats::Format& format = formats::LibraryFormat(texts.layout);
  const std::string_view prefix = format.naming.library_prefix;
  return std::string(prefix) + std::string(naming::kDosStemBytes - prefix.size(), '*') +
         naming::PairExtension(format, !texts.search_data_file);
}

// The listing: five 16-column entries to a row, in the order the search delivers them.
// Returns false (after the no-library message) when nothing matches.
bool ListLibraries(Session& session, const SelectionTexts& texts) {
  console::Console& console = session.console;
  files::DirectorySearch search(session.directory);
  if (!search.FindFirst(SearchPattern(texts))) {
    console.PrintLine(texts.no_library_message);
    return false;
  }
  do {
    // The found name goes over the start of 12 blanks; a long host name is taken whole.
    std::string found(kFoundNameBytes, ' ');
    const std::string& name = search.FoundName();
    if (name.size() <= found.size()) {
      found.replace(0, name.size(), name);
    } else {
      found = name;
    }
    console.PrintItem(FormatListEntry(found));
  } while (search.FindNext());
  return true;
}

// The steps common to the three selections; `base` is empty unless a library was chosen.
// `name_path` and `data_path` change only when the answer is not empty.
SelectionEnd SelectLibrary(Session& session, const SelectionTexts& texts, std::string& base,
                           std::string& name_path, std::string& data_path) {
  console::Console& console = session.console;
  console.PrintLine("");
  console.PrintLine(texts.header);
  console.PrintLine("");
  if (!ListLibraries(session, texts)) {
    base.clear();
    return SelectionEnd::kNoLibrary;
  }
  console.PrintLine("");
  console.PrintLine("");
  console.PrintLine(texts.prompt);
  base = console.InputLine();
  if (base.empty()) return SelectionEnd::kCancelled;
  const formats::Format& format = formats::LibraryFormat(texts.layout);
  name_path = naming::PairFileName(format, base, /*name_file=*/true);
  data_path = naming::PairFileName(format, base, /*name_file=*/false);
  // The data or shape file is tested too: a conversion must never find its source half there.
  if (files::FileExists(session.directory, name_path) &&
      files::FileExists(session.directory, data_path)) {
    return SelectionEnd::kChosen;
  }
  console.PrintLine("File does not exist");
  base.clear();
  return SelectionEnd::kNoLibrary;
}

}  // namespace

std::string FormatListEntry(std::string_view entry) {
  std::string formatted(entry);
  while (!formatted.empty() && formatted.back() == ' ') formatted.pop_back();
  formatted.resize(formatted.size() > kExtensionBytes ? formatted.size() - kExtensionBytes : 0);
  if (formatted.size() < kListEntryColumns) formatted.resize(kListEntryColumns, ' ');
  return formatted;
}

bool PairTaken(files::WorkingDirectory& directory, std::string_view name_path,
               std::string_view data_path) {
  return directory.NameTaken(name_path) || directory.NameTaken(data_path);
}

std::string PrintShopTargetBase(std::string_view base) {
  return naming::LibraryTargetBase(&formats::LibraryFormat(formats::LibraryLayout::kPrintMaster),
                                   formats::LibraryFormat(formats::LibraryLayout::kPrintShop),
                                   base);
}

SelectionEnd SelectPrintShopLibrary(Session& session) {
  Selection& selection = session.selection;
  return SelectLibrary(session, kPrintShopTexts, selection.PrintShopBase, selection.PsNamPath,
                       selection.PsDatPath);
}

SelectionEnd SelectPrintMasterLibrary(Session& session) {
  Selection& selection = session.selection;
  return SelectLibrary(session, kPrintMasterTexts, selection.PrintMasterBase, selection.PmSdrPath,
                       selection.PmShpPath);
}

SelectionEnd SelectPrintMasterForPrintShop(Session& session) {
  Selection& selection = session.selection;
  const SelectionEnd source = SelectLibrary(session, kPrintMasterTexts, selection.PrintMasterBase,
                                            selection.PmSdrPath, selection.PmShpPath);
  if (source != SelectionEnd::kChosen) return source;
  console::Console& console = session.console;
  files::WorkingDirectory& directory = session.directory;
  // A new answer replaces the base name but not the source paths. An empty answer names the
  // target "gr" like any other; when that is free, the empty base tells the caller to stop.
  for (;;) {
    const std::string target = PrintShopTargetBase(selection.PrintMasterBase);
    const formats::Format& print_shop = formats::LibraryFormat(formats::LibraryLayout::kPrintShop);
    selection.NewNamPath = naming::PairFileName(print_shop, target, /*name_file=*/true);
    selection.NewDatPath = naming::PairFileName(print_shop, target, /*name_file=*/false);
    if (!PairTaken(directory, selection.NewNamPath, selection.NewDatPath)) {
      return selection.PrintMasterBase.empty() ? SelectionEnd::kCancelled : SelectionEnd::kChosen;
    }
    console.PrintLine("\a");
    console.PrintItem("Print Shop Library file ");
    console.PrintItem(target);
    console.PrintLine(" exists.");
    console.PrintLine("Enter new name");
    selection.PrintMasterBase = console.InputLine();
  }
}

}  // namespace meldix::catalogue
