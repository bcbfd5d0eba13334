// disk_image.cc: the C interface's plain disk images: one image read through the registry, its
// catalogue's files handed out one by one with their bytes. No exception leaves this file.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "archive/printable.h"
#include "capi/caller_buffer.h"
#include "capi/image_kind.h"
#include "frontend/session.h"
#include "morvex/morvex.h"
#include "trdos/image_volumes.h"

struct morvex_image {
  morvex::InputKind kind = morvex::InputKind::Raw;
  morvex::DiskCatalogue catalogue;
  std::string label;
};

morvex_result morvex_image_open(const uint8_t* bytes, size_t size, morvex_image_kind kind,
                                morvex_image** image) {
  using namespace morvex;
  if (image == nullptr || (bytes == nullptr && size > 0)) return MORVEX_INVALID_ARGUMENT;
  *image = nullptr;
  try {
    InputKind diskKind = InputKind::Raw;
    const morvex_result known = DiskKindOf(kind, bytes, size, diskKind);
    if (known != MORVEX_OK) return known;
    auto made = std::make_unique<morvex_image>();
    made->kind = diskKind;
    if (ReadImageCatalogue(diskKind, bytes, size, made->catalogue) != kTrdosOk) {
      return MORVEX_BAD_IMAGE;
    }
    if (made->catalogue.hasDiskInfo) {
      for (const uint8_t byte : made->catalogue.info.label) made->label += ArchivePrintable(byte);
    }
    *image = made.release();
    return MORVEX_OK;
  } catch (const std::bad_alloc&) {
    return MORVEX_NO_MEMORY;
  }
}

morvex_image_kind morvex_image_kind_read(const morvex_image* image) {
  return image == nullptr ? MORVEX_IMAGE_AUTO : morvex::ApiKindOf(image->kind);
}

uint32_t morvex_image_file_count(const morvex_image* image) {
  return image == nullptr ? 0 : static_cast<uint32_t>(image->catalogue.files.size());
}

const char* morvex_image_label(const morvex_image* image) {
  return image == nullptr ? "" : image->label.c_str();
}

morvex_result morvex_image_file_at(const morvex_image* image, uint32_t index,
                                   morvex_image_file* file) {
  if (image == nullptr || file == nullptr) return MORVEX_INVALID_ARGUMENT;
  if (index >= image->catalogue.files.size()) return MORVEX_END;
  const morvex::DiskFile& read = image->catalogue.files[index];
  morvex_image_file out{};
  out.index = index;
  for (std::size_t i = 0; i < read.name.size(); ++i) {
    out.display_name[i] = morvex::ArchivePrintable(read.name[i]);
  }
  out.display_name[8] = ' ';
  out.display_name[9] = morvex::ArchivePrintable(read.type);
  std::copy(read.name.begin(), read.name.end(), out.name);
  out.type = read.type;
  out.start = read.start;
  out.length = read.length;
  out.sectors = read.sectors;
  out.first_sector = read.onDisk ? read.firstSector : 0;
  out.first_track = read.onDisk ? read.firstTrack : 0;
  out.on_disk = read.onDisk ? 1 : 0;
  out.offset = read.offset;
  out.flags = (read.deleted ? MORVEX_FILE_DELETED : 0) |
              (read.cutSectors > 0 ? MORVEX_FILE_CUT : 0) |
              (read.missingSectors + read.damagedSectors > 0 ? MORVEX_FILE_DAMAGED : 0);
  out.cut_sectors = read.cutSectors;
  out.missing_sectors = read.missingSectors;
  out.damaged_sectors = read.damagedSectors;
  *file = out;
  return MORVEX_OK;
}

morvex_result morvex_image_file_bytes(const morvex_image* image, uint32_t index, int flags,
                                      void* buffer, size_t capacity, size_t* size) {
  if (image == nullptr || !morvex::CallerBufferValid(buffer, capacity, size)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  *size = 0;
  if (index >= image->catalogue.files.size()) return MORVEX_END;
  try {
    const morvex::DiskFile& file = image->catalogue.files[index];
    const std::vector<uint8_t> hobeta = (flags & MORVEX_IMAGE_FILE_HOBETA) != 0
                                            ? morvex::HobetaVolumeOf(file)
                                            : std::vector<uint8_t>();
    const std::vector<uint8_t>& bytes =
        (flags & MORVEX_IMAGE_FILE_HOBETA) != 0 ? hobeta : file.data;
    *size = bytes.size();
    if (capacity < bytes.size()) return MORVEX_BUFFER_TOO_SMALL;
    if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    return MORVEX_OK;
  } catch (const std::bad_alloc&) {
    return MORVEX_NO_MEMORY;
  }
}

morvex_result morvex_image_file_name(const morvex_image* image, uint32_t index, int flags,
                                     char* buffer, size_t capacity, size_t* length) {
  if (image == nullptr || !morvex::CallerBufferValid(buffer, capacity, length)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  *length = 0;
  morvex_image_file file;
  const morvex_result found = morvex_image_file_at(image, index, &file);
  if (found != MORVEX_OK) return found;
  char name[morvex::kEntryFileNameSize];
  const morvex::FileNameForm form =
      (flags & MORVEX_NAME_RAW) != 0 ? morvex::FileNameForm::Raw : morvex::FileNameForm::Hobeta;
  const std::size_t written = morvex::WriteEntryFileName(file.display_name, form, name);
  *length = written;
  if (capacity < written + 1) return MORVEX_BUFFER_TOO_SMALL;
  std::memcpy(buffer, name, written + 1);
  return MORVEX_OK;
}

void morvex_image_close(morvex_image* image) { delete image; }
