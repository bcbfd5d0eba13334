// salvage_reader.cc: the walk over a damaged archive stream: following, searching, accounting.
#include "salvage/salvage_reader.h"

#include <cstring>

#include "archive/entry_buffers.h"
#include "explode/crc32.h"
#include "salvage/entry_plausibility.h"

namespace morvex {
namespace {

using Phase = SalvageReader::Phase;

constexpr uint32_t kNoLimit = 0xFFFFFFFF;

StreamPlace PlaceOf(uint32_t position) {
  const auto volume = static_cast<uint8_t>(position / kMaxFileBytes);
  return {volume, position - VolumeStart(volume)};
}

void Push(SalvageReader& reader, const SalvageEvent& event) {
  const int at = (reader.queueHead + reader.queueCount) % SalvageReader::kQueueSize;
  reader.queue[at] = event;
  reader.decodeWhenHandedOut[at] = false;
  ++reader.queueCount;
}

SkipReason AbsentReason(const VolumeReading& volume) {
  if (volume.state == VolumeState::Missing) return SkipReason::MissingVolume;
  if (volume.state == VolumeState::Read) return SkipReason::CutShort;
  return SkipReason::RefusedVolume;
}

// Reports [accounted, to) as skipped: the present bytes for `reason`, the missing ones for what
// made them missing, one range per volume and kind.
void Account(SalvageReader& reader, uint32_t to, SkipReason reason) {
  const SalvageStream& stream = reader.stream;
  if (to > stream.end) to = stream.end;
  while (reader.accounted < to) {
    const uint32_t from = reader.accounted;
    const auto volume = static_cast<uint8_t>(from / kMaxFileBytes);
    const VolumeReading& reading = stream.volumes[volume];
    const uint32_t start = VolumeStart(volume);
    const uint32_t presentEnd = start + reading.present;
    const uint32_t shareEnd = start + reading.share;
    uint32_t end = to < shareEnd ? to : shareEnd;
    SalvageEvent event;
    event.kind = SalvageEventKind::Skipped;
    if (reading.state == VolumeState::Read && from < presentEnd) {
      if (end > presentEnd) end = presentEnd;
      event.skipped = reason;
    } else {
      event.skipped = AbsentReason(reading);
    }
    event.position = from;
    event.place = PlaceOf(from);
    event.length = end - from;
    Push(reader, event);
    ++reader.counters.skippedRanges;
    reader.counters.skippedBytes += event.length;
    reader.accounted = end;
  }
}

void PushEntry(SalvageReader& reader, SalvageEventKind kind, const EntryInfo& entry,
               uint32_t position, uint32_t end) {
  SalvageEvent event;
  event.kind = kind;
  event.position = position;
  event.place = PlaceOf(position);
  event.length = end - position;
  event.entry = entry;
  if (kind == SalvageEventKind::Recovered) {
    event.data = ExtractedFileData(entry, reader.inputBuffer, reader.outputBuffer,
                                   reader.explode.outputCount);
    event.hasData = true;
    ++reader.counters.recovered;
  }
  Push(reader, event);
  reader.accounted = end;
}

// Pushes a lost entry; `data`, when given, is what its file would carry.
void PushLost(SalvageReader& reader, const EntryInfo& entry, LostReason why, uint32_t position,
              uint32_t end, const ExtractedData* data) {
  PushEntry(reader, SalvageEventKind::Lost, entry, position, end);
  SalvageEvent& event =
      reader.queue[(reader.queueHead + reader.queueCount - 1) % SalvageReader::kQueueSize];
  event.lost = why;
  if (data != nullptr) {
    event.data = *data;
    event.hasData = true;
  }
  ++reader.counters.lost;
}

// The data of an entry that unpacked but failed its CRC check, when damaged entries are kept.
bool DamagedData(const SalvageReader& reader, const EntryInfo& entry, LostReason why,
                 ExtractedData& data) {
  if (!reader.options.keepDamaged || why != LostReason::CrcFailed) return false;
  data =
      ExtractedFileData(entry, reader.inputBuffer, reader.outputBuffer, reader.explode.outputCount);
  return true;
}

// The input buffer as a fresh run has it: zero bytes.
void ResetInput(SalvageReader& reader) {
  std::memset(reader.inputBuffer, 0, reader.inputUsed);
  reader.inputUsed = 0;
}

// Copies an entry's packed data into the input buffer as morvex's reader does: the first
// kEntryBufferSize bytes at most, the bytes after them left as they were.
void ReadPacked(SalvageReader& reader, uint32_t position, uint32_t packedSize) {
  const uint32_t kept = packedSize < kEntryBufferSize ? packedSize : kEntryBufferSize;
  CopyStreamBytes(reader.stream, position, kept, reader.inputBuffer);
  if (kept > reader.inputUsed) reader.inputUsed = kept;
}

// Unpacks and checks the entry whose data are in the input buffer. Returns true when it is good,
// else false with the reason in `why`.
bool CheckEntry(SalvageReader& reader, Host& host, const EntryInfo& entry, LostReason& why) {
  if (entry.method == kStored) {
    why = LostReason::CrcFailed;
    return CheckEntryCrc(reader.inputBuffer, entry.unpackedSize, entry.crc) == CrcCheck::Good;
  }
  const DecodeResult result = ExplodeEntry(reader.explode, host, entry.flags, entry.unpackedSize,
                                           reader.inputBuffer, reader.outputBuffer);
  if (result == DecodeResult::NoMemory) {
    why = LostReason::NoMemory;
    return false;
  }
  if (result != DecodeResult::Finished) {
    why = LostReason::CorruptData;
    return false;
  }
  why = LostReason::CrcFailed;
  return CheckEntryCrc(reader.outputBuffer, entry.unpackedSize, entry.crc) == CrcCheck::Good;
}

// The header tests without the one on the bytes that follow: can these bytes be an entry header
// at all, wherever its data went.
bool Credible(const uint8_t* header, uint32_t tests) {
  return PlausibleEntryHeader(header, kNoLimit, tests);
}

// True when a plausible entry header stands at `position`, its data within the stream.
bool PlausibleAt(const SalvageReader& reader, uint32_t position) {
  const SalvageStream& stream = reader.stream;
  if (position >= stream.end || !IsPresent(stream, position)) return false;
  if (PresentRunEnd(stream, position) - position < kEntryHeaderSize) return false;
  uint8_t header[kEntryHeaderSize];
  CopyStreamBytes(stream, position, kEntryHeaderSize, header);
  return PlausibleEntryHeader(header, stream.end - position - kEntryHeaderSize,
                              reader.options.tests);
}

void StartSearch(SalvageReader& reader, uint32_t from, SkipReason reason) {
  reader.phase = Phase::Search;
  reader.position = from;
  reader.searchReason = reason;
  reader.failedCount = 0;
}

// Reports the good entry at `position` and moves on after it. Where its packed size leads to no
// plausible header, the size may be spoiled upwards (the decoder stops at the unpacked size,
// whatever follows): then only the bytes that the entry used are its own, and the search goes on
// from there, so that an entry hidden by the larger size is still found.
void TakeRecovered(SalvageReader& reader, const EntryInfo& entry, uint32_t position) {
  const SalvageStream& stream = reader.stream;
  const uint32_t end = position + kEntryHeaderSize + entry.packedSize;
  const uint32_t used = entry.method == kStored ? entry.unpackedSize : reader.explode.inputPosition;
  const bool goesOn = end == stream.end || !IsPresent(stream, end) || PlausibleAt(reader, end);
  if (goesOn || used >= entry.packedSize) {
    PushEntry(reader, SalvageEventKind::Recovered, entry, position, end);
    reader.phase = Phase::Follow;
    reader.position = end;
    return;
  }
  const uint32_t usedEnd = position + kEntryHeaderSize + used;
  PushEntry(reader, SalvageEventKind::Recovered, entry, position, usedEnd);
  StartSearch(reader, usedEnd, SkipReason::LeadsNowhere);
}

void HoldLost(SalvageReader& reader, const EntryInfo& entry, LostReason why, uint32_t position,
              uint32_t end) {
  reader.lostPending = true;
  reader.lostEntry = entry;
  reader.lostReason = why;
  reader.lostStart = position;
  reader.lostEnd = end;
  reader.lostHasData = false;
}

// Reports the held lost entry, reaching at most to `limit`.
void ReleaseLost(SalvageReader& reader, uint32_t limit) {
  if (!reader.lostPending) return;
  reader.lostPending = false;
  uint32_t end = reader.lostEnd < limit ? reader.lostEnd : limit;
  if (end > reader.stream.end) end = reader.stream.end;
  PushLost(reader, reader.lostEntry, reader.lostReason, reader.lostStart, end,
           reader.lostHasData ? &reader.lostData : nullptr);
}

// One step of following: the entry at reader.position, read as morvex reads it.
void FollowStep(SalvageReader& reader, Host& host) {
  const SalvageStream& stream = reader.stream;
  const uint32_t position = reader.position;
  if (position >= stream.end) {
    Account(reader, stream.end, SkipReason::BrokenHeader);
    reader.phase = Phase::Done;
    return;
  }
  if (!IsPresent(stream, position)) {
    StartSearch(reader, NextPresent(stream, position), SkipReason::AfterGap);
    return;
  }
  const uint32_t runEnd = PresentRunEnd(stream, position);
  if (runEnd - position < kEntryHeaderSize) {
    StartSearch(reader, position, SkipReason::BrokenHeader);
    return;
  }
  uint8_t header[kEntryHeaderSize];
  CopyStreamBytes(stream, position, kEntryHeaderSize, header);
  EntryInfo entry;
  DescribeEntry(header, entry);
  const uint32_t dataStart = position + kEntryHeaderSize;
  const uint64_t dataEnd = static_cast<uint64_t>(dataStart) + entry.packedSize;
  const bool credible = Credible(header, reader.options.tests);

  if (entry.method != kStored && entry.method != kImplode) {
    // Read and passed over as morvex does, where the stream goes on plausibly after it.
    const bool goesOn =
        dataEnd <= runEnd &&
        (dataEnd == stream.end || PlausibleAt(reader, static_cast<uint32_t>(dataEnd))) &&
        Credible(header, reader.options.tests & ~kTestMethod);
    if (!goesOn) {
      StartSearch(reader, position + 1, SkipReason::BrokenHeader);
      return;
    }
    ReadPacked(reader, dataStart, entry.packedSize);
    PushLost(reader, entry, LostReason::UnknownMethod, position, static_cast<uint32_t>(dataEnd),
             nullptr);
    reader.position = static_cast<uint32_t>(dataEnd);
    return;
  }
  if (dataEnd > runEnd) {
    if (credible) {
      const LostReason why =
          dataEnd > stream.end ? LostReason::StreamEnds : LostReason::DataMissing;
      const uint32_t end = dataEnd > stream.end ? stream.end : static_cast<uint32_t>(dataEnd);
      HoldLost(reader, entry, why, position, end);
    }
    StartSearch(reader, position + 1,
                credible ? SkipReason::LeadsNowhere : SkipReason::BrokenHeader);
    return;
  }

  const auto end = static_cast<uint32_t>(dataEnd);
  ReadPacked(reader, dataStart, entry.packedSize);
  LostReason why = LostReason::CrcFailed;
  if (CheckEntry(reader, host, entry, why)) {
    TakeRecovered(reader, entry, position);
    return;
  }
  // The entry failed. Its packed size is believed where the stream goes on plausibly after it.
  const bool goesOn =
      PlausibleAt(reader, end) || (credible && (end == stream.end || end == runEnd));
  ExtractedData damaged;
  const bool hasData = DamagedData(reader, entry, why, damaged);
  if (goesOn) {
    PushLost(reader, entry, why, position, end, hasData ? &damaged : nullptr);
    reader.position = end;
    return;
  }
  if (credible) {
    HoldLost(reader, entry, why, position, end);
    if (hasData) {
      // The search decodes into the same buffers: the data are kept apart until reported.
      if (damaged.count > 0) std::memcpy(reader.damagedBuffer, damaged.bytes, damaged.count);
      reader.lostData = {reader.damagedBuffer, damaged.count};
      reader.lostHasData = true;
    }
  }
  StartSearch(reader, position + 1, credible ? SkipReason::LeadsNowhere : SkipReason::BrokenHeader);
}

// Tries the candidate at `position`, whose data lie in present bytes, as the first entry of a new
// run. Returns true when it is good (its data then in the buffers).
bool TryCandidate(SalvageReader& reader, Host& host, const uint8_t* header, uint32_t position,
                  EntryInfo& entry) {
  ++reader.counters.candidates;
  DescribeEntry(header, entry);
  ResetInput(reader);
  ReadPacked(reader, position + kEntryHeaderSize, entry.packedSize);
  LostReason why = LostReason::CrcFailed;
  if (CheckEntry(reader, host, entry, why)) return true;
  ++reader.counters.falseCandidates;
  // Kept in case what follows confirms it; the oldest gives way.
  int at = 0;
  for (int i = 0; i < reader.failedCount; ++i) {
    if (reader.failed[i].end > position) reader.failed[at++] = reader.failed[i];
  }
  reader.failedCount = at;
  if (reader.failedCount == SalvageReader::kFailedKept) {
    for (int i = 1; i < reader.failedCount; ++i) reader.failed[i - 1] = reader.failed[i];
    --reader.failedCount;
  }
  reader.failed[reader.failedCount++] = {position, position + kEntryHeaderSize + entry.packedSize,
                                         entry, why};
  return false;
}

// Reports the failed candidates that end exactly at `end` (and those that end where such a one
// begins) as lost, with the skipped ranges before them; the search's reason covers the rest.
void ConfirmFailed(SalvageReader& reader, uint32_t end) {
  int chain[SalvageReader::kFailedKept];
  int length = 0;
  uint32_t want = end;
  for (bool found = true; found && length < SalvageReader::kFailedKept;) {
    found = false;
    for (int i = 0; i < reader.failedCount; ++i) {
      const SalvageReader::FailedCandidate& failed = reader.failed[i];
      if (failed.end == want && failed.position < want && failed.position >= reader.accounted &&
          (!reader.lostPending || failed.position >= reader.lostEnd)) {
        chain[length++] = i;
        want = failed.position;
        found = true;
        break;
      }
    }
  }
  for (int k = length - 1; k >= 0; --k) {
    const SalvageReader::FailedCandidate failed = reader.failed[chain[k]];
    ReleaseLost(reader, failed.position);
    Account(reader, failed.position, reader.searchReason);
    PushLost(reader, failed.entry, failed.why, failed.position, failed.end, nullptr);
    if (reader.options.keepDamaged && failed.why == LostReason::CrcFailed) {
      // Its data were decoded over since; the good entry that confirms it holds the buffers.
      const int at = (reader.queueHead + reader.queueCount - 1) % SalvageReader::kQueueSize;
      reader.decodeWhenHandedOut[at] = true;
    }
    --reader.counters.falseCandidates;
  }
  reader.failedCount = 0;
}

// Decodes a confirmed candidate's data again, into the buffers kept for damaged entries, as its
// search decoded them: its packed bytes in an input buffer otherwise zero.
void DecodeDamaged(SalvageReader& reader, Host& host, SalvageEvent& event) {
  const EntryInfo& entry = event.entry;
  const uint32_t kept = entry.packedSize < kEntryBufferSize ? entry.packedSize : kEntryBufferSize;
  std::memset(reader.damagedInput, 0, kEntryBufferSize);
  CopyStreamBytes(reader.stream, event.position + kEntryHeaderSize, kept, reader.damagedInput);
  uint32_t outputCount = 0;
  if (entry.method != kStored) {
    const DecodeResult result = ExplodeEntry(reader.explode, host, entry.flags, entry.unpackedSize,
                                             reader.damagedInput, reader.damagedBuffer);
    if (result != DecodeResult::Finished) return;  // no memory for the tables this time
    outputCount = reader.explode.outputCount;
  }
  event.data = ExtractedFileData(entry, reader.damagedInput, reader.damagedBuffer, outputCount);
  event.hasData = true;
}

// One step of the search: the run of present bytes from reader.position, up to the first good
// candidate or the run's end.
void SearchStep(SalvageReader& reader, Host& host) {
  const SalvageStream& stream = reader.stream;
  uint32_t from = reader.position;
  if (from < stream.end && !IsPresent(stream, from)) from = NextPresent(stream, from);
  if (from >= stream.end) {
    ReleaseLost(reader, stream.end);
    Account(reader, stream.end, reader.searchReason);
    reader.phase = Phase::Done;
    return;
  }
  const uint32_t runEnd = PresentRunEnd(stream, from);
  uint8_t gathered[kEntryHeaderSize];
  for (uint32_t position = from; runEnd - position >= kEntryHeaderSize; ++position) {
    ++reader.counters.bytesSearched;
    // Inside one volume the header is tested where it lies; across a boundary it is gathered.
    const uint8_t volume = static_cast<uint8_t>(position / kMaxFileBytes);
    const uint32_t offset = position - VolumeStart(volume);
    const VolumeReading& reading = stream.volumes[volume];
    const uint8_t* header = reading.data + offset;
    if (reading.present - offset < kEntryHeaderSize) {
      CopyStreamBytes(stream, position, kEntryHeaderSize, gathered);
      header = gathered;
    }
    const uint32_t bytesAfter = runEnd - position - kEntryHeaderSize;
    if (!PlausibleEntryHeader(header, bytesAfter, reader.options.tests)) continue;
    EntryInfo entry;
    if (!TryCandidate(reader, host, header, position, entry)) continue;
    ConfirmFailed(reader, position);
    ReleaseLost(reader, position);
    Account(reader, position, reader.searchReason);
    TakeRecovered(reader, entry, position);
    return;
  }
  const bool held = reader.lostPending;
  const uint32_t lostEnd = reader.lostEnd;
  ConfirmFailed(reader, runEnd);
  ReleaseLost(reader, runEnd);
  Account(reader, runEnd, reader.searchReason);
  // A lost entry whose data ran over missing bytes says where the next header stands beyond
  // them; the stream is followed from there when a plausible header is found there.
  if (held && lostEnd > runEnd && lostEnd < stream.end && PlausibleAt(reader, lostEnd)) {
    Account(reader, lostEnd, SkipReason::LostEntryData);
    ResetInput(reader);
    reader.phase = Phase::Follow;
    reader.position = lostEnd;
    return;
  }
  StartSearch(reader, runEnd, SkipReason::AfterGap);
}

}  // namespace

EntryFate FateOf(LostReason reason) {
  switch (reason) {
    case LostReason::CorruptData:
      return EntryFate::Corrupted;
    case LostReason::CrcFailed:
      return EntryFate::CrcFailed;
    case LostReason::NoMemory:
      return EntryFate::NoMemory;
    case LostReason::UnknownMethod:
      return EntryFate::UnknownMethod;
    case LostReason::DataMissing:
      return EntryFate::DataMissing;
    case LostReason::StreamEnds:
      break;
  }
  return EntryFate::StreamEnds;
}

SalvageOpen OpenSalvage(SalvageReader& reader, Host& host, const SalvageVolume* volumes,
                        uint8_t count, bool single, const SalvageOptions& options) {
  // The damaged entries' pair is a second pair of entry buffers, the packed data in and the
  // unpacked data out.
  if (!TakeEntryBuffers(host, reader.inputBuffer, reader.outputBuffer) ||
      (options.keepDamaged && !TakeEntryBuffers(host, reader.damagedInput, reader.damagedBuffer))) {
    CloseSalvage(reader, host);
    return SalvageOpen::NoMemory;
  }
  LayOutSalvageStream(volumes, count, single, reader.stream);
  reader.options = options;
  reader.inputUsed = 0;
  reader.counters = SalvageCounters{};
  reader.phase = Phase::Follow;
  reader.position = 0;
  reader.accounted = 0;
  reader.lostPending = false;
  reader.queueHead = 0;
  reader.queueCount = 0;
  return SalvageOpen::Ok;
}

SalvageStep NextSalvageEvent(SalvageReader& reader, Host& host, SalvageEvent& event) {
  while (reader.queueCount == 0 && reader.phase != Phase::Done) {
    if (reader.phase == Phase::Follow) {
      FollowStep(reader, host);
    } else {
      SearchStep(reader, host);
    }
  }
  if (reader.queueCount == 0) return SalvageStep::Done;
  event = reader.queue[reader.queueHead];
  if (reader.decodeWhenHandedOut[reader.queueHead]) DecodeDamaged(reader, host, event);
  reader.queueHead = (reader.queueHead + 1) % SalvageReader::kQueueSize;
  --reader.queueCount;
  return SalvageStep::Event;
}

void CloseSalvage(SalvageReader& reader, Host& host) {
  GiveBackEntryBuffers(host, reader.inputBuffer, reader.outputBuffer);
  GiveBackEntryBuffers(host, reader.damagedInput, reader.damagedBuffer);
  reader.phase = Phase::Done;
  reader.queueCount = 0;
}

}  // namespace morvex
