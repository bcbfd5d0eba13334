// screen_fuzzer.cc: screen memory of any length through the screen renderer.
//
// Input layout:
//   byte 0    bit 0: scale minus one (1 or 2); bit 1: the FLASH phase; bit 2: a border; bits
//             3-7: the screen format for the picture (its number modulo the formats')
//   rest      the screen memory, of any length (6912 bytes make a whole screen)
// The renderer must stay inside its buffers, give palette indices 0 to 15 only, paint bytes past
// the end black, change only FLASH cells between the phases, and the RGBA picture must be the
// palette's colour of each index, scale x scale times, with alpha 255; the C interface must draw
// the same picture. The picture of the format chosen must fill exactly its bytes, every pixel
// opaque, the same through the C interface; a format without FLASH the same in both phases.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "morvex/morvex.h"
#include "zxfiles/screen_formats.h"
#include "zxfiles/screen_image.h"

namespace morvex::fuzz {
namespace {

void CheckScreen(const uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const int scale = (data[0] & 1) + 1;
  const int phase = (data[0] >> 1) & 1;
  // Held in a block of exactly its size, so that a read past it is caught.
  const std::vector<uint8_t> screen(data + 1, data + size);
  std::vector<uint8_t> indices(kScreenPixels);
  std::vector<uint8_t> other(kScreenPixels);
  RenderScreen(screen.data(), screen.size(), phase, indices.data());
  RenderScreen(screen.data(), screen.size(), 1 - phase, other.data());
  for (std::size_t pixel = 0; pixel < kScreenPixels; ++pixel) {
    MORVEX_FUZZ_CHECK(indices[pixel] < 16, "a palette index");
    const std::size_t x = pixel % kScreenWidth;
    const std::size_t y = pixel / kScreenWidth;
    const std::size_t attribute = kScreenBitmapBytes + (y / 8) * 32 + x / 8;
    const bool flashing = attribute < screen.size() && (screen[attribute] & 0x80) != 0;
    MORVEX_FUZZ_CHECK(flashing || indices[pixel] == other[pixel], "only FLASH cells change");
    if (attribute >= screen.size()) MORVEX_FUZZ_CHECK(indices[pixel] == 0, "black past the end");
  }
  MORVEX_FUZZ_CHECK(ScreenHasFlash(screen.data(), screen.size()) || indices == other,
                    "a screen without FLASH is the same in both phases");

  const auto factor = static_cast<std::size_t>(scale);
  std::vector<uint8_t> rgba(kScreenPixels * factor * factor * 4);
  RenderScreenRgba(screen.data(), screen.size(), phase, scale, rgba.data());
  const std::size_t width = kScreenWidth * factor;
  for (std::size_t y = 0; y < kScreenHeight * factor; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const PaletteColour colour =
          SpectrumColour(indices[(y / factor) * kScreenWidth + x / factor]);
      const uint8_t* px = &rgba[(y * width + x) * 4];
      MORVEX_FUZZ_CHECK(
          px[0] == colour.red && px[1] == colour.green && px[2] == colour.blue && px[3] == 0xFF,
          "RGBA is the palette colour of the index");
    }
  }
  std::vector<uint8_t> drawn(rgba.size());
  std::size_t needed = 0;
  MORVEX_FUZZ_CHECK(morvex_render_screen(screen.data(), screen.size(), phase, scale, drawn.data(),
                                         drawn.size(), &needed) == MORVEX_OK &&
                        needed == rgba.size() && drawn == rgba,
                    "the interface draws the same picture");
  MORVEX_FUZZ_CHECK(morvex_screen_flashes(screen.data(), screen.size()) ==
                        (ScreenHasFlash(screen.data(), screen.size()) ? 1 : 0),
                    "the interface sees the same FLASH");

  PictureRequest request;
  request.format = static_cast<ScreenFormat>((data[0] >> 3) % kScreenFormatCount);
  request.bytes = screen.data();
  request.size = screen.size();
  request.flashPhase = phase;
  request.border = (data[0] & 4) != 0;
  request.scale = scale;
  // A block of exactly the picture's size: a write past it is caught.
  std::vector<uint8_t> picture(PictureBytes(request));
  RenderPicture(request, picture.data());
  for (std::size_t at = 3; at < picture.size(); at += 4) {
    MORVEX_FUZZ_CHECK(picture[at] == 0xFF, "every pixel of the picture written");
  }
  request.flashPhase = 1 - phase;
  std::vector<uint8_t> otherPhase(picture.size());
  RenderPicture(request, otherPhase.data());
  MORVEX_FUZZ_CHECK(
      PictureFlashes(request.format, screen.data(), screen.size()) || otherPhase == picture,
      "a picture without FLASH is the same in both phases");
  std::vector<uint8_t> viaInterface(picture.size());
  needed = 0;
  MORVEX_FUZZ_CHECK(
      morvex_render_picture(screen.data(), screen.size(),
                            static_cast<morvex_screen_format>(request.format), phase,
                            request.border ? kDefaultBorderColour : -1, scale, viaInterface.data(),
                            viaInterface.size(), &needed, nullptr, nullptr) == MORVEX_OK &&
          needed == picture.size() && viaInterface == picture,
      "the interface draws the same picture of the format");
}

}  // namespace
}  // namespace morvex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvex::fuzz::CheckScreen(data, size);
  return 0;
}
