// Tests of the -x writer over folders held in memory: where files land, what it refuses to
// write through or over, a full disk, folders swapped for links during the run, and the images
// of --trd and --scl read back.
#include "scan/extract_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory_host.h"
#include "trdos/image_volumes.h"

namespace morvex {
namespace {

// A good entry named `name` (up to 8 characters) of type `type`, `sectors` sectors of `fill`.
CheckedEntry GoodEntry(const std::string& name, char type, uint8_t sectors, uint8_t fill) {
  CheckedEntry entry;
  std::memset(entry.displayName, ' ', 10);
  std::memcpy(entry.displayName, name.data(), std::min<std::size_t>(name.size(), 8));
  entry.displayName[9] = type;
  std::fill(entry.catalogue.name.begin(), entry.catalogue.name.end(), ' ');
  std::memcpy(entry.catalogue.name.data(), name.data(), std::min<std::size_t>(name.size(), 8));
  entry.catalogue.type = static_cast<uint8_t>(type);
  entry.catalogue.start = static_cast<uint16_t>(0x6000 + fill);
  entry.catalogue.length = static_cast<uint16_t>(sectors * 256 - 3);
  entry.catalogue.sectors = sectors;
  entry.hobetaFile.assign(17 + std::size_t{sectors} * 256, fill);
  return entry;
}

ScanJob Job(const std::string& folder, const std::string& archive) {
  ScanJob job;
  job.shown = folder.empty() ? archive + ".$Z" : folder + "/" + archive + ".$Z";
  job.extractFolder = folder;
  job.archiveName = archive;
  return job;
}

struct Disk {
  std::vector<MemoryFile> files;
  MemoryHost host;
  ExtractState state;
  std::string report;
  Disk() {
    host.memoryFiles = &files;
    state.root = "out";
    state.budget = UINT64_MAX;
  }
  ~Disk() {
    CloseExtract(host, state);
    EXPECT_EQ(host.heldFolders, 0) << "a folder was left held";
    EXPECT_EQ(host.openFiles, 0) << "a file was left open";
  }
  // Extracts an archive of `entries`; returns how many files it left that were not there.
  int Extract(const ScanJob& job, const std::vector<CheckedEntry>& entries) {
    CheckedArchive archive;
    archive.ownName = job.archiveName;
    archive.entries = entries;
    const std::size_t before = Files().size();
    ExtractArchive(host, state, job, archive, report);
    return static_cast<int>(Files().size() - before);
  }
  // The names of ordinary files, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const MemoryFile& file : files) {
      if (!file.isDirectory && file.linkTo.empty() && !file.name.empty() && file.name[0] != '\0') {
        names.push_back(file.name);
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  const MemoryFile* Find(const std::string& name) const {
    for (const MemoryFile& file : files) {
      if (file.name == name) return &file;
    }
    return nullptr;
  }
};

using Names = std::vector<std::string>;

TEST(ExtractOutput, WritesUnderTheFolderWhereTheArchiveWasFound) {
  Disk disk;
  EXPECT_EQ(disk.Extract(Job("games/a", "GAME"),
                         {GoodEntry("LOADER", 'B', 1, 1), GoodEntry("SCREEN", 'C', 2, 2)}),
            2);
  EXPECT_EQ(disk.Extract(Job("", "TOP"), {GoodEntry("X", 'C', 1, 3)}), 1);
  EXPECT_EQ(disk.Files(),
            (Names{"out/TOP/X.$C", "out/games/a/GAME/LOADER.$B", "out/games/a/GAME/SCREEN.$C"}));
  EXPECT_EQ(disk.Find("out/games/a/GAME/SCREEN.$C")->bytes.size(), 17u + 512);
  EXPECT_EQ(disk.report, "");
  EXPECT_EQ(disk.state.written, 17u + 256 + 17 + 512 + 17 + 256);
}

TEST(ExtractOutput, ATakenNameGetsTheNextSuffixAndNothingIsReplaced) {
  Disk disk;
  disk.files = {MemoryFile{"out", {}, true}, MemoryFile{"out/GAME", {}, true},
                MemoryFile{"out/GAME/A.$C", {9}, false}};
  MemoryFile link{"out/GAME/A.$C0", {}, false};
  link.linkTo = "/victim";
  disk.files.push_back(link);
  EXPECT_EQ(disk.Extract(Job("", "GAME"), {GoodEntry("A", 'C', 1, 1)}), 1);
  EXPECT_EQ(disk.Find("out/GAME/A.$C")->bytes, std::vector<uint8_t>{9});
  EXPECT_EQ(disk.Find("out/GAME/A.$C1")->bytes.size(), 17u + 256);
  EXPECT_EQ(disk.Find("victim"), nullptr) << "written through a link";
}

// Something other than a folder of its own where a folder is to go: nothing is written there or
// through it, the run says so once and writes nothing more.
TEST(ExtractOutput, NeverWritesThroughALinkOrAFileInTheWay) {
  struct Case {
    const char* what;
    std::vector<MemoryFile> before;
    std::string folder;  // where the archive was found
    std::string message;
  };
  auto link = [](const std::string& name, const std::string& to) {
    MemoryFile made{name, {}, false};
    made.linkTo = to;
    return made;
  };
  const Case cases[] = {
      {"a link in place of the archive's folder",
       {MemoryFile{"out", {}, true}, link("out/GAME", "/elsewhere"),
        MemoryFile{"elsewhere", {}, true}},
       "",
       "can't make the folder out/GAME: a file or a link stands in the way\n"},
      {"a link in place of a folder above it",
       {MemoryFile{"out", {}, true}, link("out/games", "/elsewhere"),
        MemoryFile{"elsewhere", {}, true}},
       "games",
       "can't make the folder out/games/GAME: a file or a link stands in the way\n"},
      {"a dangling link in place of the archive's folder",
       {MemoryFile{"out", {}, true}, link("out/games", "/elsewhere")},
       "games",
       "can't make the folder out/games/GAME: a file or a link stands in the way\n"},
      {"a file in place of a folder",
       {MemoryFile{"out", {}, true}, MemoryFile{"out/games", {1}, false}},
       "games",
       "can't make the folder out/games/GAME: a file or a link stands in the way\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk;
    disk.files = c.before;
    EXPECT_EQ(disk.Extract(Job(c.folder, "GAME"), {GoodEntry("A", 'C', 1, 1)}), 0);
    EXPECT_EQ(disk.Extract(Job("", "OTHER"), {GoodEntry("B", 'C', 1, 1)}), 0);
    EXPECT_EQ(disk.report, c.message);
    EXPECT_TRUE(disk.state.writeFailed);
    EXPECT_EQ(disk.state.notWritten, 2);
    Disk untouched;
    untouched.files = c.before;
    EXPECT_EQ(disk.Files(), untouched.Files()) << "a file was written";
    EXPECT_EQ(disk.Find("elsewhere/A.$C"), nullptr);
  }
}

// A folder under DIR swapped for a link between two archives, or while one is being written:
// every write stays under DIR.
TEST(ExtractOutput, AFolderSwappedForALinkDuringTheRunLeadsNoWriteOutside) {
  Disk disk;
  disk.files = {MemoryFile{"elsewhere", {}, true}};
  EXPECT_EQ(disk.Extract(Job("games", "ONE"), {GoodEntry("A", 'C', 1, 1)}), 1);
  // Between two archives: out/games becomes a link to a folder outside.
  ASSERT_TRUE(disk.host.RenameFile("out/games", "out/moved", false));
  MemoryFile link{"out/games", {}, false};
  link.linkTo = "/elsewhere";
  disk.files.push_back(link);
  EXPECT_EQ(disk.Extract(Job("games", "TWO"), {GoodEntry("B", 'C', 1, 1)}), 0);
  EXPECT_EQ(disk.report,
            "can't make the folder out/games/TWO: a file or a link stands in the way\n");
  EXPECT_EQ(disk.Files(), Names{"out/moved/ONE/A.$C"});

  // DIR itself held from the start: swapped for a link after the first write, the later files
  // still go into the folder that was made, wherever it now is.
  Disk held;
  held.files = {MemoryFile{"elsewhere", {}, true}};
  EXPECT_EQ(held.Extract(Job("", "ONE"), {GoodEntry("A", 'C', 1, 1)}), 1);
  ASSERT_TRUE(held.host.RenameFile("out", "kept", false));
  MemoryFile rootLink{"out", {}, false};
  rootLink.linkTo = "/elsewhere";
  held.files.push_back(rootLink);
  EXPECT_EQ(held.Extract(Job("", "TWO"), {GoodEntry("B", 'C', 1, 1)}), 1);
  EXPECT_EQ(held.Files(), (Names{"kept/ONE/A.$C", "kept/TWO/B.$C"}));
}

TEST(ExtractOutput, AFullDiskLeavesNoPartialFileAndStopsTheWriting) {
  struct Case {
    const char* what;
    long writeBytes;
    long creates;
    std::string report;
    Names left;
  };
  const Case cases[] = {
      {"a write comes up short",
       17 + 256 + 100,
       -1,
       "can't write out/GAME/B.$C (is the disk full?); the partial file is removed\n",
       {"out/GAME/A.$C"}},
      {"no room for a file",
       -1,
       3,
       "can't write out/GAME/B.$C (is the disk full?); the partial file is removed\n",
       {"out/GAME/A.$C"}},
      {"no room for the folder",
       -1,
       1,
       "can't make the folder out/GAME: No space left on device\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk;
    disk.host.writeBytesUntilFailure = c.writeBytes;
    disk.host.createsUntilFailure = c.creates;
    EXPECT_EQ(disk.Extract(Job("", "GAME"), {GoodEntry("A", 'C', 1, 1), GoodEntry("B", 'C', 1, 2),
                                             GoodEntry("C", 'C', 1, 3)}),
              c.left.size());
    EXPECT_EQ(disk.Extract(Job("", "NEXT"), {GoodEntry("D", 'C', 1, 4)}), 0);
    EXPECT_EQ(disk.report, c.report);
    EXPECT_EQ(disk.Files(), c.left);
    EXPECT_TRUE(disk.state.writeFailed);
    EXPECT_EQ(disk.state.notWritten, 3 - static_cast<int>(c.left.size()) + 1);
  }
}

// Once the budget ran out or a write failed, nothing later is written, not even an image that
// would fit what is left.
TEST(ExtractOutput, NoLaterImageAfterTheBudgetRanOutOrAWriteFailed) {
  const uint64_t trdSize = 256 * 16 * 160;
  struct Case {
    const char* what;
    uint64_t budget;
    long writeBytes;
  };
  const Case cases[] = {
      {"the budget ran out on a larger image", trdSize + trdSize / 2, -1},
      {"a write failed", UINT64_MAX, static_cast<long>(trdSize + 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Disk disk;
    disk.state.form = ExtractForm::Trd;
    disk.state.budget = c.budget;
    disk.host.writeBytesUntilFailure = c.writeBytes;
    EXPECT_EQ(disk.Extract(Job("", "ONE"), {GoodEntry("A", 'C', 1, 1)}), 1);
    EXPECT_EQ(disk.Extract(Job("", "TWO"), {GoodEntry("B", 'C', 1, 1)}), 0);
    // Would fit the budget's rest or the disk's, had nothing stopped the writing.
    disk.state.budget = UINT64_MAX;
    EXPECT_EQ(disk.Extract(Job("", "THREE"), {GoodEntry("C", 'C', 1, 1)}), 0);
    EXPECT_EQ(disk.Files(), Names{"out/ONE.trd"});
  }
}

// The catalogue of every image written holds each entry's own fields.
TEST(ExtractOutput, ImagesCarryEachEntrysCatalogueFields) {
  for (const ExtractForm form : {ExtractForm::Trd, ExtractForm::Scl}) {
    const bool trd = form == ExtractForm::Trd;
    SCOPED_TRACE(trd ? "trd" : "scl");
    Disk disk;
    disk.state.form = form;
    std::vector<CheckedEntry> entries{GoodEntry("LOADER", 'B', 1, 1), GoodEntry("CODE", 'C', 3, 2),
                                      GoodEntry("DATA", 'D', 2, 3), GoodEntry("X#", '#', 1, 4)};
    entries[0].catalogue.start = 0x0123;
    entries[1].catalogue.length = 0x0001;
    entries[2].catalogue.start = 0xFFFF;
    EXPECT_EQ(disk.Extract(Job("f", "GAME"), entries), 1);
    const MemoryFile* image = disk.Find(trd ? "out/f/GAME.trd" : "out/f/GAME.scl");
    ASSERT_NE(image, nullptr);
    std::vector<DiskFile> files;
    ASSERT_EQ(ReadImageFiles(image->bytes.data(), image->bytes.size(),
                             trd ? InputKind::TrdImage : InputKind::SclContainer, files),
              kTrdosOk);
    ASSERT_EQ(files.size(), entries.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(files[i].name, entries[i].catalogue.name);
      EXPECT_EQ(files[i].type, entries[i].catalogue.type);
      EXPECT_EQ(files[i].start, entries[i].catalogue.start);
      EXPECT_EQ(files[i].length, entries[i].catalogue.length);
      EXPECT_EQ(files[i].sectors, entries[i].catalogue.sectors);
      EXPECT_EQ(files[i].data, std::vector<uint8_t>(entries[i].hobetaFile.begin() + 17,
                                                    entries[i].hobetaFile.end()));
    }
  }
}

}  // namespace
}  // namespace morvex
