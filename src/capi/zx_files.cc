// zx_files.cc: the C interface's renderers (screens, BASIC listings, text and hex dumps) and disk
// images (the .trd and .scl that morvex-image writes of an archive, and the archives found on
// one). Built on the interface's own archive functions, the renderers and the TR-DOS formats.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/hobeta_header.h"
#include "morvex/morvex.h"
#include "trdos/hobeta_file.h"
#include "trdos/scl_container.h"
#include "trdos/scl_writer.h"
#include "trdos/trd_image.h"
#include "trdos/trd_writer.h"
#include "zxfiles/file_preview.h"
#include "zxfiles/screen_image.h"

namespace morvex {
namespace {

// Copies `length` bytes and a NUL to the caller's buffer when they fit.
morvex_result GiveText(const char* text, std::size_t length, char* buffer, std::size_t capacity,
                       std::size_t* size) {
  *size = length;
  if (buffer == nullptr || capacity < length + 1) return MORVEX_BUFFER_TOO_SMALL;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return MORVEX_OK;
}

ZxFile FromC(const morvex_zx_file& file) {
  ZxFile result;
  result.type = file.type;
  result.start = file.start;
  result.length = file.length;
  result.hasCatalogue = file.has_catalogue != 0;
  result.data = file.data;
  result.size = file.data == nullptr ? 0 : file.size;
  return result;
}

// The archives of an image: for each, the names and bytes of its volumes as Hobeta files.
struct ImageArchive {
  std::string name;  // what morvex is given: NAME.$Z or NAME.$Z0
  std::vector<std::string> volumeNames;
  std::vector<std::vector<uint8_t>> volumes;
};

bool HeaderMatches(const TrdosFile& file, uint32_t offset, const char* marker, uint32_t size) {
  uint8_t header[kHobetaHeaderSize];
  WriteHobetaHeader(file, header);
  return std::memcmp(header + offset, marker, size) == 0;
}

bool IsVolume(const TrdosFile& file) {
  return HeaderMatches(file, kFirstVolumeMarkerOffset, kFirstVolumeMarker, kFirstVolumeMarkerSize);
}

bool IsLaterVolume(const TrdosFile& file) {
  return HeaderMatches(file, 0, kLaterVolumeMarker, kLaterVolumeMarkerSize);
}

std::vector<uint8_t> HobetaOf(const TrdosFile& file) {
  std::vector<uint8_t> bytes(kHobetaHeaderSize + file.sectors * kSectorSize);
  WriteHobetaHeader(file, bytes.data());
  CopyFileSectors(file, bytes.data() + kHobetaHeaderSize);
  return bytes;
}

// The archive's file name from its TR-DOS name: blanks at the end dropped, bytes that a name
// cannot hold as '_'.
std::string FileNameOf(const TrdosFile& file) {
  std::string name(file.name.begin(), file.name.end());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7E || c == '/' || c == '\\') c = '_';
  }
  return name.empty() ? std::string("ARCHIVE") : name;
}

// Reads the image and groups its volumes into archives. Returns false when it cannot be read.
bool ReadImageArchives(const void* bytes, std::size_t size, morvex_image_format format,
                       std::vector<ImageArchive>& archives) {
  std::vector<TrdosFile> files;
  const auto* data = static_cast<const uint8_t*>(bytes);
  TrdDiskInfo disk;
  const int result = format == MORVEX_IMAGE_SCL ? ReadSclContainer(data, size, files)
                                                : ReadTrdImage(data, size, files, disk);
  if (result != kTrdosOk) return false;
  for (std::size_t first = 0; first < files.size(); ++first) {
    if (!IsVolume(files[first]) || IsLaterVolume(files[first])) continue;
    std::size_t last = first;
    while (last + 1 < files.size() && last - first + 1 < kMaxVolumes &&
           files[last].length == kMaxFileBytes && IsLaterVolume(files[last + 1])) {
      ++last;
    }
    ImageArchive archive;
    std::string base = FileNameOf(files[first]);
    // Two archives of one name on an image stay apart.
    while (std::any_of(archives.begin(), archives.end(), [&base](const ImageArchive& other) {
      return other.name.rfind(base + ".$Z", 0) == 0;
    })) {
      base += '_';
    }
    for (std::size_t volume = first; volume <= last; ++volume) {
      archive.volumeNames.push_back(
          base + ".$Z" + (last == first ? std::string() : std::to_string(volume - first)));
      archive.volumes.push_back(HobetaOf(files[volume]));
    }
    archive.name = archive.volumeNames.front();
    archives.push_back(std::move(archive));
    first = last;
  }
  return true;
}

}  // namespace
}  // namespace morvex

using morvex::kHobetaHeaderSize;
using morvex::kSectorSize;

morvex_result morvex_zx_file_from_hobeta(const void* bytes, size_t size, morvex_zx_file* file) {
  if ((bytes == nullptr && size > 0) || file == nullptr) return MORVEX_INVALID_ARGUMENT;
  const auto* data = static_cast<const uint8_t*>(bytes);
  if (size < kHobetaHeaderSize || morvex::HobetaChecksum(data) != morvex::ReadLittle16(data + 15) ||
      data[13] != 0 || size != kHobetaHeaderSize + data[14] * std::size_t{kSectorSize}) {
    return MORVEX_INVALID_HOBETA;
  }
  file->type = data[8];
  file->start = morvex::ReadLittle16(data + 9);
  file->length = morvex::ReadLittle16(data + 11);
  file->has_catalogue = 1;
  file->data = data + kHobetaHeaderSize;
  file->size = size - kHobetaHeaderSize;
  return MORVEX_OK;
}

morvex_view morvex_view_of(const morvex_zx_file* file) {
  if (file == nullptr) return MORVEX_VIEW_HEX;
  return static_cast<morvex_view>(morvex::ChoosePreview(morvex::FromC(*file)));
}

morvex_result morvex_view_text(const morvex_zx_file* file, morvex_view view, char* buffer,
                               size_t capacity, size_t* size) {
  if (file == nullptr || size == nullptr || view < MORVEX_VIEW_SCREEN || view > MORVEX_VIEW_HEX) {
    return MORVEX_INVALID_ARGUMENT;
  }
  const morvex::ZxFile zx = morvex::FromC(*file);
  const auto kind = static_cast<morvex::PreviewKind>(view);
  // The text straight into the caller's buffer, leaving room for the NUL.
  morvex::TextSink sink{buffer, buffer == nullptr || capacity == 0 ? 0 : capacity - 1};
  morvex::WritePreviewText(zx, kind, sink);
  *size = sink.length;
  if (buffer == nullptr || sink.length + 1 > capacity) return MORVEX_BUFFER_TOO_SMALL;
  buffer[sink.length] = '\0';
  return MORVEX_OK;
}

morvex_result morvex_render_screen(const void* screen, size_t size, int flash_phase, int scale,
                                   uint8_t* rgba, size_t capacity, size_t* needed) {
  if ((screen == nullptr && size > 0) || needed == nullptr || scale < 1 || scale > 8 ||
      (flash_phase != 0 && flash_phase != 1)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  const auto factor = static_cast<std::size_t>(scale);
  *needed = morvex::kScreenPixels * factor * factor * 4;
  if (rgba == nullptr || capacity < *needed) return MORVEX_BUFFER_TOO_SMALL;
  morvex::RenderScreenRgba(static_cast<const uint8_t*>(screen), size, flash_phase, scale, rgba);
  return MORVEX_OK;
}

int morvex_screen_flashes(const void* screen, size_t size) {
  if (screen == nullptr) return 0;
  return morvex::ScreenHasFlash(static_cast<const uint8_t*>(screen), size) ? 1 : 0;
}

void morvex_palette(uint8_t rgb[48]) {
  if (rgb == nullptr) return;
  for (int index = 0; index < 16; ++index) {
    const morvex::PaletteColour colour = morvex::SpectrumColour(index);
    rgb[index * 3] = colour.red;
    rgb[index * 3 + 1] = colour.green;
    rgb[index * 3 + 2] = colour.blue;
  }
}

morvex_result morvex_entries_image(morvex_archive* archive, morvex_image_format format,
                                   void* buffer, size_t capacity, size_t* size) {
  if (archive == nullptr || size == nullptr ||
      (format != MORVEX_IMAGE_TRD && format != MORVEX_IMAGE_SCL)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  try {
    std::vector<morvex::TrdosFile> files;
    std::vector<uint8_t> hobeta(kHobetaHeaderSize + morvex::kMaxFileBytes);
    morvex_entry entry;
    morvex_result result = MORVEX_OK;
    uint32_t index = 0;
    for (; (result = morvex_entry_at(archive, index, &entry)) == MORVEX_OK; ++index) {
      std::size_t length = 0;
      if (morvex_hobeta_file(archive, index, hobeta.data(), hobeta.size(), &length) != MORVEX_OK) {
        continue;  // an entry that fails is left out, as morvex-image leaves it out
      }
      morvex::TrdosFile file;
      if (morvex::ReadHobetaFile(hobeta.data(), length, file) == morvex::kTrdosOk) {
        files.push_back(std::move(file));
      }
    }
    if (index == 0 && result != MORVEX_END) return result;
    std::vector<uint8_t> image;
    if (format == MORVEX_IMAGE_SCL) {
      if (morvex::BuildSclContainer(files, image) != morvex::kSclWritten) return MORVEX_IMAGE_FULL;
    } else {
      std::array<uint8_t, morvex::kTrdosNameSize> label;
      label.fill(' ');
      const char* own = morvex_archive_name(archive);
      for (std::size_t i = 0; i < label.size() && own[i] != '\0'; ++i) {
        label[i] = static_cast<uint8_t>(own[i]);
      }
      if (morvex::BuildTrdImage(files, label, image) != morvex::kTrdWritten) {
        return MORVEX_IMAGE_FULL;
      }
    }
    *size = image.size();
    if (buffer == nullptr || capacity < image.size()) return MORVEX_BUFFER_TOO_SMALL;
    std::memcpy(buffer, image.data(), image.size());
    return MORVEX_OK;
  } catch (const std::bad_alloc&) {
    return MORVEX_NO_MEMORY;
  }
}

morvex_result morvex_open_image(const void* bytes, size_t size, morvex_image_format format,
                                uint32_t which, uint32_t* count, morvex_archive** archive) {
  if ((bytes == nullptr && size > 0) || count == nullptr || archive == nullptr ||
      (format != MORVEX_IMAGE_TRD && format != MORVEX_IMAGE_SCL)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  *archive = nullptr;
  *count = 0;
  try {
    std::vector<morvex::ImageArchive> archives;
    if (!morvex::ReadImageArchives(bytes, size, format, archives)) return MORVEX_INVALID_IMAGE;
    *count = static_cast<uint32_t>(archives.size());
    if (which >= archives.size()) return MORVEX_END;
    const morvex::ImageArchive& chosen = archives[which];
    std::vector<morvex_volume> volumes;
    for (std::size_t i = 0; i < chosen.volumes.size(); ++i) {
      volumes.push_back(
          {chosen.volumeNames[i].c_str(), chosen.volumes[i].data(), chosen.volumes[i].size()});
    }
    return morvex_open_memory(volumes.data(), volumes.size(), chosen.name.c_str(), archive);
  } catch (const std::bad_alloc&) {
    return MORVEX_NO_MEMORY;
  }
}

morvex_result morvex_image_archive_name(const void* bytes, size_t size, morvex_image_format format,
                                        uint32_t which, char* buffer, size_t capacity,
                                        size_t* length) {
  if ((bytes == nullptr && size > 0) || length == nullptr ||
      (format != MORVEX_IMAGE_TRD && format != MORVEX_IMAGE_SCL)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  try {
    std::vector<morvex::ImageArchive> archives;
    if (!morvex::ReadImageArchives(bytes, size, format, archives)) return MORVEX_INVALID_IMAGE;
    if (which >= archives.size()) return MORVEX_END;
    const std::string& name = archives[which].name;
    return morvex::GiveText(name.data(), name.size(), buffer, capacity, length);
  } catch (const std::bad_alloc&) {
    return MORVEX_NO_MEMORY;
  }
}
