// explode_bench.cc: output throughput of ExplodeEntry for each table set on entries made from
// real Spectrum data, the cost of building the tables, CRC-32 throughput, and as yardsticks
// zlib's inflate and libdeflate on the same bytes deflated at level 9.
//
//   explode_bench [--corpus=DIR] [Google Benchmark flags]
//   explode_bench --build-tables=SET:COUNT
//
// DIR holds the sample corpus (its zx/ folder is read); without the flag the MORVEX_CORPUS
// environment variable, else bench/corpus/ in the source tree. The second form builds and
// frees the tables of SET (long, short or binary) COUNT times and does nothing else: a fixed
// amount of work to count instructions of under callgrind, where timings mean little.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "explode/builtin_tables.h"
#include "explode/code_tables.h"
#include "explode/crc32.h"
#include "explode/explode.h"
#include "explode/reference_crc32.h"
#include "explode/reference_explode_loop.h"
#include "implode/token_encoder.h"
#include "platform/memory_host.h"
#include "platform/platform.h"

#if MORVEX_HAVE_ZLIB
#include <zlib.h>
#endif
#if MORVEX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace morvex {
namespace {

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of the corpus's zx/ folder whose names start with `prefix`, in name order, end to
// end, cut at `size` bytes (or fewer when the corpus holds less).
std::vector<uint8_t> Concatenate(const std::filesystem::path& folder, const std::string& prefix,
                                 size_t size) {
  std::vector<std::filesystem::path> names;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
    if (item.path().filename().string().rfind(prefix, 0) == 0) names.push_back(item.path());
  }
  std::sort(names.begin(), names.end());
  std::vector<uint8_t> bytes;
  for (const auto& name : names) {
    const std::vector<uint8_t> file = ReadWholeFile(name);
    bytes.insert(bytes.end(), file.begin(), file.end());
    if (bytes.size() >= size) break;
  }
  if (bytes.size() > size) bytes.resize(size);
  return bytes;
}

// A plain greedy matcher with hash chains: enough to give the decoder a realistic mix of
// literals and matches.
std::vector<Token> GreedyTokens(TableSet set, const std::vector<uint8_t>& data) {
  const size_t minLength = std::max<size_t>(3, MinMatchLength(set));
  const size_t maxLength = MaxMatchLength(set);
  const size_t maxDistance = MaxDistance(set);
  std::vector<long> head(1 << 15, -1);
  std::vector<long> previous(data.size(), -1);
  auto hash = [&](size_t at) {
    return ((data[at] * 2654435761u) ^ (data[at + 1] * 40503u) ^ data[at + 2]) & 0x7FFF;
  };
  auto insert = [&](size_t at) {
    if (at + 2 >= data.size()) return;
    previous[at] = head[hash(at)];
    head[hash(at)] = static_cast<long>(at);
  };
  std::vector<Token> tokens;
  size_t at = 0;
  while (at < data.size()) {
    size_t bestLength = 0;
    size_t bestDistance = 0;
    if (at + 2 < data.size()) {
      int depth = 0;
      for (long candidate = head[hash(at)]; candidate >= 0 && depth < 48;
           candidate = previous[static_cast<size_t>(candidate)], ++depth) {
        const size_t distance = at - static_cast<size_t>(candidate);
        if (distance > maxDistance) break;
        size_t length = 0;
        while (length < maxLength && at + length < data.size() &&
               data[static_cast<size_t>(candidate) + length] == data[at + length]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
        }
      }
    }
    if (bestLength >= minLength) {
      tokens.push_back(
          Token{static_cast<uint16_t>(bestDistance), static_cast<uint16_t>(bestLength), 0});
      for (size_t i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      tokens.push_back(Token{0, 0, data[at]});
      insert(at);
      ++at;
    }
  }
  return tokens;
}

struct Sample {
  std::string name;
  TableSet set;
  std::vector<uint8_t> original;
  std::vector<uint8_t> packed;    // the imploded stream
  std::vector<uint8_t> deflated;  // raw deflate, level 9
};

uint8_t FlagsOf(TableSet set) { return set == TableSet::Binary ? 0 : 1; }

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& original) {
#if MORVEX_HAVE_ZLIB
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&stream, original.size()));
  stream.next_in = const_cast<Bytef*>(original.data());
  stream.avail_in = static_cast<uInt>(original.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
#elif MORVEX_HAVE_LIBDEFLATE
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(9);
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(compressor, original.size()));
  out.resize(libdeflate_deflate_compress(compressor, original.data(), original.size(), out.data(),
                                         out.size()));
  libdeflate_free_compressor(compressor);
  return out;
#else
  (void)original;
  return {};
#endif
}

// The input buffer of an entry: the packed bytes, then zeros up to the buffer's size.
std::unique_ptr<uint8_t[]> InputBuffer(const std::vector<uint8_t>& packed) {
  std::unique_ptr<uint8_t[]> input(new uint8_t[kEntryBufferSize]());
  std::memcpy(input.get(), packed.data(), std::min<size_t>(packed.size(), kEntryBufferSize));
  return input;
}

void BenchExplode(benchmark::State& run, const Sample* sample) {
  MemoryHost host;
  auto state = std::make_unique<ExplodeState>();
  const std::unique_ptr<uint8_t[]> input = InputBuffer(sample->packed);
  std::unique_ptr<uint8_t[]> output(new uint8_t[kEntryBufferSize]);
  const uint32_t size = static_cast<uint32_t>(sample->original.size());
  const uint32_t crc = EntryCrc(sample->original.data(), size);
  if (ExplodeEntry(*state, host, FlagsOf(sample->set), size, input.get(), output.get()) !=
          DecodeResult::Finished ||
      CheckEntryCrc(output.get(), size, crc) != CrcCheck::Good) {
    run.SkipWithError("the entry does not decode to its original");
    return;
  }
  for (auto _ : run) {
    const DecodeResult result =
        ExplodeEntry(*state, host, FlagsOf(sample->set), size, input.get(), output.get());
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * size);
  run.counters["packed"] = static_cast<double>(sample->packed.size());
}

// Builds and frees the plain decode tables of a set, as ExplodeEntry does around the plain loop
// for an entry larger than the output buffer.
void BenchTables(benchmark::State& run, TableSet set) {
  MemoryHost host;
  for (auto _ : run) {
    TableSetTables built;
    const BuildResult result = BuildTableSet(host, set, built);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(built);
    FreeTableSet(host, built);
  }
}

// Takes the blocks of a set's packed tables from the heap, copies the tables into them and gives
// them back, as ExplodeEntry does for every entry.
void BenchFastTables(benchmark::State& run, TableSet set) {
  MemoryHost host;
  for (auto _ : run) {
    FastTables tables;
    const bool taken = TakeFastTableSet(host, set, tables);
    benchmark::DoNotOptimize(taken);
    benchmark::ClobberMemory();
    FreeFastTableSet(host, tables);
  }
}

void BenchCrc(benchmark::State& run, const Sample* sample) {
  const uint32_t size = static_cast<uint32_t>(sample->original.size());
  for (auto _ : run) {
    const CrcCheck result = CheckEntryCrc(sample->original.data(), size, 0);
    benchmark::DoNotOptimize(result);
  }
  run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * size);
}

// One form of the CRC over the same bytes: 0 the per-byte reference, 1 slicing, 2 the fold, 3 the
// wide fold.
void BenchCrcForm(benchmark::State& run, const Sample* sample, int form) {
  const uint32_t size = static_cast<uint32_t>(sample->original.size());
  const CrcForm forms[] = {CrcForm::Slices, CrcForm::Slices, CrcForm::Fold, CrcForm::WideFold};
  for (auto _ : run) {
    const uint32_t crc = form == 0
                             ? PlainCrcUpdate(0xFFFFFFFFu, sample->original.data(), size)
                             : CrcUpdate(forms[form], 0xFFFFFFFFu, sample->original.data(), size);
    benchmark::DoNotOptimize(crc);
  }
  run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * size);
}

#if MORVEX_HAVE_ZLIB
void BenchZlib(benchmark::State& run, const Sample* sample) {
  std::vector<uint8_t> output(sample->original.size());
  auto inflateOnce = [&]() {
    z_stream stream{};
    inflateInit2(&stream, -15);
    stream.next_in = const_cast<Bytef*>(sample->deflated.data());
    stream.avail_in = static_cast<uInt>(sample->deflated.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return result;
  };
  if (inflateOnce() != Z_STREAM_END || output != sample->original) {
    run.SkipWithError("zlib does not give back the original");
    return;
  }
  for (auto _ : run) {
    const int result = inflateOnce();
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) *
                        static_cast<int64_t>(sample->original.size()));
  run.counters["packed"] = static_cast<double>(sample->deflated.size());
}
#endif

#if MORVEX_HAVE_LIBDEFLATE
void BenchLibdeflate(benchmark::State& run, const Sample* sample) {
  std::vector<uint8_t> output(sample->original.size());
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  auto decompress = [&]() {
    return libdeflate_deflate_decompress(decompressor, sample->deflated.data(),
                                         sample->deflated.size(), output.data(), output.size(),
                                         nullptr);
  };
  if (decompress() != LIBDEFLATE_SUCCESS || output != sample->original) {
    run.SkipWithError("libdeflate does not give back the original");
  } else {
    for (auto _ : run) {
      const libdeflate_result result = decompress();
      benchmark::DoNotOptimize(result);
      benchmark::ClobberMemory();
    }
    run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) *
                          static_cast<int64_t>(sample->original.size()));
  }
  libdeflate_free_decompressor(decompressor);
}
// ExplodeEntry and libdeflate on the same content, one call of each in turn (which goes first
// alternates), each call timed on its own. On a shared machine the speed drifts within seconds;
// calls next to each other see the same speed, so the ratio of a pair is the steady measure.
// With more than one sample the pairs go through them in turn, each pair on one sample.
// Counters: `ratio`, the median over pairs of libdeflate's time over ExplodeEntry's (above 1:
// ExplodeEntry is faster); `ratio_of_minimums`, the same ratio of each side's fastest call.
void BenchVersus(benchmark::State& run, const std::vector<Sample>* samples) {
  MemoryHost host;
  auto state = std::make_unique<ExplodeState>();
  std::vector<std::unique_ptr<uint8_t[]>> inputs;
  for (const Sample& sample : *samples) inputs.push_back(InputBuffer(sample.packed));
  std::unique_ptr<uint8_t[]> output(new uint8_t[kEntryBufferSize]);
  std::vector<uint8_t> theirs(kEntryBufferSize);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  size_t at = 0;
  auto explode = [&]() {
    const Sample& sample = (*samples)[at];
    return ExplodeEntry(*state, host, FlagsOf(sample.set),
                        static_cast<uint32_t>(sample.original.size()), inputs[at].get(),
                        output.get());
  };
  auto inflate = [&]() {
    const Sample& sample = (*samples)[at];
    return libdeflate_deflate_decompress(decompressor, sample.deflated.data(),
                                         sample.deflated.size(), theirs.data(),
                                         sample.original.size(), nullptr);
  };
  for (at = 0; at < samples->size(); ++at) {
    const std::vector<uint8_t>& original = (*samples)[at].original;
    if (explode() != DecodeResult::Finished ||
        !std::equal(original.begin(), original.end(), output.get()) ||
        inflate() != LIBDEFLATE_SUCCESS ||
        !std::equal(original.begin(), original.end(), theirs.begin())) {
      run.SkipWithError("a decoder does not give back the original");
      libdeflate_free_decompressor(decompressor);
      return;
    }
  }
  using Clock = std::chrono::steady_clock;
  auto timed = [](auto&& call) {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(call());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> ratios;
  double fastestOurs = 1e9;
  double fastestTheirs = 1e9;
  bool oursFirst = true;
  at = 0;
  for (auto _ : run) {
    double ours;
    double other;
    if (oursFirst) {
      ours = timed(explode);
      other = timed(inflate);
    } else {
      other = timed(inflate);
      ours = timed(explode);
    }
    oursFirst = !oursFirst;
    ratios.push_back(other / ours);
    fastestOurs = std::min(fastestOurs, ours);
    fastestTheirs = std::min(fastestTheirs, other);
    at = (at + 1) % samples->size();
  }
  libdeflate_free_decompressor(decompressor);
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  run.counters["ratio"] = ratios[ratios.size() / 2];
  run.counters["ratio_of_minimums"] = fastestTheirs / fastestOurs;
  run.counters["ours_us"] = fastestOurs * 1e6;
  run.counters["theirs_us"] = fastestTheirs * 1e6;
}
#endif

// Builds and frees the tables of a set `count` times; returns 0, or 1 if a build failed.
int BuildTablesOnly(TableSet set, long count) {
  MemoryHost host;
  int failed = 0;
  for (long i = 0; i < count; ++i) {
    TableSetTables built;
    failed |= BuildTableSet(host, set, built) != BuildResult::Complete ? 1 : 0;
    FreeTableSet(host, built);
  }
  return failed != 0 ? 1 : 0;
}

const char* SetName(TableSet set) {
  return set == TableSet::LongText    ? "LongText"
         : set == TableSet::ShortText ? "ShortText"
                                      : "Binary";
}

}  // namespace
}  // namespace morvex

int main(int argc, char** argv) {
  using namespace morvex;
  const std::filesystem::path folder = TakeCorpusFolder(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--build-tables=", 15) == 0) {
      const std::string what = argv[i] + 15;
      const size_t colon = what.find(':');
      const std::string set = what.substr(0, colon);
      const long count = colon == std::string::npos ? 0 : std::atol(what.c_str() + colon + 1);
      if (count <= 0 || (set != "long" && set != "short" && set != "binary")) {
        std::fprintf(stderr, "explode_bench: --build-tables=long|short|binary:COUNT\n");
        return 1;
      }
      return BuildTablesOnly(set == "long"    ? TableSet::LongText
                             : set == "short" ? TableSet::ShortText
                                              : TableSet::Binary,
                             count);
    }
  }

  struct Wanted {
    const char* name;
    TableSet set;
    const char* prefix;
    size_t size;
  };
  // Short-text entries are below 5632 bytes by definition: its sample is the longest one.
  const Wanted wanted[] = {
      {"text", TableSet::LongText, "text-", kEntryBufferSize},
      {"basic", TableSet::LongText, "basic-", kEntryBufferSize},
      {"text", TableSet::ShortText, "text-", 5631},
      {"code", TableSet::Binary, "code-", kEntryBufferSize},
      {"screen", TableSet::Binary, "screen-", kEntryBufferSize},
  };
  static std::vector<Sample> samples;
  samples.reserve(std::size(wanted));
  for (const Wanted& w : wanted) {
    Sample sample{std::string(SetName(w.set)) + "/" + w.name,
                  w.set,
                  Concatenate(folder, w.prefix, w.size),
                  {},
                  {}};
    if (sample.original.size() != w.size) {
      std::fprintf(stderr, "explode_bench: %s has fewer than %zu bytes of %s* files\n",
                   folder.string().c_str(), w.size, w.prefix);
      return 1;
    }
    sample.packed = EncodeTokens(w.set, GreedyTokens(w.set, sample.original));
    sample.deflated = Deflate(sample.original);
    samples.push_back(std::move(sample));
  }
  // For each sample, kRotations entries of the same content that start at other places in it:
  // streams that differ, as the entries of an archive do, so that no call finds the branches of
  // its decoder learned by the calls before it on the same stream.
  constexpr size_t kRotations = 8;
  static std::vector<std::vector<Sample>> alone;
  static std::vector<std::vector<Sample>> rotated;
  alone.reserve(samples.size());
  rotated.reserve(samples.size());
  for (const Sample& sample : samples) {
    alone.push_back({sample});
    std::vector<Sample> turns;
    for (size_t turn = 0; turn < kRotations; ++turn) {
      Sample next{sample.name, sample.set, sample.original, {}, {}};
      std::rotate(next.original.begin(),
                  next.original.begin() +
                      static_cast<std::ptrdiff_t>(turn * next.original.size() / kRotations),
                  next.original.end());
      next.packed = EncodeTokens(next.set, GreedyTokens(next.set, next.original));
      next.deflated = Deflate(next.original);
      turns.push_back(std::move(next));
    }
    rotated.push_back(std::move(turns));
  }

  for (size_t at = 0; at < samples.size(); ++at) {
    const Sample& sample = samples[at];
    benchmark::RegisterBenchmark(("Explode/" + sample.name).c_str(), BenchExplode, &sample);
#if MORVEX_HAVE_ZLIB
    benchmark::RegisterBenchmark(("ZlibInflate/" + sample.name).c_str(), BenchZlib, &sample);
#endif
#if MORVEX_HAVE_LIBDEFLATE
    benchmark::RegisterBenchmark(("Libdeflate/" + sample.name).c_str(), BenchLibdeflate, &sample);
    benchmark::RegisterBenchmark(("Versus/" + sample.name).c_str(), BenchVersus, &alone[at]);
    benchmark::RegisterBenchmark(("VersusTurns/" + sample.name).c_str(), BenchVersus, &rotated[at]);
#endif
  }
  for (TableSet set : {TableSet::LongText, TableSet::ShortText, TableSet::Binary}) {
    benchmark::RegisterBenchmark((std::string("BuildTables/") + SetName(set)).c_str(), BenchTables,
                                 set);
    benchmark::RegisterBenchmark((std::string("TakeFastTables/") + SetName(set)).c_str(),
                                 BenchFastTables, set);
  }
  benchmark::RegisterBenchmark("CheckEntryCrc/65280", BenchCrc, &samples[0]);
  benchmark::RegisterBenchmark("CrcPerByte/65280", BenchCrcForm, &samples[0], 0);
  benchmark::RegisterBenchmark("CrcSlices/65280", BenchCrcForm, &samples[0], 1);
  if (CrcWideFoldAvailable()) {
    benchmark::RegisterBenchmark("CrcWideFold/65280", BenchCrcForm, &samples[0], 3);
  }
  if (CrcFoldAvailable()) {
    benchmark::RegisterBenchmark("CrcFold/65280", BenchCrcForm, &samples[0], 2);
  }

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
