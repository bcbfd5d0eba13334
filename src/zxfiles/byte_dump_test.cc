// byte_dump_test.cc: the hex dump's layout, what counts as text, and text shown safely.
#include "zxfiles/byte_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvex {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Dump(const Bytes& data, unsigned long address = 0) {
  std::string text(data.size() * 80 + 1, '\0');
  TextSink sink{text.data(), text.size()};
  WriteHexDump(data.data(), data.size(), address, sink);
  text.resize(sink.length);
  return text;
}

std::string AsText(const Bytes& data) {
  std::string text(data.size() * 4 + 2, '\0');
  TextSink sink{text.data(), text.size()};
  WriteText(data.data(), data.size(), sink);
  EXPECT_TRUE(TextFitted(sink));
  text.resize(sink.length);
  return text;
}

TEST(ByteDump, HexDumpLinesHoldSixteenBytesInTwoGroups) {
  Bytes data;
  for (int i = 0; i < 20; ++i) data.push_back(static_cast<uint8_t>(0x3C + i));
  data.push_back(0x00);
  data.push_back(0xFF);
  EXPECT_EQ(Dump(data),
            "00000000  3c 3d 3e 3f 40 41 42 43  44 45 46 47 48 49 4a 4b  |<=>?@ABCDEFGHIJK|\n"
            "00000010  4c 4d 4e 4f 00 ff                                 |LMNO..|\n");
  EXPECT_EQ(Dump({}), "");
  // A code file's dump counts from where it loads.
  EXPECT_EQ(Dump({1, 2}, 0xC000),
            "0000c000  01 02                                             |..|\n");
}

// `length` bytes of text, the last before the line end 0xC3.
Bytes OneOtherIn(std::size_t length) {
  Bytes data(length, 'a');
  data[length - 2] = 0xC3;
  data[length - 1] = '\n';
  return data;
}

TEST(ByteDump, TextIsPrintableAsciiTabsAndLineEndsBeforeThePadding) {
  struct Case {
    const char* what;
    Bytes data;
    bool text;
  };
  const Case cases[] = {
      {"plain", {'a', 'b', '\r', '\n', '\t', 'c'}, true},
      {"padded with zeros and 0x1A", {'a', '\n', 0x1A, 0, 0}, true},
      {"zero inside", {'a', 0, 'b'}, false},
      {"high byte", {'a', 0x80}, false},
      {"escape", {'a', 0x1B, '[', 'm'}, false},
      {"only padding", {0, 0, 0}, false},
      {"one other byte in 32", OneOtherIn(32), true},
      {"one other byte in 31", OneOtherIn(31), false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LooksLikeText(c.data.data(), c.data.size()), c.text);
  }
}

TEST(ByteDump, TextHasUnixLineEndsAndItsOtherBytesMarked) {
  EXPECT_EQ(AsText({'a', '\r', '\n', 'b', '\r', 'c', '\n'}), "a\nb\nc\n");
  EXPECT_EQ(AsText({'x', 0x1B, '\t', 'y', 0, 0}), "x\\x1b\ty\n");
  EXPECT_EQ(AsText({'z', 0xC3, 0xA9}), "z\\xc3\\xa9\n");
}

}  // namespace
}  // namespace morvex
