// salvage_reader_test.cc: damaged sets made with the project's own builders, each kind of damage
// alone and two together: every entry whose header and data lie wholly in present, undamaged
// bytes comes back, byte for byte the file that morvex writes for it; no other entry does; and
// the findings account for every stream byte once.
#include "salvage/salvage_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/extracted_file.h"
#include "explode/crc32.h"
#include "platform/memory_host.h"
#include "salvage/entry_plausibility.h"
#include "support/archive_builder.h"
#include "support/memory_run.h"
#include "support/token_fixture.h"

namespace morvex {
namespace {

using testing::Entry;
using Bytes = std::vector<uint8_t>;

// A set built in code: its entries, where each lies on the stream, and its volume files.
struct BuiltSet {
  std::vector<Entry> entries;
  std::vector<uint32_t> starts;  // stream position of each entry's header
  std::vector<uint32_t> ends;    // and of the byte after its data
  Bytes stream;
  std::vector<Bytes> files;  // NAME.$Z0, NAME.$Z1, ... (or the one NAME.$Z)
  bool single = false;
};

// Text-like content that implodes well, different for every seed.
Bytes TextContent(uint32_t seed, std::size_t size) {
  static const char* const kWords[] = {"LOAD ",      "SAVE ", "PRINT ", "GO TO ", "BORDER ",
                                       "RANDOMIZE ", "10 ",   "20 ",    "\"\" ",  "USR "};
  Bytes text;
  uint32_t state = seed * 2654435761u + 1;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    const char* word = kWords[(state >> 16) % 10];
    text.insert(text.end(), word, word + std::char_traits<char>::length(word));
  }
  text.resize(size);
  return text;
}

std::string EntryName(std::size_t i) {
  return "E" + std::string(1, static_cast<char>('0' + i / 10)) +
         std::string(1, static_cast<char>('0' + i % 10));
}

// `count` entries of every kind: stored code, imploded binary, short and long text, an empty one.
std::vector<Entry> MixedEntries(std::size_t count, std::size_t size) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = EntryName(i);
    const auto seed = static_cast<uint32_t>(i + 1);
    switch (i % 5) {
      case 0:
        entries.push_back(testing::StoredEntry(name, 'C', testing::SampleBytes(size, seed)));
        break;
      case 1:
        entries.push_back(
            testing::ImplodedEntry(name, 'C', 0, testing::SeededBytes(seed, size, 16)));
        break;
      case 2:
        entries.push_back(testing::ImplodedEntry(name, 'T', 1, TextContent(seed, 3000)));
        break;
      case 3:
        entries.push_back(testing::ImplodedEntry(name, 'T', 1, TextContent(seed, size)));
        break;
      default:
        entries.push_back(testing::StoredEntry(name, 'B', testing::SampleBytes(size / 2, seed)));
        break;
    }
  }
  return entries;
}

BuiltSet BuildSet(const std::vector<Entry>& entries, bool single) {
  BuiltSet set;
  set.entries = entries;
  set.single = single;
  for (const Entry& entry : entries) {
    set.starts.push_back(static_cast<uint32_t>(set.stream.size()));
    const Bytes bytes = testing::StreamBytes({entry});
    set.stream.insert(set.stream.end(), bytes.begin(), bytes.end());
    set.ends.push_back(static_cast<uint32_t>(set.stream.size()));
  }
  const std::vector<testing::Volume> volumes =
      single ? testing::SingleArchive("SET", set.stream) : testing::VolumeSet("SET", set.stream);
  for (const testing::Volume& volume : volumes) set.files.push_back(HobetaBytes(volume.file));
  return set;
}

// The files morvex writes for the undamaged set, in the order it writes them.
std::vector<Bytes> MorvexFiles(const BuiltSet& set) {
  std::vector<MemoryFile> files;
  for (std::size_t k = 0; k < set.files.size(); ++k) {
    std::string name = "SET.$Z";
    if (!set.single) name += std::to_string(k);
    files.push_back(MemoryFile{name, set.files[k], false});
  }
  const testing::MemoryRun run = testing::RunInMemory({set.single ? "SET.$Z" : "SET.$Z0"}, files);
  EXPECT_EQ(run.exitStatus, 0) << run.console;
  std::vector<Bytes> written;
  for (std::size_t i = files.size(); i < run.files.size(); ++i) {
    written.push_back(run.files[i].bytes);
  }
  return written;
}

struct Salvaged {
  std::vector<SalvageEvent> events;
  std::vector<std::string> recovered;  // display names, in order
  std::vector<Bytes> recoveredFiles;   // the file each would be written as
  std::vector<std::string> lost;
  std::vector<Bytes> damagedFiles;  // with keepDamaged: the files of lost entries that have data
  uint64_t skippedBytes = 0;
  SalvageStream stream;
  SalvageCounters counters;
};

std::string NameOf(const EntryInfo& entry) { return std::string(entry.displayName, 3); }

// Runs the reader over the files (an empty one stands for a missing volume) and checks that
// its findings tile the stream.
Salvaged Salvage(const std::vector<Bytes>& files, bool single, bool keepDamaged = false) {
  std::vector<Bytes> copies = files;  // each in a block of exactly its size, for ASan
  std::vector<SalvageVolume> volumes;
  for (const Bytes& file : copies) {
    volumes.push_back(file.empty() ? SalvageVolume{} : SalvageVolume{file.data(), file.size()});
  }
  MemoryHost host;
  SalvageReader reader;
  Salvaged result;
  if (OpenSalvage(reader, host, volumes.data(), static_cast<uint8_t>(volumes.size()), single,
                  SalvageOptions{kSalvageTests, keepDamaged}) != SalvageOpen::Ok) {
    ADD_FAILURE() << "no memory";
    return result;
  }
  SalvageEvent event;
  uint32_t covered = 0;
  while (NextSalvageEvent(reader, host, event) == SalvageStep::Event) {
    EXPECT_EQ(event.position, covered) << "findings follow each other without gap or overlap";
    EXPECT_GT(event.length, 0u);
    EXPECT_EQ(event.place.volume * 65280u + event.place.offset, event.position);
    covered = event.position + event.length;
    if (event.kind == SalvageEventKind::Recovered) {
      result.recovered.push_back(NameOf(event.entry));
      Bytes file(ExtractedFileSize(event.entry));
      CopyExtractedFile(event.entry, event.data, file.data());
      result.recoveredFiles.push_back(file);
    } else if (event.kind == SalvageEventKind::Lost) {
      result.lost.push_back(NameOf(event.entry));
      EXPECT_EQ(event.hasData, keepDamaged && event.lost == LostReason::CrcFailed);
      if (event.hasData) {
        Bytes file(ExtractedFileSize(event.entry));
        CopyExtractedFile(event.entry, event.data, file.data());
        result.damagedFiles.push_back(file);
      }
    } else {
      EXPECT_EQ(event.place.offset + event.length <= 65280u, true) << "a range keeps to its volume";
      result.skippedBytes += event.length;
    }
    result.events.push_back(event);
  }
  EXPECT_EQ(covered, reader.stream.end) << "the whole stream is accounted for";
  result.stream = reader.stream;
  result.counters = reader.counters;
  CloseSalvage(reader, host);
  EXPECT_EQ(host.liveBlocks, 0);
  return result;
}

TEST(Salvage, UndamagedArchiveGivesWhatMorvexGives) {
  struct Case {
    const char* what;
    std::size_t count;
    std::size_t size;
    bool single;
  };
  const Case cases[] = {
      {"single archive", 8, 1500, true},
      {"three volumes, entries across the boundaries", 25, 12000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> entries = MixedEntries(c.count, c.size);
    entries.push_back(testing::StoredEntry("EMPTY", 'C', {}));
    const BuiltSet set = BuildSet(entries, c.single);
    if (!c.single) {
      ASSERT_GE(set.files.size(), 3u);
    }
    const Salvaged salvaged = Salvage(set.files, c.single);
    EXPECT_EQ(salvaged.recoveredFiles, MorvexFiles(set));
    EXPECT_TRUE(salvaged.lost.empty());
    EXPECT_EQ(salvaged.skippedBytes, 0u);
    EXPECT_EQ(salvaged.counters.candidates, 0u) << "the stream is followed, never searched";
  }
}

// A stored entry shorter in packed bytes than in unpacked ones is checked over what the entries
// before it left in the input buffer: where the stream is followed, salvage reads that as
// morvex does.
TEST(Salvage, FollowedStreamCarriesTheInputBufferOver) {
  const Bytes content = testing::SampleBytes(600, 7);
  Entry first = testing::StoredEntry("FIRST", 'C', content);
  Bytes tail(content.begin() + 100, content.end());
  Bytes second(content.begin(), content.begin() + 100);
  Entry shorter = testing::StoredEntry("SECOND", 'C', second);
  // Unpacks to all 600 bytes: its own 100, then the 500 the first entry left after them.
  shorter.header.length = 600;
  shorter.header.sectors = 3;
  shorter.header.crc = EntryCrc(content.data(), 600);
  const BuiltSet set = BuildSet({first, shorter}, true);
  const Salvaged salvaged = Salvage(set.files, true);
  ASSERT_EQ(salvaged.recovered.size(), 2u);
  EXPECT_EQ(salvaged.recoveredFiles, MorvexFiles(set));
}

// Damage to a set, on the volume files; `ranges` collects the stream bytes it spoils.
struct Damage {
  enum Kind { MissingVolume, BadSector, Cut, SpoiledHobeta, BrokenEntry } kind;
  uint32_t where;   // volume; for BrokenEntry the entry's index
  uint32_t at = 0;  // BadSector: the sector of the volume's data part; Cut: data bytes left
  uint8_t fill = 0xE5;
};

struct Range {
  uint32_t from;
  uint32_t to;
};

void Apply(const Damage& damage, const BuiltSet& set, std::vector<Bytes>& files,
           std::vector<Range>& ranges) {
  const uint32_t start = damage.where * 65280;
  switch (damage.kind) {
    case Damage::MissingVolume:
      files[damage.where].clear();
      ranges.push_back({start, start + 65280});
      break;
    case Damage::BadSector: {
      Bytes& file = files[damage.where];
      const std::size_t from = 17 + 256 * damage.at;
      for (std::size_t i = from; i < from + 256 && i < file.size(); ++i) file[i] = damage.fill;
      ranges.push_back({start + 256 * damage.at, start + 256 * (damage.at + 1)});
      break;
    }
    case Damage::Cut:
      files[damage.where].resize(17 + damage.at);
      ranges.push_back({start + damage.at, start + 65280});
      break;
    case Damage::SpoiledHobeta: {
      // A converter's mark: a name of its own, the marker lost, the checksum not updated.
      Bytes& file = files[damage.where];
      for (int i = 0; i < 11; ++i) file[i] = static_cast<uint8_t>("converted!!"[i]);
      break;
    }
    case Damage::BrokenEntry: {
      const uint32_t position = set.starts[damage.where];
      for (uint32_t i = position; i < position + 22; ++i) {
        files[i / 65280][17 + i % 65280] = damage.fill;
      }
      ranges.push_back({position, position + 22});
      break;
    }
  }
}

TEST(Salvage, BringsBackEveryEntryInUndamagedBytes) {
  struct Case {
    const char* what;
    std::vector<Damage> damages;
  };
  const Case cases[] = {
      {"missing middle volume", {{Damage::MissingVolume, 1}}},
      {"missing first volume", {{Damage::MissingVolume, 0}}},
      {"missing last volume", {{Damage::MissingVolume, 3}}},
      {"bad sector of 0xE5", {{Damage::BadSector, 1, 40, 0xE5}}},
      {"bad sector of zeros", {{Damage::BadSector, 0, 100, 0x00}}},
      {"bad sector over a volume's first bytes", {{Damage::BadSector, 2, 0, 0x00}}},
      {"cut file", {{Damage::Cut, 1, 30000}}},
      {"cut inside a sector", {{Damage::Cut, 2, 12345}}},
      {"spoiled Hobeta header", {{Damage::SpoiledHobeta, 2}}},
      {"spoiled first-volume header", {{Damage::SpoiledHobeta, 0}}},
      {"broken entry header of 0xE5", {{Damage::BrokenEntry, 5, 0, 0xE5}}},
      {"broken entry header of zeros", {{Damage::BrokenEntry, 12, 0, 0x00}}},
      {"missing volume and a bad sector",
       {{Damage::MissingVolume, 1}, {Damage::BadSector, 2, 120}}},
      {"missing volume and a broken header",
       {{Damage::MissingVolume, 2}, {Damage::BrokenEntry, 3, 0, 0x00}}},
      {"cut file and a spoiled header", {{Damage::Cut, 1, 50000}, {Damage::SpoiledHobeta, 1}}},
      {"two bad sectors", {{Damage::BadSector, 0, 10}, {Damage::BadSector, 0, 60, 0}}},
      {"two broken headers in a row", {{Damage::BrokenEntry, 7}, {Damage::BrokenEntry, 8}}},
      {"bad sector and a cut file", {{Damage::BadSector, 0, 200}, {Damage::Cut, 2, 100}}},
      {"spoiled header and a missing volume",
       {{Damage::SpoiledHobeta, 0}, {Damage::MissingVolume, 1}}},
  };
  const BuiltSet set = BuildSet(MixedEntries(30, 15000), false);
  ASSERT_EQ(set.files.size(), 4u) << "the cases name volumes 0 to 3";
  const std::vector<Bytes> morvexFiles = MorvexFiles(set);
  ASSERT_EQ(morvexFiles.size(), set.entries.size());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> files = set.files;
    std::vector<Range> ranges;
    for (const Damage& damage : c.damages) Apply(damage, set, files, ranges);
    std::vector<std::string> must;
    std::vector<std::string> cannot;
    std::map<std::string, Bytes> expectedFile;
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
      bool spoiled = false;
      for (const Range& range : ranges) {
        spoiled = spoiled || (set.starts[i] < range.to && range.from < set.ends[i]);
      }
      (spoiled ? cannot : must).push_back(EntryName(i));
      expectedFile[EntryName(i)] = morvexFiles[i];
    }
    const Salvaged salvaged = Salvage(files, false);
    EXPECT_EQ(salvaged.recovered, must);
    for (std::size_t i = 0; i < salvaged.recovered.size(); ++i) {
      EXPECT_EQ(salvaged.recoveredFiles[i], expectedFile[salvaged.recovered[i]])
          << salvaged.recovered[i];
    }
    for (const std::string& name : salvaged.lost) {
      EXPECT_TRUE(std::find(cannot.begin(), cannot.end(), name) != cannot.end()) << name;
    }
    if (!cannot.empty()) {
      EXPECT_GT(salvaged.lost.size() + salvaged.skippedBytes, 0u) << "the damage shows";
    }
  }
}

// Where the damage leaves an entry's header readable, the entry is reported lost, with why.
TEST(Salvage, ReportsLostEntriesWithTheirReason) {
  const BuiltSet set = BuildSet(MixedEntries(30, 15000), false);
  // Entry 5 is stored: a sector 300 bytes into its data spoils them, not its header.
  const auto sectorOf = [&](std::size_t i) { return (set.starts[i] + 22 + 300) / 256; };
  {
    SCOPED_TRACE("stored data in a bad sector");
    std::vector<Bytes> files = set.files;
    std::vector<Range> ranges;
    const uint32_t sector = sectorOf(5);
    ASSERT_LT(set.starts[5] + 300, 65280u);
    Apply({Damage::BadSector, 0, sector}, set, files, ranges);
    const Salvaged salvaged = Salvage(files, false);
    ASSERT_EQ(salvaged.lost, std::vector<std::string>{"E05"});
    for (const SalvageEvent& event : salvaged.events) {
      if (event.kind == SalvageEventKind::Lost) {
        EXPECT_EQ(event.lost, LostReason::CrcFailed);
      }
    }
    EXPECT_EQ(salvaged.skippedBytes, 0u) << "the stream goes on after the lost entry";
  }
  {
    SCOPED_TRACE("data running into a missing volume");
    std::vector<Bytes> files = set.files;
    std::vector<Range> ranges;
    Apply({Damage::MissingVolume, 1}, set, files, ranges);
    std::size_t straddling = 0;
    while (set.ends[straddling] <= 65280) ++straddling;
    const Salvaged salvaged = Salvage(files, false);
    ASSERT_FALSE(salvaged.lost.empty());
    EXPECT_EQ(salvaged.lost[0], EntryName(straddling));
    bool sawMissing = false;
    for (const SalvageEvent& event : salvaged.events) {
      if (event.kind == SalvageEventKind::Lost && NameOf(event.entry) == EntryName(straddling)) {
        EXPECT_EQ(event.lost, LostReason::DataMissing);
      }
      if (event.kind == SalvageEventKind::Skipped && event.skipped == SkipReason::MissingVolume) {
        EXPECT_EQ(event.place.volume, 1);
        EXPECT_EQ(event.place.offset, 0u);
        EXPECT_EQ(event.length, 65280u);
        sawMissing = true;
      }
    }
    EXPECT_TRUE(sawMissing);
  }
}

// Kept damaged entries carry the bytes that failed: the file as it would be written had the check
// passed, whether the stream went on after the entry or had to be searched.
TEST(Salvage, KeptDamagedEntriesCarryTheirData) {
  std::vector<Entry> entries = MixedEntries(7, 2000);
  const BuiltSet set = BuildSet(entries, true);
  for (const bool nextHeaderToo : {false, true}) {
    SCOPED_TRACE(nextHeaderToo ? "the next header broken too" : "the stream goes on");
    std::vector<Bytes> files = set.files;
    // One byte of entry 5's stored data, and perhaps entry 6's header.
    files[0][17 + set.starts[5] + 22 + 10] ^= 0xFF;
    if (nextHeaderToo) {
      for (uint32_t i = set.starts[6]; i < set.starts[6] + 22; ++i) files[0][17 + i] = 0;
    }
    const Salvaged salvaged = Salvage(files, true, true);
    ASSERT_EQ(salvaged.lost, std::vector<std::string>{"E05"});
    ASSERT_EQ(salvaged.damagedFiles.size(), 1u);
    Bytes expected = MorvexFiles(set)[5];
    expected[17 + 10] ^= 0xFF;
    EXPECT_EQ(salvaged.damagedFiles[0], expected);
  }
}

// An entry met by the search whose data fail is reported lost when the stream confirms it: the
// next good entry begins exactly where its packed data end.
TEST(Salvage, SearchReportsAFailedEntryThatTheNextOneConfirms) {
  const BuiltSet set = BuildSet(MixedEntries(30, 15000), false);
  std::size_t first = 0;  // the first entry wholly in volume 2
  while (set.starts[first] < 2 * 65280) ++first;
  std::vector<Bytes> files = set.files;
  std::vector<Range> ranges;
  Apply({Damage::MissingVolume, 1}, set, files, ranges);
  files[2][17 + (set.starts[first] - 2 * 65280) + 22 + 40] ^= 0x55;  // inside its packed data
  for (const bool keepDamaged : {false, true}) {
    SCOPED_TRACE(keepDamaged ? "damaged entries kept" : "damaged entries dropped");
    const Salvaged salvaged = Salvage(files, false, keepDamaged);
    EXPECT_NE(std::find(salvaged.lost.begin(), salvaged.lost.end(), EntryName(first)),
              salvaged.lost.end());
    EXPECT_EQ(std::find(salvaged.recovered.begin(), salvaged.recovered.end(), EntryName(first)),
              salvaged.recovered.end());
    EXPECT_NE(std::find(salvaged.recovered.begin(), salvaged.recovered.end(), EntryName(first + 1)),
              salvaged.recovered.end());
    if (!keepDamaged) continue;
    // The search decoded it before the next entry confirmed it: its data are still handed out,
    // and the confirming entry's file is not spoilt by them.
    const Bytes good = MorvexFiles(set)[first];
    ASSERT_EQ(salvaged.damagedFiles.size(), 1u);
    const Bytes& damaged = salvaged.damagedFiles[0];
    ASSERT_EQ(damaged.size(), good.size());
    EXPECT_TRUE(std::equal(good.begin(), good.begin() + 17, damaged.begin()));
    EXPECT_NE(damaged, good);
    EXPECT_EQ(salvaged.recoveredFiles, Salvage(files, false).recoveredFiles);
  }
}

// Packed bytes that the decoder leaves unused still belong to the entry: one whose packed size
// ends exactly where a missing volume begins is recovered with all of them, and the missing
// volume's range follows it directly.
TEST(Salvage, UnusedPackedBytesUpToAMissingVolumeStayTheEntrys) {
  Entry tail = testing::ImplodedEntry("TAI", 'T', 1, TextContent(7, 3000));
  tail.data.insert(tail.data.end(), 50, 0xE5);  // after the end of its packed stream
  tail.header.packedSize = static_cast<uint16_t>(tail.data.size());
  const uint32_t filler = 65280 - 22 - 22 - static_cast<uint32_t>(tail.data.size());
  std::vector<Entry> entries = {testing::StoredEntry("FIL", 'C', testing::SampleBytes(filler, 1)),
                                tail};
  for (std::size_t i = 0; i < 3; ++i) {
    entries.push_back(testing::StoredEntry(EntryName(i), 'C', testing::SampleBytes(30000, 2 + i)));
  }
  const BuiltSet set = BuildSet(entries, false);
  ASSERT_EQ(set.ends[1], 65280u);
  std::vector<Bytes> files = set.files;
  std::vector<Range> ranges;
  Apply({Damage::MissingVolume, 1}, set, files, ranges);
  const Salvaged salvaged = Salvage(files, false);
  ASSERT_GE(salvaged.events.size(), 3u);
  const SalvageEvent& recovered = salvaged.events[1];
  EXPECT_EQ(recovered.kind, SalvageEventKind::Recovered);
  EXPECT_EQ(NameOf(recovered.entry), "TAI");
  EXPECT_EQ(recovered.position, set.starts[1]);
  EXPECT_EQ(recovered.length, 22u + tail.data.size());
  const SalvageEvent& missing = salvaged.events[2];
  EXPECT_EQ(missing.kind, SalvageEventKind::Skipped);
  EXPECT_EQ(missing.skipped, SkipReason::MissingVolume);
  EXPECT_EQ(missing.position, 65280u);
  EXPECT_EQ(salvaged.recoveredFiles[1], MorvexFiles(set)[1]);
}

// A damaged candidate that the search confirms is held with its data while the findings after
// it queue up: 64 and more of them come out as they do without damaged entries kept, and the
// salvage ends.
TEST(Salvage, ManyFindingsAfterAKeptDamagedCandidateStayAsTheyAre) {
  std::vector<Entry> entries = MixedEntries(30, 15000);
  // Then small stored entries whose length reaches past their data: their check, and their
  // files, cover what the entries before them left in the input buffer (the last large entry's
  // bytes 10 to 19), as in morvex; decoded as damaged data they would show zeros there.
  const Bytes leftover = entries.back().data;
  for (std::size_t i = 0; i < 100; ++i) {
    const Bytes content = testing::SampleBytes(10, 50 + static_cast<uint32_t>(i));
    std::string name = "T";
    name += std::to_string(i);
    Entry small = testing::StoredEntry(name, 'C', content);
    Bytes covered = content;
    covered.insert(covered.end(), leftover.begin() + 10, leftover.begin() + 20);
    small.header.length = 20;
    small.header.crc = EntryCrc(covered.data(), 20);
    entries.push_back(small);
  }
  const BuiltSet set = BuildSet(entries, false);
  ASSERT_GE(set.files.size(), 3u);
  std::size_t first = 0;  // the first entry wholly in volume 2
  while (set.starts[first] < 2 * 65280) ++first;
  ASSERT_LT(first, 30u);
  std::vector<Bytes> files = set.files;
  std::vector<Range> ranges;
  Apply({Damage::MissingVolume, 1}, set, files, ranges);
  files[2][17 + (set.starts[first] - 2 * 65280) + 22 + 40] ^= 0x55;  // inside its packed data
  const Salvaged plain = Salvage(files, false, false);
  const Salvaged kept = Salvage(files, false, true);
  ASSERT_EQ(kept.events.size(), plain.events.size());
  std::size_t after = 0;  // findings after the damaged one
  bool damagedSeen = false;
  for (std::size_t i = 0; i < kept.events.size(); ++i) {
    SCOPED_TRACE(i);
    const SalvageEvent& a = plain.events[i];
    const SalvageEvent& b = kept.events[i];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.length, b.length);
    if (b.kind == SalvageEventKind::Skipped) {
      EXPECT_FALSE(b.hasData);
    }
    if (b.kind == SalvageEventKind::Lost) {
      EXPECT_EQ(a.lost, b.lost);
      damagedSeen = damagedSeen || NameOf(b.entry) == EntryName(first);
    } else if (damagedSeen) {
      ++after;
    }
  }
  EXPECT_TRUE(damagedSeen);
  EXPECT_GE(after, 64u);
  EXPECT_EQ(kept.recovered, plain.recovered);
  EXPECT_EQ(kept.recoveredFiles, plain.recoveredFiles);
  EXPECT_EQ(kept.damagedFiles.size(), 1u);
}

TEST(Salvage, ArchiveCutShortLosesTheEntryItEndsIn) {
  const BuiltSet set = BuildSet(MixedEntries(6, 2000), true);
  std::vector<Bytes> files = set.files;
  const uint32_t cut = set.starts[4] + 100;  // inside entry 4's data
  files[0].resize(17 + cut);
  const Salvaged salvaged = Salvage(files, true);
  EXPECT_EQ(salvaged.recovered, (std::vector<std::string>{"E00", "E01", "E02", "E03"}));
  EXPECT_EQ(salvaged.lost, std::vector<std::string>{"E04"});
  EXPECT_TRUE(salvaged.stream.volumes[0].relaxed & kCutShort);
  EXPECT_EQ(salvaged.events.back().skipped, SkipReason::CutShort);
}

// A packed size spoiled upwards still unpacks (the decoder stops at the unpacked size), but it
// leads past the next entry's header: that entry is still found, by the bytes the first one used.
TEST(Salvage, PackedSizeSpoiledUpwardsHidesNoEntry) {
  for (std::size_t spoiled : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(spoiled == 0 ? "stored" : "imploded");
    std::vector<Entry> entries = MixedEntries(5, 1000);
    entries[spoiled].header.packedSize += 700;
    const BuiltSet set = BuildSet(entries, true);
    const Salvaged salvaged = Salvage(set.files, true);
    EXPECT_EQ(salvaged.recovered, (std::vector<std::string>{"E00", "E01", "E02", "E03", "E04"}));
    EXPECT_TRUE(salvaged.lost.empty());
  }
}

TEST(Salvage, UnknownMethodIsLostAndTheStreamGoesOn) {
  std::vector<Entry> entries = MixedEntries(4, 1000);
  entries[1].header.method = 8;
  const BuiltSet set = BuildSet(entries, true);
  const Salvaged salvaged = Salvage(set.files, true);
  EXPECT_EQ(salvaged.recovered, (std::vector<std::string>{"E00", "E02", "E03"}));
  EXPECT_EQ(salvaged.lost, std::vector<std::string>{"E01"});
  EXPECT_EQ(salvaged.events[1].lost, LostReason::UnknownMethod);
  EXPECT_EQ(salvaged.skippedBytes, 0u);
}

TEST(Salvage, GarbageYieldsNothingButOneSkippedRange) {
  Bytes garbage = testing::SampleBytes(65280, 99);
  testing::HobetaFile file;
  file.name = "GARBAGE";
  file.type = 'Z';
  file.start = 0x5049;
  file.length = 65280;
  file.data = garbage;
  const Salvaged salvaged = Salvage({testing::HobetaBytes(file)}, true);
  EXPECT_TRUE(salvaged.recovered.empty());
  EXPECT_TRUE(salvaged.lost.empty());
  EXPECT_EQ(salvaged.skippedBytes, 65280u);
}

TEST(Salvage, NoMemoryForTheBuffersHoldsNothing) {
  MemoryHost host;
  host.allocationsUntilRefusal = 1;
  SalvageReader reader;
  const Bytes file = BuildSet(MixedEntries(2, 100), true).files[0];
  const SalvageVolume volume{file.data(), file.size()};
  EXPECT_EQ(OpenSalvage(reader, host, &volume, 1, true, SalvageOptions{kSalvageTests, false}),
            SalvageOpen::NoMemory);
  EXPECT_EQ(host.liveBlocks, 0);
  host.allocationsUntilRefusal = 2;  // the buffer for damaged entries is refused
  EXPECT_EQ(OpenSalvage(reader, host, &volume, 1, true, SalvageOptions{kSalvageTests, true}),
            SalvageOpen::NoMemory);
  EXPECT_EQ(host.liveBlocks, 0);
}

// Which header rules a volume may fail and still be read, and which refuse it.
TEST(SalvageVolumes, RelaxesWhatLeavesTheDataReadable) {
  const BuiltSet set = BuildSet(MixedEntries(30, 15000), false);
  ASSERT_EQ(set.files.size(), 4u);
  struct Case {
    const char* what;
    uint8_t volume;
    void (*spoil)(Bytes&);
    VolumeState state;
    uint8_t relaxed;
    VolumeRefusal refusal;
  };
  const Case cases[] = {
      {"sound", 1, [](Bytes&) {}, VolumeState::Read, 0, VolumeRefusal::None},
      {"wrong checksum", 1, [](Bytes& f) { f[15] ^= 1; }, VolumeState::Read, kChecksumRelaxed,
       VolumeRefusal::None},
      {"wrong marker", 1, [](Bytes& f) { f[0] = 'X'; }, VolumeState::Read,
       kChecksumRelaxed | kMarkerRelaxed, VolumeRefusal::None},
      {"sector field spoiled", 2,
       [](Bytes& f) {
         f[13] = 9;
         f[15] = 0;
       },
       VolumeState::Read, kChecksumRelaxed | kSectorFieldRelaxed | kLengthRelaxed,
       VolumeRefusal::None},
      {"cut inside a sector", 2, [](Bytes& f) { f.resize(1000); }, VolumeState::Read,
       kSizeRelaxed | kSectorFieldRelaxed | kLengthRelaxed | kCutShort, VolumeRefusal::None},
      {"no data part", 1, [](Bytes& f) { f.resize(17); }, VolumeState::Refused, 0,
       VolumeRefusal::NoData},
      {"longer than any Hobeta file", 1, [](Bytes& f) { f.resize(65554); }, VolumeState::Refused, 0,
       VolumeRefusal::TooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Bytes> files = set.files;
    c.spoil(files[c.volume]);
    std::vector<SalvageVolume> volumes;
    for (const Bytes& f : files) volumes.push_back({f.data(), f.size()});
    SalvageStream stream;
    LayOutSalvageStream(volumes.data(), 4, false, stream);
    EXPECT_EQ(stream.volumes[c.volume].state, c.state);
    EXPECT_EQ(stream.volumes[c.volume].relaxed, c.relaxed);
    EXPECT_EQ(stream.volumes[c.volume].refusal, c.refusal);
    EXPECT_EQ(stream.volumeCount, 4);
    EXPECT_EQ(stream.end, static_cast<uint32_t>(set.stream.size()));
  }
}

TEST(SalvageVolumes, FirstVolumeInALaterPlaceIsRefused) {
  const BuiltSet set = BuildSet(MixedEntries(30, 15000), false);
  std::vector<Bytes> files = set.files;
  files[2] = files[0];
  std::vector<SalvageVolume> volumes;
  for (const Bytes& f : files) volumes.push_back({f.data(), f.size()});
  SalvageStream stream;
  LayOutSalvageStream(volumes.data(), 4, false, stream);
  EXPECT_EQ(stream.volumes[2].state, VolumeState::Refused);
  EXPECT_EQ(stream.volumes[2].refusal, VolumeRefusal::FirstVolumeCopy);
}

// A sound volume that is not full ends the set, as it ends morvex's reading: a stray later
// volume beside it is not read.
TEST(SalvageVolumes, StrayVolumeAfterTheLastIsIgnored) {
  const BuiltSet set = BuildSet(MixedEntries(3, 1000), false);
  ASSERT_EQ(set.files.size(), 1u);
  const BuiltSet other = BuildSet(MixedEntries(30, 15000), false);
  const std::vector<Bytes> files = {set.files[0], other.files[1]};
  std::vector<SalvageVolume> volumes;
  for (const Bytes& f : files) volumes.push_back({f.data(), f.size()});
  SalvageStream stream;
  LayOutSalvageStream(volumes.data(), 2, false, stream);
  EXPECT_EQ(stream.volumeCount, 1);
  EXPECT_EQ(stream.volumes[1].state, VolumeState::Ignored);
  EXPECT_EQ(stream.end, static_cast<uint32_t>(set.stream.size()));
}

TEST(EntryPlausibility, TestsEachRule) {
  testing::EntryHeaderFields fields;
  fields.name = "GAME";
  fields.type = 'C';
  fields.length = 1000;
  fields.sectors = 4;
  fields.packedSize = 1000;
  const Bytes good = testing::EntryHeaderBytes(fields);
  struct Case {
    const char* what;
    void (*change)(testing::EntryHeaderFields&);
    uint32_t bytesAfter;
    bool plausible;
  };
  const Case cases[] = {
      {"as built", [](testing::EntryHeaderFields&) {}, 1000, true},
      {"data past the bytes left", [](testing::EntryHeaderFields&) {}, 999, false},
      {"unknown method", [](testing::EntryHeaderFields& f) { f.method = 1; }, 1000, false},
      {"one odd name byte", [](testing::EntryHeaderFields& f) { f.name = "G\x01ME"; }, 1000, true},
      {"two odd name bytes",
       [](testing::EntryHeaderFields& f) {
         f.name =
             "G\x01\xE5"
             "E";
       },
       1000, false},
      {"stored, fewer packed bytes than unpacked",
       [](testing::EntryHeaderFields& f) { f.packedSize = 999; }, 1000, false},
      {"imploded, too few packed bytes",
       [](testing::EntryHeaderFields& f) {
         f.method = 3;
         f.length = 65280;
         f.sectors = 255;
         f.packedSize = 400;
       },
       1000, false},
      {"imploded, enough packed bytes",
       [](testing::EntryHeaderFields& f) {
         f.method = 3;
         f.length = 65280;
         f.sectors = 255;
         f.packedSize = 431;
       },
       1000, true},
      {"flags with unused bits", [](testing::EntryHeaderFields& f) { f.flags = 0x80; }, 1000, true},
      {"empty, no packed bytes",
       [](testing::EntryHeaderFields& f) {
         f.length = 0;
         f.sectors = 0;
         f.packedSize = 0;
       },
       1000, true},
      {"empty with packed bytes",
       [](testing::EntryHeaderFields& f) {
         f.length = 0;
         f.sectors = 0;
         f.packedSize = 5;
       },
       1000, false},
      {"empty with an odd name byte",
       [](testing::EntryHeaderFields& f) {
         f.length = 0;
         f.sectors = 0;
         f.packedSize = 0;
         f.name = "\x01";
       },
       1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::EntryHeaderFields changed = fields;
    c.change(changed);
    EXPECT_EQ(PlausibleEntryHeader(testing::EntryHeaderBytes(changed).data(), c.bytesAfter,
                                   kSalvageTests),
              c.plausible);
  }
  EXPECT_TRUE(PlausibleEntryHeader(good.data(), 1000, kSalvageTests));
}

}  // namespace
}  // namespace morvex
