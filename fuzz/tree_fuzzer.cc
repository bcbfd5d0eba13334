// tree_fuzzer.cc: the collection finder and the -x writer over a folder tree held in memory,
// made from the input: folders, files under archive and image names, links (to what is there,
// to the folder above, to nowhere, to themselves), special files, unreadable folders, and
// changes made to a folder between its listing and what is read of it.
//
// Input layout: byte 0 the options (bit 0 follow links; bits 1-2 the -x form); then steps of
// one kind byte and its operands, each taken modulo what it picks from:
//   0 folder  parent, name          1 file     parent, name, suffix, size
//   2 link    parent, name, target  3 special  parent, name
//   4 the last thing made is unreadable
//   5 after folder F is listed, thing T is removed, renamed, or swapped for a link to out's parent
// Beyond "no crash": nothing is left held or open; under -x nothing that stood before changes,
// and every new file lies under out/ through real folders only, never through a link.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/memory_host.h"
#include "scan/collection_finder.h"
#include "scan/extract_output.h"

namespace {

using morvex::MemoryFile;

struct Input {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  uint8_t Next() { return at < size ? data[at++] : 0; }
};

std::string Name(Input& input) {
  static const char* const kSuffixes[] = {"", ".$Z", ".$Z0", ".$Z1", ".trd", ".scl", ".$C", ".zip"};
  std::string name;
  const int length = 1 + input.Next() % 6;
  for (int i = 0; i < length; ++i) {
    const char c = static_cast<char>(input.Next());
    name += c == '/' || c == '\0' ? '_' : c;
  }
  if (name == "." || name == "..") name += "_";
  return name + kSuffixes[input.Next() % 8];
}

struct Change {
  std::string folder;
  std::size_t thing = 0;
  int how = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  if (size < 1) return 0;
  Input input{data, size};
  const uint8_t options = input.Next();
  std::vector<MemoryFile> files{{"c", {}, true}, {"out", {}, true}, {"victim", {7}, false}};
  std::vector<std::string> folders{"c", "out"};
  std::vector<Change> changes;
  for (int step = 0; step < 64 && input.at < size; ++step) {
    const int kind = input.Next() % 6;
    const std::string parent = folders[input.Next() % folders.size()];
    if (kind == 4) {
      files.back().unreadable = true;
      continue;
    }
    if (kind == 5) {
      changes.push_back(
          Change{folders[input.Next() % folders.size()], input.Next(), input.Next() % 3});
      continue;
    }
    MemoryFile made{parent + "/" + Name(input), {}, kind == 0};
    if (kind == 1) made.bytes.assign(input.Next() * 9u, static_cast<uint8_t>(step));
    if (kind == 2) {
      static const char* const kTargets[] = {"..", ".", "nowhere", "/victim", "/out", "/c"};
      const uint8_t pick = input.Next();
      made.linkTo = pick % 2 == 0 ? files[pick % files.size()].name : kTargets[pick % 6];
      if (made.linkTo[0] != '/' && pick % 2 == 0) made.linkTo = "/" + made.linkTo;
    }
    made.isSpecial = kind == 3;
    if (kind == 0) folders.push_back(made.name);
    files.push_back(std::move(made));
  }

  MemoryHost host;
  host.memoryFiles = &files;
  host.afterListing = [&](MemoryHost& changed, const std::string& folder) {
    for (const Change& change : changes) {
      if (change.folder != folder || files.empty()) continue;
      const std::string name = files[change.thing % files.size()].name;
      if (name.empty() || name[0] == '\0' || name == "out" || name == "c") continue;
      if (change.how == 0) {
        changed.RemoveFile(name.c_str());
      } else if (change.how == 1) {
        static_cast<void>(changed.RenameFile(name.c_str(), (name + "_moved").c_str(), false));
      } else if (changed.RenameFile(name.c_str(), (name + "_was").c_str(), false)) {
        MemoryFile link{name, {}, false};
        link.linkTo = "/out/..";
        files.push_back(std::move(link));
      }
    }
  };
  FindOptions findOptions;
  findOptions.followLinks = (options & 1) != 0;
  FindResult found;
  FindArchives(host, {"c"}, findOptions, found);
  MORVEX_FUZZ_CHECK(host.heldFolders == 0, "the finder left a folder held");
  MORVEX_FUZZ_CHECK(host.openFiles == 0, "the finder left a file open");

  // The -x writer: what stood before is never changed, and new files lie under out/ alone.
  host.afterListing = nullptr;
  std::map<std::string, std::vector<uint8_t>> before;
  for (const MemoryFile& file : files) {
    if (!file.isDirectory && file.linkTo.empty() && !file.name.empty() && file.name[0] != '\0') {
      before[file.name] = file.bytes;
    }
  }
  const std::size_t existing = files.size();
  ExtractState state;
  state.root = "out";
  state.form = static_cast<ExtractForm>((options >> 1) % 4);
  state.budget = uint64_t{1} << 20;
  for (std::size_t i = 0; i < found.jobs.size() && i < 8; ++i) {
    CheckedArchive archive;
    archive.ownName = "OWN";
    for (uint8_t e = 0; e < 2; ++e) {
      CheckedEntry entry;
      for (int c = 0; c < 10; ++c) entry.displayName[c] = ' ';
      entry.displayName[0] = static_cast<char>('A' + e);
      entry.displayName[9] = 'C';
      entry.catalogue.name.fill(' ');
      entry.catalogue.name[0] = static_cast<uint8_t>('A' + e);
      entry.catalogue.type = 'C';
      entry.catalogue.sectors = 1;
      entry.catalogue.length = 256;
      entry.hobetaFile.assign(17 + 256, e);
      archive.entries.push_back(std::move(entry));
    }
    std::string report;
    ExtractArchive(host, state, found.jobs[i], archive, report);
  }
  CloseExtract(host, state);
  MORVEX_FUZZ_CHECK(host.heldFolders == 0, "the writer left a folder held");
  MORVEX_FUZZ_CHECK(host.openFiles == 0, "the writer left a file open");
  for (const auto& [name, bytes] : before) {
    bool same = false;
    for (const MemoryFile& file : files) same = same || (file.name == name && file.bytes == bytes);
    MORVEX_FUZZ_CHECK(same, "a file that stood before was changed");
  }
  for (std::size_t i = existing; i < files.size(); ++i) {
    const std::string& name = files[i].name;
    if (name.empty() || name[0] == '\0') continue;
    MORVEX_FUZZ_CHECK(name.compare(0, 4, "out/") == 0 || name == "out", "a write outside out/");
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
      const std::string folder = name.substr(0, slash);
      bool real = false;
      for (const MemoryFile& file : files) real = real || (file.name == folder && file.isDirectory);
      MORVEX_FUZZ_CHECK(real, "a file written through something that is no folder");
    }
  }
  return 0;
}
