// make_seeds.cc: writes the fuzz targets' seed corpora from the real ZX Spectrum files under
// tests/data/zx/, and, for the memory checker's runs, the same archives as plain volume files.
//
//   morvex_fuzz_seeds SOURCE_DIR corpus OUT      OUT/<target>/<seed> for each fuzz target
//   morvex_fuzz_seeds SOURCE_DIR archives OUT    OUT/<archive>/GAME.$Z or GAME.$Z0... per archive
//
// Every archive is built here in code: entry headers and stored or imploded data (packed with
// the tests' greedy matcher and the token encoder), cut into volumes as the archiver cuts them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "archive/hobeta_header.h"
#include "archive_input.h"
#include "explode/crc32.h"
#include "explode/explode.h"
#include "implode/token_encoder.h"
#include "support/fdi_writer.h"
#include "support/sample_disk.h"
#include "support/td0_writer.h"
#include "support/token_fixture.h"
#include "support/udi_writer.h"
#include "trdos/scl_writer.h"
#include "trdos/trdos_file.h"

namespace morvex::fuzz {
namespace {

using Bytes = std::vector<uint8_t>;

// The source tree's root, from the command line.
struct Sources {
  std::string root;
  Bytes Read(const std::string& name) const { return ReadPath(root + "/tests/data/zx/" + name); }
  Bytes ReadPath(const std::string& path) const;
  Bytes ReadGzipped(const std::string& path) const;
};

Bytes Sources::ReadGzipped(const std::string& path) const {
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  Bytes bytes;
  uint8_t buffer[65536];
  for (int got; (got = gzread(in, buffer, sizeof buffer)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + got);
  gzclose(in);
  return bytes;
}

Bytes Sources::ReadPath(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes Head(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(std::min(count, bytes.size())));
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void Append(Bytes& to, const Bytes& what) { to.insert(to.end(), what.begin(), what.end()); }

struct EntryFields {
  std::string name;  // padded with blanks to 8
  uint8_t type = 'C';
  uint16_t start = 32768;
  uint32_t length = 0;  // default: the data's size
  int sectors = -1;     // default: enough for `length`
  uint8_t method = 0;
  uint8_t flags = 0;
  bool badCrc = false;
};

Bytes EntryHeader(const EntryFields& fields, const Bytes& data, std::size_t packedSize) {
  Bytes header(22, 0);
  for (std::size_t i = 0; i < 8; ++i) {
    header[i] = i < fields.name.size() ? static_cast<uint8_t>(fields.name[i]) : ' ';
  }
  const uint32_t length = fields.length != 0 ? fields.length : static_cast<uint32_t>(data.size());
  const uint32_t sectors =
      fields.sectors >= 0 ? static_cast<uint32_t>(fields.sectors) : (length + 255) / 256;
  uint32_t crc = EntryCrc(data.data(), static_cast<uint32_t>(data.size()));
  if (fields.badCrc) crc ^= 0x00010000;
  header[8] = fields.type;
  header[9] = static_cast<uint8_t>(fields.start & 0xFF);
  header[10] = static_cast<uint8_t>(fields.start >> 8);
  header[11] = static_cast<uint8_t>(length & 0xFF);
  header[12] = static_cast<uint8_t>(length >> 8);
  header[13] = static_cast<uint8_t>(sectors);
  header[14] = static_cast<uint8_t>(packedSize & 0xFF);
  header[15] = static_cast<uint8_t>(packedSize >> 8);
  for (int i = 0; i < 4; ++i) header[16 + i] = static_cast<uint8_t>(crc >> (8 * i));
  header[20] = fields.method;
  header[21] = fields.flags;
  return header;
}

Bytes Packed(uint8_t flags, const Bytes& data) {
  const TableSet set = ChooseTableSet(flags, static_cast<uint32_t>(data.size()));
  return EncodeTokens(set, testing::GreedyTokens(set, data));
}

// A stored entry: the data as they are.
Bytes Stored(EntryFields fields, const Bytes& data) {
  fields.method = 0;
  Bytes entry = EntryHeader(fields, data, data.size());
  Append(entry, data);
  return entry;
}

// An imploded entry; `damage` flips one packed byte in the middle (the CRC then fails).
Bytes Imploded(EntryFields fields, const Bytes& data, bool damage = false) {
  fields.method = 3;
  Bytes packed = Packed(fields.flags, data);
  if (damage && !packed.empty()) packed[packed.size() / 2] ^= 0x5A;
  Bytes entry = EntryHeader(fields, data, packed.size());
  Append(entry, packed);
  return entry;
}

// The stream's shares, cut as the archiver cuts volumes: 65280 bytes each but the last.
std::vector<Bytes> Shares(const Bytes& stream) {
  std::vector<Bytes> shares;
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65280, stream.size() - at);
    shares.emplace_back(stream.begin() + static_cast<long>(at),
                        stream.begin() + static_cast<long>(at + n));
    at += n;
  } while (at < stream.size());
  return shares;
}

struct Archive {
  std::string name;
  Bytes stream;
  bool single = true;
  std::size_t dropLastVolumes = 0;  // volumes left out, for a missing volume
};

std::vector<Bytes> VolumeFiles(const Archive& archive) {
  std::vector<Bytes> files;
  const std::vector<Bytes> shares = Shares(archive.stream);
  for (std::size_t i = 0; i + archive.dropLastVolumes < shares.size(); ++i) {
    files.push_back(MakeVolumeFile(i, shares[i].data(), shares[i].size()));
  }
  return files;
}

std::vector<Archive> Archives(const Sources& sources) {
  const Bytes text = sources.Read("text-realdebug.txt");
  const Bytes longText = sources.Read("text-sped52.txt");
  const Bytes code = sources.Read("code-memoedit4.bin");
  const Bytes basic = sources.Read("basic-come3.bas");
  const Bytes screen = sources.Read("screen-navidad.scr");
  const Bytes tape = sources.Read("tap-tmsim.tap");
  std::vector<Archive> archives;

  // Every kind of entry once: stored, each table set, a BASIC program sized by its start field,
  // an unknown method, no sectors, a twice-used name, names that need mending, failed checks.
  Archive mixed{"mixed", {}, true, 0};
  Append(mixed.stream, Stored({"README", 'T'}, Head(text, 700)));
  Append(mixed.stream, Imploded({"MEMOEDIT", 'C'}, code));
  Append(mixed.stream, Imploded({"DEBUG", 'T', 0, 0, -1, 3, 1}, text));
  Append(mixed.stream, Imploded({"SPED52", 'T', 0, 0, -1, 3, 1}, longText));
  Append(mixed.stream, Stored({"COME3", 'B', static_cast<uint16_t>(basic.size() - 4),
                               static_cast<uint32_t>(basic.size())},
                              basic));
  Append(mixed.stream, Stored({"COME3", 'B', static_cast<uint16_t>(basic.size() - 4),
                               static_cast<uint32_t>(basic.size())},
                              Head(basic, 300)));
  EntryFields unknown{"PACKED", 'C'};
  unknown.method = 1;
  Bytes unknownEntry = EntryHeader(unknown, Head(code, 40), 40);
  Append(unknownEntry, Head(code, 40));
  Append(mixed.stream, unknownEntry);
  Append(mixed.stream, Stored({"EMPTY", 'C', 0, 0, 0}, {}));
  Append(mixed.stream, Stored({"A.B*C ?\x01", '/'}, Head(code, 100)));
  Append(mixed.stream, Stored({"BADCRC", 'C', 0, 0, -1, 0, 0, true}, Head(code, 200)));
  Append(mixed.stream, Imploded({"DAMAGED", 'C'}, Head(tape, 2000), true));
  archives.push_back(mixed);

  // A small one, for runs with faults.
  Archive small{"small", {}, true, 0};
  Append(small.stream, Stored({"SHORT", 'T'}, Head(text, 300)));
  Append(small.stream, Imploded({"CODE", 'C'}, Head(code, 1500)));
  Append(small.stream, Imploded({"NOTES", 'T', 0, 0, -1, 3, 1}, Head(text, 1200)));
  archives.push_back(small);

  // Two volumes: a full first one, an imploded entry across the boundary, then more.
  Archive volumes{"volumes", {}, false, 0};
  Append(volumes.stream, Stored({"FILLER", 'C'}, Bytes(60000, 0)));
  Append(volumes.stream, Imploded({"TMSIM", 'C'}, tape));
  Append(volumes.stream, Stored({"SCREEN", 'C', 16384}, screen));
  archives.push_back(volumes);

  // The same set with its second volume missing inside an entry.
  Archive missing = volumes;
  missing.name = "missing";
  missing.dropLastVolumes = 1;
  archives.push_back(missing);

  // A stream that ends inside an entry's data.
  Archive truncated{"truncated", {}, true, 0};
  Append(truncated.stream, Stored({"WHOLE", 'C'}, Head(code, 500)));
  Bytes cut = Imploded({"CUT", 'C'}, code);
  cut.resize(cut.size() / 2);
  Append(truncated.stream, cut);
  archives.push_back(truncated);

  // Packed data longer than the entry buffer, across two volumes, then one more entry.
  Archive oversized{"oversized", {}, false, 0};
  EntryFields big{"BIG", 'C'};
  big.length = 65280;
  Bytes bigEntry = EntryHeader(big, Bytes(65280, 0), 65535);
  Append(bigEntry, Bytes(65535, 0));
  Append(oversized.stream, bigEntry);
  Append(oversized.stream, Stored({"AFTER", 'C'}, Head(code, 100)));
  archives.push_back(oversized);
  return archives;
}

// The volumes of the sample archive under examples/, when it is there.
std::vector<Bytes> SampleVolumes(const Sources& sources) {
  std::vector<Bytes> volumes;
  for (int i = 0; i <= 9; ++i) {
    const std::string path = sources.root + "/examples/SAMPLE.$Z" + std::to_string(i);
    if (!std::filesystem::exists(path)) break;
    volumes.push_back(sources.ReadPath(path));
  }
  return volumes;
}

void WriteArchives(const Sources& sources, const std::filesystem::path& out) {
  for (const Archive& archive : Archives(sources)) {
    const std::vector<Bytes> files = VolumeFiles(archive);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string name = archive.single ? "GAME.$Z" : "GAME.$Z" + std::to_string(i);
      WriteFile(out / archive.name / name, files[i]);
    }
  }
  const std::vector<Bytes> sample = SampleVolumes(sources);
  for (std::size_t i = 0; i < sample.size(); ++i) {
    WriteFile(out / "sample" / ("GAME.$Z" + std::to_string(i)), sample[i]);
  }
}

void WriteArchiveSeeds(const Sources& sources, const std::filesystem::path& out) {
  const std::vector<Archive> archives = Archives(sources);
  for (const Archive& archive : archives) {
    const uint8_t singleFlag = archive.single ? kLayoutSingle : 0;
    // As the volumes' shares with the harness writing the headers; single archives also as
    // whole files (sets of volumes are large, and mostly the same bytes).
    if (archive.single) {
      WriteFile(out / (archive.name + "-files"),
                EncodeArchiveInput(singleFlag, Fault::None, 0, VolumeFiles(archive)));
    }
    std::vector<Bytes> shares = Shares(archive.stream);
    shares.resize(shares.size() - archive.dropLastVolumes);
    WriteFile(out / (archive.name + "-shares"),
              EncodeArchiveInput(singleFlag | kLayoutHarnessHeaders | kLayoutTypedExtension,
                                 Fault::None, 0, shares));
  }
  // The sample archive of examples/, as its volume files.
  const std::vector<Bytes> sample = SampleVolumes(sources);
  if (!sample.empty()) {
    WriteFile(out / "examples-sample-files", EncodeArchiveInput(0, Fault::None, 0, sample));
  }
  const Archive& small = archives[1];
  const std::vector<Bytes> files = VolumeFiles(small);
  WriteFile(out / "small-heap-refuses",
            EncodeArchiveInput(kLayoutSingle, Fault::Heap, 3, VolumeFiles(small)));
  WriteFile(out / "small-write-fails",
            EncodeArchiveInput(kLayoutSingle, Fault::Write, 400, VolumeFiles(small)));
  WriteFile(out / "small-read-fails",
            EncodeArchiveInput(kLayoutSingle, Fault::Read, 1000, VolumeFiles(small)));
  // Thirty-eight entries of one name: the last one finds no free name.
  Bytes popular;
  for (int i = 0; i < 38; ++i) Append(popular, Stored({"SAME", 'T'}, {static_cast<uint8_t>(i)}));
  WriteFile(out / "popular-name-shares",
            EncodeArchiveInput(kLayoutSingle | kLayoutHarnessHeaders, Fault::None, 0, {popular}));
  // A set whose second volume lacks the later volumes' marker.
  std::vector<Bytes> unmarked = VolumeFiles(archives[2]);
  unmarked[1][0] = 'X';
  StoreHobetaChecksum(unmarked[1].data());
  WriteFile(out / "unmarked-second-volume-files", EncodeArchiveInput(0, Fault::None, 0, unmarked));
  // Volume headers that fail: a wrong checksum, and a later volume's marker in the first.
  Bytes badChecksum = files[0];
  badChecksum[15] ^= 1;
  WriteFile(out / "bad-checksum", EncodeArchiveInput(kLayoutSingle, Fault::None, 0, {badChecksum}));
  Bytes laterMarker = files[0];
  for (int i = 0; i < 8; ++i) laterMarker[i] = '*';
  StoreHobetaChecksum(laterMarker.data());
  WriteFile(out / "later-marker", EncodeArchiveInput(0, Fault::None, 0, {laterMarker}));
}

// explode_fuzzer's layout: flags, unpackedSize, heap byte, crc, packed bytes.
Bytes ExplodeSeed(uint8_t flags, const Bytes& data, const Bytes& packed, uint8_t heap = 0xFF) {
  const auto size = static_cast<uint32_t>(data.size());
  const uint32_t crc = EntryCrc(data.data(), size);
  Bytes seed = {flags, static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8), heap};
  for (int i = 0; i < 4; ++i) seed.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  Append(seed, packed);
  return seed;
}

void WriteExplodeSeeds(const Sources& sources, const std::filesystem::path& out) {
  const Bytes code = sources.Read("code-memoedit4.bin");
  const Bytes text = sources.Read("text-realdebug.txt");
  const Bytes longText = sources.Read("text-sped52.txt");
  const Bytes screen = sources.Read("screen-navidad.scr");
  WriteFile(out / "binary-code", ExplodeSeed(0, code, Packed(0, code)));
  WriteFile(out / "binary-screen", ExplodeSeed(0, screen, Packed(0, screen)));
  WriteFile(out / "short-text", ExplodeSeed(1, text, Packed(1, text)));
  WriteFile(out / "long-text", ExplodeSeed(1, longText, Packed(1, longText)));
  WriteFile(out / "long-text-heap-refuses", ExplodeSeed(1, longText, Packed(1, longText), 1));
  WriteFile(out / "nothing", ExplodeSeed(0, {}, {}));
  // A match before the start of the output, then a literal and an overlapping match.
  const std::vector<Token> early = {testing::Match(5, 4), testing::Literal(9),
                                    testing::Match(3, 6)};
  WriteFile(out / "match-before-start",
            ExplodeSeed(0, testing::ModelOutput(early), EncodeTokens(TableSet::Binary, early)));
  // Every flag and literal bit set: unpackedSize bytes FF.
  WriteFile(out / "all-ones", ExplodeSeed(0, Bytes(300, 0xFF), Bytes(338, 0xFF)));
  // One window and one byte: the flush inside the loop and the final one.
  std::vector<Token> tokens;
  std::size_t produced = 0;
  while (produced + 321 <= 32769) {
    tokens.push_back(testing::Literal(static_cast<uint8_t>(produced)));
    tokens.push_back(testing::Match(1, 320));
    produced += 321;
  }
  for (; produced < 32769; ++produced) tokens.push_back(testing::Literal(0x42));
  const Bytes output = testing::ModelOutput(tokens);
  WriteFile(out / "across-the-window",
            ExplodeSeed(0, output, EncodeTokens(TableSet::Binary, tokens)));
}

void WriteRoundtripSeeds(const Sources& sources, const std::filesystem::path& out) {
  for (const char* name :
       {"text-realdebug.txt", "code-memoedit4.bin", "basic-come3.bas", "screen-navidad.scr"}) {
    Bytes seed = {3};  // every table set, plain data
    Append(seed, Head(sources.Read(name), 1500));
    WriteFile(out / (std::string("data-") + name), seed);
    seed[0] = 3 | 8;  // and through the packer's parser
    seed.resize(1 + 600);
    WriteFile(out / (std::string("parsed-") + name), seed);
  }
  // Token programs: literals, a long run of one byte, a match from before the start.
  WriteFile(out / "tokens", Bytes{3 | 4, 0, 'A', 0, 'B', 0x80, 0xFF, 0x01, 0x00, 0x00, 0x80, 0x10,
                                  0x00, 0x05, 0x00, 0, 'C'});
}

TrdosFile DiskFile(const std::string& name, uint8_t type, const Bytes& content) {
  TrdosFile file;
  for (std::size_t i = 0; i < kTrdosNameSize; ++i) {
    file.name[i] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
  }
  file.type = type;
  file.start = type == 'B' ? static_cast<uint16_t>(content.size()) : 32768;
  file.length = static_cast<uint16_t>(content.size());
  file.sectors = static_cast<uint8_t>((content.size() + 255) / 256);
  file.data = content;
  file.data.resize(file.sectors * kSectorSize, 0);
  return file;
}

// image_fuzzer's layout: the kind of input and the output's format, then the input's bytes.
Bytes ImageSeed(uint8_t layout, const Bytes& input) {
  Bytes seed(1 + input.size());
  seed[0] = layout;
  std::copy(input.begin(), input.end(), seed.begin() + 1);
  return seed;
}

void WriteImageSeeds(const Sources& sources, const std::filesystem::path& out) {
  // Real .trd images, cut after their last byte that is not zero (the harness fills them out).
  int index = 0;
  for (const char* name : {"emptytrd_label", "savetrd1", "savetrd2", "savetrd3", "savetrd4",
                           "savetrd_basic_vars", "three_letter_ext"}) {
    Bytes image = sources.ReadGzipped(sources.root + "/tests/data/trdos/" + name + ".trd.gz");
    while (!image.empty() && image.back() == 0) image.pop_back();
    // Small seeds: the catalogue and the first files; the rest reads as zero bytes.
    if (image.size() > 24576) image.resize(24576);
    const uint8_t output = (index++ % 2) != 0 ? 4 : 0;  // alternately .scl and .trd out
    WriteFile(out / (std::string("trd-") + name), ImageSeed(1 | output, image));
  }
  // A broken Hobeta file and a good one.
  WriteFile(out / "hobeta-broken",
            ImageSeed(2, sources.ReadPath(sources.root + "/tests/data/trdos/inchob.$c")));
  const Bytes screen = sources.Read("screen-navidad.scr");
  Bytes hobeta = MakeVolumeFile(0, screen.data(), screen.size());
  const char* screenName = "NAVIDAD ";
  for (int i = 0; i < 8; ++i) hobeta[i] = static_cast<uint8_t>(screenName[i]);
  hobeta[8] = 'C';
  hobeta[9] = 0x00;
  hobeta[10] = 0x40;
  StoreHobetaChecksum(hobeta.data());
  WriteFile(out / "hobeta-screen", ImageSeed(2 | 4 | 8, hobeta));
  // An .scl container of three files, written by the tool's own writer.
  const std::vector<TrdosFile> files = {
      DiskFile("come3", 'B', sources.Read("basic-come3.bas")),
      DiskFile("memoedit", 'C', sources.Read("code-memoedit4.bin")),
      DiskFile("debug", 'T', sources.Read("text-realdebug.txt"))};
  std::vector<uint8_t> scl;
  if (BuildSclContainer(files, scl) != kSclWritten) std::exit(1);
  WriteFile(out / "scl-three-files", ImageSeed(0, scl));
  WriteFile(out / "scl-three-files-to-scl", ImageSeed(0 | 4 | 8, scl));
  // An archive whose entries go to the image.
  const Archive small = Archives(sources)[1];
  WriteFile(out / "archive-small", ImageSeed(3 | 8, VolumeFiles(small)[0]));
}

// The seeds of the disk image readers: the first cylinder of the tests' sample disk (its
// catalogue and the start of its files) in each format, plain and with planted damage.
void WriteDiskImageSeeds(const std::filesystem::path& out) {
  const Bytes trd = [] {
    Bytes whole = testing::SampleTrd();
    whole.resize(2 * 16 * kSectorSize);
    return whole;
  }();
  const testing::SectorPlan damage{{3, 20}, {5, 31}};
  WriteFile(out / "fdi_fuzzer" / "plain", testing::FdiOf(trd));
  WriteFile(out / "fdi_fuzzer" / "damaged", testing::FdiOf(trd, damage));
  WriteFile(out / "fdi_fuzzer" / "extra-header", testing::FdiOf(trd, {}, 9));
  const auto udiSeed = [](uint8_t layout, const Bytes& image) {
    Bytes seed = {layout};
    seed.insert(seed.end(), image.begin(), image.end());
    return seed;
  };
  WriteFile(out / "udi_fuzzer" / "plain", udiSeed(0, testing::UdiOf(trd)));
  WriteFile(out / "udi_fuzzer" / "damaged-crc-fixed", udiSeed(1, testing::UdiOf(trd, damage)));
  testing::UdiOptions unsynced;
  unsynced.unsyncedTracks = {1};
  WriteFile(out / "udi_fuzzer" / "unsynced-crc-fixed",
            udiSeed(1, testing::UdiOf(trd, {}, unsynced)));
  WriteFile(out / "udi_fuzzer" / "version-2-description",
            udiSeed(0, testing::UdiOf(trd, {}, {1, "seed", {}, false})));
  // TeleDisk: layout byte, the sizes of all volumes but the last, the volumes.
  const auto td0Seed = [](uint8_t layout, const std::vector<Bytes>& volumes) {
    Bytes seed = {static_cast<uint8_t>(layout | (volumes.size() > 1 ? volumes.size() : 0))};
    for (std::size_t i = 0; i + 1 < volumes.size(); ++i) {
      seed.push_back(static_cast<uint8_t>(volumes[i].size()));
      seed.push_back(static_cast<uint8_t>(volumes[i].size() >> 8));
    }
    for (const Bytes& volume : volumes) seed.insert(seed.end(), volume.begin(), volume.end());
    return seed;
  };
  WriteFile(out / "td0_fuzzer" / "normal", td0Seed(0, testing::Td0Of(trd)));
  WriteFile(out / "td0_fuzzer" / "normal-damaged-comment",
            td0Seed(0, testing::Td0Of(trd, damage, {false, 21, "seed", 1})));
  WriteFile(out / "td0_fuzzer" / "advanced",
            td0Seed(0, testing::Td0Of(trd, {}, {true, 21, nullptr, 1})));
  WriteFile(out / "td0_fuzzer" / "normal-three-volumes",
            td0Seed(0, testing::Td0Of(trd, {}, {false, 21, nullptr, 3})));
  // The normal stream, packed by the target itself.
  WriteFile(out / "td0_fuzzer" / "packed-by-the-target", td0Seed(4, testing::Td0Of(trd)));
}

}  // namespace
}  // namespace morvex::fuzz

int main(int argc, char** argv) {
  using namespace morvex::fuzz;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE_DIR corpus|archives OUT\n", argv[0]);
    return 2;
  }
  const Sources sources{argv[1]};
  const std::string what = argv[2];
  const std::filesystem::path out = argv[3];
  if (what == "archives") {
    WriteArchives(sources, out);
  } else if (what == "corpus") {
    WriteArchiveSeeds(sources, out / "archive_fuzzer");
    WriteArchiveSeeds(sources, out / "api_fuzzer");  // the same archives, read through the C API
    WriteExplodeSeeds(sources, out / "explode_fuzzer");
    WriteRoundtripSeeds(sources, out / "roundtrip_fuzzer");
    WriteImageSeeds(sources, out / "image_fuzzer");
    WriteDiskImageSeeds(out);
  } else {
    std::fprintf(stderr, "unknown: %s\n", what.c_str());
    return 2;
  }
  return 0;
}
