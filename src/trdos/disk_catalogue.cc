// disk_catalogue.cc: the catalogue reader over logical sectors.
#include "trdos/disk_catalogue.h"

#include <algorithm>
#include <cstring>

#include "archive/hobeta_header.h"

namespace morvex {
namespace {

// Files that share sectors are named in a few notes; the rest are counted in one.
constexpr int kOverlapsNamed = 3;

// The sectors a disk image holds up to its end: past the last one that is not missing.
uint64_t SectorsToEnd(const DiskSectors& disk) {
  std::size_t end = disk.states.size();
  while (end > 0 && disk.states[end - 1] == SectorState::Missing) --end;
  return end;
}

bool HasPlaceOnDisk(const uint8_t* entry) { return entry[14] < kTrdSectorsPerTrack; }

// Reads the sectors of `file` from `disk`, counting those cut, missing or damaged.
void ReadFileSectors(const DiskSectors& disk, uint64_t imageSectors, DiskFile& file) {
  file.data.assign(std::size_t{file.sectors} * kSectorSize, 0);
  const uint64_t first = LogicalSector(file.firstTrack, file.firstSector);
  file.offset = first * kSectorSize;
  bool sound = true;
  for (uint32_t i = 0; i < file.sectors; ++i) {
    const uint64_t at = first + i;
    const SectorState state =
        at < imageSectors ? disk.states[static_cast<std::size_t>(at)] : SectorState::Missing;
    sound = sound && state == SectorState::Good;
    if (sound) ++file.soundSectors;
    if (at >= imageSectors || state != SectorState::Good) {
      const bool cut = at >= imageSectors;
      const SectorState bad = cut ? SectorState::Missing : state;
      std::vector<BadSectorRun>& runs = file.badRuns;
      if (!runs.empty() && runs.back().first + runs.back().count == i && runs.back().cut == cut &&
          runs.back().state == bad) {
        ++runs.back().count;
      } else {
        runs.push_back(BadSectorRun{static_cast<uint8_t>(i), 1, bad, cut});
      }
    }
    if (at >= imageSectors) {
      ++file.cutSectors;
      continue;
    }
    if (state == SectorState::Missing) {
      ++file.missingSectors;
      continue;
    }
    if (state == SectorState::Damaged) ++file.damagedSectors;
    std::memcpy(file.data.data() + std::size_t{i} * kSectorSize,
                disk.bytes.data() + static_cast<std::size_t>(at) * kSectorSize, kSectorSize);
  }
}

// Notes the live files that share sectors with one before them.
void NoteOverlaps(DiskCatalogue& catalogue) {
  int overlaps = 0;
  const std::vector<DiskFile>& files = catalogue.files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].deleted || !files[i].onDisk || files[i].sectors == 0) continue;
    const uint64_t start = files[i].offset;
    const uint64_t end = start + uint64_t{files[i].sectors} * kSectorSize;
    for (std::size_t j = 0; j < i; ++j) {
      const DiskFile& before = files[j];
      if (before.deleted || !before.onDisk || before.sectors == 0) continue;
      const uint64_t beforeEnd = before.offset + uint64_t{before.sectors} * kSectorSize;
      if (before.offset >= end || start >= beforeEnd) continue;
      if (++overlaps <= kOverlapsNamed) {
        catalogue.notes.push_back(QuotedTrdosName(files[i].name, files[i].type) +
                                  " shares sectors with " +
                                  QuotedTrdosName(before.name, before.type));
      }
      break;
    }
  }
  if (overlaps > kOverlapsNamed) {
    catalogue.notes.push_back(std::to_string(overlaps - kOverlapsNamed) +
                              " more files share sectors with one before them");
  }
}

}  // namespace

TrdDiskInfo ReadDiskInfo(const uint8_t* sector8) {
  TrdDiskInfo info;
  info.firstFreeSector = sector8[kTrdFirstFreeSectorField];
  info.firstFreeTrack = sector8[kTrdFirstFreeTrackField];
  info.diskType = sector8[kTrdDiskTypeField];
  info.fileCount = sector8[kTrdFileCountField];
  info.freeSectors = ReadLittle16(sector8 + kTrdFreeSectorsField);
  info.trdosId = sector8[kTrdosIdField];
  info.deletedCount = sector8[kTrdDeletedCountField];
  std::copy_n(sector8 + kTrdLabelField, info.label.size(), info.label.begin());
  return info;
}

int ReadDiskCatalogue(const DiskSectors& disk, DiskCatalogue& catalogue) {
  if (disk.states.size() < kTrdCatalogueSectors ||
      disk.bytes.size() < disk.states.size() * std::size_t{kSectorSize}) {
    return kTrdNoCatalogue;
  }
  for (uint32_t sector = 0; sector < kTrdCatalogueSectors; ++sector) {
    if (disk.states[sector] == SectorState::Missing) return kTrdNoCatalogue;
  }
  const uint8_t* track0 = disk.bytes.data();
  DiskCatalogue read;
  read.hasDiskInfo = true;
  read.info = ReadDiskInfo(track0 + kTrdDiskInfoOffset);
  read.imageSectors = SectorsToEnd(disk);
  // Without the identifier, the bytes must still look like a catalogue: a text file or a tape
  // named .trd gives places (byte 14) that no disk has.
  uint32_t entries = 0;
  bool everyPlaceOnDisk = true;
  while (entries < kTrdCatalogueEntries &&
         track0[entries * kTrdCatalogueEntrySize] != kEndOfCatalogue) {
    const uint8_t* entry = track0 + entries * kTrdCatalogueEntrySize;
    if (entry[0] != kDeletedFile && !HasPlaceOnDisk(entry)) everyPlaceOnDisk = false;
    ++entries;
  }
  if (read.info.trdosId != kTrdosIdentifier && !everyPlaceOnDisk) return kTrdNotACatalogue;
  for (uint32_t sector = 0; sector < kTrdCatalogueSectors; ++sector) {
    if (disk.states[sector] == SectorState::Damaged) {
      read.notes.push_back("the catalogue's sector " + std::to_string(sector + 1) +
                           " is damaged; its entries are read as they are");
    }
  }
  for (uint32_t index = 0; index < entries; ++index) {
    const uint8_t* entry = track0 + index * kTrdCatalogueEntrySize;
    DiskFile file;
    LoadCatalogueValues(entry, file);
    file.deleted = entry[0] == kDeletedFile;
    file.onDisk = true;
    file.firstSector = entry[14];
    file.firstTrack = entry[15];
    if (HasPlaceOnDisk(entry)) {
      ReadFileSectors(disk, read.imageSectors, file);
    } else {
      // No disk has a sector 16 or more on a track: nothing of it can be read.
      file.data.assign(std::size_t{file.sectors} * kSectorSize, 0);
      file.missingSectors = file.sectors;
      if (file.sectors > 0) file.badRuns.push_back(BadSectorRun{0, file.sectors});
      if (!file.deleted) {
        read.notes.push_back(QuotedTrdosName(file.name, file.type) + ": its place (track " +
                             std::to_string(file.firstTrack) + ", sector " +
                             std::to_string(file.firstSector) + ") is on no disk");
      }
    }
    read.files.push_back(std::move(file));
  }
  NoteOverlaps(read);
  catalogue = std::move(read);
  return kTrdosOk;
}

std::string SectorTrouble(const DiskFile& file) {
  const std::string of = " of its " + std::to_string(file.sectors) + " sectors";
  std::string text;
  if (file.cutSectors > 0) {
    text = std::to_string(file.cutSectors) + of + (file.cutSectors == 1 ? " lies" : " lie") +
           " past the image's end";
  }
  const auto add = [&](uint8_t count, const char* what) {
    if (count == 0) return;
    text += text.empty() ? std::to_string(count) + of + (count == 1 ? " is " : " are ")
                         : ", " + std::to_string(count) + " ";
    text += what;
  };
  add(file.missingSectors, "missing");
  add(file.damagedSectors, "damaged");
  return text;
}

std::string BadRunText(const BadSectorRun& run) {
  const char* what = run.cut                             ? "past the image's end"
                     : run.state == SectorState::Damaged ? "damaged"
                                                         : "missing";
  return "offset " + std::to_string(uint32_t{run.first} * kSectorSize) + ", " +
         std::to_string(uint32_t{run.count} * kSectorSize) + " bytes " + what;
}

void MoveLiveFiles(DiskCatalogue& catalogue, std::vector<TrdosFile>& files) {
  for (DiskFile& file : catalogue.files) {
    if (file.deleted) continue;
    TrdosFile live;
    static_cast<CatalogueValues&>(live) = file;
    live.data = std::move(file.data);
    files.push_back(std::move(live));
  }
}

void TakeWholeFiles(const DiskCatalogue& catalogue, std::vector<TrdosFile>& files,
                    std::vector<std::string>& leftOut) {
  for (const DiskFile& file : catalogue.files) {
    if (file.deleted) continue;
    if (!IsWholeFile(file)) {
      leftOut.push_back(QuotedTrdosName(file.name, file.type) + ": " + SectorTrouble(file));
      continue;
    }
    TrdosFile whole;
    static_cast<CatalogueValues&>(whole) = file;
    whole.data = file.data;
    files.push_back(std::move(whole));
  }
}

}  // namespace morvex
