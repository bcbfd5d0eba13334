// archive_volumes_test.cc: the archive's name, the cut of the stream into volumes (checked by
// the reader's own volume rules), and the all-or-nothing writer over in-memory files.
#include "packer/archive_volumes.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

TEST(ArchiveVolumes, ArchiveNameIsReadAsMorvexReadsIt) {
  struct Case {
    const char* argument;
    const char* single;
    const char* ownName;
  };
  const Case cases[] = {
      {"GAMES", "GAMES.$Z", "GAMES   "},
      {"GAMES.$Z", "GAMES.$Z", "GAMES   "},
      {"games.$z", "games.$z", "games   "},
      {"GAMES.$Z3", "GAMES.$Z", "GAMES   "},
      {"out/LONGARCHIVE", "out/LONGARCHIVE.$Z", "LONGARCH"},
      {"dir.old/A.txt", "dir.old/A.txt.$Z", "A.txt   "},
      {"GAMES.$Z12", "GAMES.$Z12.$Z", "GAMES.$Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::string single = SingleArchiveName(c.argument);
    EXPECT_EQ(single, c.single);
    const OwnName own = DefaultOwnName(single);
    EXPECT_EQ(std::string(own.begin(), own.end()), c.ownName);
  }
}

const OwnName kOwnName = {'M', 'Y', 'A', 'R', 'C', ' ', ' ', ' '};

// The share of the stream that a volume carries, after the reader's checks have passed it.
std::vector<uint8_t> CheckedShare(const VolumeFile& volume, bool first) {
  const uint8_t* header = volume.bytes.data();
  EXPECT_EQ(CheckVolumeHeader(volume.bytes.size(), header), 0) << volume.name;
  if (first) {
    EXPECT_EQ(std::string(header, header + 11), "MYARC   ZIP");
  } else {
    EXPECT_EQ(std::string(header, header + 11), "********ZIP");
  }
  const uint16_t length = ReadLittle16(header + 11);
  // Past the share, the last sector is filled out with zero bytes.
  EXPECT_TRUE(std::all_of(volume.bytes.begin() + kHobetaHeaderSize + length, volume.bytes.end(),
                          [](uint8_t byte) { return byte == 0; }));
  return std::vector<uint8_t>(header + kHobetaHeaderSize, header + kHobetaHeaderSize + length);
}

TEST(ArchiveVolumes, StreamIsCutIntoFullVolumesAndARest) {
  struct Case {
    uint32_t streamSize;
    std::vector<uint32_t> shares;  // empty: a single archive
  };
  const Case cases[] = {
      {1, {}},
      {22, {}},
      {65280, {}},
      {65281, {65280, 1}},
      {130560, {65280, 65280}},
      {130561, {65280, 65280, 1}},
      {kLongestStream, {65280, 65280, 65280, 65280, 65280, 65280, 65280, 65280, 65280, 65279}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.streamSize);
    const std::vector<uint8_t> stream = testing::SeededBytes(c.streamSize, c.streamSize);
    std::vector<VolumeFile> volumes;
    ASSERT_EQ(LayOutVolumes(stream, "A.$Z", kOwnName, volumes), kVolumesOk);
    std::vector<uint8_t> joined;
    if (c.shares.empty()) {
      ASSERT_EQ(volumes.size(), 1u);
      EXPECT_EQ(volumes[0].name, "A.$Z");
      joined = CheckedShare(volumes[0], true);
    } else {
      ASSERT_EQ(volumes.size(), c.shares.size());
      for (std::size_t i = 0; i < volumes.size(); ++i) {
        EXPECT_EQ(volumes[i].name, "A.$Z" + std::to_string(i));
        const std::vector<uint8_t> share = CheckedShare(volumes[i], i == 0);
        EXPECT_EQ(share.size(), c.shares[i]);
        joined.insert(joined.end(), share.begin(), share.end());
      }
    }
    EXPECT_EQ(joined, stream);
  }
}

TEST(ArchiveVolumes, EmptyOrOverlongStreamIsRefused) {
  std::vector<VolumeFile> volumes;
  EXPECT_EQ(LayOutVolumes({}, "A.$Z", kOwnName, volumes), kVolumesNoEntry);
  // Ten full volumes: the reader would look for an eleventh and fail.
  const std::vector<uint8_t> tenFull(kLongestStream + 1, 0);
  EXPECT_EQ(LayOutVolumes(tenFull, "A.$Z", kOwnName, volumes), kVolumesTooLong);
  EXPECT_TRUE(volumes.empty());
}

struct MemoryDisk {
  std::vector<MemoryFile> files;
  MemoryHost host;
  MemoryDisk() { host.memoryFiles = &files; }
  ~MemoryDisk() { EXPECT_EQ(host.openFiles, 0) << "a file was left open"; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const MemoryFile& file : files) {
      if (!file.name.empty() && file.name[0] != '\0') names.push_back(file.name);  // not removed
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::vector<VolumeFile> TwoVolumes() {
  std::vector<VolumeFile> volumes;
  EXPECT_EQ(LayOutVolumes(testing::SeededBytes(1, 70000), "A.$Z", kOwnName, volumes), kVolumesOk);
  return volumes;
}

TEST(ArchiveVolumes, WritesEveryVolumeUnderItsName) {
  MemoryDisk disk;
  const std::vector<VolumeFile> volumes = TwoVolumes();
  std::string failed;
  std::vector<std::string> notRemoved;
  ASSERT_EQ(WriteVolumes(disk.host, volumes, "A.$Z", ExistingArchive::Refuse, failed, notRemoved),
            kVolumesOk);
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"A.$Z0", "A.$Z1"}));
  for (const MemoryFile& file : disk.files) {
    if (file.name == "A.$Z1") {
      EXPECT_EQ(file.bytes, volumes[1].bytes);
    }
  }
}

TEST(ArchiveVolumes, ExistingArchiveIsLeftAloneWithoutOverwrite) {
  // morvex takes NAME.$z for NAME.$Z: an old set in the other case is in the way too.
  for (const char* existing : {"A.$Z", "A.$Z0", "A.$Z9", "A.$z", "A.$z3"}) {
    SCOPED_TRACE(existing);
    MemoryDisk disk;
    disk.files.push_back(MemoryFile{existing, {1, 2, 3}, false});
    std::string failed;
    std::vector<std::string> notRemoved;
    EXPECT_EQ(
        WriteVolumes(disk.host, TwoVolumes(), "A.$Z", ExistingArchive::Refuse, failed, notRemoved),
        kVolumesExist);
    EXPECT_EQ(failed, existing);
    EXPECT_EQ(disk.Names(), std::vector<std::string>{existing});
    EXPECT_EQ(disk.files[0].bytes, (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST(ArchiveVolumes, OverwriteReplacesTheWholeOldArchive) {
  MemoryDisk disk;
  for (const char* old : {"A.$Z", "A.$Z0", "A.$Z1", "A.$Z2", "A.$z5", "B.$Z"}) {
    disk.files.push_back(MemoryFile{old, {9}, false});
  }
  const std::vector<VolumeFile> volumes = TwoVolumes();
  std::string failed;
  std::vector<std::string> notRemoved;
  ASSERT_EQ(WriteVolumes(disk.host, volumes, "A.$Z", ExistingArchive::Replace, failed, notRemoved),
            kVolumesOk);
  // The old single file and third volume would be read instead of, or after, the new ones.
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"A.$Z0", "A.$Z1", "B.$Z"}));
}

TEST(ArchiveVolumes, AppendReplacesOnlyTheNamesOfItsOwnCase) {
  MemoryDisk disk;
  for (const char* old : {"A.$Z", "A.$z"}) disk.files.push_back(MemoryFile{old, {9}, false});
  std::string failed;
  std::vector<std::string> notRemoved;
  ASSERT_EQ(WriteVolumes(disk.host, TwoVolumes(), "A.$Z", ExistingArchive::ReplaceSameCase, failed,
                         notRemoved),
            kVolumesOk);
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"A.$Z0", "A.$Z1", "A.$z"}));
}

TEST(ArchiveVolumes, FailedWriteLeavesNoFileBehind) {
  const std::vector<VolumeFile> volumes = TwoVolumes();
  // Every write budget that cuts one of the two files short.
  for (long budget : {0L, 100L, static_cast<long>(volumes[0].bytes.size()),
                      static_cast<long>(volumes[0].bytes.size() + volumes[1].bytes.size() - 1)}) {
    SCOPED_TRACE(budget);
    MemoryDisk disk;
    disk.files.push_back(MemoryFile{"A.$Z0", {9}, false});
    disk.host.writeBytesUntilFailure = budget;
    std::string failed;
    std::vector<std::string> notRemoved;
    EXPECT_EQ(
        WriteVolumes(disk.host, volumes, "A.$Z", ExistingArchive::Replace, failed, notRemoved),
        kVolumesCantWrite);
    EXPECT_EQ(disk.Names(), std::vector<std::string>{"A.$Z0"});  // the old one, untouched
    EXPECT_EQ(disk.files[0].bytes, std::vector<uint8_t>{9});
  }
}

TEST(ArchiveVolumes, FailedRenameLeavesNoNewFileBehind) {
  MemoryDisk disk;
  // A directory where the second volume goes: its rename fails after the first one's.
  disk.files.push_back(MemoryFile{"A.$Z1", {}, true});
  std::string failed;
  std::vector<std::string> notRemoved;
  EXPECT_EQ(
      WriteVolumes(disk.host, TwoVolumes(), "A.$Z", ExistingArchive::Refuse, failed, notRemoved),
      kVolumesCantWrite);
  EXPECT_EQ(failed, "A.$Z1");
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"A.$Z1"});
}

// Replacing an old set whose later name cannot take a new volume (a directory there; in a
// sticky folder, a file another user owns): the old set stands whole afterwards, its first
// volume included, and nothing new is left.
TEST(ArchiveVolumes, OverwriteThatFailsHalfWayKeepsTheOldArchive) {
  MemoryDisk disk;
  disk.files.push_back(MemoryFile{"A.$Z0", {1}, false});
  disk.files.push_back(MemoryFile{"A.$Z1", {}, true});
  disk.files.push_back(MemoryFile{"A.$Z2", {3}, false});
  std::string failed;
  std::vector<std::string> notRemoved;
  EXPECT_EQ(
      WriteVolumes(disk.host, TwoVolumes(), "A.$Z", ExistingArchive::Replace, failed, notRemoved),
      kVolumesCantWrite);
  EXPECT_EQ(failed, "A.$Z1");
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"A.$Z0", "A.$Z1", "A.$Z2"}));
  for (const MemoryFile& file : disk.files) {
    if (file.name == "A.$Z0") {
      EXPECT_EQ(file.bytes, std::vector<uint8_t>{1});
    } else if (file.name == "A.$Z2") {
      EXPECT_EQ(file.bytes, std::vector<uint8_t>{3});
    }
  }
}

TEST(ArchiveVolumes, TemporaryNameInTheWayIsPassedBy) {
  MemoryDisk disk;
  disk.files.push_back(MemoryFile{"A.$Z0.part", {7}, false});
  std::string failed;
  std::vector<std::string> notRemoved;
  ASSERT_EQ(
      WriteVolumes(disk.host, TwoVolumes(), "A.$Z", ExistingArchive::Refuse, failed, notRemoved),
      kVolumesOk);
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"A.$Z0", "A.$Z0.part", "A.$Z1"}));
}

}  // namespace
}  // namespace morvex
