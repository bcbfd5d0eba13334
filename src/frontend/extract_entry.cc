// extract_entry.cc: the test-and-extract step of the entry loop.
#include "frontend/extract_entry.h"

#include "archive/fatal_error.h"
#include "explode/crc32.h"
#include "frontend/output_file.h"

namespace morvex {

namespace {

// Takes one entry from its method byte to its finished report line. TestOrExtractEntry turns away
// unknown methods, starts the line, gets a verdict from UnpackAndCheckEntry, then ends the line or
// has the file written. Both work on the shared RunState: the input buffer must already hold the
// entry's packed bytes, and an imploded entry's result stays in the output buffer for the file.
EntryCheck EntryCheckOf(CrcCheck check) {
  return check == CrcCheck::Good ? EntryCheck::Good : EntryCheck::BadCrc;
}

}  // namespace

EntryCheck UnpackAndCheckEntry(RunState& run) {
  const EntryInfo& entry = run.entry;
  if (entry.method == kStored) {
    // Stored bytes are already in their unpacked form, so the CRC runs over the input buffer
    // itself.
    return EntryCheckOf(CheckEntryCrc(run.inputBuffer, entry.unpackedSize, entry.crc));
  }
  const DecodeResult result = ExplodeEntry(run.explode, run.platform, entry.flags,
                                           entry.unpackedSize, run.inputBuffer, run.outputBuffer);
  // The decoder's failures keep their numbers, which no CRC verdict shares.
  if (result != DecodeResult::Finished) return static_cast<EntryCheck>(result);
  return EntryCheckOf(CheckEntryCrc(run.outputBuffer, entry.unpackedSize, entry.crc));
}

int TestOrExtractEntry(RunState& run) {
  Host& platform = run.platform;
  const EntryInfo& entry = run.entry;
  // This has to come first: UnpackAndCheckEntry takes every method other than stored for imploded.
  if (entry.method != kStored && entry.method != kImplode) {
    Print(platform, "Warning: unknown compression method for %s (skipping)\n", entry.displayName);
    return 0;
  }
  if (run.testFlag != 0) {
    Print(platform, "Testing: %s", entry.displayName);
  } else {
    // The blank before Exploding makes both words ten characters wide, so the names line up.
    Print(platform, "%s: %s", entry.method == kStored ? "Extracting" : " Exploding",
          entry.displayName);
  }

  const EntryCheck result = UnpackAndCheckEntry(run);
  if (result != EntryCheck::Good && result != EntryCheck::BadCrc) {
    Print(platform, "  error: %s",
          result == EntryCheck::NoMemory ? "no memory to process" : "corrupted data");
  }

  if (result == EntryCheck::Good && run.testFlag != 0) {
    Print(platform, "   OK\n");
  } else if (result == EntryCheck::Good) {
    if (MakeOutputName(run) != 0) {
      Print(platform, "   Can't save: too popular file name... ;)\n");
      return 0;
    }
    Print(platform, "  ->  %s", run.outputName);
    // The line stays open on failure because the fatal error's text begins with its own line end.
    if (WriteOutputFile(run) != 0) return kCantCreate;
    Print(platform, "\n");
  } else if (result == EntryCheck::BadCrc) {
    Print(platform, "  error: file fails CRC check\n");
  } else {
    Print(platform, "\n");  // the decoder's failure is already on the line
  }
  return 0;
}

}  // namespace morvex
