#include "platform/container_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_host.h"
#include "support/container_builder.h"

namespace morvex {
namespace {

using testing::BuildContainer;
using testing::BuiltMember;
using testing::ContainerFormat;
using testing::FileMember;
using testing::FolderMember;
using testing::LinkMember;

std::vector<uint8_t> Bytes(std::size_t count, uint8_t seed) {
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

struct Listed {
  std::string name;
  MemberType type = MemberType::File;
  std::vector<uint8_t> bytes;
};

// Every member of a container held by a memory host as "c", each file's bytes read.
std::vector<Listed> ListAll(MemoryHost& host, const ContainerOptions& options, std::string& error) {
  std::vector<Listed> listed;
  ContainerReader reader;
  if (!OpenContainerFile(host, "c", options, reader, error)) return listed;
  ContainerMember member;
  for (;;) {
    const NextMemberResult next = NextMember(reader, member);
    if (next != NextMemberResult::Member) {
      if (next == NextMemberResult::Broken) error = ContainerError(reader);
      break;
    }
    Listed one{member.name, member.type, {}};
    if (member.type == MemberType::File) {
      EXPECT_EQ(ReadMember(reader, 1 << 20, one.bytes), MemberReadResult::Read) << member.name;
    }
    listed.push_back(std::move(one));
  }
  return listed;
}

class ContainerReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ContainerSupportBuilt()) GTEST_SKIP() << "built without libarchive";
    if (!testing::ContainerWritingBuilt()) GTEST_SKIP() << "the tests write no containers here";
  }
  MemoryHost host_;
};

TEST_F(ContainerReaderTest, EveryKindGivesItsMembersInOrderWithOneOpen) {
  const std::vector<BuiltMember> members = {
      FolderMember("games/"),
      FileMember("games/disk.trd", Bytes(5000, 1)),
      FileMember("ALPHA.$Z", Bytes(300, 2)),
  };
  const struct {
    const char* what;
    ContainerFormat format;
  } cases[] = {
      {"zip", ContainerFormat::Zip},          {"7z", ContainerFormat::SevenZip},
      {"tar", ContainerFormat::Tar},          {"tar.gz", ContainerFormat::TarGzip},
      {"tar.bz2", ContainerFormat::TarBzip2}, {"tar.xz", ContainerFormat::TarXz},
      {"iso", ContainerFormat::Iso},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MemoryFile> files{{"c", BuildContainer(c.format, members), false}};
    ASSERT_FALSE(files[0].bytes.empty());
    host_.memoryFiles = &files;
    host_.opens = 0;
    std::string error;
    const std::vector<Listed> listed = ListAll(host_, {}, error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(host_.opens, 1);
    EXPECT_EQ(host_.openFiles, 0);
    std::vector<Listed> files_only;
    for (const Listed& one : listed) {
      if (one.type == MemberType::File) files_only.push_back(one);
    }
    ASSERT_EQ(files_only.size(), 2U);
    // An iso keeps its names in an order of its own; the others keep the order written.
    const bool swapped = c.format == ContainerFormat::Iso && files_only[0].name == "ALPHA.$Z";
    const Listed& disk = files_only[swapped ? 1 : 0];
    const Listed& alpha = files_only[swapped ? 0 : 1];
    EXPECT_EQ(disk.name, "games/disk.trd");
    EXPECT_EQ(disk.bytes, Bytes(5000, 1));
    EXPECT_EQ(alpha.name, "ALPHA.$Z");
    EXPECT_EQ(alpha.bytes, Bytes(300, 2));
  }
}

TEST_F(ContainerReaderTest, ASingleCompressedFileIsOneMemberOfTheGivenName) {
  for (const ContainerFormat format :
       {ContainerFormat::Gzip, ContainerFormat::Bzip2, ContainerFormat::Xz}) {
    std::vector<MemoryFile> files{
        {"c", BuildContainer(format, {FileMember("x", Bytes(70000, 3))}), false}};
    host_.memoryFiles = &files;
    ContainerOptions options;
    options.singleMemberName = "disk.trd";
    std::string error;
    const std::vector<Listed> listed = ListAll(host_, options, error);
    ASSERT_EQ(listed.size(), 1U) << error;
    EXPECT_EQ(listed[0].name, "disk.trd");
    EXPECT_EQ(listed[0].bytes, Bytes(70000, 3));
  }
}

TEST_F(ContainerReaderTest, ZipNamesAreCp437UnlessFlaggedOrGivenACharset) {
  // "Игры" in CP866, and the same text as UTF-8.
  const std::string cp866 = "\x88\xa3\xe0\xeb.trd";
  const std::string utf8 = "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b.trd";
  const struct {
    const char* what;
    std::string stored;
    bool flag;
    std::string charset;
    std::string expected;
  } cases[] = {
      {"flagged UTF-8", utf8, true, "", utf8},
      {"flagged UTF-8 with a charset given", utf8, true, "CP866", utf8},
      {"unflagged, read as CP437", cp866, false, "", "\xc3\xaa\xc3\xba\xce\xb1\xce\xb4.trd"},
      {"unflagged, read as CP866", cp866, false, "CP866", utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MemoryFile> files{
        {"c", BuildContainer(ContainerFormat::Zip, {FileMember(c.stored, Bytes(10, 4))}, c.flag),
         false}};
    host_.memoryFiles = &files;
    ContainerOptions options;
    options.nameCharset = c.charset;
    std::string error;
    const std::vector<Listed> listed = ListAll(host_, options, error);
    ASSERT_EQ(listed.size(), 1U) << error;
    EXPECT_EQ(listed[0].name, c.expected);
  }
}

TEST_F(ContainerReaderTest, TarNamesAreUtf8WhenValidElseTheCharset) {
  const std::string utf8 = "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b.trd";
  const struct {
    const char* what;
    std::string stored;
    std::string charset;
    std::string expected;
    bool raw;
  } cases[] = {
      {"valid UTF-8 stays", utf8, "CP866", utf8, false},
      {"CP866 read as CP866", "\x88\xa3\xe0\xeb.trd", "CP866", utf8, true},
      {"CP866 read as CP437 by default", "\x88\xa3\xe0\xeb.trd", "",
       "\xc3\xaa\xc3\xba\xce\xb1\xce\xb4.trd", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MemoryFile> files{
        {"c", BuildContainer(ContainerFormat::Tar, {FileMember(c.stored, Bytes(10, 5))}), false}};
    host_.memoryFiles = &files;
    ContainerReader reader;
    ContainerOptions options;
    options.nameCharset = c.charset;
    std::string error;
    ASSERT_TRUE(OpenContainerFile(host_, "c", options, reader, error)) << error;
    ContainerMember member;
    ASSERT_EQ(NextMember(reader, member), NextMemberResult::Member);
    EXPECT_EQ(member.name, c.expected);
    EXPECT_EQ(member.rawName, c.raw ? c.stored : "");
  }
}

TEST_F(ContainerReaderTest, LinksAndFoldersSayWhatTheyAre) {
  std::vector<MemoryFile> files{
      {"c",
       BuildContainer(ContainerFormat::Tar,
                      {FolderMember("d/"), LinkMember("d/link.trd", "/etc/passwd")}),
       false}};
  host_.memoryFiles = &files;
  std::string error;
  const std::vector<Listed> listed = ListAll(host_, {}, error);
  ASSERT_EQ(listed.size(), 2U) << error;
  EXPECT_EQ(listed[0].type, MemberType::Folder);
  EXPECT_EQ(listed[1].type, MemberType::Link);
}

TEST_F(ContainerReaderTest, AMemberLargerThanTheLimitIsNotRead) {
  // The stated size is over the limit; and a single stream, whose size nothing states, is held
  // to the limit by its bytes.
  std::vector<MemoryFile> files{
      {"c",
       BuildContainer(ContainerFormat::TarGzip,
                      {FileMember("big.trd", std::vector<uint8_t>(100000))}),
       false},
      {"s", BuildContainer(ContainerFormat::Gzip, {FileMember("x", std::vector<uint8_t>(3000000))}),
       false}};
  host_.memoryFiles = &files;
  std::vector<uint8_t> bytes;
  std::string error;
  ContainerReader reader;
  ASSERT_TRUE(OpenContainerFile(host_, "c", {}, reader, error)) << error;
  ContainerMember member;
  ASSERT_EQ(NextMember(reader, member), NextMemberResult::Member);
  EXPECT_TRUE(member.sizeKnown);
  EXPECT_EQ(member.size, 100000U);
  EXPECT_EQ(ReadMember(reader, 99999, bytes), MemberReadResult::TooLarge);
  EXPECT_EQ(NextMember(reader, member), NextMemberResult::End);

  ContainerOptions single;
  single.singleMemberName = "x.trd";
  ASSERT_TRUE(OpenContainerFile(host_, "s", single, reader, error)) << error;
  ASSERT_EQ(NextMember(reader, member), NextMemberResult::Member);
  EXPECT_FALSE(member.sizeKnown);
  EXPECT_EQ(ReadMember(reader, 655360, bytes), MemberReadResult::TooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_LT(ContainerBytesRead(reader), 3000000U);
  EXPECT_EQ(NextMember(reader, member), NextMemberResult::End);
}

TEST_F(ContainerReaderTest, WhatIsNoContainerDoesNotOpen) {
  std::vector<MemoryFile> files{{"c", Bytes(4000, 9), false}};
  host_.memoryFiles = &files;
  ContainerReader reader;
  std::string error;
  EXPECT_FALSE(OpenContainerFile(host_, "c", {}, reader, error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(OpenContainerFile(host_, "missing", {}, reader, error));
  EXPECT_EQ(error, "can't open it");
  EXPECT_EQ(host_.openFiles, 0);
}

TEST_F(ContainerReaderTest, ACutContainerIsBrokenAfterTheMembersBeforeTheCut) {
  std::vector<uint8_t> tar =
      BuildContainer(ContainerFormat::Tar,
                     {FileMember("a.trd", Bytes(2000, 1)), FileMember("b.trd", Bytes(9000, 2))});
  tar.resize(512 + 2048 + 512 + 4000);  // into b's data
  std::vector<MemoryFile> files{{"c", tar, false}};
  host_.memoryFiles = &files;
  ContainerReader reader;
  std::string error;
  ASSERT_TRUE(OpenContainerFile(host_, "c", {}, reader, error)) << error;
  ContainerMember member;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(NextMember(reader, member), NextMemberResult::Member);
  EXPECT_EQ(ReadMember(reader, 1 << 20, bytes), MemberReadResult::Read);
  ASSERT_EQ(NextMember(reader, member), NextMemberResult::Member);
  EXPECT_EQ(ReadMember(reader, 1 << 20, bytes), MemberReadResult::Broken);
}

}  // namespace
}  // namespace morvex
