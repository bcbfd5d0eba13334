// salvage_words.h: the stable words that reports, JSON and the C API use for the salvage
// reader's findings and volume readings. One word per value, never changed once published.
#pragma once

#include <cstdint>

#include "salvage/salvage_reader.h"
#include "salvage/salvage_volumes.h"

namespace morvex {

// "recovered", "lost", "skipped".
[[nodiscard]] const char* FindingWord(SalvageEventKind kind);

// "corrupted-data", "crc-mismatch", "no-memory", "unknown-method", "data-missing",
// "stream-ends".
[[nodiscard]] const char* LostReasonWord(LostReason reason);

// "missing-volume", "refused-volume", "cut-short", "broken-header", "leads-nowhere",
// "after-gap", "lost-entry-data".
[[nodiscard]] const char* SkipReasonWord(SkipReason reason);

// "missing", "refused", "read", "ignored".
[[nodiscard]] const char* VolumeStateWord(VolumeState state);

// "", "no-data", "too-long", "first-volume-copy".
[[nodiscard]] const char* VolumeRefusalWord(VolumeRefusal refusal);

// The word of one VolumeRelaxation bit: "size", "checksum", "sector-field", "length", "marker",
// "cut-short"; "" for anything else.
[[nodiscard]] const char* RelaxationWord(uint8_t bit);

}  // namespace morvex
