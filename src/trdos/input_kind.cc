// input_kind.cc: the table of input kinds, and the one place that picks a kind and its reader.
#include "trdos/input_kind.h"

#include <iterator>
#include <string>
#include <utility>

#include "archive/archive_name.h"
#include "archive/format.h"
#include "archive/hobeta_header.h"
#include "trdos/fdi_image.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_container.h"
#include "trdos/scl_writer.h"
#include "trdos/td0_image.h"
#include "trdos/trd_image.h"
#include "trdos/udi_image.h"

namespace morvex {
namespace {

// The signature tests.

bool SclSignature(const uint8_t* head, std::size_t headSize, uint64_t) {
  return HasSclSignature(head, headSize);
}

bool UdiSignature(const uint8_t* head, std::size_t headSize, uint64_t) {
  return IsUdiImage(head, headSize);
}

bool Td0Signature(const uint8_t* head, std::size_t headSize, uint64_t) {
  return IsTd0Image(head, headSize);
}

bool FdiSignature(const uint8_t* head, std::size_t headSize, uint64_t) {
  return IsFdiImage(head, headSize);
}

bool TzxSignature(const uint8_t* head, std::size_t headSize, uint64_t) {
  return HasTzxSignature(head, headSize);
}

// A header whose checksum matches and whose sector count gives the file's size.
bool HobetaSignature(const uint8_t* head, std::size_t headSize, uint64_t fileSize) {
  return headSize >= kHobetaHeaderSize && ReadLittle16(head + 15) == HobetaChecksum(head) &&
         head[13] == 0 && fileSize == kHobetaHeaderSize + uint64_t{head[14]} * kSectorSize;
}

// The disk description's TR-DOS identifier, in an image that holds its catalogue.
bool TrdSignature(const uint8_t* head, std::size_t headSize, uint64_t fileSize) {
  constexpr std::size_t kCatalogueBytes = std::size_t{kTrdCatalogueSectors} * kSectorSize;
  return headSize >= kCatalogueBytes && fileSize <= kTrdLargestImage &&
         head[kTrdDiskInfoOffset + kTrdosIdField] == kTrdosIdentifier;
}

// The readers of the kinds without a catalogue.

int ReadHobetaInput(const uint8_t* bytes, std::size_t size, std::vector<TrdosFile>& files,
                    InputReading& reading) {
  TrdosFile file;
  std::size_t used = size;
  if (reading.ignoreChecksum && size > kHobetaHeaderSize && bytes[13] == 0) {
    // Taken as damaged as it is: bytes after the data part its header states are left out.
    const std::size_t stated = kHobetaHeaderSize + std::size_t{bytes[14]} * kSectorSize;
    if (size > stated) {
      used = stated;
      reading.notes.push_back(std::to_string(size - stated) +
                              " bytes after the data part that its header states are left out");
    }
  }
  const int result = ReadHobetaFile(bytes, used, file, reading.ignoreChecksum);
  if (result == kTrdosOk) files.push_back(std::move(file));
  return result;
}

int ReadTapInput(const uint8_t* bytes, std::size_t size, std::vector<TrdosFile>& files,
                 InputReading& reading) {
  return ReadTapeFiles(bytes, size, false, reading.ignoreChecksum, files, reading.notes);
}

int ReadTzxInput(const uint8_t* bytes, std::size_t size, std::vector<TrdosFile>& files,
                 InputReading& reading) {
  return ReadTapeFiles(bytes, size, true, reading.ignoreChecksum, files, reading.notes);
}

// The rows: strongest signature first, as KindOfContent tries them. The numbers of apiKind are
// the C API's morvex_image_kind.
constexpr InputKindRow kRows[] = {
    {InputKind::SclContainer,
     "scl",
     "an .scl container",
     {"scl"},
     kSclLargestSize,
     1,
     SclSignature,
     nullptr,
     ReadSclCatalogue,
     nullptr},
    {InputKind::UdiImage,
     "udi",
     "a .udi image",
     {"udi"},
     kUdiLargestImage,
     3,
     UdiSignature,
     ReadUdiImage,
     nullptr,
     nullptr},
    {InputKind::Td0Image,
     "td0",
     "a TeleDisk image",
     {"td0"},
     kTd0LargestImage,
     4,
     Td0Signature,
     ReadTd0Image,
     nullptr,
     nullptr},
    {InputKind::FdiImage,
     "fdi",
     "an .fdi image",
     {"fdi"},
     kFdiLargestImage,
     2,
     FdiSignature,
     ReadFdiImage,
     nullptr,
     nullptr},
    {InputKind::Tzx,
     "tzx",
     "a .tzx tape",
     {"tzx"},
     kSclLargestSize,
     -1,
     TzxSignature,
     nullptr,
     nullptr,
     ReadTzxInput},
    {InputKind::Hobeta,
     "hobeta",
     "a Hobeta file",
     {},
     kMaxHobetaFileSize,
     -1,
     HobetaSignature,
     nullptr,
     nullptr,
     ReadHobetaInput},
    {InputKind::TrdImage,
     "trd",
     "a .trd image",
     {"trd"},
     kTrdLargestImage,
     0,
     TrdSignature,
     ReadTrdSectors,
     nullptr,
     nullptr},
    // A tape's blocks have no signature; it is at most that of a .tzx.
    {InputKind::Tap,
     "tap",
     "a .tap tape",
     {"tap"},
     kSclLargestSize,
     -1,
     nullptr,
     nullptr,
     nullptr,
     ReadTapInput},
    {InputKind::Raw, "raw", "raw data", {}, UINT64_MAX, -1, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

std::span<const InputKindRow> InputKindRows() { return kRows; }

const InputKindRow& RowOf(InputKind kind) {
  for (const InputKindRow& row : kRows) {
    if (row.kind == kind) return row;
  }
  return kRows[std::size(kRows) - 1];  // Raw
}

bool IsDiskKind(InputKind kind) {
  const InputKindRow& row = RowOf(kind);
  return row.readSectors != nullptr || row.readCatalogue != nullptr;
}

uint64_t LargestFileOfKind(InputKind kind) { return RowOf(kind).largestSize; }

uint64_t LargestDiskImage() {
  uint64_t largest = 0;
  for (const InputKindRow& row : kRows) {
    if (IsDiskKind(row.kind) && row.largestSize > largest) largest = row.largestSize;
  }
  return largest;
}

InputKind KindOfName(const char* name) {
  for (const InputKindRow& row : kRows) {
    for (const char* extension : row.extensions) {
      if (extension == nullptr) break;
      if (HasExtension(name, extension)) return row.kind;
    }
  }
  return HasHobetaName(name) ? InputKind::Hobeta : InputKind::Raw;
}

InputKind KindOfContent(const uint8_t* head, std::size_t headSize, uint64_t fileSize) {
  for (const InputKindRow& row : kRows) {
    if (row.signature != nullptr && row.signature(head, headSize, fileSize)) return row.kind;
  }
  return InputKind::Raw;
}

InputKind KindOfContent(const uint8_t* bytes, std::size_t size) {
  return KindOfContent(bytes, size, size);
}

InputKind KindToRead(InputKind byName, const uint8_t* head, std::size_t headSize,
                     uint64_t fileSize) {
  const InputKind byContent = KindOfContent(head, headSize, fileSize);
  return byContent != InputKind::Raw ? byContent : byName;
}

std::string ReadAsNote(InputKind byName, InputKind read) {
  if (byName == read) return std::string();
  std::string note = std::string("read as ") + RowOf(read).description + ", as its content shows";
  if (byName != InputKind::Raw) note += std::string("; its name says ") + RowOf(byName).description;
  return note;
}

int ReadImageCatalogue(InputKind kind, const uint8_t* bytes, std::size_t size,
                       DiskCatalogue& catalogue) {
  const InputKindRow& row = RowOf(kind);
  if (row.readCatalogue != nullptr) return row.readCatalogue(bytes, size, catalogue);
  if (row.readSectors == nullptr) return kTrdNotACatalogue;
  DiskSectors disk;
  const int read = row.readSectors(bytes, size, disk);
  if (read != kTrdosOk) return read;
  const int result = ReadDiskCatalogue(disk, catalogue);
  // What the image's reader read past comes before what the catalogue's reader did.
  if (result == kTrdosOk)
    catalogue.notes.insert(catalogue.notes.begin(), disk.notes.begin(), disk.notes.end());
  return result;
}

int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                   std::vector<TrdosFile>& files) {
  InputReading reading;
  return ReadTrdosFiles(kind, bytes, size, files, reading);
}

int ReadTrdosFiles(InputKind kind, const uint8_t* bytes, std::size_t size,
                   std::vector<TrdosFile>& files, InputReading& reading) {
  const InputKindRow& row = RowOf(kind);
  if (row.readFiles != nullptr) return row.readFiles(bytes, size, files, reading);
  if (!IsDiskKind(kind)) return kTrdosOk;
  DiskCatalogue catalogue;
  const int read = ReadImageCatalogue(kind, bytes, size, catalogue);
  if (read != kTrdosOk) return read;
  reading.notes.insert(reading.notes.end(), catalogue.notes.begin(), catalogue.notes.end());
  TakeWholeFiles(catalogue, files, reading.leftOut);
  return kTrdosOk;
}

}  // namespace morvex
