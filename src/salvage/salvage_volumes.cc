// salvage_volumes.cc: damaged volume files laid out on the archive stream.
#include "salvage/salvage_volumes.h"

#include <cstring>

#include "archive/format.h"
#include "archive/hobeta_header.h"
#include "archive/printable.h"

namespace morvex {
namespace {

constexpr std::size_t kLongestHobetaFile = kHobetaHeaderSize + 256 * kSectorSize;

// What one file's header says, each volume rule on its own.
struct HeaderFacts {
  bool sizeOk = false;
  bool checksumOk = false;
  bool sectorFieldOk = false;
  bool lengthOk = false;  // `length` within the last sector, as morvex requires
  bool markerOk = false;
  bool lengthTrusted = false;  // `length` may be taken as the volume's share
  uint32_t length = 0;
};

HeaderFacts ReadHeaderFacts(const uint8_t* header, std::size_t size, uint8_t volume) {
  HeaderFacts facts;
  const uint32_t available = static_cast<uint32_t>(size - kHobetaHeaderSize);
  facts.sizeOk = CheckVolumeSize(size) == kNoFatalError;
  facts.checksumOk = ReadLittle16(header + 15) == HobetaChecksum(header);
  facts.sectorFieldOk = facts.sizeOk && ReadLittle16(header + 13) == available;
  facts.length = ReadLittle16(header + 11);
  facts.lengthOk = facts.sectorFieldOk && facts.length + kSectorSize > available &&
                   facts.length <= available && facts.length > 0;
  facts.markerOk = volume == 0
                       ? std::memcmp(header + kFirstVolumeMarkerOffset, kFirstVolumeMarker,
                                     kFirstVolumeMarkerSize) == 0
                       : std::memcmp(header, kLaterVolumeMarker, kLaterVolumeMarkerSize) == 0;
  // A header whose checksum holds says what the volume held even when the file was cut since; a
  // spoiled one is believed only where its sector count agrees with its length.
  const bool lengthFits = facts.length > 0 && facts.length <= kMaxFileBytes;
  const bool sectorsAgree = (facts.length + kSectorSize - 1) / kSectorSize == header[14];
  facts.lengthTrusted =
      facts.lengthOk || (lengthFits && facts.checksumOk) || (lengthFits && sectorsAgree);
  return facts;
}

bool IsSound(const HeaderFacts& facts) {
  return facts.sizeOk && facts.checksumOk && facts.sectorFieldOk && facts.lengthOk &&
         facts.markerOk;
}

}  // namespace

void LayOutSalvageStream(const SalvageVolume* volumes, uint8_t count, bool single,
                         SalvageStream& stream) {
  stream = SalvageStream{};
  stream.single = single;
  if (single && count > 1) count = 1;
  if (count > kMaxVolumes) count = kMaxVolumes;

  HeaderFacts facts[kMaxVolumes];
  bool ended = false;  // a sound volume that is not full has ended the set
  for (uint8_t k = 0; k < count; ++k) {
    VolumeReading& reading = stream.volumes[k];
    const SalvageVolume& volume = volumes[k];
    if (ended) {
      if (volume.bytes != nullptr) reading.state = VolumeState::Ignored;
      continue;
    }
    if (volume.bytes == nullptr) continue;
    reading.state = VolumeState::Refused;
    if (volume.size <= kHobetaHeaderSize) {
      reading.refusal = VolumeRefusal::NoData;
      continue;
    }
    if (volume.size > kLongestHobetaFile) {
      reading.refusal = VolumeRefusal::TooLong;
      continue;
    }
    const uint8_t* header = volume.bytes;
    facts[k] = ReadHeaderFacts(header, volume.size, k);
    const HeaderFacts& fact = facts[k];
    // A copy of a first volume (or another set's) in a later place would bring its own entries
    // into this stream.
    if (k > 0 && fact.checksumOk &&
        std::memcmp(header + kFirstVolumeMarkerOffset, kFirstVolumeMarker,
                    kFirstVolumeMarkerSize) == 0 &&
        std::memcmp(header, kLaterVolumeMarker, kTrdosNameSize) != 0) {
      reading.refusal = VolumeRefusal::FirstVolumeCopy;
      continue;
    }
    reading.state = VolumeState::Read;
    reading.data = header + kHobetaHeaderSize;
    if (!fact.sizeOk) reading.relaxed |= kSizeRelaxed;
    if (!fact.checksumOk) reading.relaxed |= kChecksumRelaxed;
    if (!fact.sectorFieldOk) reading.relaxed |= kSectorFieldRelaxed;
    if (!fact.lengthOk) reading.relaxed |= kLengthRelaxed;
    if (!fact.markerOk) reading.relaxed |= kMarkerRelaxed;
    if (!single && IsSound(fact) && fact.length != kMaxFileBytes) ended = true;
  }

  // Missing and refused volumes at the end stand for nothing that can be placed.
  uint8_t taking = count;
  while (taking > 0 && stream.volumes[taking - 1].state != VolumeState::Read) --taking;
  stream.volumeCount = taking;
  for (uint8_t k = 0; k < taking; ++k) {
    VolumeReading& reading = stream.volumes[k];
    const bool last = k + 1 == taking;
    if (reading.state != VolumeState::Read) {
      reading.share = kMaxFileBytes;
      continue;
    }
    const uint32_t available = static_cast<uint32_t>(volumes[k].size - kHobetaHeaderSize);
    if (!last) {
      // Only a full volume has a next one, whatever a spoiled `length` says.
      reading.share = kMaxFileBytes;
      if (facts[k].length != kMaxFileBytes) reading.relaxed |= kLengthRelaxed;
    } else if (facts[k].lengthTrusted) {
      reading.share = facts[k].length;
    } else {
      reading.share = available < kMaxFileBytes ? available : kMaxFileBytes;
    }
    reading.present = available < reading.share ? available : reading.share;
    if (reading.present < reading.share) reading.relaxed |= kCutShort;
  }
  stream.end = taking == 0 ? 0 : VolumeStart(taking - 1) + stream.volumes[taking - 1].share;

  if (taking > 0 && stream.volumes[0].state == VolumeState::Read && volumes[0].bytes != nullptr) {
    for (uint32_t i = 0; i < kTrdosNameSize; ++i) {
      stream.ownName[i] = ArchivePrintable(volumes[0].bytes[i]);
    }
    stream.ownName[kTrdosNameSize] = '\0';
    stream.ownNameKnown = true;
  }
}

bool IsPresent(const SalvageStream& stream, uint32_t position) {
  if (position >= stream.end) return false;
  const uint32_t volume = position / kMaxFileBytes;
  const VolumeReading& reading = stream.volumes[volume];
  return reading.state == VolumeState::Read &&
         position - VolumeStart(static_cast<uint8_t>(volume)) < reading.present;
}

uint32_t PresentRunEnd(const SalvageStream& stream, uint32_t position) {
  uint32_t volume = position / kMaxFileBytes;
  for (;;) {
    const VolumeReading& reading = stream.volumes[volume];
    const uint32_t end = VolumeStart(static_cast<uint8_t>(volume)) + reading.present;
    const bool runsOn = reading.present == kMaxFileBytes && volume + 1 < stream.volumeCount &&
                        stream.volumes[volume + 1].state == VolumeState::Read &&
                        stream.volumes[volume + 1].present > 0;
    if (!runsOn) return end < stream.end ? end : stream.end;
    ++volume;
  }
}

uint32_t NextPresent(const SalvageStream& stream, uint32_t position) {
  for (uint32_t volume = position / kMaxFileBytes; volume < stream.volumeCount; ++volume) {
    const VolumeReading& reading = stream.volumes[volume];
    const uint32_t start = VolumeStart(static_cast<uint8_t>(volume));
    const uint32_t from = position > start ? position : start;
    if (reading.state == VolumeState::Read && from < start + reading.present) return from;
  }
  return stream.end;
}

void CopyStreamBytes(const SalvageStream& stream, uint32_t position, uint32_t count,
                     uint8_t* destination) {
  while (count > 0) {
    const uint32_t volume = position / kMaxFileBytes;
    const uint32_t offset = position - VolumeStart(static_cast<uint8_t>(volume));
    const VolumeReading& reading = stream.volumes[volume];
    uint32_t n = reading.present - offset;
    if (n > count) n = count;
    std::memcpy(destination, reading.data + offset, n);
    destination += n;
    position += n;
    count -= n;
  }
}

}  // namespace morvex
