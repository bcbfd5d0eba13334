// Tests of the session layer as the other programs use it: an archive opened over any host,
// its entries in stream order with rewinds, each entry checked once, the Hobeta file of an
// entry, and the report written to a text of the caller's.
#include "frontend/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_host.h"
#include "support/archive_builder.h"
#include "support/memory_run.h"

namespace morvex {
namespace {

using testing::Entry;
using testing::ImplodedEntry;
using testing::RunInMemory;
using testing::SampleBytes;
using testing::StoredEntry;
using testing::StreamBytes;
using testing::ToMemoryFiles;
using testing::VolumeSet;

std::vector<MemoryFile> TwoVolumes() {
  // An entry that runs on into the second volume, then two more.
  const std::vector<Entry> entries = {
      ImplodedEntry("FIRST", 'C', 0, SampleBytes(3000, 1)),
      StoredEntry("BIG", 'C', SampleBytes(64000, 2)),
      ImplodedEntry("LAST", 'C', 1, SampleBytes(4000, 3)),
  };
  return ToMemoryFiles(VolumeSet("GAME", StreamBytes(entries)));
}

TEST(Session, EntriesInStreamOrderAndAgainFromTheStart) {
  std::vector<MemoryFile> files = TwoVolumes();
  MemoryHost host;
  host.memoryFiles = &files;
  {
    Session session(host);
    ASSERT_EQ(OpenArchive(session, "GAME"), kNoFatalError);
    EXPECT_STREQ(session.stream.archiveName, "GAME.$Z0");
    const char* names[] = {"FIRST    C", "BIG      C", "LAST     C"};
    for (const uint32_t index : {0u, 2u, 1u, 1u, 0u, 2u}) {
      SCOPED_TRACE(index);
      ASSERT_EQ(SeekEntry(session, index), kReadDone);
      EXPECT_STREQ(session.entry.displayName, names[index]);
      EXPECT_EQ(CheckEntry(session), EntryCheck::Good);
    }
    EXPECT_EQ(SeekEntry(session, 3), kReadEnd);
    // The clean end is kept: the stream is not read again.
    const long openedBefore = host.openFiles;
    EXPECT_EQ(ReadNextEntry(session), kReadEnd);
    EXPECT_EQ(host.openFiles, openedBefore);
    CloseArchive(session);
    CloseArchive(session);  // a second close gives back nothing twice
  }
  EXPECT_EQ(host.liveBlocks, 0);
  EXPECT_EQ(host.openFiles, 0);
}

TEST(Session, AnEntryIsUnpackedOnceHoweverOftenItIsChecked) {
  std::vector<MemoryFile> files = TwoVolumes();
  MemoryHost host;
  host.memoryFiles = &files;
  Session session(host);
  ASSERT_EQ(OpenArchive(session, "GAME"), kNoFatalError);
  ASSERT_EQ(ReadNextEntry(session), kReadDone);
  ASSERT_EQ(CheckEntry(session), EntryCheck::Good);
  // The decoder takes its tables from the heap; a heap that now refuses everything shows that
  // a second check does not unpack again.
  host.allocationsUntilRefusal = 0;
  EXPECT_EQ(CheckEntry(session), EntryCheck::Good);
  host.allocationsUntilRefusal = -1;
  CloseArchive(session);
}

TEST(Session, HobetaFileIsTheFileMorvexWrites) {
  const std::vector<MemoryFile> files = TwoVolumes();
  const testing::MemoryRun run = RunInMemory({"GAME"}, files);
  ASSERT_EQ(run.exitStatus, 0);
  std::vector<MemoryFile> copy = files;
  MemoryHost host;
  host.memoryFiles = &copy;
  Session session(host);
  ASSERT_EQ(OpenArchive(session, "GAME"), kNoFatalError);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(ReadNextEntry(session), kReadDone);
    ASSERT_EQ(CheckEntry(session), EntryCheck::Good);
    std::vector<uint8_t> file(HobetaFileSize(session.entry));
    CopyHobetaFile(session, file.data());
    EXPECT_EQ(file, run.files[files.size() + i].bytes);
  }
  CloseArchive(session);
}

TEST(Session, ReportIsMorvexsOutputAfterItsBanner) {
  std::vector<MemoryFile> files = TwoVolumes();
  files.pop_back();  // the second volume is missing
  for (const ReportMode mode : {ReportMode::List, ReportMode::Test}) {
    const testing::MemoryRun run =
        RunInMemory({mode == ReportMode::List ? "-v" : "-t", "GAME"}, files);
    std::vector<MemoryFile> copy = files;
    MemoryHost host;
    host.memoryFiles = &copy;
    Session session(host);
    ASSERT_EQ(OpenArchive(session, "GAME"), kNoFatalError);
    std::string text;
    StringOut out(text);
    WriteBanner(out);
    const FatalError error = ReportArchive(session, mode, out);
    EXPECT_EQ(error, kMissingVolume);
    WriteFatalError(out, error, session.errorArgument);
    CloseArchive(session);
    EXPECT_EQ(text, run.console);
    EXPECT_EQ(static_cast<int>(error), run.exitStatus);
  }
}

}  // namespace
}  // namespace morvex
