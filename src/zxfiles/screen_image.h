// screen_image.h: the Spectrum's screen memory as a picture: 6144 bitmap bytes in the machine's
// interleaved line order, then 768 attribute bytes (ink, paper, BRIGHT, FLASH), turned into
// palette indices or RGBA pixels. Knows nothing of files or of how the picture is shown.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvex {

inline constexpr std::size_t kScreenBitmapBytes = 6144;
inline constexpr std::size_t kScreenAttributeBytes = 768;
inline constexpr std::size_t kScreenBytes = kScreenBitmapBytes + kScreenAttributeBytes;  // 6912
inline constexpr int kScreenWidth = 256;
inline constexpr int kScreenHeight = 192;
inline constexpr std::size_t kScreenPixels = kScreenWidth * kScreenHeight;

// FLASH cells swap ink and paper every 16 frames of the 50 Hz display: 320 ms per phase.
inline constexpr int kFlashPhaseMilliseconds = 320;

// The two levels of the palette: a colour's red, green and blue are each 0 or one of these.
inline constexpr uint8_t kNormalLevel = 0xD7;
inline constexpr uint8_t kBrightLevel = 0xFF;

// Palette index 0 to 15: bits 0-2 the colour (bit 0 blue, bit 1 red, bit 2 green, as in an
// attribute byte), bit 3 BRIGHT. Bright black is black.
struct PaletteColour {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};
[[nodiscard]] PaletteColour SpectrumColour(int paletteIndex);

// True for the TR-DOS files that hold a screen: type C, exactly 6912 bytes long.
[[nodiscard]] bool IsScreenFile(char type, std::size_t length);

// Offset in screen memory of the bitmap byte that holds pixel (x, y): the lines of a third are
// stored as eight interleaved groups of eight character rows.
[[nodiscard]] std::size_t BitmapOffset(int x, int y);

// Renders `size` bytes of screen memory into 256 x 192 palette indices, row by row from the top
// left. Bytes past `size` count as zero (a short file shows black where it ends); bytes past
// 6912 are not looked at. `flashPhase` 0 shows every cell as stored, 1 swaps ink and paper in
// the cells whose FLASH bit is set.
void RenderScreen(const uint8_t* screen, std::size_t size, int flashPhase,
                  uint8_t indices[kScreenPixels]);

// The same picture as RGBA bytes (alpha 255), `scale` x `scale` pixels per Spectrum pixel, no
// smoothing: (256 x scale) x (192 x scale) x 4 bytes. `scale` is at least 1.
void RenderScreenRgba(const uint8_t* screen, std::size_t size, int flashPhase, int scale,
                      uint8_t* rgba);

// True when any cell of the screen has its FLASH bit set, so the picture changes with the phase.
[[nodiscard]] bool ScreenHasFlash(const uint8_t* screen, std::size_t size);

}  // namespace morvex
