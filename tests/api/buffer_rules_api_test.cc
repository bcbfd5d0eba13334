// Tests of the rules every call of the C interface shares: a caller's buffer, its capacity and
// the size pointer mean the same in every call that writes into one; an index past the last
// entry is the end, whatever its value; entries unpack as morvex unpacks them whatever the
// caller read before.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "explode/crc32.h"
#include "morvex/morvex.h"
#include "support/archive_builder.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

using testing::Entry;
using testing::SampleBytes;
using testing::SingleArchive;
using testing::StoredEntry;
using testing::StreamBytes;

struct Handle {
  morvex_archive* archive = nullptr;
  explicit Handle(const std::vector<testing::Volume>& volumes) {
    files = testing::ToMemoryFiles(volumes);
    std::vector<morvex_volume> given;
    for (const MemoryFile& file : files) {
      given.push_back({file.name.c_str(), file.bytes.data(), file.bytes.size()});
    }
    EXPECT_EQ(morvex_open_memory(given.data(), given.size(), nullptr, &archive), MORVEX_OK);
  }
  ~Handle() { morvex_close(archive); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  std::vector<MemoryFile> files;
};

std::vector<testing::Volume> TwoEntries() {
  return SingleArchive("GAME", StreamBytes({StoredEntry("FIRST", 'C', SampleBytes(700, 1)),
                                            StoredEntry("SECOND", 'B', SampleBytes(300, 2))}));
}

// One call that writes into a caller's buffer: (buffer, capacity, size pointer) -> result.
using BufferCall = std::function<morvex_result(void*, std::size_t, std::size_t*)>;

TEST(CApiBuffers, EveryCallWithACallersBufferFollowsOneRule) {
  Handle handle(TwoEntries());
  morvex_archive* archive = handle.archive;
  const std::vector<uint8_t> program = {0x00, 0x0A, 0x05, 0x00, 0xF5, '"', 'A', '"', 0x0D};
  const morvex_zx_file basic = {'B', 9, 9, 1, program.data(), program.size()};
  const std::vector<uint8_t> screen(6912, 0x38);
  struct Case {
    const char* what;
    BufferCall call;
  };
  const Case cases[] = {
      {"morvex_unpack",
       [&](void* b, std::size_t c, std::size_t* s) { return morvex_unpack(archive, 0, b, c, s); }},
      {"morvex_hobeta_file",
       [&](void* b, std::size_t c, std::size_t* s) {
         return morvex_hobeta_file(archive, 1, b, c, s);
       }},
      {"morvex_entry_file_name",
       [&](void* b, std::size_t c, std::size_t* s) {
         return morvex_entry_file_name(archive, 1, 0, static_cast<char*>(b), c, s);
       }},
      {"morvex_entries_image",
       [&](void* b, std::size_t c, std::size_t* s) {
         return morvex_entries_image(archive, MORVEX_IMAGE_SCL, b, c, s);
       }},
      {"morvex_view_text",
       [&](void* b, std::size_t c, std::size_t* s) {
         return morvex_view_text(&basic, MORVEX_VIEW_BASIC, static_cast<char*>(b), c, s);
       }},
      {"morvex_render_picture",
       [&](void* b, std::size_t c, std::size_t* s) {
         return morvex_render_picture(screen.data(), screen.size(), MORVEX_SCREEN_STANDARD, 0, -1,
                                      1, static_cast<uint8_t*>(b), c, s, nullptr, nullptr);
       }},
      {"morvex_render_screen",
       [&](void* b, std::size_t c, std::size_t* s) {
         return morvex_render_screen(screen.data(), screen.size(), 0, 1, static_cast<uint8_t*>(b),
                                     c, s);
       }},
  };
  constexpr uint8_t kGuard = 0xA7;
  constexpr std::size_t kUntouched = 12345;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size alone: a null buffer without room.
    std::size_t needed = kUntouched;
    EXPECT_EQ(c.call(nullptr, 0, &needed), MORVEX_BUFFER_TOO_SMALL);
    ASSERT_NE(needed, kUntouched);
    ASSERT_GT(needed, 0u);
    // Texts end with a NUL that the size does not count.
    const bool text = std::strcmp(c.what, "morvex_entry_file_name") == 0 ||
                      std::strcmp(c.what, "morvex_view_text") == 0;
    const std::size_t room = needed + (text ? 1 : 0);
    std::vector<uint8_t> buffer(room + 16, kGuard);

    // A null size pointer, and a null buffer that claims room: refused, nothing written.
    EXPECT_EQ(c.call(buffer.data(), room, nullptr), MORVEX_INVALID_ARGUMENT);
    std::size_t size = kUntouched;
    EXPECT_EQ(c.call(nullptr, room, &size), MORVEX_INVALID_ARGUMENT);
    EXPECT_EQ(size, kUntouched);
    // One byte short: too small, the size said, the buffer untouched.
    size = kUntouched;
    EXPECT_EQ(c.call(buffer.data(), room - 1, &size), MORVEX_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(std::vector<uint8_t>(buffer.size(), kGuard), buffer);
    // Exactly enough: written, and not a byte past it.
    size = kUntouched;
    EXPECT_EQ(c.call(buffer.data(), room, &size), MORVEX_OK);
    EXPECT_EQ(size, needed);
    if (text) {
      EXPECT_EQ(buffer[needed], 0);
    }
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + static_cast<long>(room), buffer.end()),
              std::vector<uint8_t>(16, kGuard));
  }
}

TEST(CApiBuffers, TheLastIndicesAreTheEndOfTheArchive) {
  Handle handle(TwoEntries());
  for (const uint32_t index : {2u, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(index);
    morvex_entry entry;
    std::memset(&entry, 0x5A, sizeof entry);
    EXPECT_EQ(morvex_entry_at(handle.archive, index, &entry), MORVEX_END);
    std::vector<uint8_t> buffer(70000);
    std::size_t size = 0;
    EXPECT_EQ(morvex_unpack(handle.archive, index, buffer.data(), buffer.size(), &size),
              MORVEX_END);
    EXPECT_EQ(morvex_hobeta_file(handle.archive, index, buffer.data(), buffer.size(), &size),
              MORVEX_END);
    char name[16];
    EXPECT_EQ(morvex_entry_file_name(handle.archive, index, 0, name, sizeof name, &size),
              MORVEX_END);
    // And the entries before them are still there.
    ASSERT_EQ(morvex_entry_at(handle.archive, 1, &entry), MORVEX_OK);
    EXPECT_STREQ(entry.display_name, "SECOND   B");
  }
}

TEST(CApiBuffers, EntryFileNamesFollowTheFlagAndIgnoreUnknownBits) {
  const std::vector<testing::Volume> volumes =
      SingleArchive("GAME", StreamBytes({StoredEntry("AB\x7F"
                                                     "CD",
                                                     'C', SampleBytes(10, 3))}));
  Handle handle(volumes);
  char name[16];
  std::size_t length = 0;
  ASSERT_EQ(morvex_entry_file_name(handle.archive, 0, 0, name, sizeof name, &length), MORVEX_OK);
  EXPECT_STREQ(name, "AB_CD.$C");
  EXPECT_EQ(length, 8u);
  ASSERT_EQ(morvex_entry_file_name(handle.archive, 0, MORVEX_NAME_RAW, name, sizeof name, &length),
            MORVEX_OK);
  EXPECT_STREQ(name, "AB_CD.C");
  ASSERT_EQ(morvex_entry_file_name(handle.archive, 0, ~MORVEX_NAME_RAW, name, sizeof name, &length),
            MORVEX_OK);
  EXPECT_STREQ(name, "AB_CD.$C");
  EXPECT_EQ(morvex_entry_file_name(nullptr, 0, 0, name, sizeof name, &length),
            MORVEX_INVALID_ARGUMENT);
}

TEST(CApiBuffers, NamesSayWhichVolumeTheyAre) {
  struct Case {
    const char* name;
    int place;
  };
  const Case cases[] = {
      {"GAMES.$Z", MORVEX_SINGLE_ARCHIVE},
      {"games.$z", MORVEX_SINGLE_ARCHIVE},
      {".$Z", MORVEX_SINGLE_ARCHIVE},
      {"GAMES.$Z0", 0},
      {"dir/GAMES.$z7", 7},
      {"GAMES.$Z9", 9},
      {"GAMES", MORVEX_NO_ARCHIVE_NAME},
      {"GAMES.$Za", MORVEX_NO_ARCHIVE_NAME},
      {"GAMES.$Z10", MORVEX_NO_ARCHIVE_NAME},
      {"GAMES.$C", MORVEX_NO_ARCHIVE_NAME},
      {"A.$Z/B", MORVEX_NO_ARCHIVE_NAME},
      {"GAMES.trd", MORVEX_NO_ARCHIVE_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(morvex_volume_of_name(c.name), c.place);
  }
  EXPECT_EQ(morvex_volume_of_name(nullptr), MORVEX_NO_ARCHIVE_NAME);
}

// Entry 1 is a copy from before its own start, which reads zeros, whatever an earlier entry left
// in the decoder's window: it unpacks the same after entry 0 was unpacked, and after entry 0 was
// only listed.
TEST(CApiBuffers, AnEntryUnpacksAloneWhateverWasUnpackedBefore) {
  const std::vector<uint8_t> first = SampleBytes(kWindowSize, 5);
  const Entry entry0 = testing::ImplodedEntry("FIRST", 'C', 0, first);
  Entry entry1 =
      testing::ImplodedFromTokens("SECOND", 'C', 0, {testing::Literal(7), testing::Match(100, 50)});
  std::vector<uint8_t> second(51, 0);
  second[0] = 7;
  entry1.header.crc = EntryCrc(second.data(), static_cast<uint32_t>(second.size()));
  for (const bool unpackFirst : {true, false}) {
    SCOPED_TRACE(unpackFirst ? "entry 0 unpacked before" : "entry 0 listed before");
    Handle handle(SingleArchive("WIN", StreamBytes({entry0, entry1})));
    std::vector<uint8_t> data(kWindowSize);
    std::size_t size = 0;
    morvex_entry entry;
    if (unpackFirst) {
      ASSERT_EQ(morvex_unpack(handle.archive, 0, data.data(), data.size(), &size), MORVEX_OK);
      ASSERT_EQ(data, first);
    } else {
      ASSERT_EQ(morvex_entry_at(handle.archive, 0, &entry), MORVEX_OK);
    }
    ASSERT_EQ(morvex_entry_at(handle.archive, 1, &entry), MORVEX_OK);
    ASSERT_EQ(morvex_unpack(handle.archive, 1, data.data(), data.size(), &size), MORVEX_OK);
    ASSERT_EQ(size, second.size());
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 51), second);
  }
}

}  // namespace
}  // namespace morvex
