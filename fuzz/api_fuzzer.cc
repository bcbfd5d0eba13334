// api_fuzzer.cc: the C interface over an archive held in memory (see archive_input.h for how
// the input becomes volumes; its fault is not used: the library's hosts inject none), held to
// the same promises as morvex itself, with morvex run over the same volumes as the oracle: the
// listing and test texts are morvex's output byte for byte and end with its status, the entries
// are the rows it lists, what it tests good unpacks to the bytes whose CRC is listed, and the
// Hobeta files are the files it writes, in order. Volumes are handed over in reverse order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "archive_input.h"
#include "explode/crc32.h"
#include "frontend/run.h"
#include "fuzz_check.h"
#include "morvex/morvex.h"
#include "platform/memory_host.h"

namespace morvex::fuzz {
namespace {

struct RunOutcome {
  int status = 0;
  std::string console;
  std::vector<MemoryFile> files;
};

RunOutcome RunMorvexOver(const ArchiveInput& input, const char* option) {
  RunOutcome outcome;
  outcome.files = input.volumes;
  MemoryHost host;
  host.memoryFiles = &outcome.files;
  host.console = &outcome.console;
  std::string program = "morvex";
  std::string optionText = option;
  std::string name = input.typedName;
  std::vector<char*> argv{program.data()};
  if (!optionText.empty()) argv.push_back(optionText.data());
  argv.push_back(name.data());
  argv.push_back(nullptr);
  outcome.status = RunMorvex(host, static_cast<int>(argv.size() - 1), argv.data());
  return outcome;
}

std::string Text(morvex_archive* archive, bool test, morvex_result& result) {
  const char* text = nullptr;
  std::size_t length = 0;
  result = test ? morvex_test_text(archive, MORVEX_TEXT_BANNER, &text, &length)
                : morvex_listing_text(archive, MORVEX_TEXT_BANNER, &text, &length);
  MORVEX_FUZZ_CHECK(text != nullptr && std::strlen(text) == length, "a text is NUL-terminated");
  return std::string(text, length);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

struct Good {
  uint32_t index = 0;
  std::vector<uint8_t> file;
};

// Checks entry `index`: what unpacks, what its Hobeta file is. Returns true for a good entry.
bool CheckOne(morvex_archive* archive, uint32_t index, Good& good) {
  morvex_entry entry;
  MORVEX_FUZZ_CHECK(morvex_entry_at(archive, index, &entry) == MORVEX_OK, "the entry is there");
  std::size_t size = 0;
  std::vector<uint8_t> data(entry.unpacked_size);
  const morvex_result unpacked = morvex_unpack(archive, index, data.data(), data.size(), &size);
  std::vector<uint8_t> file(17 + 256 * static_cast<std::size_t>(entry.sectors));
  const morvex_result made = morvex_hobeta_file(archive, index, file.data(), file.size(), &size);
  if (unpacked == MORVEX_OK || unpacked == MORVEX_CRC_MISMATCH) {
    MORVEX_FUZZ_CHECK(data.size() == entry.unpacked_size, "unpacked_size bytes come out");
    MORVEX_FUZZ_CHECK(
        (EntryCrc(data.data(), entry.unpacked_size) == entry.crc) == (unpacked == MORVEX_OK),
        "an entry is good exactly when its bytes carry the listed CRC");
  } else {
    MORVEX_FUZZ_CHECK(unpacked == MORVEX_UNKNOWN_METHOD || unpacked == MORVEX_CORRUPTED_DATA ||
                          unpacked == MORVEX_NO_MEMORY_TO_PROCESS,
                      "an entry that does not unpack says why");
    MORVEX_FUZZ_CHECK(size == 0, "nothing comes of it");
  }
  MORVEX_FUZZ_CHECK((made == MORVEX_OK) == (unpacked == MORVEX_OK),
                    "a good entry, and only a good one, has a Hobeta file");
  if (made != MORVEX_OK) return false;
  MORVEX_FUZZ_CHECK(size == file.size(), "the file is its header and its sectors");
  MORVEX_FUZZ_CHECK(ReadLittle16(file.data() + 15) == HobetaChecksum(file.data()),
                    "the file's header checksum holds");
  MORVEX_FUZZ_CHECK(data.empty() || std::memcmp(file.data() + 17, data.data(), data.size()) == 0,
                    "the file carries the unpacked bytes");
  good.index = index;
  good.file = std::move(file);
  return true;
}

}  // namespace
}  // namespace morvex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  using namespace morvex::fuzz;
  const ArchiveInput input = DecodeArchiveInput(data, size);
  if (input.volumes.empty()) return 0;
  const RunOutcome listing = RunMorvexOver(input, "-v");
  const RunOutcome testing = RunMorvexOver(input, "-t");
  const RunOutcome extraction = RunMorvexOver(input, "");

  std::vector<morvex_volume> volumes;
  for (auto volume = input.volumes.rbegin(); volume != input.volumes.rend(); ++volume) {
    volumes.push_back({volume->name.c_str(), volume->bytes.data(), volume->bytes.size()});
  }
  morvex_archive* archive = nullptr;
  const morvex_result opened =
      morvex_open_memory(volumes.data(), volumes.size(), input.typedName.c_str(), &archive);
  MORVEX_FUZZ_CHECK(archive != nullptr, "a handle comes back");
  MORVEX_FUZZ_CHECK(opened == MORVEX_OK || opened == MORVEX_CANT_OPEN_ARCHIVE,
                    "an open fails only when no name opens");

  morvex_result listed = MORVEX_OK;
  MORVEX_FUZZ_CHECK(Text(archive, false, listed) == listing.console, "the listing is morvex -v's");
  MORVEX_FUZZ_CHECK(static_cast<int>(listed) == listing.status, "it ends as morvex -v ends");
  morvex_result tested = MORVEX_OK;
  MORVEX_FUZZ_CHECK(Text(archive, true, tested) == testing.console, "the test is morvex -t's");
  MORVEX_FUZZ_CHECK(static_cast<int>(tested) == testing.status, "it ends as morvex -t ends");

  // Entries in stream order, one row of the listing each, then the end morvex met.
  uint32_t entries = 0;
  morvex_entry entry;
  morvex_result last = MORVEX_OK;
  while ((last = morvex_entry_at(archive, entries, &entry)) == MORVEX_OK) ++entries;
  MORVEX_FUZZ_CHECK(
      last == (listing.status == 0 ? MORVEX_END : static_cast<morvex_result>(listing.status)),
      "the entries end where morvex's listing ends");
  MORVEX_FUZZ_CHECK(entries == Count(testing.console, "\nTesting: ") +
                                   Count(testing.console, "\nWarning: unknown compression method"),
                    "there is an entry for each line of morvex -t");

  // Each entry checked in turn; what tests good is what morvex extracts, file for file.
  std::vector<Good> goods;
  for (uint32_t i = 0; i < entries; ++i) {
    Good good;
    if (CheckOne(archive, i, good)) goods.push_back(std::move(good));
  }
  MORVEX_FUZZ_CHECK(goods.size() == Count(testing.console, "   OK\n"),
                    "the entries that check good are those morvex -t calls OK");
  std::size_t next = input.volumes.size();
  for (const Good& good : goods) {
    // An entry with no free name is good but not written; every file written is a good entry's.
    while (next < extraction.files.size() &&
           (extraction.files[next].name.empty() || extraction.files[next].name[0] == '\0')) {
      ++next;
    }
    if (next < extraction.files.size() && extraction.files[next].bytes == good.file) ++next;
  }
  while (next < extraction.files.size() &&
         (extraction.files[next].name.empty() || extraction.files[next].name[0] == '\0')) {
    ++next;
  }
  MORVEX_FUZZ_CHECK(next == extraction.files.size(),
                    "every file morvex writes is the Hobeta file of a good entry, in order");

  // Back to earlier entries: the same files again.
  for (std::size_t k = goods.size(); k-- > 0 && goods.size() - k <= 3;) {
    Good again;
    MORVEX_FUZZ_CHECK(CheckOne(archive, goods[k].index, again) && again.file == goods[k].file,
                      "an earlier entry comes out as it did before");
  }
  morvex_close(archive);
  return 0;
}
