// volume_stream.cc: the volume chain and the reads that run across it.
#include "archive/volume_stream.h"

#include <algorithm>
#include <cstring>

#include "archive/fatal_error.h"
#include "archive/hobeta_header.h"
#include "archive/printable.h"
#include "platform/any_case_open.h"

namespace morvex {
namespace {

// Checks the open volume and takes its share of the stream. Returns kNoFatalError,
// kInvalidHobeta, kUnexpectedEnd or kNotAnArchive.
FatalError CheckOpenVolume(ArchiveStream& stream, Host& host) {
  uint64_t size = 0;
  if (!GetFileSize(host, stream.volumeFile, size)) return kInvalidHobeta;
  if (const FatalError result = CheckVolumeSize(size); result != kNoFatalError) return result;
  uint8_t header[kHobetaHeaderSize];
  // The size rule has shown that the header is there; a read that still comes up short is a
  // volume that shrank or failed, like a short read of its data.
  if (ReadFile(host, stream.volumeFile, header, sizeof header) !=
      static_cast<long>(sizeof header)) {
    return kUnexpectedEnd;
  }
  if (const FatalError result = CheckVolumeHeader(size, header, stream.ignoreChecksum);
      result != kNoFatalError) {
    return result;
  }
  if (stream.ignoreChecksum && ReadLittle16(header + 15) != HobetaChecksum(header)) {
    ++stream.checksumsIgnored;
  }
  const uint32_t length = ReadLittle16(header + 11);
  stream.bytesLeft = length;
  if (stream.volumeNumber == 0) {
    if (std::memcmp(header + kFirstVolumeMarkerOffset, kFirstVolumeMarker,
                    kFirstVolumeMarkerSize) != 0) {
      return kNotAnArchive;
    }
    for (uint32_t i = 0; i < kTrdosNameSize; ++i) stream.ownName[i] = ArchivePrintable(header[i]);
    std::memcpy(stream.ownNameBytes, header, kTrdosNameSize);
    stream.ownName[kTrdosNameSize] = '\0';
  } else if (std::memcmp(header, kLaterVolumeMarker, kLaterVolumeMarkerSize) != 0) {
    return kNotAnArchive;
  }
  if (stream.mode == ArchiveMode::MultiVolume) {
    ++stream.volumeNumber;
    if (length != kMaxFileBytes) stream.mode = ArchiveMode::LastVolume;
  }
  return kNoFatalError;
}

}  // namespace

FatalError OpenNextVolume(ArchiveStream& stream, Host& host) {
  CloseVolume(stream, host);
  // No share is taken from a volume that fails its checks.
  stream.bytesLeft = 0;
  if (stream.mode == ArchiveMode::MultiVolume) {
    if (stream.volumeNumber >= kMaxVolumes) return kTooManyVolumes;
    const std::size_t length = std::strlen(stream.archiveName);
    stream.archiveName[length - 1] = static_cast<char>('0' + stream.volumeNumber);
  }
  // A later volume may differ from the first in the case of its name, as on the file systems
  // the archives come from, which find names without regard to it.
  if (!OpenExistingFileAnyCase(host, stream.archiveName, stream.volumeFile)) {
    return kCantOpenArchive;
  }
  const FatalError result = CheckOpenVolume(stream, host);
  if (result != kNoFatalError) stream.bytesLeft = 0;
  return result;
}

StreamResult ReadStream(ArchiveStream& stream, Host& host, uint8_t* destination, uint32_t count) {
  // Nothing is lacking from an empty request, wherever the stream stands.
  if (count == 0) return kReadDone;
  if (!IsOpen(stream.volumeFile)) {
    if (const FatalError result = OpenNextVolume(stream, host); result != kNoFatalError) {
      return StreamFailure(result);
    }
  }
  if (stream.bytesLeft == 0) {
    if (stream.mode != ArchiveMode::MultiVolume) return kReadEnd;
    const FatalError result = OpenNextVolume(stream, host);
    if (result == kCantOpenArchive) return kReadEnd;
    if (result != kNoFatalError) return StreamFailure(result);
  }
  for (;;) {
    const uint32_t n = stream.bytesLeft < count ? stream.bytesLeft : count;
    if (n > 0) {
      // A volume that yields fewer bytes than its header promised has shrunk or failed.
      if (ReadFile(host, stream.volumeFile, destination, n) != static_cast<long>(n)) {
        stream.bytesLeft = 0;
        return kReadUnexpectedEnd;
      }
      destination += n;
      count -= n;
      stream.bytesLeft -= n;
    }
    if (count == 0) return kReadDone;
    if (stream.mode != ArchiveMode::MultiVolume) return kReadUnexpectedEnd;
    const FatalError result = OpenNextVolume(stream, host);
    if (result == kCantOpenArchive) return kReadMissingVolume;
    if (result != kNoFatalError) return StreamFailure(result);
  }
}

void CloseVolume(ArchiveStream& stream, Host& host) {
  if (IsOpen(stream.volumeFile)) CloseFile(host, stream.volumeFile);
}

void WriteVolumeHeader(uint8_t volumeNumber, const std::array<uint8_t, kTrdosNameSize>& ownName,
                       uint32_t length, uint8_t* header) {
  // The markers are compared as bytes; as values they are a name, a type and a start field.
  const char* marker = volumeNumber == 0 ? kFirstVolumeMarker : kLaterVolumeMarker;
  const auto* markerBytes = reinterpret_cast<const uint8_t*>(marker);
  CatalogueValues values;
  if (volumeNumber == 0) {
    values.name = ownName;
  } else {
    std::copy(markerBytes, markerBytes + kTrdosNameSize, values.name.begin());
    markerBytes += kTrdosNameSize;
  }
  values.type = markerBytes[0];
  values.start = ReadLittle16(markerBytes + 1);
  values.length = static_cast<uint16_t>(length);
  values.sectors = static_cast<uint8_t>((length + kSectorSize - 1) / kSectorSize);
  WriteHobetaHeader(values, header);
}

}  // namespace morvex
