// Tests of the C interface: every text, entry and file it gives agrees with what morvex prints
// and writes for the same archive (morvex run in memory is the oracle), over the sample archive
// of examples/, damaged archives and missing volumes, in memory and on the file system.
#include "morvex/morvex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "archive/hobeta_header.h"
#include "explode/crc32.h"
#include "support/archive_builder.h"
#include "support/memory_run.h"

namespace morvex {
namespace {

using testing::Entry;
using testing::ImplodedEntry;
using testing::MemoryRun;
using testing::RunInMemory;
using testing::SampleBytes;
using testing::SingleArchive;
using testing::StoredEntry;
using testing::StreamBytes;
using testing::ToMemoryFiles;
using testing::VolumeSet;

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kExamples = std::string(MORVEX_SOURCE_DIR) + "/examples/";

std::vector<MemoryFile> SampleVolumes() {
  return {MemoryFile{"SAMPLE.$Z0", ReadFileBytes(kExamples + "SAMPLE.$Z0")},
          MemoryFile{"SAMPLE.$Z1", ReadFileBytes(kExamples + "SAMPLE.$Z1")}};
}

// A handle over `files`, given to the library in the order given.
struct Opened {
  morvex_archive* archive = nullptr;
  morvex_result result = MORVEX_OK;
  Opened(const std::vector<MemoryFile>& files, const char* name) {
    std::vector<morvex_volume> volumes;
    for (const MemoryFile& file : files) {
      volumes.push_back({file.name.c_str(), file.bytes.data(), file.bytes.size()});
    }
    result = morvex_open_memory(volumes.data(), volumes.size(), name, &archive);
  }
  ~Opened() { morvex_close(archive); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
};

std::string Text(morvex_archive* archive, bool test, morvex_result expected) {
  const char* text = nullptr;
  std::size_t length = 0;
  const morvex_result result =
      test ? morvex_test_text(archive, MORVEX_TEXT_BANNER, &text, &length)
           : morvex_listing_text(archive, MORVEX_TEXT_BANNER, &text, &length);
  EXPECT_EQ(result, expected);
  return std::string(text, length);
}

// What morvex writes when it extracts `files`, in the order it reports them.
std::vector<MemoryFile> Extracted(const std::vector<MemoryFile>& files, const std::string& name) {
  const MemoryRun run = RunInMemory({name}, files);
  return std::vector<MemoryFile>(run.files.begin() + static_cast<long>(files.size()),
                                 run.files.end());
}

TEST(CApi, SampleTextsAreMorvexsOwnInAnyVolumeOrder) {
  std::vector<MemoryFile> files = SampleVolumes();
  const std::string listed = RunInMemory({"-v", "SAMPLE"}, files).console;
  const std::string tested = RunInMemory({"-t", "SAMPLE"}, files).console;
  std::reverse(files.begin(), files.end());
  for (const char* name : {static_cast<const char*>(nullptr), "SAMPLE", "SAMPLE.$Z7"}) {
    SCOPED_TRACE(name == nullptr ? "no name" : name);
    Opened opened(files, name);
    ASSERT_EQ(opened.result, MORVEX_OK);
    EXPECT_EQ(Text(opened.archive, false, MORVEX_OK), listed);
    EXPECT_EQ(Text(opened.archive, true, MORVEX_OK), tested);
    EXPECT_STREQ(morvex_archive_name(opened.archive), "SAMPLE  ");
    EXPECT_STREQ(morvex_error_text(opened.archive), "");
  }
  // Without the banner, the rest of the same text.
  Opened opened(files, nullptr);
  const char* text = nullptr;
  std::size_t length = 0;
  ASSERT_EQ(morvex_listing_text(opened.archive, 0, &text, &length), MORVEX_OK);
  EXPECT_EQ(std::string(text, length), listed.substr(std::string(testing::kBanner).size()));
}

TEST(CApi, OpenByNameReadsTheFileSystem) {
  morvex_archive* archive = nullptr;
  ASSERT_EQ(morvex_open((kExamples + "SAMPLE").c_str(), &archive), MORVEX_OK);
  std::vector<MemoryFile> files = SampleVolumes();
  EXPECT_EQ(Text(archive, false, MORVEX_OK), RunInMemory({"-v", "SAMPLE"}, files).console);
  morvex_entry entry;
  EXPECT_EQ(morvex_entry_at(archive, 12, &entry), MORVEX_OK);
  EXPECT_EQ(morvex_entry_at(archive, 13, &entry), MORVEX_END);
  morvex_close(archive);

  ASSERT_EQ(morvex_open((kExamples + "NOPE").c_str(), &archive), MORVEX_CANT_OPEN_ARCHIVE);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(morvex_error_text(archive), "can't open archive " + kExamples + "NOPE.$Z");
  morvex_close(archive);
}

TEST(CApi, EntriesCarryEveryFieldOfTheListing) {
  const Entry text = ImplodedEntry("NOTES", 'C', 1, SampleBytes(3000, 7));
  Entry basic = StoredEntry("PROG", 'B', SampleBytes(500, 8));
  basic.header.start = 496;  // BASIC: the unpacked size is start + 4
  Entry odd = StoredEntry("ODD", 'C', {1, 2, 3});
  odd.header.method = 9;
  const std::vector<MemoryFile> files =
      ToMemoryFiles(SingleArchive("GAME", StreamBytes({text, basic, odd})));
  Opened opened(files, "GAME");
  ASSERT_EQ(opened.result, MORVEX_OK);
  morvex_entry entry;
  ASSERT_EQ(morvex_entry_at(opened.archive, 0, &entry), MORVEX_OK);
  EXPECT_EQ(entry.index, 0u);
  EXPECT_STREQ(entry.display_name, "NOTES    C");
  EXPECT_EQ(std::string(entry.name, entry.name + 8), "NOTES   ");
  EXPECT_EQ(entry.type, 'C');
  EXPECT_EQ(entry.start, text.header.start);
  EXPECT_EQ(entry.length, 3000);
  EXPECT_EQ(entry.sectors, 12);
  EXPECT_EQ(entry.method, 3);
  EXPECT_EQ(entry.text, 1);
  EXPECT_EQ(entry.unpacked_size, 3000u);
  EXPECT_EQ(entry.packed_size, text.data.size());
  EXPECT_EQ(entry.crc, text.header.crc);
  ASSERT_EQ(morvex_entry_at(opened.archive, 1, &entry), MORVEX_OK);
  EXPECT_EQ(entry.start, 496);
  EXPECT_EQ(entry.unpacked_size, 500u);
  EXPECT_EQ(entry.text, 0);
  ASSERT_EQ(morvex_entry_at(opened.archive, 2, &entry), MORVEX_OK);
  EXPECT_EQ(entry.method, 9);
  std::vector<uint8_t> buffer(100);
  std::size_t size = 1;
  EXPECT_EQ(morvex_unpack(opened.archive, 2, buffer.data(), buffer.size(), &size),
            MORVEX_UNKNOWN_METHOD);
  EXPECT_EQ(size, 0u);
  // Back to the first entry: the archive is read again from its start.
  ASSERT_EQ(morvex_entry_at(opened.archive, 0, &entry), MORVEX_OK);
  EXPECT_STREQ(entry.display_name, "NOTES    C");
  EXPECT_EQ(morvex_entry_at(opened.archive, 3, &entry), MORVEX_END);
}

// Unpacks and gets the Hobeta file of every entry in the order given; each file must be the one
// morvex extracts, and each entry's bytes the file's first unpacked_size data bytes.
void ExpectFilesAsMorvexWrites(const std::vector<MemoryFile>& files, const std::string& name,
                               const std::vector<uint32_t>& order) {
  const std::vector<MemoryFile> written = Extracted(files, name);
  Opened opened(files, name.c_str());
  ASSERT_EQ(opened.result, MORVEX_OK);
  for (const uint32_t index : order) {
    SCOPED_TRACE(index);
    ASSERT_LT(index, written.size());
    std::size_t size = 0;
    ASSERT_EQ(morvex_hobeta_file(opened.archive, index, nullptr, 0, &size),
              MORVEX_BUFFER_TOO_SMALL);
    std::vector<uint8_t> file(size);
    ASSERT_EQ(morvex_hobeta_file(opened.archive, index, file.data(), file.size(), &size),
              MORVEX_OK);
    EXPECT_EQ(file, written[index].bytes);
    morvex_entry entry;
    ASSERT_EQ(morvex_entry_at(opened.archive, index, &entry), MORVEX_OK);
    std::vector<uint8_t> data(entry.unpacked_size);
    ASSERT_EQ(morvex_unpack(opened.archive, index, data.data(), data.size(), &size), MORVEX_OK);
    EXPECT_EQ(size, entry.unpacked_size);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 17));
  }
}

TEST(CApi, EveryEntryComesOutAsMorvexExtractsItInAnyOrder) {
  const std::vector<MemoryFile> files = SampleVolumes();
  std::vector<uint32_t> forward;
  for (uint32_t i = 0; i < 13; ++i) forward.push_back(i);
  ExpectFilesAsMorvexWrites(files, "SAMPLE", forward);
  ExpectFilesAsMorvexWrites(files, "SAMPLE", {12, 3, 7, 0, 11, 11, 5});
}

TEST(CApi, AnEntryReadsWhatTheEarlierEntriesLeftInTheBuffers) {
  // A stored entry whose data are shorter than its length: its check covers, beyond its own
  // bytes, what the entry before it left in the input buffer, as in morvex.
  const std::vector<uint8_t> earlier = SampleBytes(100, 3);
  const Entry first = ImplodedEntry("FIRST", 'C', 0, SampleBytes(2000, 4));
  const Entry second = StoredEntry("SECOND", 'C', earlier);
  Entry third = StoredEntry("THIRD", 'C', {9, 8, 7});
  std::vector<uint8_t> covered = {9, 8, 7};
  covered.insert(covered.end(), earlier.begin() + 3, earlier.end());
  third.header.length = 100;
  third.header.crc = EntryCrc(covered.data(), 100);
  const std::vector<MemoryFile> files =
      ToMemoryFiles(SingleArchive("GAME", StreamBytes({first, second, third})));
  EXPECT_EQ(RunInMemory({"-t", "GAME"}, files).console,
            std::string(testing::kBanner) +
                "\nKelpa archive: ARCHIVE \n\nTesting: FIRST    C   OK\n"
                "Testing: SECOND   C   OK\nTesting: THIRD    C   OK\n");
  Opened opened(files, "GAME");
  std::vector<uint8_t> data(100);
  std::size_t size = 0;
  ASSERT_EQ(morvex_unpack(opened.archive, 2, data.data(), data.size(), &size), MORVEX_OK);
  EXPECT_EQ(data, covered);
  // After a listing, and from an earlier entry back, in any order: as morvex extracts them.
  morvex_entry entry;
  ASSERT_EQ(morvex_entry_at(opened.archive, 2, &entry), MORVEX_OK);
  ExpectFilesAsMorvexWrites(files, "GAME", {2, 0, 2, 1, 2});
}

TEST(CApi, DamagedArchivesAndMissingVolumesEndAsInMorvex) {
  const Entry big = StoredEntry("BIG", 'C', SampleBytes(65000, 5));
  const Entry across = StoredEntry("ACROSS", 'C', SampleBytes(1000, 6));
  std::vector<MemoryFile> set = ToMemoryFiles(VolumeSet("GAME", StreamBytes({big, across})));
  ASSERT_EQ(set.size(), 2u);
  set.pop_back();  // GAME.$Z1 is missing
  Entry bad = StoredEntry("BAD", 'C', {1, 2, 3});
  bad.header.crc ^= 1;
  std::vector<MemoryFile> badCrc = ToMemoryFiles(SingleArchive("GAME", StreamBytes({bad})));
  std::vector<MemoryFile> truncated =
      ToMemoryFiles(SingleArchive("GAME", StreamBytes({across, across})));
  truncated[0].bytes.resize(truncated[0].bytes.size() - 300);
  std::vector<MemoryFile> notArchive = ToMemoryFiles(SingleArchive("GAME", StreamBytes({bad})));
  notArchive[0].bytes[9] = 'X';  // "ZXP" in place of "ZIP", under a right checksum
  StoreHobetaChecksum(notArchive[0].bytes.data());

  struct Case {
    const char* what;
    std::vector<MemoryFile> files;
    morvex_result result;  // of the texts, and of reading past the good entries
    uint32_t goodEntries;  // entries that read before the end
    const char* errorText;
    const char* lastGood;  // display name of the last entry that reads
  };
  const Case cases[] = {
      {"missing volume", set, MORVEX_MISSING_VOLUME, 1, "probably missing volume GAME.$Z1",
       "BIG      C"},
      {"failing CRC", badCrc, MORVEX_OK, 1, "", "BAD      C"},
      {"no archive at all", {}, MORVEX_CANT_OPEN_ARCHIVE, 0, "can't open archive GAME.$Z", ""},
      {"truncated", truncated, MORVEX_INVALID_HOBETA, 0, "invalid Hobeta file GAME.$Z", ""},
      {"no marker", notArchive, MORVEX_NOT_AN_ARCHIVE, 0, "GAME.$Z isn't a Kelpa archive!", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened opened(c.files, "GAME");
    ASSERT_NE(opened.archive, nullptr);
    EXPECT_EQ(Text(opened.archive, false, c.result), RunInMemory({"-v", "GAME"}, c.files).console);
    EXPECT_EQ(Text(opened.archive, true, c.result), RunInMemory({"-t", "GAME"}, c.files).console);
    EXPECT_STREQ(morvex_error_text(opened.archive), c.errorText);
    morvex_entry entry;
    for (uint32_t i = 0; i < c.goodEntries; ++i) {
      EXPECT_EQ(morvex_entry_at(opened.archive, i, &entry), MORVEX_OK);
    }
    const morvex_result past = c.result == MORVEX_OK ? MORVEX_END : c.result;
    EXPECT_EQ(morvex_entry_at(opened.archive, c.goodEntries, &entry), past);
    std::size_t size = 0;
    EXPECT_EQ(morvex_unpack(opened.archive, c.goodEntries, nullptr, 0, &size), past);
    // The read that failed inside the next entry took the last good one out of the buffers:
    // asking for it again reads it again.
    if (c.goodEntries > 0) {
      ASSERT_EQ(morvex_entry_at(opened.archive, c.goodEntries - 1, &entry), MORVEX_OK);
      EXPECT_STREQ(entry.display_name, c.lastGood);
    }
  }

  // A failing entry still unpacks, with the bytes as they came; it has no Hobeta file.
  Opened opened(badCrc, "GAME");
  std::vector<uint8_t> data(3);
  std::size_t size = 0;
  EXPECT_EQ(morvex_unpack(opened.archive, 0, data.data(), data.size(), &size), MORVEX_CRC_MISMATCH);
  EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3}));
  std::vector<uint8_t> file(17 + 256);
  EXPECT_EQ(morvex_hobeta_file(opened.archive, 0, file.data(), file.size(), &size),
            MORVEX_CRC_MISMATCH);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(morvex_unpack(opened.archive, 0, data.data(), 2, &size), MORVEX_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 3u);
}

TEST(CApi, ArgumentsAndMessages) {
  morvex_archive* archive = reinterpret_cast<morvex_archive*>(1);
  EXPECT_EQ(morvex_open(nullptr, &archive), MORVEX_INVALID_ARGUMENT);
  EXPECT_EQ(archive, nullptr);
  EXPECT_EQ(morvex_open("GAME", nullptr), MORVEX_INVALID_ARGUMENT);
  const morvex_volume unnamed = {nullptr, nullptr, 0};
  EXPECT_EQ(morvex_open_memory(&unnamed, 1, nullptr, &archive), MORVEX_INVALID_ARGUMENT);
  EXPECT_EQ(morvex_open_memory(nullptr, 0, nullptr, &archive), MORVEX_INVALID_ARGUMENT);
  morvex_close(nullptr);
  morvex_entry entry;
  EXPECT_EQ(morvex_entry_at(nullptr, 0, &entry), MORVEX_INVALID_ARGUMENT);
  EXPECT_STREQ(morvex_error_text(nullptr), "");
  EXPECT_STREQ(morvex_version(), "1.0");
  EXPECT_STREQ(morvex_result_message(MORVEX_MISSING_VOLUME), "probably missing volume");
  EXPECT_STREQ(morvex_result_message(MORVEX_CRC_MISMATCH), "file fails CRC check");
  EXPECT_STREQ(morvex_result_message(static_cast<morvex_result>(99)), "unknown result");
}

TEST(CApi, HandlesWorkFromSeveralThreadsAtOnce) {
  const std::vector<MemoryFile> files = SampleVolumes();
  const std::string tested = RunInMemory({"-t", "SAMPLE"}, files).console;
  std::vector<std::string> texts(4);
  std::vector<std::thread> threads;
  for (std::string& text : texts) {
    threads.emplace_back([&files, &text] {
      Opened opened(files, nullptr);
      const char* out = nullptr;
      std::size_t length = 0;
      if (morvex_test_text(opened.archive, MORVEX_TEXT_BANNER, &out, &length) == MORVEX_OK) {
        text.assign(out, length);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& text : texts) EXPECT_EQ(text, tested);
}

}  // namespace
}  // namespace morvex
