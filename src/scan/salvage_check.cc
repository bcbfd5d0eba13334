// salvage_check.cc: one archive through the salvage reader, into morvex-scan's record.
#include "scan/salvage_check.h"

#include <algorithm>
#include <memory>

#include "archive/extracted_file.h"
#include "salvage/entry_plausibility.h"
#include "salvage/salvage_reader.h"
#include "salvage/salvage_words.h"

namespace morvex {
namespace {

std::vector<uint8_t> FileOf(const SalvageEvent& event) {
  std::vector<uint8_t> file(ExtractedFileSize(event.entry));
  CopyExtractedFile(event.entry, event.data, file.data());
  return file;
}

// "NAME.$Z2: read (checksum, cut-short)", "NAME.$Z1: missing", ...
std::string VolumeNote(const std::string& shownAt, const VolumeReading& reading) {
  std::string note = shownAt + ": " + VolumeStateWord(reading.state);
  std::string details = VolumeRefusalWord(reading.refusal);
  for (uint8_t bit = 1; bit != 0 && bit <= kCutShort; bit = static_cast<uint8_t>(bit << 1)) {
    if ((reading.relaxed & bit) == 0) continue;
    if (!details.empty()) details += ", ";
    details += RelaxationWord(bit);
  }
  return details.empty() ? note : note + " (" + details + ")";
}

}  // namespace

void SalvageArchive(Host& host, const std::vector<SalvagePlace>& places, bool single,
                    const CheckOptions& options, CheckedArchive& archive) {
  archive = CheckedArchive{};
  archive.salvaged = true;
  // Places after the last volume found stand for nothing: the set may well have ended before.
  std::size_t last = places.size() < kMaxVolumes ? places.size() : kMaxVolumes;
  while (last > 0 && !places[last - 1].given) --last;
  const auto count = static_cast<uint8_t>(last);
  for (uint8_t k = 0; k < count; ++k) archive.volumeNames.push_back(places[k].shownAt);
  SalvageVolume volumes[kMaxVolumes];
  for (uint8_t k = 0; k < count; ++k) {
    if (places[k].given) {
      // A file with no byte at all still stands in its place: the reader refuses it.
      static constexpr uint8_t kNothing[1] = {0};
      volumes[k] = places[k].bytes.empty()
                       ? SalvageVolume{kNothing, 1}
                       : SalvageVolume{places[k].bytes.data(), places[k].bytes.size()};
    }
  }
  // The reader holds the decoder's window: too large for a worker's stack.
  auto reader = std::make_unique<SalvageReader>();
  SalvageOptions salvageOptions;
  salvageOptions.tests = kSalvageTests;
  salvageOptions.keepDamaged = options.keepDamaged;
  if (OpenSalvage(*reader, host, volumes, count, single, salvageOptions) != SalvageOpen::Ok) {
    archive.fatal = kInsufficientMemory;
    archive.fatalText = FatalText(kInsufficientMemory, nullptr);
    return;
  }
  const SalvageStream& stream = reader->stream;
  SalvageEvent event;
  while (NextSalvageEvent(*reader, host, event) == SalvageStep::Event) {
    const std::string& shownAt = places[event.place.volume].shownAt;
    if (event.kind == SalvageEventKind::Skipped) {
      archive.skipped.push_back(SkippedRange{shownAt, event.place.volume, event.place.offset,
                                             event.length, SkipReasonWord(event.skipped)});
      continue;
    }
    if (!Included(options, event.entry.displayName)) continue;
    CheckedEntry entry;
    Describe(event.entry, entry);
    entry.volume = event.place.volume;
    entry.offset = event.place.offset;
    if (event.kind == SalvageEventKind::Recovered) {
      entry.result = EntryFate::Good;
      if (options.digests) {
        entry.hasSha1 = ComputeSha1(
            event.data.bytes, std::min(event.data.count, event.entry.unpackedSize), entry.sha1);
      }
      if (options.keepFiles) entry.hobetaFile = FileOf(event);
    } else {
      entry.result = FateOf(event.lost);
      if (event.hasData && options.keepFiles) entry.damagedFile = FileOf(event);
    }
    archive.entries.push_back(std::move(entry));
  }
  archive.ownName = stream.ownNameKnown ? stream.ownName : "";
  if (stream.ownNameKnown && places[0].bytes.size() >= archive.ownNameBytes.size()) {
    std::copy_n(places[0].bytes.begin(), archive.ownNameBytes.size(), archive.ownNameBytes.begin());
  }
  for (uint8_t k = 0; k < count; ++k) {
    const VolumeReading& reading = stream.volumes[k];
    if (reading.state == VolumeState::Read) ++archive.volumesOpened;
    if (reading.state != VolumeState::Read || reading.relaxed != 0) {
      archive.volumeNotes.push_back(VolumeNote(places[k].shownAt, reading));
    }
  }
  CloseSalvage(*reader, host);
}

}  // namespace morvex
