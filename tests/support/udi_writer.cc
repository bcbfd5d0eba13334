// udi_writer.cc: the .udi images of udi_writer.h.
#include "support/udi_writer.h"

#include <algorithm>
#include <cstring>

#include "archive/format.h"
#include "trdos/udi_image.h"

namespace morvex::testing {
namespace {

constexpr std::size_t kTrackLength = 6250;  // 250 kbit/s at 300 rpm

// One track's bytes and its mark map as they are written.
struct TrackWriter {
  std::vector<uint8_t> bytes;
  std::vector<bool> marks;

  void Put(uint8_t byte, std::size_t count = 1, bool mark = false) {
    for (std::size_t i = 0; i < count; ++i) {
      bytes.push_back(byte);
      marks.push_back(mark);
    }
  }
  // A field: three mark bytes, `mark`, the bytes, their CRC (`crcError` XORed in).
  void Field(uint8_t mark, const uint8_t* field, std::size_t size, uint16_t crcError = 0) {
    Put(kMfmSyncByte, 3, true);
    Put(mark);
    for (std::size_t i = 0; i < size; ++i) Put(field[i]);
    const uint8_t opening[4] = {kMfmSyncByte, kMfmSyncByte, kMfmSyncByte, mark};
    const uint16_t crc = MfmCrc16(field, size, MfmCrc16(opening, 4)) ^ crcError;
    Put(static_cast<uint8_t>(crc >> 8));
    Put(static_cast<uint8_t>(crc));
  }
};

}  // namespace

std::vector<uint8_t> UdiOf(const std::vector<uint8_t>& trd, const SectorPlan& plan,
                           const UdiOptions& options) {
  const std::size_t trackBytes = kPlanSectorsPerTrack * kSectorSize;
  const std::size_t cylinders =
      (trd.size() + kPlanSides * trackBytes - 1) / (kPlanSides * trackBytes);
  std::vector<uint8_t> image(kUdiHeaderSize, 0);
  std::memcpy(image.data(), kUdiSignature, 4);
  image[8] = options.version;
  image[9] = static_cast<uint8_t>(cylinders - 1);  // the last cylinder
  image[10] = kPlanSides - 1;                      // the last side
  image[11] = options.description != nullptr ? kUdiDescriptionFlag : 0;
  for (std::size_t track = 0; track < cylinders * kPlanSides; ++track) {
    TrackWriter writer;
    writer.Put(0x4E, 80);  // gap 4a
    writer.Put(0x00, 12);
    for (uint8_t number : kPlanSectorOrder) {
      const std::size_t logical = track * kPlanSectorsPerTrack + number - 1;
      const uint8_t id[4] = {static_cast<uint8_t>(track / kPlanSides),
                             static_cast<uint8_t>(track % kPlanSides), number, 1};
      writer.Put(0x00, 12);
      writer.Field(kMfmIdMark, id, 4);
      writer.Put(0x4E, 22);  // gap 2
      if (!plan.IsMissing(logical)) {
        uint8_t data[kSectorSize] = {};
        const std::size_t from = logical * kSectorSize;
        if (from < trd.size()) {
          std::memcpy(data, trd.data() + from,
                      std::min<std::size_t>(kSectorSize, trd.size() - from));
        }
        writer.Put(0x00, 12);
        writer.Field(kMfmDataMark, data, kSectorSize, plan.IsDamaged(logical) ? 0x0101 : 0);
      }
      writer.Put(0x4E, 54);  // gap 3
    }
    writer.Put(0x4E, kTrackLength - writer.bytes.size());  // gap 4b, to the index
    const bool synced = std::find(options.unsyncedTracks.begin(), options.unsyncedTracks.end(),
                                  track) == options.unsyncedTracks.end();
    image.push_back(kUdiMfmTrack);
    image.push_back(static_cast<uint8_t>(kTrackLength));
    image.push_back(static_cast<uint8_t>(kTrackLength >> 8));
    image.insert(image.end(), writer.bytes.begin(), writer.bytes.end());
    std::vector<uint8_t> map((kTrackLength + 7) / 8, 0);
    for (std::size_t i = 0; i < kTrackLength; ++i) {
      if (writer.marks[i] && synced)
        map[i / 8] = static_cast<uint8_t>(map[i / 8] | (1u << (i % 8)));
    }
    image.insert(image.end(), map.begin(), map.end());
  }
  if (options.description != nullptr) {
    image.insert(image.end(), options.description,
                 options.description + std::strlen(options.description) + 1);
  }
  StoreLittle32(image.data() + 4, static_cast<uint32_t>(image.size()));
  const uint32_t crc = UdiCrc32(image.data(), image.size()) ^ (options.wrongCrc32 ? 1u : 0u);
  image.resize(image.size() + 4);
  StoreLittle32(image.data() + image.size() - 4, crc);
  return image;
}

}  // namespace morvex::testing
