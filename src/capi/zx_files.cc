// zx_files.cc: the C interface's renderers (screens, BASIC listings, text and hex dumps) and the
// .trd and .scl images that morvex-image writes of an archive. Built on the interface's own
// archive functions, the renderers and the TR-DOS writers.
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "archive/format.h"
#include "archive/hobeta_header.h"
#include "capi/caller_buffer.h"
#include "morvex/morvex.h"
#include "trdos/hobeta_file.h"
#include "trdos/image_volumes.h"
#include "trdos/scl_writer.h"
#include "trdos/tape_file.h"
#include "trdos/trd_writer.h"
#include "zxfiles/file_preview.h"
#include "zxfiles/listing_picture.h"
#include "zxfiles/screen_formats.h"
#include "zxfiles/screen_image.h"

namespace morvex {
namespace {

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
  if (file == nullptr || !morvex::CallerBufferValid(buffer, capacity, size) ||
      view < MORVEX_VIEW_SCREEN || view > MORVEX_VIEW_HEX) {
    return MORVEX_INVALID_ARGUMENT;
  }
  const morvex::ZxFile zx = morvex::FromC(*file);
  const auto kind = static_cast<morvex::PreviewKind>(view);
  // Measured first, so that a buffer too small is left as it was; then written straight into
  // the caller's buffer, with room for the NUL.
  morvex::TextSink measure{nullptr, 0};
  morvex::WritePreviewText(zx, kind, measure);
  *size = measure.length;
  if (measure.length + 1 > capacity) return MORVEX_BUFFER_TOO_SMALL;
  morvex::TextSink sink{buffer, capacity - 1};
  morvex::WritePreviewText(zx, kind, sink);
  buffer[sink.length] = '\0';
  return MORVEX_OK;
}

morvex_result morvex_render_screen(const void* screen, size_t size, int flash_phase, int scale,
                                   uint8_t* rgba, size_t capacity, size_t* needed) {
  if ((screen == nullptr && size > 0) || !morvex::CallerBufferValid(rgba, capacity, needed) ||
      scale < 1 || scale > 8 || (flash_phase != 0 && flash_phase != 1)) {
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

morvex_screen_format morvex_screen_format_of(const morvex_zx_file* file) {
  if (file == nullptr) return MORVEX_SCREEN_NONE;
  return static_cast<morvex_screen_format>(morvex::ScreenFormatOf(morvex::FromC(*file)));
}

morvex_screen_format morvex_screen_format_of_size(size_t size) {
  return static_cast<morvex_screen_format>(morvex::ScreenFormatOfSize(size));
}

const char* morvex_screen_format_name(morvex_screen_format format) {
  if (format < MORVEX_SCREEN_NONE || format >= morvex::kScreenFormatCount) return "";
  return morvex::ScreenFormatName(static_cast<morvex::ScreenFormat>(format));
}

morvex_result morvex_render_picture(const void* bytes, size_t size, morvex_screen_format format,
                                    int flash_phase, int border, int scale, uint8_t* rgba,
                                    size_t capacity, size_t* needed, uint32_t* width,
                                    uint32_t* height) {
  if ((bytes == nullptr && size > 0) || !morvex::CallerBufferValid(rgba, capacity, needed) ||
      format <= MORVEX_SCREEN_NONE || format >= morvex::kScreenFormatCount || scale < 1 ||
      scale > 8 || border < -1 || border > 7 || (flash_phase != 0 && flash_phase != 1)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  morvex::PictureRequest request;
  request.format = static_cast<morvex::ScreenFormat>(format);
  request.bytes = static_cast<const uint8_t*>(bytes);
  request.size = size;
  request.flashPhase = flash_phase;
  request.border = border >= 0;
  request.borderColour = border >= 0 ? border : morvex::kDefaultBorderColour;
  request.scale = scale;
  const morvex::PictureSize picture = morvex::PictureSizeOf(request.format, request.border);
  const std::size_t bytesNeeded = morvex::PictureBytes(request);
  if (width != nullptr) *width = static_cast<uint32_t>(picture.width);
  if (height != nullptr) *height = static_cast<uint32_t>(picture.height);
  *needed = bytesNeeded;
  if (rgba == nullptr || capacity < bytesNeeded) return MORVEX_BUFFER_TOO_SMALL;
  morvex::RenderPicture(request, rgba);
  return MORVEX_OK;
}

int morvex_picture_flashes(const void* bytes, size_t size, morvex_screen_format format) {
  if (bytes == nullptr || format <= MORVEX_SCREEN_NONE || format >= morvex::kScreenFormatCount) {
    return 0;
  }
  return morvex::PictureFlashes(static_cast<morvex::ScreenFormat>(format),
                                static_cast<const uint8_t*>(bytes), size)
             ? 1
             : 0;
}

morvex_result morvex_render_listing(const morvex_zx_file* file, int flash_phase, int scale,
                                    uint8_t* rgba, size_t capacity, size_t* needed, uint32_t* width,
                                    uint32_t* height, int* flashes) {
  if (file == nullptr || file->type != 'B' || !morvex::CallerBufferValid(rgba, capacity, needed) ||
      scale < 1 || scale > 8 || (flash_phase != 0 && flash_phase != 1) ||
      (file->data == nullptr && file->size > 0)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  const morvex::BasicProgram program = morvex::BasicOf(morvex::FromC(*file));
  const morvex::ListingPictureSize picture = morvex::ListingPictureSizeOf(program);
  const auto factor = static_cast<std::size_t>(scale);
  *needed = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) *
            factor * factor * 4;
  if (width != nullptr) *width = static_cast<uint32_t>(picture.width);
  if (height != nullptr) *height = static_cast<uint32_t>(picture.height);
  if (flashes != nullptr) *flashes = picture.flashes ? 1 : 0;
  if (rgba == nullptr || capacity < *needed) return MORVEX_BUFFER_TOO_SMALL;
  morvex::DrawListing(program, flash_phase, scale, rgba);
  return MORVEX_OK;
}

namespace {

constexpr char kTzxSignature[] = "ZXTape!\x1A";

morvex_result ReadTape(const uint8_t* tape, size_t size, std::vector<morvex::TrdosFile>& files) {
  const bool tzx = size >= 8 && std::memcmp(tape, kTzxSignature, 8) == 0;
  morvex::TapeNotes notes;
  if (morvex::ReadTapeFiles(tape, size, tzx, false, files, notes) != morvex::kTrdosOk) {
    return MORVEX_BAD_IMAGE;
  }
  return MORVEX_OK;
}

}  // namespace

morvex_result morvex_tape_files(const uint8_t* tape, size_t size, uint32_t* count) {
  if ((tape == nullptr && size > 0) || count == nullptr) return MORVEX_INVALID_ARGUMENT;
  try {
    std::vector<morvex::TrdosFile> files;
    const morvex_result result = ReadTape(tape, size, files);
    if (result != MORVEX_OK) return result;
    *count = static_cast<uint32_t>(files.size());
    return MORVEX_OK;
  } catch (const std::bad_alloc&) {
    return MORVEX_NO_MEMORY;
  }
}

morvex_result morvex_tape_hobeta_file(const uint8_t* tape, size_t size, uint32_t index,
                                      void* buffer, size_t capacity, size_t* file_size) {
  if ((tape == nullptr && size > 0) || !morvex::CallerBufferValid(buffer, capacity, file_size)) {
    return MORVEX_INVALID_ARGUMENT;
  }
  try {
    std::vector<morvex::TrdosFile> files;
    const morvex_result result = ReadTape(tape, size, files);
    if (result != MORVEX_OK) return result;
    if (index >= files.size()) return MORVEX_END;
    const std::vector<uint8_t> hobeta = morvex::HobetaVolumeOf(files[index]);
    *file_size = hobeta.size();
    if (buffer == nullptr || capacity < hobeta.size()) return MORVEX_BUFFER_TOO_SMALL;
    std::memcpy(buffer, hobeta.data(), hobeta.size());
    return MORVEX_OK;
  } catch (const std::bad_alloc&) {
    return MORVEX_NO_MEMORY;
  }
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

morvex_result morvex_entries_image(morvex_archive* archive, morvex_image_kind kind, void* buffer,
                                   size_t capacity, size_t* size) {
  if (archive == nullptr || !morvex::CallerBufferValid(buffer, capacity, size) ||
      (kind != MORVEX_IMAGE_TRD && kind != MORVEX_IMAGE_SCL)) {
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
      // A name that TR-DOS reads as the end of the catalogue or a deleted file would hide the
      // files after it: such an entry is left out as a failing one is.
      if (morvex::ReadHobetaFile(hobeta.data(), length, file) == morvex::kTrdosOk &&
          !morvex::NameReadsAsMark(file)) {
        files.push_back(std::move(file));
      }
    }
    if (index == 0 && result != MORVEX_END) return result;
    std::vector<uint8_t> image;
    if (kind == MORVEX_IMAGE_SCL) {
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
