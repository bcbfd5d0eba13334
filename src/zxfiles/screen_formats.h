// screen_formats.h: the screen files of the scene besides the plain 6912-byte screen, told apart
// by their size alone (they carry no marker), and drawn as RGBA pictures with or without the
// border around them. The plain screen's own layout and palette are screen_image's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvex {

// The layouts, each of one size. Bitmaps are always in the machine's interleaved line order.
//   Standard      6912  bitmap, 768 attributes (one per 8 x 8 cell)
//   UlaPlus       6976  a standard screen, then 64 palette bytes (G3 R3 B2 each); the attribute's
//                       FLASH and BRIGHT bits pick one of four groups of 16 (8 inks, 8 papers)
//   HiColour      12288 bitmap, then 6144 attributes in the bitmap's own order (one per 8 x 1)
//   HiRes         12289 bitmap of the even byte columns, bitmap of the odd ones, the mode byte:
//                       512 x 192 in one colour (bits 3-5) on its complement, both BRIGHT
//   Gigascreen    13824 two standard screens shown in turn, seen as their mix
//   Multicolour2  9216  bitmap, 3072 attributes, a row of 32 for every two pixel lines
//   Multicolour4  7680  bitmap, 1536 attributes, a row of 32 for every four pixel lines
//   BorderScreen  11136 a standard screen, then 4224 bytes of border in 8 x 1 cells, two cells a
//                       byte (bits 0-2 the left one, 3-5 the right one): 64 lines of 48 cells
//                       above, 192 lines of 8 cells left and 8 right, 48 lines of 48 below
//   Tricolour     18432 three bitmaps, red, green then blue, shown in turn, seen as their sum
enum class ScreenFormat : int {
  None = -1,
  Standard = 0,
  UlaPlus = 1,
  HiColour = 2,
  HiRes = 3,
  Gigascreen = 4,
  Multicolour2 = 5,
  Multicolour4 = 6,
  BorderScreen = 7,
  Tricolour = 8,
};
inline constexpr int kScreenFormatCount = 9;

// The format whose files are exactly `size` bytes long, or None.
[[nodiscard]] ScreenFormat ScreenFormatOfSize(std::size_t size);

// The size of a format's files (0 for None).
[[nodiscard]] std::size_t ScreenFormatSize(ScreenFormat format);

// A short English name of the format ("Timex hi-colour", "gigascreen" ...); "" for None.
[[nodiscard]] const char* ScreenFormatName(ScreenFormat format);

// The border colour (0 to 7) when the file does not carry one: the machine starts with white.
inline constexpr int kDefaultBorderColour = 7;

// What to draw: the bytes of a screen file of `format` (bytes past `size` count as zero), its
// FLASH phase (0 as stored, 1 with ink and paper swapped where FLASH is set), and whether the
// border goes around it. A border screen always shows its own border, the hi-res mode its paper
// colour, the others colour `borderColour` at normal level.
struct PictureRequest {
  ScreenFormat format = ScreenFormat::Standard;
  const uint8_t* bytes = nullptr;
  std::size_t size = 0;
  int flashPhase = 0;
  bool border = false;
  int borderColour = kDefaultBorderColour;
  int scale = 1;  // picture pixels per drawn pixel each way, 1 or more
};

// The picture's size in pixels, before `scale`. The screen is 256 x 192, the hi-res one 512 x 384
// (each of its 192 lines drawn twice, so that it keeps the screen's shape); a border adds 32 on
// each side (64 for hi-res), a border screen's is 64 left, right and above and 48 below.
struct PictureSize {
  int width = 0;
  int height = 0;
};
[[nodiscard]] PictureSize PictureSizeOf(ScreenFormat format, bool border);

// Bytes of RGBA that RenderPicture writes for the request: width x height x scale^2 x 4; 0 for
// format None.
[[nodiscard]] std::size_t PictureBytes(const PictureRequest& request);

// Draws the picture row by row from the top left as RGBA bytes (alpha 255), exactly
// PictureBytes(request) of them; nothing for format None.
void RenderPicture(const PictureRequest& request, uint8_t* rgba);

// True when the picture changes with the FLASH phase: some cell shown has its FLASH bit set
// (formats without FLASH never change).
[[nodiscard]] bool PictureFlashes(ScreenFormat format, const uint8_t* bytes, std::size_t size);

}  // namespace morvex
