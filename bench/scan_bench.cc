// scan_bench.cc: morvex-scan over a generated collection of 2,000 archives, half of them Hobeta
// files in folders of 100, half on .trd images four to a disk: archives per second and MB/s of
// volumes read for 1, 2, 4, ... workers up to the machine's processors, so that the scaling
// shows in one table.
//
//   scan_bench [--collection=DIR] [--archives=N] [--containers=ZIPS] [Google Benchmark flags]
//
// The collection is written to DIR (kept) or to a fresh temporary folder (removed at the end).
// With --containers (and libarchive), three collections in containers beside it, each scanned
// for 1 worker and one per processor, in members (images or Hobeta files) per second: ZIPS
// zips of five .scl images each (one archive on each), the same zips in one 7z (stored), and
// one zip of 6,000 Hobeta archives; and for the zips the time to morvex-scan's first line of
// output (the built program run as it is, -j one per processor).
// Each archive holds three entries packed by the packer from the files of tests/data/zx, so
// that the decoder does the work of real archives.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/hobeta_header.h"
#include "packer/entry_packer.h"
#include "platform/posix_host.h"
#include "scan/scan_run.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_writer.h"

#if MORVEX_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif
#include <chrono>

namespace morvex {
namespace {

// Standard output and error sent to /dev/null while the scans run, the benchmark's own table
// being the output, and given back afterwards.
class ConsoleSilenced {
 public:
  ConsoleSilenced() {
    std::fflush(stdout);
    std::fflush(stderr);
    savedOut = dup(STDOUT_FILENO);
    savedError = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  ~ConsoleSilenced() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedError, STDERR_FILENO);
    close(savedOut);
    close(savedError);
  }
  ConsoleSilenced(const ConsoleSilenced&) = delete;
  ConsoleSilenced& operator=(const ConsoleSilenced&) = delete;

 private:
  int savedOut = -1;
  int savedError = -1;
};

struct Collection {
  std::string folder;
  bool temporary = false;
  uint64_t archives = 0;
  uint64_t volumeBytes = 0;
};
Collection collection;

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The entries every archive draws from: the sample files, packed once.
std::vector<PackedEntry> PackSamples() {
  const char* files[] = {"screen-navidad.scr", "text-sped52.txt", "basic-come3.bas",
                         "code-memoedit4.bin", "text-realdebug.txt"};
  Packer packer;
  StartPacker(packer, ParseMode::Greedy, MethodChoice::Smallest);
  std::vector<PackedEntry> entries;
  for (const char* name : files) {
    std::vector<uint8_t> bytes =
        ReadAll(std::filesystem::path(MORVEX_SOURCE_DIR) / "tests/data/zx" / name);
    if (bytes.size() > 40000) bytes.resize(40000);
    TrdosFile file;
    file.name.fill(' ');
    std::memcpy(file.name.data(), name, 8);
    file.type = 'C';
    file.start = 32768;
    file.length = static_cast<uint16_t>(bytes.size());
    file.sectors = static_cast<uint8_t>((bytes.size() + 255) / 256);
    file.data = bytes;
    file.data.resize(file.sectors * 256u, 0);
    PackedEntry entry;
    if (PackEntry(packer, file, entry) == 0) entries.push_back(std::move(entry));
  }
  return entries;
}

// Archive `index`: three of the sample entries, under its own name, as a single volume.
TrdosFile ArchiveVolume(const std::vector<PackedEntry>& samples, uint64_t index) {
  std::vector<uint8_t> stream;
  for (uint64_t k = 0; k < 3; ++k) {
    const PackedEntry& entry = samples[(index + k) % samples.size()];
    stream.insert(stream.end(), entry.header.begin(), entry.header.end());
    stream.insert(stream.end(), entry.packed.begin(), entry.packed.end());
  }
  TrdosFile volume;
  char name[9];
  std::snprintf(name, sizeof name, "A%07llu", static_cast<unsigned long long>(index));
  std::memcpy(volume.name.data(), name, 8);
  volume.type = 'Z';
  volume.start = 'I' | ('P' << 8);
  volume.length = static_cast<uint16_t>(stream.size());
  volume.sectors = static_cast<uint8_t>((stream.size() + 255) / 256);
  volume.data = stream;
  volume.data.resize(volume.sectors * 256u, 0);
  return volume;
}

std::vector<uint8_t> HobetaOf(const TrdosFile& file) {
  std::vector<uint8_t> bytes(kHobetaHeaderSize, 0);
  WriteHobetaHeader(file, bytes.data());
  bytes.insert(bytes.end(), file.data.begin(), file.data.end());
  return bytes;
}

// "A17.$Z", "disk3.trd": built with snprintf, which GCC 12 does not misread as string operator+.
std::string Numbered(const char* format, uint64_t number) {
  char name[64];
  std::snprintf(name, sizeof name, format, static_cast<unsigned long long>(number));
  return name;
}

void Generate(uint64_t count) {
  const std::vector<PackedEntry> samples = PackSamples();
  const std::filesystem::path root(collection.folder);
  std::filesystem::create_directories(root);
  const uint64_t onDisk = count / 2;
  for (uint64_t i = 0; i < onDisk; ++i) {
    const std::filesystem::path folder = root / "hob" / Numbered("%llu", i / 100);
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> bytes = HobetaOf(ArchiveVolume(samples, i));
    WriteAll(folder / Numbered("A%llu.$Z", i), bytes);
    collection.volumeBytes += bytes.size();
  }
  std::vector<TrdosFile> disk;
  uint64_t disks = 0;
  for (uint64_t i = onDisk; i < count; ++i) {
    disk.push_back(ArchiveVolume(samples, i));
    collection.volumeBytes += 17 + disk.back().data.size();
    if (disk.size() == 4 || i + 1 == count) {
      const std::filesystem::path folder = root / "disks" / Numbered("%llu", disks / 50);
      std::filesystem::create_directories(folder);
      std::array<uint8_t, 8> label;
      label.fill(' ');
      std::vector<uint8_t> image;
      if (BuildTrdImage(disk, label, image) == kTrdWritten) {
        WriteAll(folder / Numbered("disk%llu.trd", disks), image);
      }
      ++disks;
      disk.clear();
    }
  }
  collection.archives = count;
}

// The collections in containers, and how many members each gives the scan.
struct Contained {
  std::string path;
  uint64_t members = 0;
};
Contained zips;
Contained sevenZip;
Contained bigZip;

#if MORVEX_HAVE_LIBARCHIVE
// A container written member by member: zip members deflated, 7z members stored.
class ContainerFile {
 public:
  ContainerFile(const std::string& path, bool asSevenZip) : writer(archive_write_new()) {
    if (asSevenZip) {
      archive_write_set_format_7zip(writer);
      archive_write_set_format_option(writer, "7zip", "compression", "store");
    } else {
      archive_write_set_format_zip(writer);
    }
    archive_write_open_filename(writer, path.c_str());
  }
  ~ContainerFile() {
    archive_write_close(writer);
    archive_write_free(writer);
  }
  ContainerFile(const ContainerFile&) = delete;
  ContainerFile& operator=(const ContainerFile&) = delete;
  void Add(const std::string& name, const std::vector<uint8_t>& bytes) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(writer, entry);
    archive_write_data(writer, bytes.data(), bytes.size());
    archive_entry_free(entry);
  }

 private:
  struct archive* writer;
};

void GenerateContainers(uint64_t zipCount) {
  const std::vector<PackedEntry> samples = PackSamples();
  const std::filesystem::path root = std::filesystem::path(collection.folder) / "contained";
  std::filesystem::create_directories(root / "zips");
  ContainerFile all((root / "all.7z").string(), true);
  uint64_t archive = 0;
  for (uint64_t z = 0; z < zipCount; ++z) {
    const std::string name = Numbered("c%05llu.zip", z);
    const std::string path = (root / "zips" / name).string();
    {
      ContainerFile zip(path, false);
      for (int i = 0; i < 5; ++i) {
        std::vector<uint8_t> image;
        if (BuildSclContainer({ArchiveVolume(samples, archive++)}, image) == kSclWritten) {
          zip.Add(Numbered("disk%llu.scl", static_cast<uint64_t>(i)), image);
        }
      }
    }
    all.Add("zips/" + name, ReadAll(path));
  }
  zips = {(root / "zips").string(), zipCount * 5};
  sevenZip = {(root / "all.7z").string(), zipCount * 5};
  ContainerFile big((root / "big.zip").string(), false);
  for (uint64_t i = 0; i < 6000; ++i) {
    big.Add(Numbered("h%llu/", i / 100) + Numbered("A%llu.$Z", i),
            HobetaOf(ArchiveVolume(samples, i)));
  }
  bigZip = {(root / "big.zip").string(), 6000};
}
#else
void GenerateContainers(uint64_t) {}
#endif

// Runs morvex-scan over `path` with `workers` and -q, in this process; returns its status.
int ScanOnce(const std::string& path, unsigned workers) {
  PosixHost host;
  std::vector<std::string> arguments = {"morvex-scan", "-q", "-j", std::to_string(workers), path};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return RunScan(host, static_cast<int>(argv.size()), argv.data());
}

void ScanContained(benchmark::State& state, const Contained* contained) {
  int status = 0;
  {
    const ConsoleSilenced silenced;
    for (auto _ : state) {
      status |= ScanOnce(contained->path, static_cast<unsigned>(state.range(0)));
    }
  }
  if (status != 0) state.SkipWithError("the scan found errors in the generated collection");
  state.counters["members/s"] = benchmark::Counter(
      static_cast<double>(contained->members) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

// The seconds from starting the built morvex-scan over the zips to its first line of output.
void FirstLine(benchmark::State& state) {
  const std::string command = std::string(MORVEX_SCAN_PROGRAM) + " " + zips.path + " 2>/dev/null";
  double total = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      state.SkipWithError("can't run morvex-scan");
      break;
    }
    char line[4096];
    if (std::fgets(line, sizeof line, pipe) != nullptr) {
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.PauseTiming();
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
    }
    pclose(pipe);
    state.ResumeTiming();
  }
  state.counters["first_line_s"] = total / static_cast<double>(state.iterations());
}

void Scan(benchmark::State& state) {
  PosixHost host;
  const std::string workers = std::to_string(state.range(0));
  std::vector<std::string> arguments = {"morvex-scan", "-q", "-j", workers, collection.folder};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  int status = 0;
  {
    const ConsoleSilenced silenced;
    for (auto _ : state) status |= RunScan(host, static_cast<int>(argv.size()), argv.data());
  }
  if (status != 0) state.SkipWithError("the scan found errors in the generated collection");
  state.counters["archives/s"] = benchmark::Counter(
      static_cast<double>(collection.archives) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(collection.volumeBytes) / 1e6 * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

}  // namespace
}  // namespace morvex

int main(int argc, char** argv) {
  using namespace morvex;
  uint64_t count = 2000;
  uint64_t zipCount = 0;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--collection=", 13) == 0) {
      collection.folder = argv[i] + 13;
    } else if (std::strncmp(argv[i], "--containers=", 13) == 0) {
      zipCount = std::strtoull(argv[i] + 13, nullptr, 10);
    } else if (std::strncmp(argv[i], "--archives=", 11) == 0) {
      count = std::strtoull(argv[i] + 11, nullptr, 10);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (collection.folder.empty()) {
    collection.folder =
        (std::filesystem::temp_directory_path() / Numbered("scan_bench.%llu", getpid())).string();
    collection.temporary = true;
  }
  Generate(count);
  PosixHost machine(PosixHost::Signals::LeaveAlone);
  const unsigned processors = machine.ProcessorCount();
  std::printf("collection: %llu archives, %.1f MB of volumes; %u processors\n",
              static_cast<unsigned long long>(collection.archives), collection.volumeBytes / 1e6,
              processors);
  auto* benchmark = benchmark::RegisterBenchmark("Scan/workers", Scan);
  for (unsigned workers = 1; workers < processors; workers *= 2) benchmark->Arg(workers);
  benchmark->Arg(processors)->UseRealTime()->Unit(benchmark::kMillisecond);
  if (zipCount > 0 && MORVEX_HAVE_LIBARCHIVE) {
    GenerateContainers(zipCount);
    std::printf("in containers: %llu zips of 5 images, one 7z of them, one zip of 6000 archives\n",
                static_cast<unsigned long long>(zipCount));
    for (const auto& [name, contained] :
         {std::pair{"Scan/zips", &zips}, std::pair{"Scan/7z", &sevenZip},
          std::pair{"Scan/big-zip", &bigZip}}) {
      benchmark::RegisterBenchmark(name, ScanContained, contained)
          ->Arg(1)
          ->Arg(processors)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("FirstLine/zips", FirstLine)
        ->Iterations(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (collection.temporary) std::filesystem::remove_all(collection.folder);
  return 0;
}
