// report.cc: morvex's report of an archive: the archive line, the listing with its column
// header and totals, and the line of each entry tested or extracted.
#include <cstdio>

#include "frontend/session.h"

namespace morvex {
namespace {

constexpr char kColumnHeader[] =
    " Length   Method    Size    Ratio   CRC-32    Type      Name\n"
    "-------  --------  ------  ------  --------  ------  ----------\n";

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

}  // namespace

int32_t SavingRatio(int32_t packedSize, int32_t unpackedSize) {
  if (unpackedSize == 0) return 0;
  return 1000 - packedSize * 1000 / unpackedSize;
}

void WriteArchiveLine(TextOut& out, const ArchiveStream& stream) {
  WriteText(out, "\nKelpa archive: %s\n\n", stream.ownName);
}

void WriteListingRow(TextOut& out, const EntryInfo& entry, ListingTotals& totals) {
  if (totals.rowCount == 0) WriteText(out, "%s", kColumnHeader);
  const auto unpacked = static_cast<int32_t>(entry.unpackedSize);
  const auto packed = static_cast<int32_t>(entry.packedSize);
  totals.totalLength += unpacked;
  totals.totalSize += packed;
  ++totals.rowCount;
  WriteText(out, " %6ld   %s  %6ld  %s  %8lx  %s  %s\n", static_cast<long>(unpacked),
            MethodWord(entry.method), static_cast<long>(packed),
            FormatRatio(SavingRatio(packed, unpacked)).text, static_cast<unsigned long>(entry.crc),
            IsTextEntry(entry) ? " text " : "binary", entry.displayName);
}

void WriteListingTotals(TextOut& out, const ListingTotals& totals) {
  WriteText(out,
            "-------            ------  ------                    ----------\n"
            " %6ld            %6ld  %s                         %5d\n",
            static_cast<long>(totals.totalLength), static_cast<long>(totals.totalSize),
            FormatRatio(SavingRatio(totals.totalSize, totals.totalLength)).text,
            static_cast<int>(totals.rowCount));
}

FatalError TestOrExtractEntry(Session& session, ReportMode mode, TextOut& out) {
  const EntryInfo& entry = session.entry;
  if (entry.method != kStored && entry.method != kImplode) {
    WriteText(out, "Warning: unknown compression method for %s (skipping)\n", entry.displayName);
    return kNoFatalError;
  }
  if (mode == ReportMode::Test) {
    WriteText(out, "Testing: %s", entry.displayName);
  } else {
    WriteText(out, "%s: %s", entry.method == kStored ? "Extracting" : " Exploding",
              entry.displayName);
  }

  const EntryCheck check = CheckEntry(session);
  if (check == EntryCheck::Good && mode == ReportMode::Test) {
    WriteText(out, "   OK\n");
  } else if (check == EntryCheck::Good) {
    if (MakeOutputName(session) != kOutputNameFree) {
      WriteText(out, "   Can't save: too popular file name... ;)\n");
      return kNoFatalError;
    }
    WriteText(out, "  ->  %s", session.outputName);
    if (WriteOutputFile(session) != kNoFatalError) return kCantCreate;
    WriteText(out, "\n");
  } else if (check == EntryCheck::BadCrc) {
    WriteText(out, "  error: file fails CRC check\n");
  } else {
    WriteText(out, "  error: %s\n",
              check == EntryCheck::NoMemory ? "no memory to process" : "corrupted data");
  }
  return kNoFatalError;
}

FatalError ReportArchive(Session& session, ReportMode mode, TextOut& out) {
  ListingTotals totals;
  bool archiveLinePrinted = false;
  FatalError result = kNoFatalError;
  for (;;) {
    const StreamResult read = ReadNextEntry(session);
    if (read != kReadDone) {
      result = FatalErrorOf(read);
      break;
    }
    if (!archiveLinePrinted) {
      WriteArchiveLine(out, session.stream);
      archiveLinePrinted = true;
    }
    if (mode == ReportMode::List) {
      WriteListingRow(out, session.entry, totals);
      continue;
    }
    if (TestOrExtractEntry(session, mode, out) == kCantCreate) {
      result = kCantCreate;
      session.errorArgument = session.outputName;
      break;
    }
  }
  if (totals.rowCount > 0) WriteListingTotals(out, totals);
  return result;
}

}  // namespace morvex
