// basic_fuzzer.cc: BASIC programs, well formed or not (lines that lie about their lengths,
// control codes cut off, bytes of every value), through the listing.
//
// Input layout:
//   byte 0    bit 0: a raw program (else a TR-DOS file with the catalogue fields below)
//   bytes 1-2 the start field, little-endian
//   bytes 3-4 the length field, little-endian
//   rest      the data (at most 65535 bytes are looked at)
// The listing must stay inside the program, be printable ASCII and line ends only, count the
// same length that it writes, write a prefix of itself into a short buffer, list no more lines
// than the program has room for, and start each line with a five-column line number below
// 16384 (after the autostart line, when there is one). The C interface's text of the same file
// must be the same listing, with its NUL, and say how long it is when the buffer is short. The
// marked listing must be printable ASCII too, as bounded, and count what it writes; the listing's
// picture must fill exactly its bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "morvex/morvex.h"
#include "zxfiles/basic_listing.h"
#include "zxfiles/listing_picture.h"

namespace morvex::fuzz {
namespace {

void CheckListing(const uint8_t* data, std::size_t size) {
  if (size < 5) return;
  const bool raw = (data[0] & 1) != 0;
  const auto start = static_cast<uint16_t>(data[1] | (data[2] << 8));
  const auto length = static_cast<uint16_t>(data[3] | (data[4] << 8));
  std::size_t bodySize = size - 5;
  if (bodySize > 65535) bodySize = 65535;
  const std::vector<uint8_t> body(data + 5, data + 5 + bodySize);
  const BasicProgram program = raw ? BasicFromRaw(body.data(), body.size())
                                   : BasicFromTrdosFile(body.data(), body.size(), start, length);
  MORVEX_FUZZ_CHECK(program.programLength <= body.size(), "the program lies inside the data");

  TextSink counter;
  ListBasic(program, counter);
  // Each byte is at most " RANDOMIZE " (11 characters); the autostart line is at most 22.
  MORVEX_FUZZ_CHECK(counter.length <= 11 * program.programLength + 32, "a bounded listing");
  std::string text(counter.length, '\0');
  TextSink sink{text.data(), text.size()};
  ListBasic(program, sink);
  MORVEX_FUZZ_CHECK(sink.length == counter.length, "counting and writing agree");

  std::size_t lines = 0;
  std::size_t lineStart = 0;
  bool autostartToCome = program.autostartLine != kNoAutostart;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    MORVEX_FUZZ_CHECK(c == '\n' || (c >= 0x20 && c <= 0x7E), "printable ASCII");
    if (c != '\n') continue;
    const std::string line = text.substr(lineStart, i - lineStart);
    lineStart = i + 1;
    if (autostartToCome) {
      autostartToCome = false;
      MORVEX_FUZZ_CHECK(line.rfind("Autostart: LINE ", 0) == 0, "the autostart line");
      continue;
    }
    ++lines;
    MORVEX_FUZZ_CHECK(line.size() >= 5, "a line number");
    long number = 0;
    for (std::size_t d = 0; d < 5; ++d) {
      if (line[d] >= '0' && line[d] <= '9') {
        number = number * 10 + (line[d] - '0');
      } else {
        MORVEX_FUZZ_CHECK(line[d] == ' ' && number == 0, "blanks before the digits");
      }
    }
    MORVEX_FUZZ_CHECK(line[4] != ' ' && number < 16384, "a line number below 16384");
  }
  MORVEX_FUZZ_CHECK(lineStart == text.size(), "the listing ends with a line end");
  MORVEX_FUZZ_CHECK(lines <= program.programLength / 4, "no more lines than headers fit");

  const std::size_t cut = text.size() / 2;
  std::vector<char> small(cut);
  TextSink shortSink{small.data(), small.size()};
  ListBasic(program, shortSink);
  MORVEX_FUZZ_CHECK(shortSink.length == text.size(), "a cut listing counts it all");
  MORVEX_FUZZ_CHECK(cut == 0 || std::memcmp(small.data(), text.data(), cut) == 0,
                    "a cut listing is a prefix");

  const morvex_zx_file file = {'B', start, length, raw ? 0 : 1, body.data(), body.size()};
  MORVEX_FUZZ_CHECK(morvex_view_of(&file) == MORVEX_VIEW_BASIC, "type B is a BASIC program");
  std::size_t given = 0;
  std::vector<char> exact(text.size());  // one byte short: no room for the NUL
  MORVEX_FUZZ_CHECK(morvex_view_text(&file, MORVEX_VIEW_BASIC, exact.data(), exact.size(),
                                     &given) == MORVEX_BUFFER_TOO_SMALL &&
                        given == text.size(),
                    "the interface says the length when the NUL does not fit");
  std::vector<char> room(text.size() + 1);
  MORVEX_FUZZ_CHECK(
      morvex_view_text(&file, MORVEX_VIEW_BASIC, room.data(), room.size(), &given) == MORVEX_OK &&
          given == text.size() && room[given] == '\0' &&
          std::memcmp(room.data(), text.data(), given) == 0,
      "the interface gives the same listing");

  ListingStyle marked;
  marked.marks = true;
  TextSink markedCounter;
  ListBasic(program, markedCounter, marked);
  MORVEX_FUZZ_CHECK(markedCounter.length <= 13 * program.programLength + 32,
                    "a bounded marked listing");
  std::string markedText(markedCounter.length, '\0');
  TextSink markedSink{markedText.data(), markedText.size()};
  ListBasic(program, markedSink, marked);
  MORVEX_FUZZ_CHECK(markedSink.length == markedCounter.length,
                    "marked: counting and writing agree");
  for (const char c : markedText) {
    MORVEX_FUZZ_CHECK(c == '\n' || (c >= 0x20 && c <= 0x7E), "a marked listing is printable ASCII");
  }

  const ListingPictureSize pictureSize = ListingPictureSizeOf(program);
  MORVEX_FUZZ_CHECK(pictureSize.width == 256 && pictureSize.height >= 8, "a listing picture");
  std::vector<uint8_t> picture(static_cast<std::size_t>(pictureSize.width) * pictureSize.height *
                               4);
  DrawListing(program, 1, 1, picture.data());
  for (std::size_t at = 3; at < picture.size(); at += 4) {
    MORVEX_FUZZ_CHECK(picture[at] == 0xFF, "every pixel of the listing written");
  }
  (void)LooksLikeBasic(body.data(), body.size());
}

}  // namespace
}  // namespace morvex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvex::fuzz::CheckListing(data, size);
  return 0;
}
