// archive_builder.cc: Hobeta files, entry streams and volumes made in code.
#include "support/archive_builder.h"
#include "platform/memory_host.h"

#include <algorithm>
#include <stdexcept>

#include "archive/hobeta_header.h"
#include "explode/crc32.h"
#include "support/run_binary.h"
#include "support/token_fixture.h"

namespace morvex::testing {
namespace {

// Builds test archives from the inside out: contents become Entry values, StreamBytes joins them,
// SingleArchive or VolumeSet cuts the stream into Hobeta files, and HobetaBytes gives each file's
// bytes for memory or disk. A test may alter fields between these steps, since later steps write
// what they find and derive only what is left unset. The share limit is 255 sectors of 256 bytes,
// the largest whole-sector size that a one-byte sector count can state.
constexpr uint32_t kShareLimit = 65280;

// The length check must come first: for a longer name, 8 - name.size() would wrap to a huge fill
// count.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
  if (name.size() > 8) throw std::invalid_argument("TR-DOS name longer than 8: " + name);
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), 8 - name.size(), ' ');
}

// Low byte first, higher bits dropped: 0x5049 goes out as 49 50, the letters "IP".
void PutLittle16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void PutLittle32(std::vector<uint8_t>& out, uint32_t value) {
  PutLittle16(out, value & 0xFFFF);
  PutLittle16(out, value >> 16);
}

// Rounds up: 0 bytes give 0 sectors, 256 give 1, 257 give 2. Without the limit, 65281 bytes would
// need 256 sectors, which wraps to 0 in a byte.
uint8_t SectorsFor(std::size_t bytes) {
  if (bytes > kShareLimit) throw std::invalid_argument("more than 255 sectors");
  return static_cast<uint8_t>((bytes + 255) / 256);
}

// Start and length for content of `size` bytes, so that the reader's size rule gives `size`.
void SizeFields(EntryHeaderFields& header, std::size_t size) {
  // A size too big for 16 bits is cut here, but SectorsFor below then throws, so the cut value
  // never leaves the builder.
  header.length = static_cast<uint16_t>(size);
  // A type 'B' content of 1000 bytes gets start 996; below 4 bytes the subtraction would wrap, so
  // the plain start is used.
  header.start = header.type == 'B' && size >= 4 ? static_cast<uint16_t>(size - 4) : 32768;
  header.sectors = SectorsFor(size);
}

// The caller keeps from + count within the stream. Sectors, checksum and file size stay unset for
// HobetaBytes to derive.
HobetaFile VolumeFile(const std::string& name, const std::vector<uint8_t>& stream, std::size_t from,
                      std::size_t count) {
  HobetaFile file;
  file.name = name;
  file.type = 'Z';
  file.start = 0x5049;  // "IP": with the type, the marker "ZIP"
  file.length = static_cast<uint16_t>(count);
  file.data.assign(stream.begin() + static_cast<long>(from),
                   stream.begin() + static_cast<long>(from + count));
  return file;
}

}  // namespace

std::vector<uint8_t> HobetaBytes(const HobetaFile& file) {
  std::vector<uint8_t> out;
  PutName(out, file.name);
  out.push_back(file.type);
  PutLittle16(out, file.start);
  PutLittle16(out, file.length);
  out.push_back(file.zero);
  const int sectors = file.sectors >= 0 ? file.sectors : SectorsFor(file.data.size());
  out.push_back(static_cast<uint8_t>(sectors));
  // `out` holds the 15 bytes before the checksum by now, so a derived checksum takes in any odd
  // sector count or zero byte a test has set.
  PutLittle16(out, file.checksum.has_value() ? *file.checksum : HobetaChecksum(out.data()));
  out.insert(out.end(), file.data.begin(), file.data.end());
  // The final size wins over the data: 300 bytes with derived sectors give 17 + 512 = 529, but
  // with `sectors` set to 1 the file is cut to 273.
  const std::size_t size = file.fileSize >= 0 ? static_cast<std::size_t>(file.fileSize)
                                              : kHobetaHeaderSize + 256u * sectors;
  out.resize(size, 0);
  return out;
}

std::vector<uint8_t> EntryHeaderBytes(const EntryHeaderFields& header) {
  std::vector<uint8_t> out;
  PutName(out, header.name);
  out.push_back(header.type);
  PutLittle16(out, header.start);
  PutLittle16(out, header.length);
  out.push_back(header.sectors);
  PutLittle16(out, header.packedSize);
  PutLittle32(out, header.crc);
  out.push_back(header.method);
  out.push_back(header.flags);
  return out;
}

Entry StoredEntry(const std::string& name, uint8_t type, const std::vector<uint8_t>& content) {
  Entry entry;
  entry.header.name = name;
  entry.header.type = type;
  // Needs the type set beforehand, because the start field depends on it.
  SizeFields(entry.header, content.size());
  entry.header.packedSize = static_cast<uint16_t>(content.size());
  entry.header.crc = EntryCrc(content.data(), static_cast<uint32_t>(content.size()));
  entry.header.method = 0;
  entry.data = content;
  return entry;
}

Entry ImplodedFromTokens(const std::string& name, uint8_t type, uint8_t flags,
                         const std::vector<Token>& tokens) {
  // StoredEntry supplies size, sectors and CRC from the unpacked content; only the packing fields
  // are replaced below, so the CRC stays that of the unpacked bytes.
  const std::vector<uint8_t> content = ModelOutput(tokens);
  Entry entry = StoredEntry(name, type, content);
  const TableSet set = ChooseTableSet(flags, static_cast<uint32_t>(content.size()));
  entry.data = EncodeTokens(set, tokens);
  // Tokens can encode to more bytes than they spell out, so the packed size needs its own check
  // against its 16-bit field.
  if (entry.data.size() > 65535) throw std::invalid_argument("packed data too long");
  entry.header.packedSize = static_cast<uint16_t>(entry.data.size());
  entry.header.method = 3;
  entry.header.flags = flags;
  return entry;
}

Entry ImplodedEntry(const std::string& name, uint8_t type, uint8_t flags,
                    const std::vector<uint8_t>& content) {
  const TableSet set = ChooseTableSet(flags, static_cast<uint32_t>(content.size()));
  return ImplodedFromTokens(name, type, flags, GreedyTokens(set, content));
}

// Nothing pads the gap between entries: after a stored entry of 25000 bytes, the next header
// starts at 25022.
std::vector<uint8_t> StreamBytes(const std::vector<Entry>& entries) {
  std::vector<uint8_t> out;
  for (const Entry& entry : entries) {
    const std::vector<uint8_t> header = EntryHeaderBytes(entry.header);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  }
  return out;
}

std::vector<uint8_t> SampleBytes(std::size_t count, uint32_t seed) {
  std::vector<uint8_t> out(count);
  uint32_t state = seed;
  for (uint8_t& byte : out) {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes on every platform;
    // seed 1 begins with 198.
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return out;
}

std::vector<Volume> SingleArchive(const std::string& baseName, const std::vector<uint8_t>& stream,
                                  const std::string& ownName) {
  if (stream.empty() || stream.size() > kShareLimit) {
    throw std::invalid_argument("a single archive carries 1 to 65280 stream bytes");
  }
  return {Volume{baseName + ".$Z", VolumeFile(ownName, stream, 0, stream.size())}};
}

std::vector<Volume> VolumeSet(const std::string& baseName, const std::vector<uint8_t>& stream,
                              const std::string& ownName, uint32_t shareSize) {
  if (shareSize == 0 || shareSize > kShareLimit) throw std::invalid_argument("share size");
  std::vector<Volume> volumes;
  std::size_t from = 0;
  // The body runs at least once, so an empty stream still gives one volume. A stream of 225198
  // bytes at the default share gives three volumes of 65280 and a last one of 29358.
  do {
    const std::size_t count = std::min<std::size_t>(shareSize, stream.size() - from);
    const std::string name = volumes.empty() ? ownName : "********";
    volumes.push_back(Volume{baseName + ".$Z" + std::to_string(volumes.size()),
                             VolumeFile(name, stream, from, count)});
    from += count;
  } while (from < stream.size());
  return volumes;
}

std::vector<MemoryFile> ToMemoryFiles(const std::vector<Volume>& volumes) {
  std::vector<MemoryFile> files;
  for (const Volume& volume : volumes) {
    files.push_back(MemoryFile{volume.fileName, HobetaBytes(volume.file), false});
  }
  return files;
}

void WriteVolumes(const std::string& directory, const std::vector<Volume>& volumes) {
  for (const Volume& volume : volumes) {
    WriteBytes(directory + "/" + volume.fileName, HobetaBytes(volume.file));
  }
}

}  // namespace morvex::testing
