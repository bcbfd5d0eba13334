// salvage_words.cc: the words of the salvage reader's findings.
#include "salvage/salvage_words.h"

namespace morvex {

// Gives each salvage enum value its fixed word through a plain switch. The switches over enum
// classes have no default, so a compiler that warns of unhandled enumerators can point at a value
// without a word; the return after them yields "" for a value outside the list. The results are
// string literals, so callers may keep the pointers and must not free them.
const char* FindingWord(SalvageEventKind kind) {
  switch (kind) {
    case SalvageEventKind::Recovered:
      return "recovered";
    case SalvageEventKind::Lost:
      return "lost";
    case SalvageEventKind::Skipped:
      return "skipped";
  }
  return "";
}

const char* LostReasonWord(LostReason reason) {
  switch (reason) {
    case LostReason::CorruptData:
      return "corrupted-data";
    case LostReason::CrcFailed:
      return "crc-mismatch";
    case LostReason::NoMemory:
      return "no-memory";
    case LostReason::UnknownMethod:
      return "unknown-method";
    case LostReason::DataMissing:
      return "data-missing";
    case LostReason::StreamEnds:
      return "stream-ends";
  }
  return "";
}

const char* SkipReasonWord(SkipReason reason) {
  switch (reason) {
    case SkipReason::MissingVolume:
      return "missing-volume";
    case SkipReason::RefusedVolume:
      return "refused-volume";
    case SkipReason::CutShort:
      return "cut-short";
    case SkipReason::BrokenHeader:
      return "broken-header";
    case SkipReason::LeadsNowhere:
      return "leads-nowhere";
    case SkipReason::AfterGap:
      return "after-gap";
    case SkipReason::LostEntryData:
      return "lost-entry-data";
  }
  return "";
}

const char* VolumeStateWord(VolumeState state) {
  switch (state) {
    case VolumeState::Missing:
      return "missing";
    case VolumeState::Refused:
      return "refused";
    case VolumeState::Read:
      return "read";
    case VolumeState::Ignored:
      return "ignored";
  }
  return "";
}

const char* VolumeRefusalWord(VolumeRefusal refusal) {
  switch (refusal) {
    // None shares its empty word with unknown values, so "" alone does not tell the two apart.
    case VolumeRefusal::None:
      return "";
    case VolumeRefusal::NoData:
      return "no-data";
    case VolumeRefusal::TooLong:
      return "too-long";
    case VolumeRefusal::FirstVolumeCopy:
      return "first-volume-copy";
  }
  return "";
}

// Takes exactly one bit, not the whole `relaxed` mask: kSizeRelaxed and kChecksumRelaxed together
// make 3, which matches no case and gives "". A caller has to test the bits one at a time. The
// parameter is a plain integer, hence the default.
const char* RelaxationWord(uint8_t bit) {
  switch (bit) {
    case kSizeRelaxed:
      return "size";
    case kChecksumRelaxed:
      return "checksum";
    case kSectorFieldRelaxed:
      return "sector-field";
    case kLengthRelaxed:
      return "length";
    case kMarkerRelaxed:
      return "marker";
    case kCutShort:
      return "cut-short";
    default:
      return "";
  }
}

}  // namespace morvex
