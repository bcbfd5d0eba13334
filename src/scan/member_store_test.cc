#include "scan/member_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_host.h"

namespace morvex {
namespace {

std::vector<uint8_t> Bytes(std::size_t count, uint8_t seed) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 3);
  return bytes;
}

bool HasFile(const std::vector<MemoryFile>& files, const std::string& name) {
  for (const MemoryFile& file : files) {
    if (file.name == name) return true;
  }
  return false;
}

std::vector<uint8_t> Loaded(MemoryHost& host, const FileSource& source) {
  if (source.bytes != nullptr) return *source.bytes;
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(LoadSpilled(host, *source.spilled, bytes, error)) << error;
  return bytes;
}

TEST(MemberStore, MembersPastTheBudgetWaitInOneTemporaryFileThatGoesWithTheLast) {
  std::vector<MemoryFile> files;
  MemoryHost host;
  host.memoryFiles = &files;
  MemberStore store;
  store.host = &host;
  store.folder = "tmp";
  store.budget = 1000;
  const struct {
    std::size_t size;
    bool inMemory;
  } cases[] = {{600, true}, {500, false}, {400, true}, {700, false}, {0, true}};
  std::vector<FileSource> sources;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    FileSource source;
    std::string error;
    ASSERT_TRUE(KeepMember(store, Bytes(cases[i].size, static_cast<uint8_t>(i)), source, error))
        << error;
    EXPECT_EQ(source.bytes != nullptr, cases[i].inMemory);
    EXPECT_EQ(MemberSize(source), cases[i].size);
    sources.push_back(std::move(source));
  }
  EXPECT_EQ(store.inMemory->load(), 1000U);
  EXPECT_TRUE(HasFile(files, "tmp/morvex-scan-members.0"));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(Loaded(host, sources[i]), Bytes(cases[i].size, static_cast<uint8_t>(i))) << i;
  }
  // Letting a member go frees its share of the budget: the next one stays in memory.
  sources[0] = FileSource{};
  EXPECT_EQ(store.inMemory->load(), 400U);
  FileSource next;
  std::string error;
  ASSERT_TRUE(KeepMember(store, Bytes(600, 9), next, error));
  EXPECT_NE(next.bytes, nullptr);
  // The temporary file goes when the store and the last member kept in it are gone.
  store = MemberStore{};
  sources[1] = FileSource{};
  EXPECT_TRUE(HasFile(files, "tmp/morvex-scan-members.0"));
  sources[3] = FileSource{};
  EXPECT_FALSE(HasFile(files, "tmp/morvex-scan-members.0"));
  EXPECT_EQ(host.openFiles, 0);
}

TEST(MemberStore, ATemporaryFileThatCannotBeWrittenIsSaid) {
  std::vector<MemoryFile> files;
  MemoryHost host;
  host.memoryFiles = &files;
  host.writeBytesUntilFailure = 10;
  MemberStore store;
  store.host = &host;
  store.folder = "tmp";
  store.budget = 0;
  FileSource source;
  std::string error;
  EXPECT_FALSE(KeepMember(store, Bytes(100, 1), source, error));
  EXPECT_EQ(error,
            "no room in memory, and can't write the temporary file tmp/morvex-scan-members.0");
  EXPECT_FALSE(InContainer(source));
  // Nor does the next member go after the part that was written.
  host.writeBytesUntilFailure = -1;
  EXPECT_FALSE(KeepMember(store, Bytes(10, 2), source, error));
}

}  // namespace
}  // namespace morvex
