// salvage_fuzzer.cc: the salvage reader over damaged copies of valid sets. The input describes
// a set (how many entries, of what kind and size, their contents from fixed seeds) and the
// damage done to it: volumes dropped, sectors overwritten, header bytes flipped, files cut. The
// set is built with the tests' builders, then read whole and damaged. Beyond "no crash, no hang"
// it holds every run to this: the findings account for every stream byte once, in order; every
// entry recovered passes its CRC check in the file it would be written as, a whole Hobeta file
// with a good header; no heap block outlives the reader; the C interface's salvage iterator gives
// the same findings; and on the undamaged set the reader follows the stream and gives exactly the
// files that morvex writes, nothing lost or skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/extracted_file.h"
#include "archive/hobeta_header.h"
#include "explode/crc32.h"
#include "frontend/run.h"
#include "fuzz_check.h"
#include "morvex/morvex.h"
#include "platform/memory_host.h"
#include "salvage/entry_plausibility.h"
#include "salvage/salvage_reader.h"
#include "support/archive_builder.h"
#include "support/token_fixture.h"

namespace morvex::fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

// Input layout:
//   byte 0       entry count - 1 (mod 24); bit 6: keep damaged entries; bit 7: a single archive
//   then 2 bytes per entry: kind (bits 0-2: stored, imploded binary, short text, long text,
//                BASIC, empty; bit 3: lower-case type; bits 4-7 seed) and size (x 41 bytes,
//                imploded entries at most 6000)
//   then 5 bytes per damage: kind (mod 5: drop a volume, overwrite a sector, flip a byte, cut a
//                file, spoil a Hobeta header), volume (mod volume count), offset (16 bits, in
//                the volume's file), value
struct Reader {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool More() const { return at < size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

Bytes Content(uint32_t seed, std::size_t size, bool text) {
  if (!text) return testing::SampleBytes(size, seed);
  Bytes bytes = testing::SeededBytes(seed, size, 12);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>('A' + byte);
  return bytes;
}

std::vector<testing::Entry> Entries(Reader& input) {
  std::vector<testing::Entry> entries;
  const int count = 1 + input.Byte() % 24;
  for (int i = 0; i < count; ++i) {
    const uint8_t kind = input.Byte();
    std::size_t size = 41u * input.Byte();
    std::string name = "F";  // appended, not concatenated: GCC 12 warns falsely on "F" + string
    name += std::to_string(i);
    const uint32_t seed = (kind >> 4) * 31u + static_cast<uint32_t>(i);
    const uint8_t type = (kind & 8) != 0 ? 'c' : 'C';
    switch (kind % 8) {
      case 1:
      case 2:
      case 3: {
        if (size > 6000) size = 6000;
        const uint8_t flags = kind % 8 == 1 ? 0 : 1;
        if (kind % 8 == 3 && size < 5632) size = 5632;
        entries.push_back(testing::ImplodedEntry(name, type, flags, Content(seed, size, flags)));
        break;
      }
      case 4:
        entries.push_back(testing::StoredEntry(name, 'B', Content(seed, size, false)));
        break;
      case 5:
        entries.push_back(testing::StoredEntry(name, type, {}));
        break;
      default:
        entries.push_back(testing::StoredEntry(name, type, Content(seed, size, false)));
        break;
    }
  }
  return entries;
}

// The files morvex writes for the set, in order.
std::vector<Bytes> MorvexFiles(const std::vector<Bytes>& volumes, bool single) {
  std::vector<MemoryFile> files;
  for (std::size_t k = 0; k < volumes.size(); ++k) {
    std::string name = "SET.$Z";
    if (!single) name += std::to_string(k);
    files.push_back({name, volumes[k], false});
  }
  std::string console;
  MemoryHost host;
  host.memoryFiles = &files;
  host.console = &console;
  std::string program = "morvex";
  std::string name = single ? "SET.$Z" : "SET.$Z0";
  char* argv[] = {program.data(), name.data(), nullptr};
  const int status = RunMorvex(host, 2, argv);
  MORVEX_FUZZ_CHECK(status == 0, "morvex reads the undamaged set whole");
  std::vector<Bytes> written;
  for (std::size_t i = volumes.size(); i < files.size(); ++i) written.push_back(files[i].bytes);
  return written;
}

// One finding as both faces give it: the reader's event and the C interface's finding.
struct Finding {
  int kind = 0;  // 1 recovered, 2 lost, 3 skipped, as the C interface numbers them
  uint32_t volume = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  Bytes file;
  bool operator==(const Finding&) const = default;
};

struct Findings {
  std::vector<Finding> all;
  std::vector<Bytes> recovered;
  std::size_t lost = 0;
  uint64_t skipped = 0;
  uint64_t candidates = 0;
};

Findings SalvageSet(const std::vector<Bytes>& files, bool single, bool keepDamaged) {
  std::vector<Bytes> copies = files;
  std::vector<SalvageVolume> volumes;
  for (const Bytes& file : copies) {
    volumes.push_back(file.empty() ? SalvageVolume{} : SalvageVolume{file.data(), file.size()});
  }
  MemoryHost host;
  SalvageReader reader;
  Findings findings;
  MORVEX_FUZZ_CHECK(
      OpenSalvage(reader, host, volumes.data(), static_cast<uint8_t>(volumes.size()), single,
                  SalvageOptions{kSalvageTests, keepDamaged}) == SalvageOpen::Ok,
      "the reader opens");
  SalvageEvent event;
  uint32_t covered = 0;
  while (NextSalvageEvent(reader, host, event) == SalvageStep::Event) {
    MORVEX_FUZZ_CHECK(event.position == covered && event.length > 0,
                      "findings follow each other without gap or overlap");
    MORVEX_FUZZ_CHECK(event.place.volume * kMaxFileBytes + event.place.offset == event.position,
                      "a finding's place is its position");
    covered += event.length;
    Finding finding;
    finding.kind = event.kind == SalvageEventKind::Recovered ? 1
                   : event.kind == SalvageEventKind::Lost    ? 2
                                                             : 3;
    finding.volume = event.place.volume;
    finding.offset = event.place.offset;
    finding.length = event.length;
    if (event.hasData) {
      finding.file.resize(ExtractedFileSize(event.entry));
      CopyExtractedFile(event.entry, event.data, finding.file.data());
    }
    findings.all.push_back(finding);
    if (event.kind == SalvageEventKind::Recovered) {
      const EntryInfo& entry = event.entry;
      Bytes file(ExtractedFileSize(entry));
      CopyExtractedFile(entry, event.data, file.data());
      MORVEX_FUZZ_CHECK(file.size() == kHobetaHeaderSize + kSectorSize * file[14] && file[13] == 0,
                        "a recovered file is 17 + 256 x sectors bytes");
      MORVEX_FUZZ_CHECK(ReadLittle16(file.data() + 15) == HobetaChecksum(file.data()),
                        "a recovered file's header checksum holds");
      MORVEX_FUZZ_CHECK(EntryCrc(file.data() + kHobetaHeaderSize, entry.unpackedSize) == entry.crc,
                        "every recovered file passes its CRC check");
      findings.recovered.push_back(std::move(file));
    } else if (event.kind == SalvageEventKind::Lost) {
      ++findings.lost;
      MORVEX_FUZZ_CHECK(event.hasData == (keepDamaged && event.lost == LostReason::CrcFailed),
                        "a damaged entry's data come only when asked for, after a CRC failure");
      if (event.hasData) {
        Bytes file(ExtractedFileSize(event.entry));
        CopyExtractedFile(event.entry, event.data, file.data());
        MORVEX_FUZZ_CHECK(
            EntryCrc(file.data() + kHobetaHeaderSize, event.entry.unpackedSize) != event.entry.crc,
            "a damaged entry's file is one that fails its check, never a good one");
      }
    } else {
      MORVEX_FUZZ_CHECK(event.place.offset + event.length <= kMaxFileBytes,
                        "a skipped range keeps to its volume");
      findings.skipped += event.length;
    }
  }
  MORVEX_FUZZ_CHECK(covered == reader.stream.end, "the whole stream is accounted for");
  findings.candidates = reader.counters.candidates;
  CloseSalvage(reader, host);
  MORVEX_FUZZ_CHECK(host.liveBlocks == 0, "every heap block is given back");
  return findings;
}

// The same volumes through the C interface's salvage iterator, under their file names.
std::vector<Finding> SalvageThroughApi(const std::vector<Bytes>& files, bool single,
                                       bool keepDamaged) {
  std::vector<std::string> names;
  std::vector<morvex_volume> volumes;
  for (std::size_t k = 0; k < files.size(); ++k) {
    std::string name = "SET.$Z";
    if (!single) name += std::to_string(k);
    names.push_back(name);
  }
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!files[k].empty()) volumes.push_back({names[k].c_str(), files[k].data(), files[k].size()});
  }
  morvex_salvage* salvage = nullptr;
  MORVEX_FUZZ_CHECK(
      morvex_salvage_open(volumes.data(), volumes.size(),
                          keepDamaged ? MORVEX_SALVAGE_KEEP_DAMAGED : 0, &salvage) == MORVEX_OK,
      "the C interface opens a salvage");
  std::vector<Finding> findings;
  morvex_finding found;
  while (morvex_salvage_next(salvage, &found) == MORVEX_OK) {
    Finding finding;
    finding.kind = found.kind;
    finding.volume = found.volume;
    finding.offset = found.offset;
    finding.length = found.length;
    if (found.file != nullptr) finding.file.assign(found.file, found.file + found.file_size);
    findings.push_back(finding);
  }
  morvex_salvage_close(salvage);
  return findings;
}

void Damage(Reader& input, std::vector<Bytes>& files) {
  for (int operations = 0; input.More() && operations < 8; ++operations) {
    const uint8_t kind = input.Byte() % 5;
    Bytes& file = files[input.Byte() % files.size()];
    const std::size_t offset = input.Byte() | (input.Byte() << 8);
    const uint8_t value = input.Byte();
    if (file.empty()) continue;
    switch (kind) {
      case 0:
        file.clear();
        break;
      case 1: {
        // A bad sector of the volume's data part, filled as a copier fills it.
        const std::size_t from = kHobetaHeaderSize + (offset % 256) * kSectorSize;
        const uint8_t fill = value < 128 ? 0xE5 : (value < 192 ? 0x00 : value);
        for (std::size_t i = from; i < from + kSectorSize && i < file.size(); ++i) file[i] = fill;
        break;
      }
      case 2:
        file[offset % file.size()] ^= static_cast<uint8_t>(value | 1);
        break;
      case 3:
        file.resize(offset % file.size());
        break;
      default:
        file[value % kHobetaHeaderSize] ^= 0x5A;
        break;
    }
  }
}

}  // namespace
}  // namespace morvex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace morvex;
  using namespace morvex::fuzz;
  if (size < 1) return 0;
  Reader input{data, size};
  const std::vector<testing::Entry> entries = Entries(input);
  const Bytes stream = testing::StreamBytes(entries);
  if (stream.empty() || stream.size() > 10 * kMaxFileBytes) return 0;
  const bool single = stream.size() <= kMaxFileBytes && (data[0] & 0x80) != 0;
  const std::vector<testing::Volume> volumes =
      single ? testing::SingleArchive("SET", stream) : testing::VolumeSet("SET", stream);
  std::vector<Bytes> files;
  for (const testing::Volume& volume : volumes) files.push_back(testing::HobetaBytes(volume.file));

  const Findings whole = SalvageSet(files, single, false);
  MORVEX_FUZZ_CHECK(whole.recovered == MorvexFiles(files, single),
                    "on an undamaged set salvage gives the files morvex gives");
  MORVEX_FUZZ_CHECK(whole.lost == 0 && whole.skipped == 0 && whole.candidates == 0,
                    "an undamaged set is followed, never searched");

  Damage(input, files);
  const bool keepDamaged = (data[0] & 0x40) != 0;
  const Findings damaged = SalvageSet(files, single, keepDamaged);
  MORVEX_FUZZ_CHECK(SalvageThroughApi(files, single, keepDamaged) == damaged.all,
                    "the C interface gives the reader's findings");
  return 0;
}
