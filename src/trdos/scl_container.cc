// scl_container.cc: the .scl reader.
#include "trdos/scl_container.h"

#include <algorithm>
#include <cstring>

#include "archive/hobeta_header.h"

namespace morvex {
namespace {

constexpr char kSignature[] = "SINCLAIR";
constexpr std::size_t kSumSize = 4;

std::string NoteOf(int error) { return TrdosErrorMessage(error); }

}  // namespace

bool HasSclSignature(const uint8_t* bytes, std::size_t size) {
  return size >= kSclSignatureSize && std::memcmp(bytes, kSignature, kSclSignatureSize) == 0;
}

int ReadSclCatalogue(const uint8_t* bytes, std::size_t size, DiskCatalogue& catalogue) {
  if (!HasSclSignature(bytes, size)) return kSclNoSignature;
  if (size < kSclSignatureSize + 1) return kSclTruncated;
  const uint32_t count = bytes[kSclSignatureSize];
  const std::size_t catalogueOffset = kSclSignatureSize + 1;
  const std::size_t dataOffset = catalogueOffset + std::size_t{count} * kSclCatalogueEntrySize;
  if (size < dataOffset) return kSclTruncated;
  DiskCatalogue read;
  read.imageSectors = (size - dataOffset) / kSectorSize;
  std::size_t offset = dataOffset;
  for (uint32_t index = 0; index < count; ++index) {
    const uint8_t* entry = bytes + catalogueOffset + index * kSclCatalogueEntrySize;
    DiskFile file;
    LoadCatalogueValues(entry, file);
    file.deleted = entry[0] == kDeletedFile;
    file.offset = offset;
    const std::size_t fileSize = std::size_t{file.sectors} * kSectorSize;
    file.data.assign(fileSize, 0);
    // Only whole sectors are read: a partial last one counts as cut with the rest.
    const std::size_t present = offset >= size ? 0 : std::min(fileSize, size - offset);
    const std::size_t whole = present / kSectorSize * kSectorSize;
    if (whole > 0) std::memcpy(file.data.data(), bytes + offset, whole);
    file.soundSectors = static_cast<uint8_t>(whole / kSectorSize);
    file.cutSectors = static_cast<uint8_t>(file.sectors - file.soundSectors);
    if (file.cutSectors > 0) {
      file.badRuns.push_back(
          BadSectorRun{file.soundSectors, file.cutSectors, SectorState::Missing, true});
    }
    offset += fileSize;
    read.files.push_back(std::move(file));
  }
  // The check sum, when every file is whole; a cut container has none to check.
  if (offset <= size) {
    if (size - offset < kSumSize) {
      read.notes.push_back(NoteOf(kSclNoChecksum));
    } else {
      uint32_t sum = 0;
      for (std::size_t i = 0; i < offset; ++i) sum += bytes[i];
      if (sum != ReadLittle32(bytes + offset)) read.notes.push_back(NoteOf(kSclBadChecksum));
      if (size - offset > kSumSize) {
        read.notes.push_back(NoteOf(kSclTrailingBytes) + " (" +
                             std::to_string(size - offset - kSumSize) + " bytes)");
      }
    }
  }
  catalogue = std::move(read);
  return kTrdosOk;
}

int ReadSclContainer(const uint8_t* bytes, std::size_t size, std::vector<TrdosFile>& files) {
  DiskCatalogue catalogue;
  const int read = ReadSclCatalogue(bytes, size, catalogue);
  if (read != kTrdosOk) return read;
  MoveLiveFiles(catalogue, files);
  return kTrdosOk;
}

}  // namespace morvex
