// Tests of the entry reader: what is derived from an entry header, and how entries and their
// packed data are read from the stream, whole or cut short.
#include "archive/entry_header.h"
#include "platform/memory_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/archive_builder.h"

namespace morvex {
namespace {

using testing::Entry;
using testing::EntryHeaderBytes;
using testing::EntryHeaderFields;
using testing::SampleBytes;
using testing::SingleArchive;
using testing::StoredEntry;
using testing::StreamBytes;
using testing::ToMemoryFiles;
using testing::Volume;
using testing::VolumeSet;

// Checks what is derived from entry headers and how entries come off the stream, whole or cut
// short. Header tests pass built header bytes to DescribeEntry and compare sizes, names and raw
// output bytes. Stream tests spread archive bytes over in-memory volumes and call ReadEntry
// through EntryReader, whose stream position carries over between calls, so the order of the Read
// calls matters. Many stream tests size a filler entry from kFull, the size of a full volume, to
// put a volume boundary at a chosen byte.
constexpr uint32_t kFull = 65280;

EntryInfo Describe(const EntryHeaderFields& fields) {
  const std::vector<uint8_t> bytes = EntryHeaderBytes(fields);
  // The block is exactly one header long, so a read past byte 21 would leave the allocation, where
  // a memory checker can notice it.
  auto header = std::make_unique<uint8_t[]>(kEntryHeaderSize);
  std::memcpy(header.get(), bytes.data(), kEntryHeaderSize);
  EntryInfo info;
  DescribeEntry(header.get(), info);
  return info;
}

// The size from start or length is rounded up to sectors and compared with the sector count, which
// wins in both directions. Type B with start 1021 gives 1025 bytes, which need 5 sectors, not 4,
// so the result is 4 x 256 = 1024. Length 6912 fills 27 sectors exactly, so a count of 28 raises
// it to 7168.
TEST(DescribeEntry, UnpackedSizeFollowsTypeAndYieldsToTheSectorCount) {
  struct Case {
    const char* what;
    uint8_t type;
    uint16_t start;
    uint16_t length;
    uint8_t sectors;
    uint32_t unpackedSize;
  };
  // In the rows where start and length are both set they lie far apart, so the result shows which
  // of the two was used.
  const Case cases[] = {
      {"B: start + 4", 'B', 1000, 7, 4, 1004},
      {"B: start + 4 fills the sectors", 'B', 1020, 7, 4, 1024},
      {"B: start + 4 needs a sector more", 'B', 1021, 7, 4, 1024},
      {"b is not B", 'b', 1000, 6912, 27, 6912},
      {"C: length", 'C', 1000, 6912, 27, 6912},
      {"C: length needs a sector less", 'C', 1000, 6912, 28, 7168},
      {"length 1 in one sector", 'C', 0, 1, 1, 1},
      {"length 256 in one sector", 'C', 0, 256, 1, 256},
      {"length 257 in one sector", 'C', 0, 257, 1, 256},
      {"length 257 in two sectors", 'C', 0, 257, 2, 257},
      {"length 0 in one sector", 'C', 0, 0, 1, 256},
      {"length 0 in no sector", 'C', 0, 0, 0, 0},
      {"no sector, length 500", 'C', 0, 500, 0, 0},
      {"no sector, B start 100", 'B', 100, 0, 0, 0},
      {"length 65280 in 255 sectors", 'C', 0, 65280, 255, 65280},
      {"length 65281 needs 256 sectors", 'C', 0, 65281, 255, 65280},
      {"length 65535, no sector", 'C', 0, 65535, 0, 0},
      {"B start 65276: 65280 bytes", 'B', 65276, 0, 255, 65280},
      {"B start 65277: 65281 bytes", 'B', 65277, 0, 255, 65280},
      // 65539 kept whole needs 257 sectors; cut to 16 bits it would be 3 bytes in one sector
      {"B start 65535 is not cut to 16 bits", 'B', 65535, 0, 1, 256},
  };
  for (const Case& c : cases) {
    // The EXPECT checks below let the loop go on after a failure, so the trace is what names the
    // failing row.
    SCOPED_TRACE(c.what);
    EntryHeaderFields fields;
    fields.type = c.type;
    fields.start = c.start;
    fields.length = c.length;
    fields.sectors = c.sectors;
    const EntryInfo info = Describe(fields);
    EXPECT_EQ(info.unpackedSize, c.unpackedSize);
    // sectorBytes depends on the count alone: length 1 in one sector unpacks to 1 byte but still
    // has 256 sector bytes.
    EXPECT_EQ(info.sectorBytes, 256u * c.sectors);
  }
}

TEST(DescribeEntry, CopiesTheOtherFields) {
  EntryHeaderFields fields;
  fields.name = "DEMO";        // DEMO and four blanks
  fields.type = 'B';           // BASIC
  fields.start = 1000;         // 0x03E8
  fields.length = 1004;        // 0x03EC
  fields.sectors = 4;          // 1024 bytes
  fields.packedSize = 0xFEDC;  // more than the buffer holds: kept as it is
  fields.crc = 0x1A2B3C4D;     // stored little-endian
  fields.method = 7;           // unknown, copied all the same
  fields.flags = 0xFF;         // every bit, copied unchanged
  const EntryInfo info = Describe(fields);
  EXPECT_STREQ(info.displayName, "DEMO     B");
  EXPECT_EQ(info.packedSize, 0xFEDCu);
  // The four bytes all differ, so reading them in the wrong order would change the value.
  EXPECT_EQ(info.crc, 0x1A2B3C4Du);
  EXPECT_EQ(info.method, 7);
  EXPECT_EQ(info.flags, 0xFF);
  EXPECT_EQ(info.sectorBytes, 1024u);
  // 1000 + 4 = 1004 rounds up to 4 sectors, which agrees with the count, so the size is not raised
  // to 1024.
  EXPECT_EQ(info.unpackedSize, 1004u);
  // S = 965: checksum 965 x 257 + 105 = 0xC92E mod 65536.
  const uint8_t expected[17] = {'D',  'E',  'M',  'O',  ' ', ' ', ' ',  ' ', 'B',
                                0xE8, 0x03, 0xEC, 0x03, 0,   4,   0x2E, 0xC9};
  EXPECT_EQ(0, std::memcmp(info.outputHeader.bytes, expected, 17));
}

TEST(DescribeEntry, UnprintableBytesShowAsQuestionMarksButStayRawInTheOutputHeader) {
  EntryHeaderFields fields;
  fields.name = "\x01\x80X\x7F \x1F\xFF";  // and a blank
  fields.type = 0x1F;                      // unprintable type
  fields.start = 0x0102;
  fields.length = 0x0304;
  fields.sectors = 9;
  const EntryInfo info = Describe(fields);
  // 0x7F is shown as it is, while 0x01, 0x1F, 0x80 and 0xFF turn into '?'. Of the two blanks
  // before the last '?', the first is the name's eighth character and the second separates name
  // and type.
  EXPECT_STREQ(info.displayName, "??X\x7F ??  ?");
  // Raw name, type, start and length; zero; sectors; S = 1+128+88+127+32+31+255+32+31+2+1+4+3+9
  // = 744, checksum 744 x 257 + 105 = 191313 mod 65536 = 0xEB51.
  const uint8_t expected[17] = {0x01, 0x80, 'X',  0x7F, ' ', 0x1F, 0xFF, ' ', 0x1F,
                                0x02, 0x01, 0x04, 0x03, 0,   9,    0x51, 0xEB};
  EXPECT_EQ(0, std::memcmp(info.outputHeader.bytes, expected, 17));
}

// The entry reader over in-memory volumes, with an input buffer of exactly its size.
class EntryReader {
 public:
  // platform_ keeps a pointer to files_, a member of the same object. That pointer stays valid
  // because the unique_ptr member rules out copying and the declared destructor leaves no implicit
  // move.
  EntryReader(const std::vector<Volume>& volumes, const char* archiveName, ArchiveMode mode)
      : files_(ToMemoryFiles(volumes)), buffer_(std::make_unique<uint8_t[]>(kEntryBufferSize)) {
    platform_.memoryFiles = &files_;
    std::strcpy(stream_.archiveName, archiveName);
    stream_.mode = mode;
    // A known fill makes untouched bytes recognisable; the test of empty entries relies on it to
    // show that nothing was written.
    std::memset(buffer_.get(), 0xAA, kEntryBufferSize);
  }
  // The destructor body runs before the members are destroyed, so the volume is closed while
  // platform_ and files_ still exist, even if a failed ASSERT left the test early.
  ~EntryReader() { CloseVolume(stream_, platform_); }
  // Gives ReadEntry's code as a number: -1 for an entry, 0 for a clean end, 3 for truncated data,
  // 4 for a missing volume. Each call overwrites the buffer from its start.
  int Read() { return ReadEntry(stream_, platform_, info_, buffer_.get()); }
  // Returns a copy, which a later Read cannot change. `count` must not exceed kEntryBufferSize;
  // bytes past the current entry's packed data are left over from earlier entries or the fill.
  std::vector<uint8_t> Data(uint32_t count) const { return {buffer_.get(), buffer_.get() + count}; }
  const EntryInfo& info() const { return info_; }
  ArchiveStream& stream() { return stream_; }

 private:
  std::vector<MemoryFile> files_;
  MemoryHost platform_;
  ArchiveStream stream_;
  EntryInfo info_;
  std::unique_ptr<uint8_t[]> buffer_;
};

TEST(ReadEntry, ReadsEntriesUntilTheStreamEndsAtABoundary) {
  const Entry first = StoredEntry("ONE", 'C', SampleBytes(300, 1));
  const Entry second = StoredEntry("TWO", 'B', SampleBytes(40, 2));
  EntryReader reader(SingleArchive("GAME", StreamBytes({first, second})), "GAME.$Z",
                     ArchiveMode::Single);
  ASSERT_EQ(reader.Read(), -1);
  EXPECT_STREQ(reader.info().displayName, "ONE      C");
  EXPECT_EQ(reader.Data(300), first.data);
  ASSERT_EQ(reader.Read(), -1);
  EXPECT_STREQ(reader.info().displayName, "TWO      B");
  // Type B takes its size from start + 4, so 40 here means that the header's start field holds 36.
  EXPECT_EQ(reader.info().unpackedSize, 40u);
  EXPECT_EQ(reader.Data(40), second.data);
  // The end is met while reading the header, and ReadEntry returns before DescribeEntry runs,
  // which is why info still describes the second entry.
  EXPECT_EQ(reader.Read(), 0);
  EXPECT_STREQ(reader.info().displayName, "TWO      B");  // left as it was
}

TEST(ReadEntry, UnknownMethodIsReadInFullSoTheNextEntryFollows) {
  Entry odd = StoredEntry("ODD", 'C', SampleBytes(77, 3));
  // ReadEntry moves on by packedSize and never looks at the method, so an unknown one must not
  // upset the position of the next header.
  odd.header.method = 1;
  const Entry next = StoredEntry("NEXT", 'C', SampleBytes(5, 4));
  EntryReader reader(SingleArchive("GAME", StreamBytes({odd, next})), "GAME.$Z",
                     ArchiveMode::Single);
  ASSERT_EQ(reader.Read(), -1);
  EXPECT_EQ(reader.info().method, 1);
  ASSERT_EQ(reader.Read(), -1);
  EXPECT_STREQ(reader.info().displayName, "NEXT     C");
  EXPECT_EQ(reader.Data(5), next.data);
}

TEST(ReadEntry, EntrySplitAcrossVolumesArrivesWhole) {
  // The first entry fills GAME.$Z0 but for 10 bytes, so the second one's header starts there
  // and its data run through GAME.$Z1 into GAME.$Z2.
  const Entry first = StoredEntry("FIRST", 'C', SampleBytes(kFull - 22 - 10, 5));
  // The header has 10 bytes in GAME.$Z0 and 12 in GAME.$Z1. That leaves room for 65268 data bytes
  // in GAME.$Z1, and the last 12 go to GAME.$Z2.
  Entry big = StoredEntry("BIG", 'C', SampleBytes(kFull, 6));
  const Entry last = StoredEntry("LAST", 'C', SampleBytes(3, 7));
  const std::vector<Volume> volumes = VolumeSet("GAME", StreamBytes({first, big, last}));
  // Guards the layout: with another number of volumes the reads below would no longer cross the
  // intended boundaries.
  ASSERT_EQ(volumes.size(), 3u);
  EntryReader reader(volumes, "GAME.$Z0", ArchiveMode::MultiVolume);
  ASSERT_EQ(reader.Read(), -1);
  ASSERT_EQ(reader.Read(), -1);
  EXPECT_STREQ(reader.info().displayName, "BIG      C");
  EXPECT_EQ(reader.Data(kFull), big.data);
  ASSERT_EQ(reader.Read(), -1);
  EXPECT_EQ(reader.Data(3), last.data);
  EXPECT_EQ(reader.Read(), 0);
}

TEST(ReadEntry, PackedDataBeyondTheBufferAreDroppedAndTheNextEntryFollows) {
  const std::vector<uint8_t> packed = SampleBytes(65535, 8);
  Entry huge;
  huge.header.name = "HUGE";
  huge.header.length = 65280;  // unpacks to a full buffer
  huge.header.sectors = 255;
  huge.header.packedSize = 65535;
  // The bytes are sample data, not a real imploded stream; that does no harm, as ReadEntry hands
  // over packed data without unpacking them.
  huge.header.method = 3;
  huge.data = packed;
  const Entry next = StoredEntry("NEXT", 'C', SampleBytes(9, 9));
  EntryReader reader(VolumeSet("GAME", StreamBytes({huge, next})), "GAME.$Z0",
                     ArchiveMode::MultiVolume);
  ASSERT_EQ(reader.Read(), -1);
  EXPECT_EQ(reader.info().packedSize, 65535u);
  // The buffer takes the first 65280 bytes, and the other 255 go through the drop loop in one
  // pass. Were they left on the stream, the next Read would take them for a header.
  EXPECT_EQ(reader.Data(kEntryBufferSize),
            std::vector<uint8_t>(packed.begin(), packed.begin() + kEntryBufferSize));
  ASSERT_EQ(reader.Read(), -1);
  EXPECT_STREQ(reader.info().displayName, "NEXT     C");
  EXPECT_EQ(reader.Data(9), next.data);
  EXPECT_EQ(reader.Read(), 0);
}

TEST(ReadEntry, DroppedDataCutShortIsTruncation) {
  Entry huge;
  huge.header.name = "HUGE";
  huge.header.packedSize = 65535;
  // 120 of the 255 bytes to be dropped are present, so the stream ends partway through the drop.
  huge.data = SampleBytes(65400, 10);  // ends inside the part that is dropped
  {
    SCOPED_TRACE("last volume");
    EntryReader reader(VolumeSet("GAME", StreamBytes({huge})), "GAME.$Z0",
                       ArchiveMode::MultiVolume);
    // GAME.$Z1 holds only 142 bytes (22 + 65400 - 65280). A volume that is not full is the last
    // one, hence truncation and not a missing volume.
    EXPECT_EQ(reader.Read(), 3);
  }
  {
    SCOPED_TRACE("next volume missing right after the kept part");
    // A first entry places the kept part's end exactly at the end of a full GAME.$Z1.
    const Entry fill = StoredEntry("FILL", 'C', SampleBytes(kFull - 44, 11));
    // FILL takes 65258 bytes and the header of HUGE the last 22 of GAME.$Z0, so the kept data fill
    // GAME.$Z1 exactly. packedSize still promises 255 more.
    huge.data = SampleBytes(kEntryBufferSize, 10);
    const std::vector<Volume> volumes = VolumeSet("GAME", StreamBytes({fill, huge}));
    ASSERT_EQ(volumes.size(), 2u);
    EntryReader reader(volumes, "GAME.$Z0", ArchiveMode::MultiVolume);
    ASSERT_EQ(reader.Read(), -1);
    // The end falls on a volume boundary, but inside an entry, so it must not pass for the clean
    // end 0.
    EXPECT_EQ(reader.Read(), 4);
    EXPECT_STREQ(reader.stream().archiveName, "GAME.$Z2");
  }
}

TEST(ReadEntry, EmptyEntryLeavesTheBufferAloneAndMayEndTheArchive) {
  const Entry some = StoredEntry("SOME", 'C', SampleBytes(10, 11));
  Entry empty = StoredEntry("EMPTY", 'C', {});
  {
    SCOPED_TRACE("bytes still follow");
    EntryReader reader(SingleArchive("GAME", StreamBytes({empty, some})), "GAME.$Z",
                       ArchiveMode::Single);
    ASSERT_EQ(reader.Read(), -1);
    EXPECT_EQ(reader.info().packedSize, 0u);
    // Compares the whole buffer with the fill, so a single byte written for an empty entry would
    // show.
    EXPECT_EQ(reader.Data(kEntryBufferSize), std::vector<uint8_t>(kEntryBufferSize, 0xAA));
    ASSERT_EQ(reader.Read(), -1);
    EXPECT_EQ(reader.Data(10), some.data);
  }
  {
    SCOPED_TRACE("last thing in a single archive");
    EntryReader reader(SingleArchive("GAME", StreamBytes({some, empty})), "GAME.$Z",
                       ArchiveMode::Single);
    ASSERT_EQ(reader.Read(), -1);
    // Reading zero data bytes at the very end has to succeed: ReadEntry would turn an end reported
    // there into error 3.
    ASSERT_EQ(reader.Read(), -1);
    EXPECT_STREQ(reader.info().displayName, "EMPTY    C");
    EXPECT_EQ(reader.Read(), 0);
  }
  {
    SCOPED_TRACE("last thing in a full volume with no next one");
    // 22 + 65236 bytes of FILL and the 22-byte empty header make exactly 65280, so the archive
    // stops where a next volume could begin.
    const Entry fill = StoredEntry("FILL", 'C', SampleBytes(kFull - 44, 12));
    const std::vector<Volume> volumes = VolumeSet("GAME", StreamBytes({fill, empty}));
    ASSERT_EQ(volumes.size(), 1u);
    EntryReader reader(volumes, "GAME.$Z0", ArchiveMode::MultiVolume);
    ASSERT_EQ(reader.Read(), -1);
    ASSERT_EQ(reader.Read(), -1);
    EXPECT_STREQ(reader.info().displayName, "EMPTY    C");
    // The mode is unchanged after the empty entry: its zero data bytes did not settle whether
    // another volume follows.
    EXPECT_EQ(reader.stream().mode, ArchiveMode::MultiVolume);
    // Only this Read needs more bytes. With no entry begun, the absent GAME.$Z1 means a clean end
    // and not error 4.
    EXPECT_EQ(reader.Read(), 0);
  }
}

TEST(ReadEntry, TruncatedArchiveIsError3OrMissingVolume4) {
  const Entry entry = StoredEntry("CUT", 'C', SampleBytes(1000, 13));
  const std::vector<uint8_t> whole = StreamBytes({entry});
  struct Case {
    const char* what;
    std::size_t keep;  // stream bytes that remain
  };
  // Each cut takes another path. At 10 the header read itself must report the error, since
  // ReadEntry passes its result on unchanged. At 22 the data read finds nothing at all, and an end
  // there has to become an error. At 522, 500 of the 1000 data bytes are left.
  const Case cases[] = {
      {"inside the header", 10},
      {"after the header, before the data", 22},
      {"inside the data", 522},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(c.keep));
    {
      EntryReader reader(SingleArchive("GAME", cut), "GAME.$Z", ArchiveMode::Single);
      EXPECT_EQ(reader.Read(), 3);
    }
    {
      EntryReader reader(VolumeSet("GAME", cut), "GAME.$Z0", ArchiveMode::MultiVolume);
      EXPECT_EQ(reader.Read(), 3);  // GAME.$Z0 is not full: the last volume
    }
    {
      // A full GAME.$Z0 that ends the same way inside the entry, and no GAME.$Z1.
      const Entry fill = StoredEntry("FILL", 'C', SampleBytes(kFull - 22 - c.keep, 14));
      std::vector<uint8_t> stream = StreamBytes({fill});
      stream.insert(stream.end(), cut.begin(), cut.end());
      EntryReader reader(VolumeSet("GAME", stream), "GAME.$Z0", ArchiveMode::MultiVolume);
      ASSERT_EQ(reader.Read(), -1);
      EXPECT_EQ(reader.Read(), 4);
      // On error 4 the stream's name has already moved on to the volume that was not found, so a
      // caller can report it.
      EXPECT_STREQ(reader.stream().archiveName, "GAME.$Z1");
      // With fewer than 22 bytes the header never reaches DescribeEntry, so info still shows the
      // entry before.
      EXPECT_STREQ(reader.info().displayName, c.keep >= 22 ? "CUT      C" : "FILL     C");
    }
  }
}

}  // namespace
}  // namespace morvex

namespace morvex {
namespace {

// The written header is compared with the bytes the test builder makes from the same fields, then
// read back, so an offset wrong in both writer and reader would still show in the byte comparison.
TEST(WriteEntryHeader, LaysOutEveryFieldAndDescribeEntryReadsItBack) {
  const EntryHeaderFields cases[] = {
      {.name = "DEMO",  // and four blanks
       .type = 'B',
       .start = 1000,
       .length = 1004,
       .sectors = 4,
       .packedSize = 0xFEDC,
       .crc = 0x1A2B3C4D,
       .method = 3,
       .flags = 1},
      // Every byte raw, every field at its widest.
      {.name = "\x01\x80X\x7F \x1F\xFF ",
       .type = 0x1F,
       .start = 0xFFFF,
       .length = 0x0304,
       .sectors = 255,
       .packedSize = 0xFFFF,
       .crc = 0xFFFFFFFF,
       .method = 7,
       .flags = 0xFE},
      {},
  };
  for (const EntryHeaderFields& fields : cases) {
    SCOPED_TRACE(fields.name);
    EntryValues values;
    // Blanks go in first because the copy covers only the characters given: "DEMO" sets four bytes
    // and leaves four blanks. A name longer than 8 would run past the array.
    values.catalogue.name.fill(' ');
    std::copy(fields.name.begin(), fields.name.end(), values.catalogue.name.begin());
    values.catalogue.type = fields.type;
    values.catalogue.start = fields.start;
    values.catalogue.length = fields.length;
    values.catalogue.sectors = fields.sectors;
    values.packedSize = fields.packedSize;
    values.crc = fields.crc;
    values.method = fields.method;
    values.flags = fields.flags;
    auto header = std::make_unique<uint8_t[]>(kEntryHeaderSize);
    WriteEntryHeader(values, header.get());
    EXPECT_EQ(std::vector<uint8_t>(header.get(), header.get() + kEntryHeaderSize),
              EntryHeaderBytes(fields));
    EntryInfo info;
    DescribeEntry(header.get(), info);
    EXPECT_EQ(info.packedSize, values.packedSize);
    EXPECT_EQ(info.crc, values.crc);
    EXPECT_EQ(info.method, values.method);
    EXPECT_EQ(info.flags, values.flags);
    // The unpacked size is not stored in the header, so writer and reader must derive the same
    // one. In the second case length 772 needs 4 sectors, not 255, and both get 65280.
    EXPECT_EQ(info.unpackedSize, EntryUnpackedSize(values.catalogue));
  }
}

}  // namespace
}  // namespace morvex
