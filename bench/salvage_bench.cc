// salvage_bench.cc: how fast the salvage reader searches a ten-volume set that holds no entry,
// and how many false candidates per MB each kind of garbage sends on to the decoder, with the
// reader's plausibility tests and with each test on its own.
//
//   salvage_bench [--corpus=DIR] [Google Benchmark flags]
//
// Garbage: random bytes, zero bytes, 0xE5 (a copier's bad sector), BASIC-like text, the sample
// corpus's files one after another (real ZX code, screens and programs), and those files packed
// (what packed data look like without their headers). Each set is ten full volumes (652,800
// stream bytes) with sound Hobeta headers. Counters: candidates/MB passed the cheap tests,
// false/MB of them failed after a decode (on garbage every candidate is false).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/hobeta_header.h"
#include "archive/volume_stream.h"
#include "bench_corpus.h"
#include "packer/entry_packer.h"
#include "platform/memory_host.h"
#include "salvage/entry_plausibility.h"
#include "salvage/salvage_reader.h"
#include "trdos/trdos_file.h"

namespace morvex {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kVolumes = 10;

struct GarbageSet {
  std::string name;
  std::vector<Bytes> files;  // ten Hobeta volumes
};

// Ten full volumes whose data parts carry `stream`, repeated to fill them.
GarbageSet MakeSet(const std::string& name, const Bytes& stream) {
  GarbageSet set{name, {}};
  std::size_t from = 0;
  for (uint32_t k = 0; k < kVolumes; ++k) {
    Bytes file(kHobetaHeaderSize + kMaxFileBytes);
    const char* marker = k == 0 ? "GARBAGE ZIP" : kLaterVolumeMarker;
    std::copy(marker, marker + kLaterVolumeMarkerSize, file.begin());
    file[11] = static_cast<uint8_t>(kMaxFileBytes & 0xFF);  // length: a full share
    file[12] = static_cast<uint8_t>(kMaxFileBytes >> 8);
    file[14] = kMaxSectors;
    StoreHobetaChecksum(file.data());
    for (uint32_t i = 0; i < kMaxFileBytes; ++i) {
      file[kHobetaHeaderSize + i] = stream[from++ % stream.size()];
    }
    set.files.push_back(std::move(file));
  }
  return set;
}

Bytes RandomBytes(std::size_t count) {
  Bytes bytes(count);
  uint32_t state = 12345;
  for (uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 23);
  }
  return bytes;
}

Bytes BasicText(std::size_t count) {
  static const char* const kWords[] = {
      "10 REM ",   "PRINT AT ", "LOAD \"\" CODE ", "GO TO 20 ",  "BORDER 0: ",
      "PAPER 7: ", "INK 1: ",   "RANDOMIZE USR ",  "\"HELLO\" ", "LET A=1 "};
  Bytes text;
  uint32_t state = 7;
  while (text.size() < count) {
    state = state * 1103515245u + 12345u;
    const char* word = kWords[(state >> 16) % 10];
    text.insert(text.end(), word, word + std::char_traits<char>::length(word));
  }
  text.resize(count);
  return text;
}

std::vector<Bytes> CorpusFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> names;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    if (item.is_regular_file() && item.path().filename() != "SOURCES.md") {
      names.push_back(item.path());
    }
  }
  std::sort(names.begin(), names.end());
  std::vector<Bytes> files;
  for (const auto& path : names) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > kMaxFileBytes) bytes.resize(kMaxFileBytes);
    if (!bytes.empty()) files.push_back(std::move(bytes));
  }
  return files;
}

Bytes Concatenated(const std::vector<Bytes>& files) {
  Bytes all;
  for (const Bytes& file : files) all.insert(all.end(), file.begin(), file.end());
  return all;
}

// The corpus files packed, their packed data alone.
Bytes PackedData(const std::vector<Bytes>& files) {
  Packer packer;
  StartPacker(packer, ParseMode::Greedy, MethodChoice::Implode);
  Bytes all;
  for (const Bytes& bytes : files) {
    TrdosFile file;
    file.name.fill(' ');
    file.type = 'C';
    file.length = static_cast<uint16_t>(bytes.size());
    file.sectors = static_cast<uint8_t>((bytes.size() + 255) / 256);
    file.data = bytes;
    file.data.resize(file.sectors * 256u, 0);
    PackedEntry entry;
    if (PackEntry(packer, file, entry) != 0) continue;
    all.insert(all.end(), entry.packed.begin(), entry.packed.end());
  }
  return all;
}

void BenchSearch(benchmark::State& state, const GarbageSet* set, uint32_t tests) {
  std::vector<SalvageVolume> volumes;
  for (const Bytes& file : set->files) volumes.push_back({file.data(), file.size()});
  MemoryHost host;
  SalvageCounters counters;
  uint64_t recovered = 0;
  for (auto _ : state) {
    static SalvageReader reader;  // 40 KB of state, the window included: kept off the stack
    if (OpenSalvage(reader, host, volumes.data(), kVolumes, false, SalvageOptions{tests, false}) !=
        SalvageOpen::Ok) {
      state.SkipWithError("no memory");
      return;
    }
    SalvageEvent event;
    while (NextSalvageEvent(reader, host, event) == SalvageStep::Event) {
      if (event.kind == SalvageEventKind::Recovered) ++recovered;
    }
    counters = reader.counters;
    CloseSalvage(reader, host);
  }
  const double megabytes = static_cast<double>(kVolumes * kMaxFileBytes) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kVolumes * kMaxFileBytes);
  state.counters["candidates/MB"] = static_cast<double>(counters.candidates) / megabytes;
  state.counters["false/MB"] = static_cast<double>(counters.falseCandidates) / megabytes;
  state.counters["recovered"] =
      static_cast<double>(recovered) / static_cast<double>(state.iterations());
}

}  // namespace
}  // namespace morvex

int main(int argc, char** argv) {
  using namespace morvex;
  const std::filesystem::path folder = TakeCorpusFolder(argc, argv);
  const std::size_t kStream = kVolumes * kMaxFileBytes;
  static std::vector<GarbageSet> sets;
  sets.push_back(MakeSet("random", RandomBytes(kStream)));
  sets.push_back(MakeSet("zeros", Bytes(kStream, 0x00)));
  sets.push_back(MakeSet("e5", Bytes(kStream, 0xE5)));
  sets.push_back(MakeSet("basic-text", BasicText(kStream)));
  const std::vector<Bytes> corpus = CorpusFiles(folder);
  if (corpus.empty()) {
    std::fprintf(stderr, "salvage_bench: no corpus in %s: the corpus sets are left out\n",
                 folder.string().c_str());
  } else {
    sets.push_back(MakeSet("zx-files", Concatenated(corpus)));
    sets.push_back(MakeSet("zx-packed", PackedData(corpus)));
  }

  struct Mask {
    const char* name;
    uint32_t tests;
  };
  static const Mask kMasks[] = {
      {"reader", kSalvageTests},
      {"method-only", kTestMethod},
      {"method+name", kTestMethod | kTestName},
      {"method+sizes", kTestMethod | kTestStoredSize | kTestImplodedSize},
      {"reader+printable-name", kSalvageTests | kTestPrintableName},
      {"reader+sectors", kSalvageTests | kTestSectors},
      {"reader+flags", kSalvageTests | kTestFlags},
  };
  for (const GarbageSet& set : sets) {
    for (const Mask& mask : kMasks) {
      // Without the name test every zero-filled sector is a candidate: a stored entry of no bytes
      // whose CRC is checked at once. Only the first mask is the reader's.
      benchmark::RegisterBenchmark(("Search/" + set.name + "/" + mask.name).c_str(), BenchSearch,
                                   &set, mask.tests)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
