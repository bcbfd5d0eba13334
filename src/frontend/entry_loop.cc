// entry_loop.cc: the entry loop and the listing.
#include "frontend/entry_loop.h"

#include <cstdio>

#include "archive/fatal_error.h"
#include "frontend/extract_entry.h"
#include "frontend/messages.h"

namespace morvex {
namespace {

constexpr char kColumnHeader[] =
    " Length   Method    Size    Ratio   CRC-32    Type      Name\n"
    "-------  --------  ------  ------  --------  ------  ----------\n";

struct ListingTotals {
  int32_t rowCount = 0;
  int32_t totalLength = 0;
  int32_t totalSize = 0;
};

const char* MethodWord(uint8_t method) {
  if (method == kStored) return "Stored ";
  if (method == kImplode) return "Implode";
  return "Unknown";
}

// A ratio as "%3d.%1d%%" prints it from its whole part and tenths. A negative ratio carries one
// minus sign in front of its whole part, counted in the field, and its tenths as a plain digit:
// -24 gives " -2.4%", -5 gives " -0.5%", -1000 gives "-100.0%".
struct RatioText {
  char text[24];
};
RatioText FormatRatio(int32_t ratio) {
  RatioText out;
  if (ratio >= 0) {
    std::snprintf(out.text, sizeof out.text, "%3d.%1d%%", static_cast<int>(ratio / 10),
                  static_cast<int>(ratio % 10));
  } else {
    const long magnitude = -static_cast<long>(ratio);
    char whole[16];
    std::snprintf(whole, sizeof whole, "-%ld", magnitude / 10);
    std::snprintf(out.text, sizeof out.text, "%3s.%1ld%%", whole, magnitude % 10);
  }
  return out;
}

void ListEntry(RunState& run, ListingTotals& totals) {
  const EntryInfo& entry = run.entry;
  if (run.listFlag == 1) {
    run.listFlag = 2;
    Print(run.platform, "%s", kColumnHeader);
  }
  const auto unpacked = static_cast<int32_t>(entry.unpackedSize);
  const auto packed = static_cast<int32_t>(entry.packedSize);
  totals.totalLength += unpacked;
  totals.totalSize += packed;
  ++totals.rowCount;
  Print(run.platform, " %6ld   %s  %6ld  %s  %8lx  %s  %s\n", static_cast<long>(unpacked),
        MethodWord(entry.method), static_cast<long>(packed),
        FormatRatio(SavingRatio(packed, unpacked)).text, static_cast<unsigned long>(entry.crc),
        (entry.flags & 1) != 0 ? " text " : "binary", entry.displayName);
}

void PrintTotals(Host& platform, const ListingTotals& totals) {
  Print(platform,
        "-------            ------  ------                    ----------\n"
        " %6ld            %6ld  %s                         %5d\n",
        static_cast<long>(totals.totalLength), static_cast<long>(totals.totalSize),
        FormatRatio(SavingRatio(totals.totalSize, totals.totalLength)).text,
        static_cast<int>(totals.rowCount));
}

}  // namespace

int32_t SavingRatio(int32_t packedSize, int32_t unpackedSize) {
  if (unpackedSize == 0) return 0;
  return 1000 - packedSize * 1000 / unpackedSize;
}

int RunEntryLoop(RunState& run) {
  Host& platform = run.platform;
  ListingTotals totals;
  bool archiveLinePrinted = false;
  int result = kReadDone;
  const char* errorArgument = run.stream.archiveName;
  for (;;) {
    result = ReadEntry(run.stream, platform, run.entry, run.inputBuffer);
    errorArgument = run.stream.archiveName;
    if (result >= 0) break;
    if (!archiveLinePrinted) {
      Print(platform, "\nKelpa archive: %s\n\n", run.stream.ownName);
      archiveLinePrinted = true;
    }
    if (run.listFlag != 0) {
      ListEntry(run, totals);
      continue;
    }
    if (TestOrExtractEntry(run) == kCantCreate) {
      result = kCantCreate;
      errorArgument = run.outputName;
      break;
    }
  }

  if (run.listFlag == 2) PrintTotals(platform, totals);
  ReleaseBlock(platform, run.inputBuffer);
  run.inputBuffer = nullptr;
  ReleaseBlock(platform, run.outputBuffer);
  run.outputBuffer = nullptr;
  CloseVolume(run.stream, platform);
  if (result > 0) return FatalExit(platform, result, errorArgument);
  return 0;
}

}  // namespace morvex
