// gif_picture.cc: animated GIF pictures through giflib's low-level writer, into memory.
#include "view/gif_picture.h"

#if MORVEX_HAVE_GIFLIB
#include <gif_lib.h>

#include <map>
#endif

namespace morvex {

#if MORVEX_HAVE_GIFLIB
namespace {

int AppendToVector(GifFileType* file, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// The NETSCAPE2.0 application extension: loop for ever.
bool PutLoopExtension(GifFileType* file) {
  static const GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};  // sub-block 1, a loop count of 0: for ever
  return EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(file, sizeof kName, kName) == GIF_OK &&
         EGifPutExtensionBlock(file, sizeof kLoop, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(file) == GIF_OK;
}

}  // namespace

bool GifPicturesBuilt() { return true; }

bool EncodeGif(const std::vector<const uint8_t*>& frames, int width, int height,
               int delayMilliseconds, std::vector<uint8_t>& gif) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // One palette for both frames: every colour they show, in the order first met.
  std::map<uint32_t, int> indexOf;
  std::vector<std::vector<GifPixelType>> indexed(frames.size(), std::vector<GifPixelType>(pixels));
  for (std::size_t frame = 0; frame < frames.size(); ++frame) {
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
      const uint8_t* p = frames[frame] + pixel * 4;
      const uint32_t rgb = (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
      const auto found = indexOf.emplace(rgb, static_cast<int>(indexOf.size()));
      if (indexOf.size() > 256) return false;
      indexed[frame][pixel] = static_cast<GifPixelType>(found.first->second);
    }
  }
  int colours = 2;  // a GIF colour table has a power of two entries, at least 2
  while (colours < static_cast<int>(indexOf.size())) colours *= 2;
  ColorMapObject* map = GifMakeMapObject(colours, nullptr);
  if (map == nullptr) return false;
  for (const auto& [rgb, index] : indexOf) {
    map->Colors[index].Red = static_cast<GifByteType>(rgb >> 16);
    map->Colors[index].Green = static_cast<GifByteType>(rgb >> 8);
    map->Colors[index].Blue = static_cast<GifByteType>(rgb);
  }
  gif.clear();
  int error = 0;
  GifFileType* file = EGifOpen(&gif, AppendToVector, &error);
  if (file == nullptr) {
    GifFreeMapObject(map);
    return false;
  }
  EGifSetGifVersion(file, true);
  bool ok = EGifPutScreenDesc(file, width, height, 8, 0, map) == GIF_OK;
  if (ok && frames.size() > 1) ok = PutLoopExtension(file);
  for (std::size_t frame = 0; ok && frame < frames.size(); ++frame) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delayMilliseconds / 10;  // in hundredths of a second
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
             GIF_OK &&
         EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int row = 0; ok && row < height; ++row) {
      ok = EGifPutLine(file, indexed[frame].data() + static_cast<std::size_t>(row) * width,
                       width) == GIF_OK;
    }
  }
  if (EGifCloseFile(file, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok;
}

#else

bool GifPicturesBuilt() { return false; }

bool EncodeGif(const std::vector<const uint8_t*>&, int, int, int, std::vector<uint8_t>&) {
  return false;
}

#endif

}  // namespace morvex
