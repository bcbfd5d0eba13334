// salvage.cc: the C interface's salvage iterator, a thin face over the salvage reader. Each
// handle owns copies of the caller's volumes, its reader and the heap it takes its buffers
// from; nothing is shared between handles. No exception leaves this file.
#include <cstring>
#include <new>
#include <vector>

#include "archive/archive_name.h"
#include "archive/extracted_file.h"
#include "capi/entry_fields.h"
#include "morvex/morvex.h"
#include "platform/memory_host.h"
#include "salvage/entry_plausibility.h"
#include "salvage/salvage_reader.h"
#include "salvage/salvage_words.h"

struct morvex_salvage {
  morvex::MemoryHost heap;  // the reader's buffers and the decoder's tables; no files
  std::vector<uint8_t> volumes[morvex::kMaxVolumes];  // by place; empty: missing
  uint8_t places = 0;                                 // 1 for NAME.$Z, else the last digit + 1
  bool single = false;
  morvex::SalvageReader reader;
  bool opened = false;
  std::vector<uint8_t> file;  // the current finding's Hobeta file
  uint32_t entries = 0;       // recovered and lost entries handed out
};

namespace morvex {
namespace {

morvex_finding_reason ReasonOf(const SalvageEvent& event) {
  if (event.kind == SalvageEventKind::Recovered) return MORVEX_REASON_NONE;
  if (event.kind == SalvageEventKind::Lost) return LostReasonOf(FateOf(event.lost));
  return static_cast<morvex_finding_reason>(MORVEX_SKIPPED_MISSING_VOLUME +
                                            static_cast<int>(event.skipped));
}
static_assert(static_cast<int>(SkipReason::LostEntryData) ==
              MORVEX_SKIPPED_LOST_ENTRY_DATA - MORVEX_SKIPPED_MISSING_VOLUME);

// Puts the caller's volumes in their places. Returns MORVEX_OK or MORVEX_INVALID_ARGUMENT.
morvex_result Place(morvex_salvage& salvage, const morvex_volume* volumes, std::size_t count) {
  int single = -1;
  bool taken[kMaxVolumes] = {};
  for (std::size_t i = 0; i < count; ++i) {
    const char* name = volumes[i].name;
    const ArchiveMode mode = ModeFromExtension(name);
    if (mode == ArchiveMode::Single) {
      if (single >= 0) return MORVEX_INVALID_ARGUMENT;
      single = static_cast<int>(i);
    } else if (mode == ArchiveMode::MultiVolume) {
      const int place = VolumeDigit(name);
      if (taken[place]) return MORVEX_INVALID_ARGUMENT;
      taken[place] = true;
    } else {
      return MORVEX_INVALID_ARGUMENT;
    }
  }
  // NAME.$Z is an archive of its own: numbered volumes beside it are another set's.
  for (std::size_t i = 0; i < count; ++i) {
    const bool isSingle = single >= 0;
    if (isSingle && static_cast<int>(i) != single) continue;
    const int place = isSingle ? 0 : VolumeDigit(volumes[i].name);
    std::vector<uint8_t>& bytes = salvage.volumes[place];
    // An empty file still stands in its place: as one byte, which the reader refuses for having
    // no data part.
    if (volumes[i].size == 0) {
      bytes.assign(1, 0);
    } else {
      bytes.assign(volumes[i].bytes, volumes[i].bytes + volumes[i].size);
    }
    if (place + 1 > salvage.places) salvage.places = static_cast<uint8_t>(place + 1);
  }
  salvage.single = single >= 0;
  return MORVEX_OK;
}

}  // namespace
}  // namespace morvex

using namespace morvex;

morvex_result morvex_salvage_open(const morvex_volume* volumes, size_t count, int flags,
                                  morvex_salvage** salvage) {
  if (salvage == nullptr) return MORVEX_INVALID_ARGUMENT;
  *salvage = nullptr;
  if (count > 0 && volumes == nullptr) return MORVEX_INVALID_ARGUMENT;
  for (std::size_t i = 0; i < count; ++i) {
    if (volumes[i].name == nullptr || (volumes[i].bytes == nullptr && volumes[i].size > 0)) {
      return MORVEX_INVALID_ARGUMENT;
    }
  }
  auto* made = new (std::nothrow) morvex_salvage;
  if (made == nullptr) return MORVEX_NO_MEMORY;
  morvex_result result = MORVEX_OK;
  try {
    result = Place(*made, volumes, count);
  } catch (...) {
    result = MORVEX_NO_MEMORY;
  }
  if (result == MORVEX_OK) {
    SalvageVolume placed[kMaxVolumes];
    for (uint8_t k = 0; k < made->places; ++k) {
      if (!made->volumes[k].empty()) placed[k] = {made->volumes[k].data(), made->volumes[k].size()};
    }
    SalvageOptions options;
    options.tests = kSalvageTests;
    options.keepDamaged = (flags & MORVEX_SALVAGE_KEEP_DAMAGED) != 0;
    if (OpenSalvage(made->reader, made->heap, placed, made->places, made->single, options) !=
        SalvageOpen::Ok) {
      result = MORVEX_NO_MEMORY;
    }
  }
  if (result != MORVEX_OK) {
    delete made;
    return result;
  }
  made->opened = true;
  *salvage = made;
  return MORVEX_OK;
}

morvex_result morvex_salvage_next(morvex_salvage* salvage, morvex_finding* finding) {
  if (salvage == nullptr || finding == nullptr) return MORVEX_INVALID_ARGUMENT;
  *finding = morvex_finding{};
  SalvageEvent event;
  if (NextSalvageEvent(salvage->reader, salvage->heap, event) != SalvageStep::Event) {
    return MORVEX_END;
  }
  finding->kind = event.kind == SalvageEventKind::Recovered ? MORVEX_FINDING_RECOVERED
                  : event.kind == SalvageEventKind::Lost    ? MORVEX_FINDING_LOST
                                                            : MORVEX_FINDING_SKIPPED;
  finding->reason = ReasonOf(event);
  finding->volume = event.place.volume;
  finding->offset = event.place.offset;
  finding->length = event.length;
  if (event.kind == SalvageEventKind::Skipped) return MORVEX_OK;
  FillEntryFields(event.entry, salvage->entries++, finding->entry);
  if (event.hasData) {
    try {
      salvage->file.resize(ExtractedFileSize(event.entry));
    } catch (...) {
      return MORVEX_NO_MEMORY;
    }
    CopyExtractedFile(event.entry, event.data, salvage->file.data());
    finding->file = salvage->file.data();
    finding->file_size = salvage->file.size();
  }
  return MORVEX_OK;
}

const char* morvex_salvage_archive_name(const morvex_salvage* salvage) {
  if (salvage == nullptr || !salvage->reader.stream.ownNameKnown) return "";
  return salvage->reader.stream.ownName;
}

static_assert(static_cast<int>(LostReason::StreamEnds) ==
              MORVEX_LOST_STREAM_ENDS - MORVEX_LOST_CORRUPTED_DATA);

const char* morvex_finding_reason_word(morvex_finding_reason reason) {
  if (reason >= MORVEX_LOST_CORRUPTED_DATA && reason <= MORVEX_LOST_STREAM_ENDS) {
    return LostReasonWord(static_cast<LostReason>(reason - MORVEX_LOST_CORRUPTED_DATA));
  }
  if (reason >= MORVEX_SKIPPED_MISSING_VOLUME && reason <= MORVEX_SKIPPED_LOST_ENTRY_DATA) {
    return SkipReasonWord(static_cast<SkipReason>(reason - MORVEX_SKIPPED_MISSING_VOLUME));
  }
  return "";
}

void morvex_salvage_close(morvex_salvage* salvage) {
  if (salvage == nullptr) return;
  if (salvage->opened) CloseSalvage(salvage->reader, salvage->heap);
  delete salvage;
}
