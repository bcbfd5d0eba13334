// pack_report.cc: the packer's report.
#include "packer/pack_report.h"

#include <string>

#include "archive/hobeta_header.h"
#include "archive/printable.h"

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

void PrintPackReport(Host& host, const std::vector<PackedEntry>& entries, uint32_t keptEntries,
                     const std::vector<VolumeFile>& volumes) {
  if (keptEntries > 0) {
    Print(host, "Kept the %lu %s of the archive as they were\n",
          static_cast<unsigned long>(keptEntries), keptEntries == 1 ? "entry" : "entries");
  }
  Print(host, "%-8s  %-4s %7s %7s %7s  %s\n", "Name", "Type", "Size", "Packed", "Ratio", "Method");
  uint64_t totalSize = 0;
  uint64_t totalPacked = 0;
  for (const PackedEntry& entry : entries) {
    const CatalogueValues& values = entry.values.catalogue;
    char name[kTrdosNameSize + 1];
    for (uint32_t i = 0; i < kTrdosNameSize; ++i) name[i] = AsciiPrintable(values.name[i]);
    name[kTrdosNameSize] = '\0';
    const auto packed = static_cast<unsigned long>(entry.values.packedSize);
    Print(host, "%s  %-4c %7lu %7lu %6.1f%%  %s\n", name, AsciiPrintable(values.type),
          static_cast<unsigned long>(entry.unpackedSize), packed,
          Saving(packed, entry.unpackedSize), MethodText(entry));
    totalSize += entry.unpackedSize;
    totalPacked += entry.values.packedSize;
  }
  const std::string files =
      std::to_string(entries.size()) + (entries.size() == 1 ? " file" : " files");
  Print(host, "%-14s %7lu %7lu %6.1f%%\n", files.c_str(), static_cast<unsigned long>(totalSize),
        static_cast<unsigned long>(totalPacked), Saving(totalPacked, totalSize));
  uint64_t streamBytes = 0;
  for (const VolumeFile& volume : volumes) {
    CatalogueValues header;
    LoadHobetaValues(volume.bytes.data(), header);
    const uint32_t share = header.length;  // the volume's share of the stream
    streamBytes += share;
    Print(host, "Wrote %s (%lu archive bytes)\n", volume.name.c_str(),
          static_cast<unsigned long>(share));
  }
  if (volumes.size() > 1) {
    Print(host, "%zu volumes, %lu archive bytes\n", volumes.size(),
          static_cast<unsigned long>(streamBytes));
  }
}

}  // namespace morvex
