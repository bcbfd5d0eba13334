// Tests of the collection finder over folder trees held in memory: what it walks, in which
// order, what it passes over, and what it says of links, loops, special files, unreadable
// folders and folders that change while they are read.
#include "scan/collection_finder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory_host.h"
#include "support/container_builder.h"

namespace morvex {
namespace {

MemoryFile Folder(const std::string& name) { return MemoryFile{name, {}, true}; }
MemoryFile File(const std::string& name) { return MemoryFile{name, {1, 2, 3}, false}; }
MemoryFile Link(const std::string& name, const std::string& to) {
  MemoryFile link{name, {}, false};
  link.linkTo = to;
  return link;
}
MemoryFile Special(const std::string& name) {
  MemoryFile special{name, {}, false};
  special.isSpecial = true;
  return special;
}

struct Found {
  std::vector<std::string> shown;     // each job's archive as reports show it
  std::vector<std::string> problems;  // "path: message"
  uint64_t skipped = 0;
};

Found Find(std::vector<MemoryFile>& files, const std::vector<std::string>& paths,
           bool followLinks = false, MemoryHost* given = nullptr) {
  MemoryHost own;
  MemoryHost& host = given != nullptr ? *given : own;
  host.memoryFiles = &files;
  FindResult result;
  FindOptions options;
  options.followLinks = followLinks;
  FindArchives(host, paths, options, result);
  EXPECT_EQ(host.heldFolders, 0) << "a folder was left held";
  EXPECT_EQ(host.openFiles, 0) << "a file was left open";
  Found found;
  for (const ScanJob& job : result.jobs) found.shown.push_back(job.shown);
  for (const FindProblem& problem : result.problems) {
    found.problems.push_back(problem.path + ": " + problem.message);
  }
  found.skipped = result.skipped;
  return found;
}

using Names = std::vector<std::string>;

// What the system calls a loop of links (ELOOP); not every C library has words for it.
const std::string kLoopText = std::strerror(ELOOP);

TEST(CollectionFinder, WalksFilesBeforeFoldersInNaturalOrder) {
  std::vector<MemoryFile> files{
      Folder("c"),       File("c/GAME10.$Z"),  Folder("c/sub2"),   File("c/sub2/B.$Z"),
      Folder("c/sub10"), File("c/sub10/A.$Z"), File("c/GAME2.$Z"), File("c/notes.txt"),
      File("c/SET.$Z1"), File("c/SET.$Z0"),    File("c/LOST.$Z3"), File("c/LOST.$Z4"),
  };
  const Found found = Find(files, {"c"});
  EXPECT_EQ(found.shown, (Names{"c/GAME2.$Z", "c/GAME10.$Z", "c/LOST.$Z3", "c/SET.$Z0",
                                "c/sub2/B.$Z", "c/sub10/A.$Z"}));
  EXPECT_EQ(found.problems, Names{});
  EXPECT_EQ(found.skipped, 1u);  // notes.txt
}

TEST(CollectionFinder, LinksLoopsTwinsAndSpecialFiles) {
  struct Case {
    const char* what;
    std::vector<MemoryFile> tree;
    bool followLinks;
    Names shown;
    Names problems;
    uint64_t skipped;
  };
  const std::vector<MemoryFile> base{Folder("c"), File("c/A.$Z")};
  auto with = [&](std::vector<MemoryFile> more) {
    std::vector<MemoryFile> tree = base;
    tree.insert(tree.end(), more.begin(), more.end());
    return tree;
  };
  const Case cases[] = {
      {"a link to a file is the same file: found once",
       with({Link("c/B.$Z", "A.$Z")}),
       false,
       {"c/A.$Z"},
       {},
       0},
      {"a link to a folder is passed over",
       with({Folder("d"), File("d/D.$Z"), Link("c/l", "/d")}),
       false,
       {"c/A.$Z"},
       {},
       1},
      {"a link to a folder is followed when asked",
       with({Folder("d"), File("d/D.$Z"), Link("c/l", "/d")}),
       true,
       {"c/A.$Z", "c/l/D.$Z"},
       {},
       0},
      {"a loop back to the folder itself ends at once",
       with({Link("c/loop", ".")}),
       true,
       {"c/A.$Z"},
       {},
       0},
      {"a loop back to a folder above ends at once",
       with({Folder("c/in"), File("c/in/I.$Z"), Link("c/in/up", "..")}),
       true,
       {"c/A.$Z", "c/in/I.$Z"},
       {},
       0},
      {"a link that loops on itself is a problem",
       with({Link("c/self.$Z", "self.$Z")}),
       false,
       {"c/A.$Z"},
       {"c/self.$Z: a link to nothing: " + kLoopText},
       0},
      {"a dangling link is a problem",
       with({Link("c/gone.$Z", "nowhere")}),
       false,
       {"c/A.$Z"},
       {"c/gone.$Z: a link to nothing: No such file or directory"},
       0},
      {"a device or pipe is never opened",
       with({Special("c/PIPE.$Z"), Special("c/dev.trd")}),
       false,
       {"c/A.$Z"},
       {},
       2},
      {"an unreadable folder is reported and the walk goes on",
       [&] {
         std::vector<MemoryFile> tree = with(
             {Folder("c/locked"), File("c/locked/L.$Z"), Folder("c/open"), File("c/open/O.$Z")});
         tree[2].unreadable = true;
         return tree;
       }(),
       false,
       {"c/A.$Z", "c/open/O.$Z"},
       {"c/locked: can't read the folder: Permission denied"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MemoryFile> tree = c.tree;
    const Found found = Find(tree, {"c"}, c.followLinks);
    EXPECT_EQ(found.shown, c.shown);
    EXPECT_EQ(found.problems, c.problems);
    EXPECT_EQ(found.skipped, c.skipped);
  }
}

TEST(CollectionFinder, PathsOnTheCommandLine) {
  std::vector<MemoryFile> files{Folder("c"), File("c/A.$Z"), Link("to-c", "c"), File("B.$Z"),
                                Link("lost", "nowhere")};
  // A folder named twice, once through a link, is walked once; a named link to a folder is
  // followed; a missing name is an archive that cannot be opened, as morvex would say; a
  // dangling link is a problem.
  const Found found = Find(files, {"to-c", "c", "B.$Z", "absent", "lost"});
  EXPECT_EQ(found.shown, (Names{"to-c/A.$Z", "B.$Z", "absent"}));
  EXPECT_EQ(found.problems, (Names{"lost: a link to nothing: No such file or directory"}));
}

// What a folder's listing said no longer holds when its entries are looked at or opened.
TEST(CollectionFinder, AFolderThatChangesBetweenListingAndReading) {
  struct Case {
    const char* what;
    std::function<void(MemoryHost&, const std::string&)> change;
    Names shown;
    Names problems;
  };
  const Case cases[] = {
      {"a file listed, then removed",
       [](MemoryHost& host, const std::string& folder) {
         if (folder == "c") (void)host.RemoveFile("c/B.$Z");
       },
       {"c/A.$Z", "c/sub/S.$Z", "c/zed/Z.$Z"},
       {"c/B.$Z: can't look at it: No such file or directory"}},
      {"a folder listed, then swapped for a link before it is looked at",
       [](MemoryHost& host, const std::string& folder) {
         if (folder != "c") return;
         (void)host.RenameFile("c/sub", "moved", false);
         MemoryFile link{"c/sub", {}, false};
         link.linkTo = "/elsewhere";
         host.memoryFiles->push_back(link);
       },
       {"c/A.$Z", "c/B.$Z", "c/zed/Z.$Z"},
       {}},
      // c/zed is looked at with c's other entries; listing c/sub, the first subfolder, comes
      // before c/zed is opened.
      {"a folder looked at, then swapped for a link before it is opened",
       [](MemoryHost& host, const std::string& folder) {
         if (folder != "c/sub") return;
         (void)host.RenameFile("c/zed", "moved", false);
         MemoryFile link{"c/zed", {}, false};
         link.linkTo = "/elsewhere";
         host.memoryFiles->push_back(link);
       },
       {"c/A.$Z", "c/B.$Z", "c/sub/S.$Z"},
       {"c/zed: can't read the folder: " + kLoopText}},
      {"a folder looked at, then swapped for another before it is opened",
       [](MemoryHost& host, const std::string& folder) {
         if (folder != "c/sub") return;
         (void)host.RenameFile("c/zed", "moved", false);
         host.memoryFiles->push_back(MemoryFile{"c/zed", {}, true});
         host.memoryFiles->push_back(MemoryFile{"c/zed/NEW.$Z", {1}, false});
       },
       {"c/A.$Z", "c/B.$Z", "c/sub/S.$Z"},
       {"c/zed: the folder changed while it was scanned; skipped"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MemoryFile> tree{Folder("c"),        File("c/A.$Z"),     File("c/B.$Z"),
                                 Folder("c/sub"),    File("c/sub/S.$Z"), Folder("c/zed"),
                                 File("c/zed/Z.$Z"), Folder("elsewhere")};
    MemoryHost host;
    host.afterListing = c.change;
    const Found found = Find(tree, {"c"}, false, &host);
    EXPECT_EQ(found.shown, c.shown);
    EXPECT_EQ(found.problems, c.problems);
  }
}

TEST(CollectionFinder, ImagesAreReadThroughTheHost) {
  // A .trd that is no image (too short) is reported from its catalogue read; one that cannot be
  // opened says so.
  std::vector<MemoryFile> files{Folder("c"), File("c/short.trd"), File("c/locked.trd")};
  files[2].unreadable = true;
  const Found found = Find(files, {"c"});
  EXPECT_EQ(found.shown, Names{});
  ASSERT_EQ(found.problems.size(), 2u);
  EXPECT_EQ(found.problems[0], "c/locked.trd: can't open it");
  EXPECT_EQ(found.problems[1].rfind("c/short.trd: ", 0), 0u) << found.problems[1];
}

// A set inside a .zip file counts the sizes of all its volumes, as the same set on disk does
// (the bar and the rates go by them).
TEST(CollectionFinder, ASetInAZipCountsItsVolumesAsOneOnDisk) {
  if (!testing::ContainerWritingBuilt()) GTEST_SKIP() << "built without libarchive";
  const std::vector<uint8_t> first(700, 1);
  const std::vector<uint8_t> second(300, 2);
  const std::vector<uint8_t> zip = testing::BuildContainer(
      testing::ContainerFormat::Zip,
      {testing::FileMember("in/BIG.$Z0", first), testing::FileMember("in/BIG.$Z1", second)});
  ASSERT_FALSE(zip.empty());
  std::vector<MemoryFile> files{Folder("c"), MemoryFile{"c/BIG.$Z0", first, false},
                                MemoryFile{"c/BIG.$Z1", second, false},
                                MemoryFile{"c/set.zip", zip, false}};
  MemoryHost host;
  host.memoryFiles = &files;
  FindResult result;
  FindArchives(host, {"c"}, FindOptions{}, result);
  ASSERT_EQ(result.jobs.size(), 2u);
  EXPECT_EQ(result.jobs[0].shown, "c/BIG.$Z0");
  EXPECT_EQ(result.jobs[0].bytes, 1000u);
  EXPECT_EQ(result.jobs[1].shown, "c/set.zip/in/BIG.$Z0");
  EXPECT_EQ(result.jobs[1].bytes, 1000u);
}

}  // namespace
}  // namespace morvex
