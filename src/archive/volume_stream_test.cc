// Tests of the archive stream across its volumes: clean ends, truncation, missing and foreign
// volumes, the ten-volume limit, and requests that run over volume boundaries.
#include "archive/volume_stream.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "support/archive_builder.h"

namespace morvex {
namespace {

using testing::SampleBytes;
using testing::SingleArchive;
using testing::ToMemoryFiles;
using testing::Volume;
using testing::VolumeSet;

constexpr uint32_t kFull = 65280;

// A reader over in-memory volumes, set up as the command line leaves it: `archiveName` and
// `mode` set, no volume open.
class StreamReader {
 public:
  StreamReader(const std::vector<Volume>& volumes, const char* archiveName, ArchiveMode mode)
      : files_(ToMemoryFiles(volumes)) {
    platform_.memoryFiles = &files_;
    std::strcpy(stream_.archiveName, archiveName);
    stream_.mode = mode;
  }
  ~StreamReader() { CloseVolume(stream_, platform_); }

  // Asks for `count` bytes into a heap buffer of exactly that size; returns the result.
  int Read(uint32_t count) {
    auto buffer = std::make_unique<uint8_t[]>(count == 0 ? 1 : count);
    const int result = ReadStream(stream_, platform_, buffer.get(), count);
    // Keep what arrived, up to the whole request, for comparison with the stream.
    last_.assign(buffer.get(), buffer.get() + count);
    return result;
  }
  // Reads `count` bytes in requests of at most 65535, as the entry reader may; all must arrive.
  void Skip(uint32_t count) {
    while (count > 0) {
      const uint32_t n = count < 65535 ? count : 65535;
      ASSERT_EQ(Read(n), -1);
      count -= n;
    }
  }
  const std::vector<uint8_t>& last() const { return last_; }
  ArchiveStream& stream() { return stream_; }
  MemoryHost& host() { return platform_; }

 private:
  std::vector<MemoryFile> files_;
  MemoryHost platform_;
  ArchiveStream stream_;
  std::vector<uint8_t> last_;
};

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t count) {
  return {bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count)};
}

TEST(ReadStream, SingleArchiveEndsCleanlyAtItsEnd) {
  const std::vector<uint8_t> stream = SampleBytes(100, 1);
  StreamReader reader(SingleArchive("GAME", stream), "GAME.$Z", ArchiveMode::Single);
  ASSERT_EQ(reader.Read(60), -1);
  EXPECT_EQ(reader.last(), Slice(stream, 0, 60));
  ASSERT_EQ(reader.Read(40), -1);
  EXPECT_EQ(reader.last(), Slice(stream, 60, 40));
  EXPECT_EQ(reader.Read(1), 0);
  EXPECT_EQ(reader.Read(22), 0);
  EXPECT_EQ(reader.stream().mode, ArchiveMode::Single);
}

TEST(ReadStream, EndInsideARequestIsTruncationAfterCopyingWhatIsThere) {
  const std::vector<uint8_t> stream = SampleBytes(100, 2);
  {
    SCOPED_TRACE("single");
    StreamReader reader(SingleArchive("GAME", stream), "GAME.$Z", ArchiveMode::Single);
    ASSERT_EQ(reader.Read(90), -1);
    EXPECT_EQ(reader.Read(22), 3);
    EXPECT_EQ(Slice(reader.last(), 0, 10), Slice(stream, 90, 10));
  }
  {
    SCOPED_TRACE("last volume");
    StreamReader reader(VolumeSet("GAME", stream), "GAME.$Z0", ArchiveMode::MultiVolume);
    ASSERT_EQ(reader.Read(90), -1);
    EXPECT_EQ(reader.stream().mode, ArchiveMode::LastVolume);
    EXPECT_EQ(reader.Read(22), 3);
    EXPECT_EQ(Slice(reader.last(), 0, 10), Slice(stream, 90, 10));
  }
}

TEST(ReadStream, SingleArchiveOfAFullVolumeLooksForNothingMore) {
  const std::vector<uint8_t> stream = SampleBytes(kFull, 3);
  std::vector<Volume> volumes = SingleArchive("GAME", stream);
  // A volume that would go on, under the names a chain would use: never looked at.
  for (const char* name : {"GAME.$Z0", "GAME.$Z1"}) {
    volumes.push_back(VolumeSet("GAME", SampleBytes(50, 4))[0]);
    volumes.back().fileName = name;
  }
  StreamReader reader(volumes, "GAME.$Z", ArchiveMode::Single);
  reader.Skip(kFull);
  EXPECT_EQ(reader.Read(1), 0);
}

TEST(ReadStream, FirstVolumeNotFullIsTheLastAndTheNextIsNeverOpened) {
  const std::vector<uint8_t> stream = SampleBytes(kFull + 500, 5);
  // Shares of 65024 bytes: GAME.$Z0 is not full, so GAME.$Z1 is never opened.
  std::vector<Volume> volumes = VolumeSet("GAME", stream, "ARCHIVE", kFull - 256);
  ASSERT_EQ(volumes.size(), 2u);
  StreamReader reader(volumes, "GAME.$Z0", ArchiveMode::MultiVolume);
  ASSERT_EQ(reader.Read(kFull - 256), -1);
  EXPECT_EQ(reader.stream().mode, ArchiveMode::LastVolume);
  EXPECT_EQ(reader.Read(1), 0);
  EXPECT_STREQ(reader.stream().archiveName, "GAME.$Z0");
}

TEST(ReadStream, MissingVolumeIsTheEndBetweenRequestsAndFatalInsideOne) {
  const std::vector<uint8_t> stream = SampleBytes(3 * kFull, 6);
  const std::vector<Volume> volumes = VolumeSet("NAME", stream);  // three full, no NAME.$Z3
  ASSERT_EQ(volumes.size(), 3u);
  {
    SCOPED_TRACE("request begins exactly at the end of NAME.$Z2");
    StreamReader reader(volumes, "NAME.$Z0", ArchiveMode::MultiVolume);
    reader.Skip(3 * kFull);
    EXPECT_EQ(reader.Read(22), 0);
  }
  {
    SCOPED_TRACE("request needs bytes beyond NAME.$Z2");
    StreamReader reader(volumes, "NAME.$Z0", ArchiveMode::MultiVolume);
    reader.Skip(3 * kFull - 10);
    EXPECT_EQ(reader.Read(22), 4);
    EXPECT_STREQ(reader.stream().archiveName, "NAME.$Z3");
    EXPECT_EQ(Slice(reader.last(), 0, 10), Slice(stream, 3 * kFull - 10, 10));
  }
}

TEST(ReadStream, FirstVolumeThatDoesNotOpenIsError1) {
  StreamReader single({}, "GAME.$Z", ArchiveMode::Single);
  EXPECT_EQ(single.Read(22), 1);
  StreamReader multi({}, "GAME.$Z0", ArchiveMode::MultiVolume);
  EXPECT_EQ(multi.Read(22), 1);
  EXPECT_STREQ(multi.stream().archiveName, "GAME.$Z0");
}

TEST(ReadStream, ElevenVolumesAreTooManyEvenAtTheExactEnd) {
  const std::vector<uint8_t> stream = SampleBytes(10 * kFull, 7);
  std::vector<Volume> volumes = VolumeSet("LONG", stream);
  ASSERT_EQ(volumes.size(), 10u);
  // An eleventh volume under any name the reader could form is never looked for.
  volumes.push_back(VolumeSet("LONG", SampleBytes(10, 8))[0]);
  volumes.back().fileName = "LONG.$Z:";
  {
    SCOPED_TRACE("request begins exactly at the end of LONG.$Z9");
    StreamReader reader(volumes, "LONG.$Z0", ArchiveMode::MultiVolume);
    reader.Skip(10 * kFull);
    EXPECT_EQ(reader.Read(1), 5);
    EXPECT_STREQ(reader.stream().archiveName, "LONG.$Z9");
  }
  {
    SCOPED_TRACE("request runs past the end of LONG.$Z9");
    StreamReader reader(volumes, "LONG.$Z0", ArchiveMode::MultiVolume);
    reader.Skip(10 * kFull - 5);
    EXPECT_EQ(reader.Read(22), 5);
    EXPECT_EQ(Slice(reader.last(), 0, 5), Slice(stream, 10 * kFull - 5, 5));
  }
}

TEST(ReadStream, TenVolumesReadWholeInOneLongRequest) {
  const std::vector<uint8_t> stream = SampleBytes(9 * kFull + 1000, 9);
  StreamReader reader(VolumeSet("LONG", stream), "LONG.$Z0", ArchiveMode::MultiVolume);
  ASSERT_EQ(reader.Read(static_cast<uint32_t>(stream.size())), -1);
  EXPECT_EQ(reader.last(), stream);
  EXPECT_EQ(reader.stream().mode, ArchiveMode::LastVolume);
  EXPECT_EQ(reader.Read(1), 0);
}

TEST(ReadStream, RequestStraddlingTwoBoundariesArrivesWhole) {
  const std::vector<uint8_t> stream = SampleBytes(2 * kFull + 300, 10);
  StreamReader reader(VolumeSet("GAME", stream), "GAME.$Z0", ArchiveMode::MultiVolume);
  ASSERT_EQ(reader.Read(100), -1);
  // From inside GAME.$Z0, over all of GAME.$Z1, into GAME.$Z2.
  ASSERT_EQ(reader.Read(kFull + 65000), -1);
  EXPECT_EQ(reader.last(), Slice(stream, 100, kFull + 65000));
  ASSERT_EQ(reader.Read(480), -1);
  EXPECT_EQ(reader.last(), Slice(stream, 2 * kFull - 180, 480));
  EXPECT_EQ(reader.Read(1), 0);
  EXPECT_STREQ(reader.stream().archiveName, "GAME.$Z2");
}

TEST(ReadStream, ZeroByteRequestSucceedsWithoutTouchingAVolume) {
  StreamReader nothing({}, "GAME.$Z", ArchiveMode::Single);
  EXPECT_EQ(nothing.Read(0), -1);
  EXPECT_FALSE(IsOpen(nothing.stream().volumeFile));

  const std::vector<uint8_t> stream = SampleBytes(kFull, 11);
  StreamReader reader(VolumeSet("GAME", stream), "GAME.$Z0", ArchiveMode::MultiVolume);
  reader.Skip(kFull);
  EXPECT_EQ(reader.Read(0), -1);  // at the end, with GAME.$Z1 missing
  EXPECT_EQ(reader.Read(1), 0);
}

TEST(OpenNextVolume, MarkersAreExactAndDependOnTheVolume) {
  const std::vector<uint8_t> stream = SampleBytes(kFull + 100, 12);
  struct Case {
    const char* what;
    void (*breakIt)(std::vector<Volume>&);
    int expected;  // of the request that needs the second volume
  };
  const Case cases[] = {
      {"both right", [](std::vector<Volume>&) {}, -1},
      {"copy of GAME.$Z0 as GAME.$Z1",
       [](std::vector<Volume>& v) {
         v[1].file.name = v[0].file.name;
         v[1].file.data = v[0].file.data;
         v[1].file.length = v[0].file.length;
       },
       6},
      {"later marker in lower case", [](std::vector<Volume>& v) { v[1].file.type = 'z'; }, 6},
      {"later name not all asterisks", [](std::vector<Volume>& v) { v[1].file.name = "*******+"; },
       6},
      {"later start not IP", [](std::vector<Volume>& v) { v[1].file.start = 0x4950; }, 6},
      {"later volume not a Hobeta file", [](std::vector<Volume>& v) { v[1].file.checksum = 1; }, 2},
      {"later volume one byte short", [](std::vector<Volume>& v) { v[1].file.fileSize = 272; }, 2},
      {"later length outside its last sector",
       [](std::vector<Volume>& v) { v[1].file.length = 257; }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Volume> volumes = VolumeSet("GAME", stream);
    c.breakIt(volumes);
    StreamReader reader(volumes, "GAME.$Z0", ArchiveMode::MultiVolume);
    ASSERT_EQ(reader.Read(kFull - 1), -1);
    EXPECT_EQ(reader.Read(2), c.expected);
    EXPECT_STREQ(reader.stream().archiveName, "GAME.$Z1");
  }
}

TEST(OpenNextVolume, LaterVolumeFailingBetweenRequestsIsStillFatal) {
  std::vector<Volume> volumes = VolumeSet("GAME", SampleBytes(kFull + 100, 13));
  volumes[1].file.type = 'z';
  StreamReader reader(volumes, "GAME.$Z0", ArchiveMode::MultiVolume);
  reader.Skip(kFull);
  // Only a volume that does not open ends the archive at a boundary.
  EXPECT_EQ(reader.Read(1), 6);
}

TEST(OpenNextVolume, FirstVolumeMarker) {
  const std::vector<uint8_t> stream = SampleBytes(100, 14);
  struct Case {
    const char* what;
    const char* ownName;
    uint8_t type;
    uint16_t start;
    int expected;
  };
  const Case cases[] = {
      {"ZIP", "GAMES", 'Z', 0x5049, 0},
      {"later-volume marker passes", "********", 'Z', 0x5049, 0},
      {"zip in lower case", "GAMES", 'z', 0x5049, 6},
      {"ZIp", "GAMES", 'Z', 0x7049, 6},
      {"ZPI", "GAMES", 'Z', 0x4950, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool single : {true, false}) {
      std::vector<Volume> volumes =
          single ? SingleArchive("GAME", stream, c.ownName) : VolumeSet("GAME", stream, c.ownName);
      volumes[0].file.type = c.type;
      volumes[0].file.start = c.start;
      StreamReader reader(volumes, single ? "GAME.$Z" : "GAME.$Z0",
                          single ? ArchiveMode::Single : ArchiveMode::MultiVolume);
      EXPECT_EQ(reader.Read(22), c.expected == 0 ? -1 : c.expected);
    }
  }
}

TEST(OpenNextVolume, FirstVolumeRulesGiveTheirErrors) {
  const std::vector<uint8_t> stream = SampleBytes(100, 15);
  struct Case {
    const char* what;
    void (*breakIt)(Volume&);
    int expected;
  };
  const Case cases[] = {
      {"272 bytes", [](Volume& v) { v.file.fileSize = 272; }, 2},
      {"274 bytes", [](Volume& v) { v.file.fileSize = 274; }, 2},
      {"17 bytes", [](Volume& v) { v.file.fileSize = 17; }, 2},
      {"wrong checksum", [](Volume& v) { v.file.checksum = 0; }, 2},
      {"byte 13 set", [](Volume& v) { v.file.zero = 1; }, 2},
      {"length 0", [](Volume& v) { v.file.length = 0; }, 6},
      {"length 257", [](Volume& v) { v.file.length = 257; }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Volume> volumes = SingleArchive("GAME", stream);
    c.breakIt(volumes[0]);
    StreamReader reader(volumes, "GAME.$Z", ArchiveMode::Single);
    EXPECT_EQ(reader.Read(22), c.expected);
    EXPECT_STREQ(reader.stream().archiveName, "GAME.$Z");
  }
}

TEST(OpenNextVolume, OwnNameComesFromTheFirstVolumeMadePrintable) {
  const std::vector<uint8_t> stream = SampleBytes(kFull + 100, 16);
  std::vector<Volume> volumes = VolumeSet("GAME", stream);
  // 0x01 and 0x1F below the printable range, 0x80 and 0xFF above it; 0x7F and 0x20 stay.
  volumes[0].file.name = std::string(
      "\x01"
      "A\x7F\x80\xFF\x1F z",
      8);
  StreamReader reader(volumes, "GAME.$Z0", ArchiveMode::MultiVolume);
  ASSERT_EQ(reader.Read(1), -1);
  EXPECT_STREQ(reader.stream().ownName, "?A\x7F??? z");
  reader.Skip(kFull);  // into GAME.$Z1, named ********
  EXPECT_STREQ(reader.stream().ownName, "?A\x7F??? z");
}

TEST(ReadStream, VolumeYieldingFewerBytesThanItsHeaderPromisedIsTruncation) {
  const std::vector<uint8_t> stream = SampleBytes(1000, 17);
  struct Case {
    const char* what;
    long readableBytes;  // bytes the volume yields before its reads come up short
  };
  // The header is 17 bytes; the share follows.
  const Case cases[] = {{"inside the data", 17 + 500}, {"inside the header", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamReader reader(SingleArchive("GAME", stream), "GAME.$Z", ArchiveMode::Single);
    reader.host().readBytesUntilFailure = c.readableBytes;
    EXPECT_EQ(reader.Read(1000), 3);
  }
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

TEST(WriteVolumeHeader, EveryVolumeItWritesPassesTheChecksWithItsMarker) {
  const std::array<uint8_t, kTrdosNameSize> ownName = {'M', 'Y', 'A', 'R', 'C', ' ', ' ', ' '};
  for (const uint8_t number : {uint8_t{0}, uint8_t{1}, uint8_t{9}}) {
    for (const uint32_t length : {1u, 256u, 257u, 65025u, kFull}) {
      SCOPED_TRACE(std::to_string(number) + " " + std::to_string(length));
      auto header = std::make_unique<uint8_t[]>(kHobetaHeaderSize);
      WriteVolumeHeader(number, ownName, length, header.get());
      const uint32_t sectors = (length + 255) / 256;
      EXPECT_EQ(header[14], sectors);
      EXPECT_EQ(ReadLittle16(header.get() + 11), length);
      EXPECT_EQ(CheckVolumeHeader(kHobetaHeaderSize + 256 * sectors, header.get()), 0);
      EXPECT_EQ(std::string(header.get(), header.get() + 11),
                number == 0 ? "MYARC   ZIP" : "********ZIP");
    }
  }
}

}  // namespace
}  // namespace morvex
