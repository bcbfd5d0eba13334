// morvex.cc: the C interface of the library: a thin face over the session layer. Each handle
// owns its host (the file system read-only, or the caller's volumes in memory) and its session;
// nothing is shared between handles. No exception leaves this file.
#include "morvex/morvex.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "archive/archive_name.h"
#include "capi/caller_buffer.h"
#include "capi/entry_fields.h"
#include "capi/image_kind.h"
#include "frontend/session.h"
#include "platform/memory_host.h"
#include "platform/system_host.h"
#include "trdos/image_volumes.h"

#ifndef MORVEX_LIBRARY_VERSION
#define MORVEX_LIBRARY_VERSION "unknown"
#endif

struct morvex_archive {
  morvex::SystemHost files{morvex::SystemHost::Signals::LeaveAlone};
  morvex::MemoryHost memory;
  std::optional<morvex::Session> session;
  morvex_result openResult = MORVEX_OK;
  std::string errorText;  // the last fatal error, as morvex words it
  std::string text;       // the last report text
};

namespace morvex {
namespace {

morvex_result FromFatal(FatalError error) { return static_cast<morvex_result>(error); }

// Records the fatal error that ended a read; returns its result.
morvex_result Stopped(morvex_archive& archive, StreamResult result) {
  if (result == kReadEnd) return MORVEX_END;
  const FatalError error = FatalErrorOf(result);
  archive.errorText = FatalText(error, archive.session->errorArgument);
  return FromFatal(error);
}

// Runs `body`, turning a heap that refuses into MORVEX_NO_MEMORY.
template <typename Body>
morvex_result Guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return MORVEX_NO_MEMORY;
  } catch (...) {
    return MORVEX_NO_MEMORY;
  }
}

morvex_result Open(morvex_archive* archive, Host& host, const char* name) {
  archive->session.emplace(host);
  const FatalError opened = OpenArchive(*archive->session, name);
  if (opened != kNoFatalError) {
    archive->openResult = FromFatal(opened);
    archive->errorText = FatalText(opened, archive->session->errorArgument);
  }
  return archive->openResult;
}

// The name to resolve among the caller's volumes when none is given.
const char* NameAmong(const morvex_volume* volumes, std::size_t count) {
  for (const ArchiveMode wanted : {ArchiveMode::Single, ArchiveMode::MultiVolume}) {
    for (std::size_t i = 0; i < count; ++i) {
      if (ModeFromExtension(volumes[i].name) == wanted) {
        return volumes[i].name;
      }
    }
  }
  return volumes[0].name;
}

// Makes entry `index` current and checked, as morvex has it when it extracts the entry.
morvex_result CheckedEntry(morvex_archive& archive, uint32_t index, EntryCheck& check) {
  if (archive.openResult != MORVEX_OK) return archive.openResult;
  Session& session = *archive.session;
  const StreamResult read = SeekEntry(session, index);
  if (read != kReadDone) return Stopped(archive, read);
  check = CheckEntry(session);
  return MORVEX_OK;
}

// The one body of the calls that copy an entry's bytes out: checks the caller's buffer, makes
// entry `index` current and checked, and when its check is good (or a CRC mismatch, with
// `withBadCrc`) copies `sizeOf` bytes with `copy`. Returns the result of the check, or
// MORVEX_BUFFER_TOO_SMALL, or the read's or the arguments' result.
template <typename SizeOf, typename Copy>
morvex_result CopyEntryOut(morvex_archive* archive, uint32_t index, void* buffer,
                           std::size_t capacity, std::size_t* size, bool withBadCrc, SizeOf sizeOf,
                           Copy copy) {
  if (archive == nullptr || !CallerBufferValid(buffer, capacity, size)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  *size = 0;
  return Guarded([&] {
    EntryCheck check = EntryCheck::Good;
    const morvex_result read = CheckedEntry(*archive, index, check);
    if (read != MORVEX_OK) return read;
    const morvex_result checked = EntryResultOf(FateOf(check));
    if (check != EntryCheck::Good && !(withBadCrc && check == EntryCheck::BadCrc)) return checked;
    const Session& session = *archive->session;
    const uint32_t needed = sizeOf(session);
    *size = needed;
    if (capacity < needed) return MORVEX_BUFFER_TOO_SMALL;
    copy(session, static_cast<uint8_t*>(buffer));
    return checked;
  });
}

morvex_result Report(morvex_archive* archive, int flags, const char** text, std::size_t* length,
                     ReportMode mode) {
  if (archive == nullptr || text == nullptr) return MORVEX_INVALID_ARGUMENT;
  const morvex_result result = Guarded([&] {
    archive->text.clear();
    StringOut out(archive->text);
    if ((flags & MORVEX_TEXT_BANNER) != 0) WriteBanner(out);
    if (archive->openResult != MORVEX_OK) {
      out.Write("\nError: ", 8);
      out.Write(archive->errorText.data(), archive->errorText.size());
      out.Write("\n", 1);
      return archive->openResult;
    }
    Session& session = *archive->session;
    RewindArchive(session);
    const FatalError error = ReportArchive(session, mode, out);
    if (error == kNoFatalError) return MORVEX_OK;
    WriteFatalError(out, error, session.errorArgument);
    archive->errorText = FatalText(error, session.errorArgument);
    return FromFatal(error);
  });
  if (result == MORVEX_NO_MEMORY && archive->openResult == MORVEX_OK) archive->text.clear();
  *text = archive->text.c_str();
  if (length != nullptr) *length = archive->text.size();
  return result;
}

}  // namespace
}  // namespace morvex

using namespace morvex;

const char* morvex_version(void) { return MORVEX_LIBRARY_VERSION; }

const char* morvex_result_message(morvex_result result) {
  switch (result) {
    case MORVEX_OK:
      return "no error";
    case MORVEX_CANT_OPEN_ARCHIVE:
      return "can't open archive";
    case MORVEX_INVALID_HOBETA:
      return "invalid Hobeta file";
    case MORVEX_UNEXPECTED_END:
      return "unexpected archive end";
    case MORVEX_MISSING_VOLUME:
      return "probably missing volume";
    case MORVEX_TOO_MANY_VOLUMES:
      return "too long archive (10 volumes max!)";
    case MORVEX_NOT_AN_ARCHIVE:
      return "not a Kelpa archive";
    case MORVEX_NO_MEMORY:
      return "insufficient memory";
    case MORVEX_END:
      return "no such entry: the archive ends before it";
    case MORVEX_UNKNOWN_METHOD:
      return "unknown compression method";
    case MORVEX_CORRUPTED_DATA:
      return "corrupted data";
    case MORVEX_NO_MEMORY_TO_PROCESS:
      return "no memory to process";
    case MORVEX_CRC_MISMATCH:
      return "file fails CRC check";
    case MORVEX_BUFFER_TOO_SMALL:
      return "buffer too small";
    case MORVEX_INVALID_ARGUMENT:
      return "invalid argument";
    case MORVEX_BAD_IMAGE:
      return "not a readable disk image (.trd, .scl, .fdi, .udi or .td0)";
    case MORVEX_IMAGE_FULL:
      return "the files do not fit the disk image";
  }
  return "unknown result";
}

int morvex_volume_of_name(const char* name) {
  if (name == nullptr) return MORVEX_NO_ARCHIVE_NAME;
  switch (ModeFromExtension(name)) {
    case ArchiveMode::Single:
      return MORVEX_SINGLE_ARCHIVE;
    case ArchiveMode::MultiVolume:
      return VolumeDigit(name);
    default:
      return MORVEX_NO_ARCHIVE_NAME;
  }
}

morvex_result morvex_open(const char* name, morvex_archive** archive) {
  if (archive == nullptr) return MORVEX_INVALID_ARGUMENT;
  *archive = nullptr;
  if (name == nullptr) return MORVEX_INVALID_ARGUMENT;
  auto* made = new (std::nothrow) morvex_archive;
  if (made == nullptr) return MORVEX_NO_MEMORY;
  *archive = made;
  return Guarded([&] { return Open(made, made->files, name); });
}

morvex_result morvex_open_memory(const morvex_volume* volumes, size_t count, const char* name,
                                 morvex_archive** archive) {
  if (archive == nullptr) return MORVEX_INVALID_ARGUMENT;
  *archive = nullptr;
  if (count > 0 && volumes == nullptr) return MORVEX_INVALID_ARGUMENT;
  for (std::size_t i = 0; i < count; ++i) {
    if (volumes[i].name == nullptr || (volumes[i].bytes == nullptr && volumes[i].size > 0)) {
      return MORVEX_INVALID_ARGUMENT;
    }
  }
  if (name == nullptr && count == 0) return MORVEX_INVALID_ARGUMENT;
  auto* made = new (std::nothrow) morvex_archive;
  if (made == nullptr) return MORVEX_NO_MEMORY;
  const morvex_result result = Guarded([&] {
    for (std::size_t i = 0; i < count; ++i) {
      MemoryFile file;
      file.name = volumes[i].name;
      if (volumes[i].size > 0)
        file.bytes.assign(volumes[i].bytes, volumes[i].bytes + volumes[i].size);
      made->memory.memoryFiles->push_back(std::move(file));
    }
    return MORVEX_OK;
  });
  if (result != MORVEX_OK) {
    delete made;
    return result;
  }
  *archive = made;
  const char* resolved = name != nullptr ? name : NameAmong(volumes, count);
  return Guarded([&] { return Open(made, made->memory, resolved); });
}

void morvex_close(morvex_archive* archive) {
  if (archive == nullptr) return;
  if (archive->session.has_value()) CloseArchive(*archive->session);
  delete archive;
}

const char* morvex_error_text(const morvex_archive* archive) {
  return archive == nullptr ? "" : archive->errorText.c_str();
}

const char* morvex_archive_name(const morvex_archive* archive) {
  if (archive == nullptr || !archive->session.has_value()) return "";
  return archive->session->stream.ownName;
}

morvex_result morvex_entry_at(morvex_archive* archive, uint32_t index, morvex_entry* entry) {
  if (archive == nullptr || entry == nullptr) return MORVEX_INVALID_ARGUMENT;
  if (archive->openResult != MORVEX_OK) return archive->openResult;
  return Guarded([&] {
    Session& session = *archive->session;
    const StreamResult read = SeekEntry(session, index);
    if (read != kReadDone) return Stopped(*archive, read);
    FillEntryFields(session.entry, index, *entry);
    return MORVEX_OK;
  });
}

morvex_result morvex_unpack(morvex_archive* archive, uint32_t index, void* buffer, size_t capacity,
                            size_t* size) {
  return CopyEntryOut(
      archive, index, buffer, capacity, size, true,
      [](const Session& session) { return session.entry.unpackedSize; },
      [](const Session& session, uint8_t* destination) {
        const EntryInfo& entry = session.entry;
        const uint8_t* bytes = entry.method == kStored ? session.inputBuffer : session.outputBuffer;
        if (entry.unpackedSize > 0) std::memcpy(destination, bytes, entry.unpackedSize);
      });
}

morvex_result morvex_hobeta_file(morvex_archive* archive, uint32_t index, void* buffer,
                                 size_t capacity, size_t* size) {
  return CopyEntryOut(
      archive, index, buffer, capacity, size, false,
      [](const Session& session) { return HobetaFileSize(session.entry); }, CopyHobetaFile);
}

morvex_result morvex_entry_file_name(morvex_archive* archive, uint32_t index, int flags,
                                     char* buffer, size_t capacity, size_t* length) {
  if (archive == nullptr || !CallerBufferValid(buffer, capacity, length)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  if (archive->openResult != MORVEX_OK) return archive->openResult;
  return Guarded([&] {
    Session& session = *archive->session;
    const StreamResult read = SeekEntry(session, index);
    if (read != kReadDone) return Stopped(*archive, read);
    char name[kEntryFileNameSize];
    const FileNameForm form =
        (flags & MORVEX_NAME_RAW) != 0 ? FileNameForm::Raw : FileNameForm::Hobeta;
    const std::size_t written = WriteEntryFileName(session.entry.displayName, form, name);
    *length = written;
    if (capacity < written + 1) return MORVEX_BUFFER_TOO_SMALL;
    std::memcpy(buffer, name, written + 1);
    return MORVEX_OK;
  });
}

morvex_result morvex_listing_text(morvex_archive* archive, int flags, const char** text,
                                  size_t* length) {
  return Report(archive, flags, text, length, ReportMode::List);
}

morvex_result morvex_test_text(morvex_archive* archive, int flags, const char** text,
                               size_t* length) {
  return Report(archive, flags, text, length, ReportMode::Test);
}

namespace {

// The sets of a disk image, read from the caller's bytes.
morvex_result ImageSets(const uint8_t* image, size_t size, morvex_image_kind kind,
                        std::vector<morvex::DiskFile>& files,
                        std::vector<morvex::ImageVolumeSet>& sets) {
  using namespace morvex;
  if (image == nullptr && size > 0) return MORVEX_INVALID_ARGUMENT;
  InputKind diskKind = InputKind::Raw;
  const morvex_result known = DiskKindOf(kind, image, size, diskKind);
  if (known != MORVEX_OK) return known;
  if (ReadImageFiles(image, size, diskKind, files) != kTrdosOk) return MORVEX_BAD_IMAGE;
  sets = GroupVolumeSets(files);
  return MORVEX_OK;
}

}  // namespace

morvex_result morvex_image_archives(const uint8_t* image, size_t size, morvex_image_kind kind,
                                    uint32_t* count) {
  if (count == nullptr) return MORVEX_INVALID_ARGUMENT;
  *count = 0;
  return Guarded([&] {
    std::vector<morvex::DiskFile> files;
    std::vector<morvex::ImageVolumeSet> sets;
    const morvex_result result = ImageSets(image, size, kind, files, sets);
    if (result == MORVEX_OK) *count = static_cast<uint32_t>(sets.size());
    return result;
  });
}

namespace {

// Opens the volumes of a set found on images, `bytes` under `names` (the last name, with no
// bytes of its own, the one to open), as morvex_open_memory opens volumes.
morvex_result OpenSetVolumes(const std::vector<std::string>& names,
                             const std::vector<std::vector<uint8_t>>& bytes,
                             morvex_archive** archive) {
  std::vector<morvex_volume> volumes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    volumes.push_back(morvex_volume{names[i].c_str(), bytes[i].data(), bytes[i].size()});
  }
  return morvex_open_memory(volumes.data(), volumes.size(), names.back().c_str(), archive);
}

}  // namespace

morvex_result morvex_open_image(const uint8_t* image, size_t size, morvex_image_kind kind,
                                uint32_t index, morvex_archive** archive) {
  if (archive == nullptr) return MORVEX_INVALID_ARGUMENT;
  *archive = nullptr;
  std::vector<morvex::DiskFile> files;
  std::vector<morvex::ImageVolumeSet> sets;
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<std::string> names;
  const morvex_result read = Guarded([&] {
    const morvex_result result = ImageSets(image, size, kind, files, sets);
    if (result != MORVEX_OK) return result;
    if (index >= sets.size()) return MORVEX_END;
    const morvex::ImageVolumeSet& set = sets[index];
    const std::string stem = VolumeSetStem(files[set.volumes.front()].name.data());
    // A set that begins with a later volume lacks its volume 0.
    const uint32_t first = set.startsWithLater ? 1 : 0;
    for (uint32_t i = 0; i < set.volumes.size() && first + i < morvex::kMaxVolumes; ++i) {
      names.push_back(VolumeName(stem, static_cast<int>(first + i)));
      bytes.push_back(morvex::HobetaVolumeOf(files[set.volumes[i]]));
    }
    names.push_back(VolumeName(stem, 0));  // the name to open
    return MORVEX_OK;
  });
  if (read != MORVEX_OK) return read;
  return OpenSetVolumes(names, bytes, archive);
}

namespace {

// A set of volumes over several images: each volume as its image and its file there.
struct JoinedSet {
  std::vector<std::pair<std::size_t, uint32_t>> volumes;
  bool startsWithLater = false;
};

// The sets of the images in their order: a set that runs on at the end of one image takes the
// later volumes that open the next.
morvex_result JoinedSets(const morvex_volume* images, size_t count,
                         std::vector<std::vector<morvex::DiskFile>>& files,
                         std::vector<JoinedSet>& joined) {
  if (images == nullptr && count > 0) return MORVEX_INVALID_ARGUMENT;
  bool runsOn = false;
  for (size_t image = 0; image < count; ++image) {
    files.emplace_back();
    std::vector<morvex::ImageVolumeSet> sets;
    const morvex_result result =
        ImageSets(images[image].bytes, images[image].size, MORVEX_IMAGE_AUTO, files.back(), sets);
    if (result != MORVEX_OK) return result;
    for (std::size_t set = 0; set < sets.size(); ++set) {
      const bool continues =
          set == 0 && sets[set].startsWithLater && runsOn && !joined.empty() &&
          joined.back().volumes.size() + sets[set].volumes.size() <= morvex::kMaxVolumes;
      if (!continues) {
        joined.emplace_back();
        joined.back().startsWithLater = sets[set].startsWithLater;
      }
      for (const uint32_t volume : sets[set].volumes)
        joined.back().volumes.emplace_back(image, volume);
    }
    runsOn = !sets.empty() && sets.back().runsOn;
  }
  return MORVEX_OK;
}

}  // namespace

morvex_result morvex_images_archives(const morvex_volume* images, size_t count, uint32_t* sets) {
  if (sets == nullptr) return MORVEX_INVALID_ARGUMENT;
  *sets = 0;
  return Guarded([&] {
    std::vector<std::vector<morvex::DiskFile>> files;
    std::vector<JoinedSet> joined;
    const morvex_result result = JoinedSets(images, count, files, joined);
    if (result == MORVEX_OK) *sets = static_cast<uint32_t>(joined.size());
    return result;
  });
}

morvex_result morvex_open_images(const morvex_volume* images, size_t count, uint32_t index,
                                 morvex_archive** archive) {
  if (archive == nullptr) return MORVEX_INVALID_ARGUMENT;
  *archive = nullptr;
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<std::string> names;
  const morvex_result read = Guarded([&] {
    std::vector<std::vector<morvex::DiskFile>> files;
    std::vector<JoinedSet> joined;
    const morvex_result result = JoinedSets(images, count, files, joined);
    if (result != MORVEX_OK) return result;
    if (index >= joined.size()) return MORVEX_END;
    const JoinedSet& set = joined[index];
    const auto& [firstImage, firstFile] = set.volumes.front();
    const std::string stem = morvex::VolumeSetStem(files[firstImage][firstFile].name.data());
    const uint32_t first = set.startsWithLater ? 1 : 0;
    for (uint32_t i = 0; i < set.volumes.size() && first + i < morvex::kMaxVolumes; ++i) {
      const auto& [image, file] = set.volumes[i];
      names.push_back(morvex::VolumeName(stem, static_cast<int>(first + i)));
      bytes.push_back(morvex::HobetaVolumeOf(files[image][file]));
    }
    names.push_back(morvex::VolumeName(stem, 0));
    return MORVEX_OK;
  });
  if (read != MORVEX_OK) return read;
  return OpenSetVolumes(names, bytes, archive);
}
