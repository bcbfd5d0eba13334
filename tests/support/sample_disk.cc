// sample_disk.cc: the sample disk of sample_disk.h.
#include "support/sample_disk.h"

#include <array>
#include <cstring>
#include <string>

#include "trdos/trd_writer.h"

namespace morvex::testing {
namespace {

TrdosFile FileOf(const char* name, uint8_t type, uint16_t start, uint8_t sectors) {
  TrdosFile file;
  file.name.fill(' ');
  std::memcpy(file.name.data(), name, std::strlen(name));
  file.type = type;
  file.start = start;
  file.length = static_cast<uint16_t>(sectors * 256 - 100);
  file.sectors = sectors;
  file.data.assign(std::size_t{sectors} * 256, 0);
  return file;
}

}  // namespace

std::vector<TrdosFile> SampleDiskFiles() {
  TrdosFile loader = FileOf("loader", 'B', 300, 2);
  for (std::size_t i = 0; i < 300; ++i) loader.data[i] = static_cast<uint8_t>(i * 7 + 1);
  TrdosFile screen = FileOf("screen", 'C', 16384, 27);
  for (std::size_t i = 0; i < screen.data.size(); ++i) {
    screen.data[i] = static_cast<uint8_t>((i / 32) % 3 == 0 ? 0xAA : (i % 5 == 0 ? 0x55 : 0));
  }
  TrdosFile data = FileOf("data", 'C', 32768, 40);
  uint32_t seed = 12345;
  for (uint8_t& byte : data.data) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<uint8_t>(seed >> 16);
  }
  return {loader, screen, data};
}

std::vector<uint8_t> SampleTrd() {
  std::array<uint8_t, kTrdLabelSize> label;
  label.fill(' ');
  std::memcpy(label.data(), "SAMPLE", 6);
  std::vector<uint8_t> image;
  if (BuildTrdImage(SampleDiskFiles(), label, image) != kTrdWritten) image.clear();
  return image;
}

std::vector<uint8_t> SampleTrdOf86Cylinders() {
  std::vector<uint8_t> image = SampleTrd();
  const std::size_t from = image.size();
  image.resize(86 * 2 * 16 * std::size_t{kSectorSize});
  for (std::size_t i = from; i < image.size(); ++i)
    image[i] = static_cast<uint8_t>(i / kSectorSize);
  return image;
}

std::string DifferenceFromTrd(const DiskSectors& disk, const std::vector<uint8_t>& trd,
                              const SectorPlan& plan) {
  const std::size_t sectors = trd.size() / kSectorSize;
  if (disk.cylinders * disk.sides * kDiskSectorsPerTrack != sectors) {
    return "a disk of " + std::to_string(disk.cylinders) + " cylinders x " +
           std::to_string(disk.sides) + " sides";
  }
  if (disk.states.size() != sectors || disk.bytes.size() != trd.size()) return "a disk's sizes";
  for (std::size_t sector = 0; sector < sectors; ++sector) {
    const SectorState expected = plan.IsMissing(sector)   ? SectorState::Missing
                                 : plan.IsDamaged(sector) ? SectorState::Damaged
                                                          : SectorState::Good;
    if (disk.states[sector] != expected) {
      return "sector " + std::to_string(sector) + " in state " +
             std::to_string(static_cast<int>(disk.states[sector])) + ", not " +
             std::to_string(static_cast<int>(expected));
    }
    const uint8_t* held = disk.bytes.data() + sector * kSectorSize;
    const std::vector<uint8_t> zero(kSectorSize, 0);
    const uint8_t* wanted =
        expected == SectorState::Missing ? zero.data() : trd.data() + sector * kSectorSize;
    if (std::memcmp(held, wanted, kSectorSize) != 0) {
      return "the bytes of sector " + std::to_string(sector);
    }
  }
  return "";
}

}  // namespace morvex::testing
