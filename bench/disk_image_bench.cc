// disk_image_bench.cc: reading a whole disk image of each sector-level format into its logical
// sectors: the tests' sample disk (80 cylinders x 2 sides) written as .fdi, .udi and TeleDisk
// (normal and compressed) by the tests' writers, and the .trd itself as the yardstick. The rate
// is image bytes read per second; `image_bytes` is the image's size (each gives the same 655360
// bytes of sectors).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "support/fdi_writer.h"
#include "support/sample_disk.h"
#include "support/td0_writer.h"
#include "support/udi_writer.h"
#include "trdos/disk_sectors.h"
#include "trdos/fdi_image.h"
#include "trdos/td0_image.h"
#include "trdos/trd_image.h"
#include "trdos/udi_image.h"

namespace {

using morvex::DiskSectors;

template <int (*Read)(const uint8_t*, std::size_t, DiskSectors&)>
void ReadImage(benchmark::State& state, const std::vector<uint8_t>& image) {
  for (auto _ : state) {
    DiskSectors disk;
    if (Read(image.data(), image.size(), disk) != morvex::kTrdosOk) {
      state.SkipWithError("the image was not read");
      return;
    }
    benchmark::DoNotOptimize(disk.bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
  state.counters["image_bytes"] = static_cast<double>(image.size());
}

const std::vector<uint8_t>& Trd() {
  static const std::vector<uint8_t> trd = morvex::testing::SampleTrd();
  return trd;
}

void Fdi(benchmark::State& state) {
  static const std::vector<uint8_t> image = morvex::testing::FdiOf(Trd());
  ReadImage<morvex::ReadFdiImage>(state, image);
}
void Udi(benchmark::State& state) {
  static const std::vector<uint8_t> image = morvex::testing::UdiOf(Trd());
  ReadImage<morvex::ReadUdiImage>(state, image);
}
void Td0Normal(benchmark::State& state) {
  static const std::vector<uint8_t> image = morvex::testing::Td0Of(Trd()).front();
  ReadImage<morvex::ReadTd0Image>(state, image);
}
void Td0Advanced(benchmark::State& state) {
  static const std::vector<uint8_t> image =
      morvex::testing::Td0Of(Trd(), {}, {true, 21, nullptr, 1}).front();
  ReadImage<morvex::ReadTd0Image>(state, image);
}
void TrdYardstick(benchmark::State& state) { ReadImage<morvex::ReadTrdSectors>(state, Trd()); }

BENCHMARK(Fdi)->Unit(benchmark::kMicrosecond);
BENCHMARK(Udi)->Unit(benchmark::kMicrosecond);
BENCHMARK(Td0Normal)->Unit(benchmark::kMicrosecond);
BENCHMARK(Td0Advanced)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrdYardstick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
