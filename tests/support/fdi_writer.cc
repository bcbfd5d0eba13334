// fdi_writer.cc: the .fdi images of fdi_writer.h.
#include "support/fdi_writer.h"

#include <algorithm>
#include <cstring>

#include "archive/format.h"
#include "trdos/fdi_image.h"

namespace morvex::testing {

std::vector<uint8_t> FdiOf(const std::vector<uint8_t>& trd, const SectorPlan& plan,
                           uint16_t extraHeader) {
  const std::size_t trackBytes = kPlanSectorsPerTrack * kSectorSize;
  const std::size_t cylinders =
      (trd.size() + kPlanSides * trackBytes - 1) / (kPlanSides * trackBytes);
  const std::size_t tracks = cylinders * kPlanSides;
  const char description[] = "made by the tests";
  const std::size_t tableSize =
      tracks * (kFdiTrackHeaderSize + kPlanSectorsPerTrack * kFdiSectorEntrySize);
  const std::size_t descriptionOffset = kFdiHeaderSize + extraHeader + tableSize;
  const std::size_t dataOffset = descriptionOffset + sizeof description;
  std::vector<uint8_t> image(dataOffset + tracks * trackBytes, 0);
  std::memcpy(image.data(), kFdiSignature, 3);
  StoreLittle16(image.data() + 4, static_cast<uint16_t>(cylinders));  // cylinders
  StoreLittle16(image.data() + 6, kPlanSides);                        // heads
  StoreLittle16(image.data() + 8, static_cast<uint16_t>(descriptionOffset));
  StoreLittle16(image.data() + 10, static_cast<uint16_t>(dataOffset));
  StoreLittle16(image.data() + 12, extraHeader);
  for (std::size_t i = 0; i < extraHeader; ++i) image[kFdiHeaderSize + i] = 0xEE;
  std::memcpy(image.data() + descriptionOffset, description, sizeof description);
  uint8_t* entry = image.data() + kFdiHeaderSize + extraHeader;
  for (std::size_t track = 0; track < tracks; ++track) {
    StoreLittle32(entry, static_cast<uint32_t>(track * trackBytes));  // the track's data
    entry[6] = kPlanSectorsPerTrack;
    entry += kFdiTrackHeaderSize;
    for (std::size_t slot = 0; slot < kPlanSectorsPerTrack; ++slot) {
      const uint8_t number = kPlanSectorOrder[slot];
      const std::size_t logical = track * kPlanSectorsPerTrack + number - 1;
      entry[0] = static_cast<uint8_t>(track / kPlanSides);  // C
      entry[1] = static_cast<uint8_t>(track % kPlanSides);  // H
      entry[2] = number;                                    // R
      entry[3] = 1;                                         // N: 256 bytes
      // The CRC is right at 256 bytes, unless the plan says otherwise.
      entry[4] = plan.IsMissing(logical) ? kFdiNoData : plan.IsDamaged(logical) ? 0x00 : 0x02;
      // Each sector's data sit in the slot of its table entry, so that the data are interleaved
      // as the table is.
      StoreLittle16(entry + 5, static_cast<uint16_t>(slot * kSectorSize));
      const std::size_t from = logical * kSectorSize;
      uint8_t* to = image.data() + dataOffset + track * trackBytes + slot * kSectorSize;
      if (from < trd.size())
        std::memcpy(to, trd.data() + from, std::min<std::size_t>(kSectorSize, trd.size() - from));
      entry += kFdiSectorEntrySize;
    }
  }
  return image;
}

}  // namespace morvex::testing
