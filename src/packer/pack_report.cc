// pack_report.cc: the packer's report.
#include "packer/pack_report.h"

#include <string>

#include "archive/hobeta_header.h"

namespace morvex {
namespace {

// The saving in percent, worked out in whole tenths as morvex's listing does (the packed share
// truncated), so that both show the same figure: 0 for an empty entry, negative when it grew.
double Saving(uint64_t packed, uint64_t unpacked) {
  if (unpacked == 0) return 0.0;
  const auto tenths = 1000 - static_cast<int64_t>(packed * 1000 / unpacked);
  return static_cast<double>(tenths) / 10.0;
}

}  // namespace

const char* MethodText(const PackedEntry& entry) {
  if (entry.method == kStored) return "Stored";
  switch (entry.set) {
    case TableSet::LongText:
      return "Implode long text";
    case TableSet::ShortText:
      return "Implode short text";
    default:
      return "Implode binary";
  }
}

void PrintPackReport(Host& platform, const std::vector<PackedEntry>& entries,
                     const std::vector<VolumeFile>& volumes) {
  Print(platform, "%-8s  %-4s %7s %7s %7s  %s\n", "Name", "Type", "Size", "Packed", "Ratio",
        "Method");
  uint64_t totalSize = 0;
  uint64_t totalPacked = 0;
  for (const PackedEntry& entry : entries) {
    char name[9];
    for (int i = 0; i < 8; ++i) {
      const uint8_t byte = entry.header[i];
      name[i] = byte < 0x20 || byte > 0x7E ? '?' : static_cast<char>(byte);
    }
    name[8] = '\0';
    const uint8_t type = entry.header[8];
    const auto packed = static_cast<unsigned long>(entry.packed.size());
    Print(platform, "%s  %-4c %7lu %7lu %6.1f%%  %s\n", name,
          type < 0x20 || type > 0x7E ? '?' : static_cast<char>(type),
          static_cast<unsigned long>(entry.unpackedSize), packed,
          Saving(packed, entry.unpackedSize), MethodText(entry));
    totalSize += entry.unpackedSize;
    totalPacked += entry.packed.size();
  }
  const std::string files =
      std::to_string(entries.size()) + (entries.size() == 1 ? " file" : " files");
  Print(platform, "%-14s %7lu %7lu %6.1f%%\n", files.c_str(), static_cast<unsigned long>(totalSize),
        static_cast<unsigned long>(totalPacked), Saving(totalPacked, totalSize));
  uint64_t streamBytes = 0;
  for (const VolumeFile& volume : volumes) {
    const uint32_t share = ReadLittle16(volume.bytes.data() + 11);
    streamBytes += share;
    Print(platform, "Wrote %s (%lu archive bytes)\n", volume.name.c_str(),
          static_cast<unsigned long>(share));
  }
  if (volumes.size() > 1) {
    Print(platform, "%zu volumes, %lu archive bytes\n", volumes.size(),
          static_cast<unsigned long>(streamBytes));
  }
}

}  // namespace morvex
