// salvage_reader.h: brings back what a damaged archive still holds. Walks the stream that
// salvage_volumes lays out, follows it entry by entry as morvex does while it can, and where it
// cannot (missing bytes, a header whose values cannot be right, an entry that fails and leads
// nowhere) searches forward for the next entry whose header is plausible and whose data pass the
// CRC check. Reports, in stream order, every entry recovered, every entry lost and every range
// skipped; writing files and printing reports are the caller's.
//
// Where the stream is followed, entries are read exactly as morvex reads them: the input buffer
// carries what the entries before left in it, so a followed run of an undamaged archive gives the
// entries, and the files, that morvex gives. An entry found by the search starts a new run, read
// as if the archive began with it: the input buffer zero past its packed data, as in a fresh run.
// The sliding window needs no such rule: a match that reaches before an entry's first byte reads
// zero bytes in every entry, the first of a run or not.
#pragma once

#include <cstdint>

#include "archive/entry_fate.h"
#include "archive/entry_header.h"
#include "archive/extracted_file.h"
#include "explode/explode.h"
#include "platform/platform.h"
#include "salvage/salvage_volumes.h"

namespace morvex {

// Why an entry whose header was seen did not come back.
enum class LostReason : uint8_t {
  CorruptData,    // the decoder met an invalid code
  CrcFailed,      // unpacked, but the CRC check fails
  NoMemory,       // no memory for the decoder's tables
  UnknownMethod,  // a method other than stored and imploded
  DataMissing,    // its data run into bytes that are missing (a volume, the end of a cut file)
  StreamEnds,     // its data run past the end of the stream
};

// What became of a lost entry: the failure of the same name.
[[nodiscard]] EntryFate FateOf(LostReason reason);

// Why a range of the stream was passed over.
enum class SkipReason : uint8_t {
  MissingVolume,  // the volume is not there
  RefusedVolume,  // the volume's file cannot be read as one (VolumeRefusal says why)
  CutShort,       // the volume's file ends before its share of the stream
  BrokenHeader,   // the stream reached 22 bytes that cannot be an entry header: searched
  LeadsNowhere,   // an entry failed and its packed size led to no plausible header: searched
  AfterGap,       // searched for the first entry after missing bytes
  LostEntryData,  // the rest of a lost entry's data, after the missing bytes inside it
};

enum class SalvageEventKind : uint8_t { Recovered, Lost, Skipped };

// A place on the stream: a volume and an offset in its share (its file's data part, that is the
// file offset less the 17 header bytes).
struct StreamPlace {
  uint8_t volume = 0;
  uint32_t offset = 0;
};

// One finding, in stream order.
struct SalvageEvent {
  SalvageEventKind kind = SalvageEventKind::Skipped;
  uint32_t position = 0;  // stream position of the entry's header, or of the skipped range
  StreamPlace place;      // the same as a volume and an offset
  uint32_t length = 0;    // stream bytes the event covers (an entry: its header and data)
  // Recovered and Lost: the entry, as morvex describes it.
  EntryInfo entry;
  // Recovered, and Lost for a failed CRC check when damaged entries are kept: the data its file
  // carries (valid until the next call), beside entry.outputHeader.
  ExtractedData data;
  bool hasData = false;
  LostReason lost = LostReason::CrcFailed;    // Lost
  SkipReason skipped = SkipReason::AfterGap;  // Skipped; never crosses a volume boundary
};

// What the search cost, for the report and the benchmark.
struct SalvageCounters {
  uint64_t bytesSearched = 0;    // stream positions that the search tested
  uint64_t candidates = 0;       // of them, headers that passed the cheap tests
  uint64_t falseCandidates = 0;  // candidates whose data then failed (decoded for nothing)
  uint32_t recovered = 0;
  uint32_t lost = 0;
  uint32_t skippedRanges = 0;
  uint64_t skippedBytes = 0;
};

enum class SalvageStep : uint8_t {
  Event,  // `event` holds the next finding
  Done,   // the whole stream has been accounted for
};

enum class SalvageOpen : uint8_t { Ok, NoMemory };

struct SalvageOptions {
  uint32_t tests = 0;  // PlausibilityTest bits of the search: kSalvageTests unless measuring
  // Also hand out the data of entries that unpacked but failed their CRC check (at the cost of
  // two more entry-sized buffers), for a caller that keeps damaged entries apart.
  bool keepDamaged = false;
};

// The reader's state: owned by the caller, opened once per archive.
struct SalvageReader {
  SalvageStream stream;
  SalvageOptions options;
  uint8_t* inputBuffer = nullptr;   // kEntryBufferSize bytes: packed data, as in morvex
  uint8_t* outputBuffer = nullptr;  // kEntryBufferSize bytes: unpacked data
  uint32_t inputUsed = 0;           // input buffer bytes that may be other than zero
  ExplodeState explode;
  SalvageCounters counters;

  // Where the walk stands (positions on the stream).
  enum class Phase : uint8_t { Follow, Search, Done } phase = Phase::Follow;
  uint32_t position = 0;   // Follow: the next header; Search: the next place to test
  uint32_t accounted = 0;  // everything before it has been reported
  SkipReason searchReason = SkipReason::AfterGap;
  // An entry whose data failed or are missing, reported once the search shows how far it goes.
  bool lostPending = false;
  EntryInfo lostEntry;
  LostReason lostReason = LostReason::CrcFailed;
  uint32_t lostStart = 0;
  uint32_t lostEnd = 0;  // where its data would end
  // With options.keepDamaged: the held entry's data, kept from the search's decoding, or the data
  // of a confirmed candidate, decoded again when its event is handed out.
  uint8_t* damagedBuffer = nullptr;  // kEntryBufferSize bytes
  uint8_t* damagedInput = nullptr;   // kEntryBufferSize bytes: that candidate's packed data
  ExtractedData lostData;
  bool lostHasData = false;

  // Candidates of the current search whose data failed: one whose packed size ends exactly where
  // the next good entry begins (or where the present bytes end) was a real entry, and is
  // reported lost. The latest few are kept; those that end behind the search are dropped.
  struct FailedCandidate {
    uint32_t position = 0;
    uint32_t end = 0;
    EntryInfo entry;
    LostReason why = LostReason::CrcFailed;
  };
  static constexpr int kFailedKept = 8;
  FailedCandidate failed[kFailedKept];
  int failedCount = 0;

  // Findings not yet handed out.
  static constexpr int kQueueSize = 64;
  SalvageEvent queue[kQueueSize];
  bool decodeWhenHandedOut[kQueueSize] = {};  // a confirmed candidate's damaged data
  int queueHead = 0;
  int queueCount = 0;
};

// Lays out the `count` volumes (see LayOutSalvageStream) and takes the two entry buffers from the
// host, zero-filled as in a fresh run of morvex (and a second pair with options.keepDamaged).
// Returns Ok, or NoMemory with nothing held.
[[nodiscard]] SalvageOpen OpenSalvage(SalvageReader& reader, Host& host,
                                      const SalvageVolume* volumes, uint8_t count, bool single,
                                      const SalvageOptions& options);

// Moves on to the next finding. Returns Event with `event` filled (its data valid until the next
// call), or Done once every byte of the stream is accounted for, each exactly once, by the
// events handed out.
[[nodiscard]] SalvageStep NextSalvageEvent(SalvageReader& reader, Host& host, SalvageEvent& event);

// Gives the buffers back. Safe on a reader that failed to open or was closed.
void CloseSalvage(SalvageReader& reader, Host& host);

}  // namespace morvex
