// pack_bench.cc: what the packer makes of the sample corpus and how fast: for every file of
// the corpus's zx/ folder and for all of them together, the input size, the packed size in the
// default (optimal) and the fast (greedy) mode, gzip -9's size of the same bytes as a yardstick,
// and the packing rate; and the time to pack a ten-volume archive's worth of data (652800 bytes).
//
//   pack_bench [--corpus=DIR] [Google Benchmark flags]
//
// DIR holds the sample corpus (its zx/ folder is read); without the flag the MORVEX_CORPUS
// environment variable, else bench/corpus/ in the source tree. Before the benchmarks run,
// a table of the sizes is printed; the benchmarks repeat them as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "packer/entry_packer.h"
#include "trdos/trdos_file.h"

#if MORVEX_HAVE_ZLIB
#include <zlib.h>
#endif

namespace morvex {
namespace {

inline constexpr uint32_t kTenVolumes = 10 * 65280;

struct Sample {
  std::string name;
  std::vector<TrdosFile> files;  // one per corpus file, or many for the totals
  uint64_t inputBytes = 0;
  uint64_t optimalBytes = 0;  // entry headers and packed data, as in the archive stream
  uint64_t greedyBytes = 0;
  uint64_t gzipBytes = 0;  // gzip -9 -n of each file, summed
};

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A raw file as the packer takes it: type C, its bytes in whole sectors.
TrdosFile RawFile(const std::vector<uint8_t>& bytes) {
  TrdosFile file;
  file.name.fill(' ');
  file.type = 'C';
  file.start = 32768;
  file.length = static_cast<uint16_t>(bytes.size());
  file.sectors = static_cast<uint8_t>((bytes.size() + 255) / 256);
  file.data = bytes;
  file.data.resize(file.sectors * 256u, 0);
  return file;
}

// The size that gzip -9 -n gives: the deflated data in gzip's 18 bytes of header and trailer.
uint64_t GzipSize(const std::vector<uint8_t>& bytes) {
#if MORVEX_HAVE_ZLIB
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  const uint64_t size = stream.total_out;
  deflateEnd(&stream);
  return size;
#else
  (void)bytes;
  return 0;
#endif
}

// Packs every file of `sample` in `mode` and returns the archive stream bytes they take.
uint64_t PackAll(Packer& packer, const Sample& sample) {
  uint64_t bytes = 0;
  PackedEntry entry;
  for (const TrdosFile& file : sample.files) {
    if (PackEntry(packer, file, entry) != 0) return 0;
    bytes += kEntryHeaderSize + entry.packed.size();
  }
  return bytes;
}

void BenchPack(benchmark::State& state, const Sample* sample, ParseMode mode) {
  Packer packer;
  StartPacker(packer, mode, MethodChoice::Smallest);
  uint64_t packed = 0;
  for (auto _ : state) {
    packed = PackAll(packer, *sample);
    benchmark::DoNotOptimize(packed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sample->inputBytes));
  state.counters["input"] = static_cast<double>(sample->inputBytes);
  state.counters["packed"] = static_cast<double>(packed);
  state.counters["gzip9"] = static_cast<double>(sample->gzipBytes);
}

// Percent saved by the optimal parse over the greedy one.
double Gain(uint64_t optimal, uint64_t greedy) {
  return greedy == 0 ? 0.0
                     : 100.0 * (1.0 - static_cast<double>(optimal) / static_cast<double>(greedy));
}

}  // namespace
}  // namespace morvex

int main(int argc, char** argv) {
  using namespace morvex;
  const std::filesystem::path folder = TakeCorpusFolder(argc, argv);

  std::vector<std::filesystem::path> names;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = item.path().filename().string();
    if (item.is_regular_file() && name != "SOURCES.md") names.push_back(item.path());
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) {
    std::fprintf(stderr, "pack_bench: no corpus files in %s\n", folder.string().c_str());
    return 1;
  }

  static std::vector<Sample> samples;
  Sample total{"total", {}, 0, 0, 0, 0};
  Sample tenVolumes{"ten-volumes", {}, 0, 0, 0, 0};
  Packer optimal;
  StartPacker(optimal, ParseMode::Optimal, MethodChoice::Smallest);
  Packer greedy;
  StartPacker(greedy, ParseMode::Greedy, MethodChoice::Smallest);
  std::printf("%-32s %8s %8s %8s %8s %7s\n", "file", "input", "greedy", "optimal", "gzip -9",
              "gain");
  for (const auto& path : names) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    if (bytes.size() > 65280) bytes.resize(65280);
    Sample sample{path.filename().string(), {RawFile(bytes)}, bytes.size(), 0, 0, GzipSize(bytes)};
    sample.optimalBytes = PackAll(optimal, sample);
    sample.greedyBytes = PackAll(greedy, sample);
    std::printf("%-32s %8lu %8lu %8lu %8lu %6.2f%%\n", sample.name.c_str(),
                static_cast<unsigned long>(sample.inputBytes),
                static_cast<unsigned long>(sample.greedyBytes),
                static_cast<unsigned long>(sample.optimalBytes),
                static_cast<unsigned long>(sample.gzipBytes),
                Gain(sample.optimalBytes, sample.greedyBytes));
    total.files.push_back(sample.files[0]);
    total.inputBytes += sample.inputBytes;
    total.optimalBytes += sample.optimalBytes;
    total.greedyBytes += sample.greedyBytes;
    total.gzipBytes += sample.gzipBytes;
    samples.push_back(std::move(sample));
  }
  std::printf(
      "%-32s %8lu %8lu %8lu %8lu %6.2f%%\n", "total", static_cast<unsigned long>(total.inputBytes),
      static_cast<unsigned long>(total.greedyBytes), static_cast<unsigned long>(total.optimalBytes),
      static_cast<unsigned long>(total.gzipBytes), Gain(total.optimalBytes, total.greedyBytes));
  std::printf(
      "gzip -9 is %.2f%% under greedy; sizes are archive stream bytes (22-byte entry "
      "headers included)\n\n",
      Gain(total.gzipBytes, total.greedyBytes));
  std::fflush(stdout);

  // The corpus over and over, in files of at most 65280 bytes, up to ten full volumes of data.
  for (std::size_t i = 0; tenVolumes.inputBytes < kTenVolumes; ++i) {
    std::vector<uint8_t> bytes = ReadWholeFile(names[i % names.size()]);
    const uint64_t room = kTenVolumes - tenVolumes.inputBytes;
    if (bytes.size() > std::min<uint64_t>(room, 65280)) {
      bytes.resize(static_cast<std::size_t>(std::min<uint64_t>(room, 65280)));
    }
    tenVolumes.files.push_back(RawFile(bytes));
    tenVolumes.inputBytes += bytes.size();
    tenVolumes.gzipBytes += GzipSize(bytes);
  }
  samples.push_back(std::move(total));
  samples.push_back(std::move(tenVolumes));

  for (const Sample& sample : samples) {
    for (ParseMode mode : {ParseMode::Optimal, ParseMode::Greedy}) {
      const std::string name = std::string("Pack/") +
                               (mode == ParseMode::Optimal ? "optimal/" : "greedy/") + sample.name;
      benchmark::RegisterBenchmark(name.c_str(), BenchPack, &sample, mode)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
