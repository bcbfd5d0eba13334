// zx_files_api_test.cc: the C interface's renderers and disk images: the Hobeta reading and the
// buffer rules, the texts and pixels against the renderers themselves and a rendering made here,
// and the image of an archive's entries against what morvex-image writes.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "morvex/morvex.h"
#include "support/archive_builder.h"
#include "support/run_binary.h"
#include "support/tape_builder.h"

namespace morvex {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string kExamples = std::string(MORVEX_SOURCE_DIR) + "/examples/";

Bytes Hobeta(uint8_t type, uint16_t start, uint16_t length, const Bytes& data) {
  return testing::HobetaBytes({"FILE", type, start, length, 0, -1, {}, data});
}

struct Sample {
  std::vector<Bytes> volumes = {testing::ReadBytes(kExamples + "SAMPLE.$Z0"),
                                testing::ReadBytes(kExamples + "SAMPLE.$Z1")};
  morvex_archive* archive = nullptr;
  Sample() {
    const morvex_volume list[] = {{"SAMPLE.$Z0", volumes[0].data(), volumes[0].size()},
                                  {"SAMPLE.$Z1", volumes[1].data(), volumes[1].size()}};
    EXPECT_EQ(morvex_open_memory(list, 2, nullptr, &archive), MORVEX_OK);
  }
  ~Sample() { morvex_close(archive); }
  Sample(const Sample&) = delete;
  Sample& operator=(const Sample&) = delete;
};

TEST(ZxFilesApi, HobetaFilesAreCheckedBeforeTheirBytesAreUsed) {
  const Bytes good = Hobeta('C', 32768, 3, {1, 2, 3});
  morvex_zx_file file{};
  ASSERT_EQ(morvex_zx_file_from_hobeta(good.data(), good.size(), &file), MORVEX_OK);
  EXPECT_EQ(file.type, 'C');
  EXPECT_EQ(file.start, 32768);
  EXPECT_EQ(file.length, 3);
  EXPECT_EQ(file.has_catalogue, 1);
  EXPECT_EQ(file.data, good.data() + 17);
  EXPECT_EQ(file.size, 256u);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes badChecksum = good;
  badChecksum[15] ^= 1;
  Bytes badSectorField = good;
  badSectorField[13] = 1;
  const Bytes cut(good.begin(), good.end() - 1);
  const Case cases[] = {{"checksum", badChecksum},
                        {"sector field", badSectorField},
                        {"size", cut},
                        {"header only", Bytes(good.begin(), good.begin() + 16)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(morvex_zx_file_from_hobeta(c.bytes.data(), c.bytes.size(), &file),
              MORVEX_INVALID_HOBETA);
  }
  EXPECT_EQ(morvex_zx_file_from_hobeta(good.data(), good.size(), nullptr), MORVEX_INVALID_ARGUMENT);
}

TEST(ZxFilesApi, ViewsFollowTheFileAndTextsFollowTheBufferRules) {
  const Bytes program = {0x00, 0x0A, 0x05, 0x00, 0xF5, '"', 'A', '"', 0x0D};
  const Bytes basic = Hobeta('B', 9, 9, program);
  morvex_zx_file file{};
  ASSERT_EQ(morvex_zx_file_from_hobeta(basic.data(), basic.size(), &file), MORVEX_OK);
  EXPECT_EQ(morvex_view_of(&file), MORVEX_VIEW_BASIC);
  const std::string listing = "   10 PRINT \"A\"\n";
  std::size_t size = 0;
  EXPECT_EQ(morvex_view_text(&file, MORVEX_VIEW_BASIC, nullptr, 0, &size), MORVEX_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, listing.size());
  std::vector<char> exact(size);
  EXPECT_EQ(morvex_view_text(&file, MORVEX_VIEW_BASIC, exact.data(), exact.size(), &size),
            MORVEX_BUFFER_TOO_SMALL);  // no room for the NUL
  std::vector<char> room(size + 1, 'x');
  ASSERT_EQ(morvex_view_text(&file, MORVEX_VIEW_BASIC, room.data(), room.size(), &size), MORVEX_OK);
  EXPECT_EQ(std::string(room.data()), listing);
  EXPECT_EQ(morvex_view_text(&file, static_cast<morvex_view>(9), room.data(), room.size(), &size),
            MORVEX_INVALID_ARGUMENT);

  const Bytes screen(6912, 0xB8);  // no text
  const Bytes code = {0xF3, 0xC9};
  const Bytes text = {'h', 'i', '\n'};
  struct Case {
    Bytes hobeta;
    morvex_view view;
  };
  const Case cases[] = {{Hobeta('C', 16384, 6912, screen), MORVEX_VIEW_SCREEN},
                        {Hobeta('C', 16384, 6911, screen), MORVEX_VIEW_HEX},
                        {Hobeta('C', 32768, 2, code), MORVEX_VIEW_HEX},
                        {Hobeta('C', 0, 3, text), MORVEX_VIEW_TEXT}};
  for (const Case& c : cases) {
    ASSERT_EQ(morvex_zx_file_from_hobeta(c.hobeta.data(), c.hobeta.size(), &file), MORVEX_OK);
    EXPECT_EQ(morvex_view_of(&file), c.view);
  }
  const morvex_zx_file raw = {'B', 0, 0, 0, program.data(), program.size()};
  EXPECT_EQ(morvex_view_of(&raw), MORVEX_VIEW_BASIC);
}

TEST(ZxFilesApi, ScreensAreDrawnInThePaletteAtTheScaleAsked) {
  Bytes screen(6912, 0);
  screen[0] = 0x80;            // the top left pixel set: ink
  screen[6144] = 0x80 | 0x42;  // FLASH, BRIGHT, paper 0, ink 2 (red)
  std::size_t needed = 0;
  EXPECT_EQ(morvex_render_screen(screen.data(), screen.size(), 0, 2, nullptr, 0, &needed),
            MORVEX_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, 512u * 384u * 4u);
  Bytes rgba(needed);
  ASSERT_EQ(
      morvex_render_screen(screen.data(), screen.size(), 0, 2, rgba.data(), rgba.size(), &needed),
      MORVEX_OK);
  const auto pixel = [&rgba](int x, int y) {
    const uint8_t* p = &rgba[(static_cast<std::size_t>(y) * 512 + x) * 4];
    return Bytes(p, p + 4);
  };
  EXPECT_EQ(pixel(0, 0), (Bytes{0xFF, 0, 0, 0xFF}));
  EXPECT_EQ(pixel(1, 1), (Bytes{0xFF, 0, 0, 0xFF}));  // the same Spectrum pixel, scaled
  EXPECT_EQ(pixel(2, 0), (Bytes{0, 0, 0, 0xFF}));     // paper
  ASSERT_EQ(
      morvex_render_screen(screen.data(), screen.size(), 1, 2, rgba.data(), rgba.size(), &needed),
      MORVEX_OK);
  EXPECT_EQ(pixel(0, 0), (Bytes{0, 0, 0, 0xFF}));  // the second phase: swapped
  EXPECT_EQ(morvex_screen_flashes(screen.data(), screen.size()), 1);
  for (int scale : {0, 9}) {
    EXPECT_EQ(morvex_render_screen(screen.data(), screen.size(), 0, scale, rgba.data(), rgba.size(),
                                   &needed),
              MORVEX_INVALID_ARGUMENT);
  }
  uint8_t palette[48];
  morvex_palette(palette);
  EXPECT_EQ(Bytes(palette, palette + 6), (Bytes{0, 0, 0, 0, 0, 0xD7}));
  EXPECT_EQ(Bytes(palette + 45, palette + 48), (Bytes{0xFF, 0xFF, 0xFF}));
}

TEST(ZxFilesApi, EveryScreenFormatIsKnownAndDrawnIntoExactlyItsBytes) {
  struct Case {
    std::size_t size;
    morvex_screen_format format;
    uint32_t width;  // with the border
    uint32_t height;
  };
  const Case cases[] = {
      {6912, MORVEX_SCREEN_STANDARD, 320, 256},      {6976, MORVEX_SCREEN_ULA_PLUS, 320, 256},
      {12288, MORVEX_SCREEN_HI_COLOUR, 320, 256},    {12289, MORVEX_SCREEN_HI_RES, 640, 512},
      {13824, MORVEX_SCREEN_GIGASCREEN, 320, 256},   {9216, MORVEX_SCREEN_MULTICOLOUR_2, 320, 256},
      {7680, MORVEX_SCREEN_MULTICOLOUR_4, 320, 256}, {11136, MORVEX_SCREEN_BORDER, 384, 304},
      {18432, MORVEX_SCREEN_TRICOLOUR, 320, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const Bytes file(c.size, 0x38);  // paper 7, ink 0: white, as the border's default
    EXPECT_EQ(morvex_screen_format_of_size(c.size), c.format);
    const morvex_zx_file code = {'C', 0x4000,      static_cast<uint16_t>(c.size),
                                 0,   file.data(), c.size};
    EXPECT_EQ(morvex_screen_format_of(&code), c.format);
    EXPECT_EQ(morvex_view_of(&code), MORVEX_VIEW_SCREEN);
    EXPECT_STRNE(morvex_screen_format_name(c.format), "");
    std::size_t needed = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    EXPECT_EQ(morvex_render_picture(file.data(), file.size(), c.format, 0, 7, 2, nullptr, 0,
                                    &needed, &width, &height),
              MORVEX_BUFFER_TOO_SMALL);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    ASSERT_EQ(needed, std::size_t{width} * height * 16);
    // One byte short: refused, nothing written.
    Bytes rgba(needed + 32, 0xA5);
    EXPECT_EQ(morvex_render_picture(file.data(), file.size(), c.format, 0, 7, 2, rgba.data(),
                                    needed - 1, &needed, nullptr, nullptr),
              MORVEX_BUFFER_TOO_SMALL);
    EXPECT_EQ(std::count(rgba.begin(), rgba.end(), 0xA5), static_cast<long>(rgba.size()));
    ASSERT_EQ(morvex_render_picture(file.data(), file.size(), c.format, 1, 7, 2, rgba.data(),
                                    rgba.size(), &needed, nullptr, nullptr),
              MORVEX_OK);
    // The caller's buffer rule: a size pointer always, no room without a buffer.
    EXPECT_EQ(morvex_render_picture(file.data(), file.size(), c.format, 0, 7, 2, rgba.data(),
                                    rgba.size(), nullptr, nullptr, nullptr),
              MORVEX_INVALID_ARGUMENT);
    EXPECT_EQ(morvex_render_picture(file.data(), file.size(), c.format, 0, 7, 2, nullptr, 16,
                                    &needed, nullptr, nullptr),
              MORVEX_INVALID_ARGUMENT);
    for (std::size_t at = 3; at < needed; at += 4) ASSERT_EQ(rgba[at], 0xFF) << at;
    for (std::size_t at = needed; at < rgba.size(); ++at) ASSERT_EQ(rgba[at], 0xA5) << at;
  }
  const Bytes screen(6912, 0);
  EXPECT_EQ(morvex_screen_format_of_size(6913), MORVEX_SCREEN_NONE);
  const morvex_zx_file basic = {'B', 0, 6912, 1, screen.data(), screen.size()};
  EXPECT_EQ(morvex_screen_format_of(&basic), MORVEX_SCREEN_NONE);
  EXPECT_STREQ(morvex_screen_format_name(MORVEX_SCREEN_NONE), "");
  std::size_t needed = 0;
  for (const int border : {-2, 8}) {
    EXPECT_EQ(morvex_render_picture(screen.data(), screen.size(), MORVEX_SCREEN_STANDARD, 0, border,
                                    1, nullptr, 0, &needed, nullptr, nullptr),
              MORVEX_INVALID_ARGUMENT);
  }
  EXPECT_EQ(morvex_render_picture(screen.data(), screen.size(), MORVEX_SCREEN_NONE, 0, -1, 1,
                                  nullptr, 0, &needed, nullptr, nullptr),
            MORVEX_INVALID_ARGUMENT);
  EXPECT_EQ(morvex_render_picture(nullptr, 1, MORVEX_SCREEN_STANDARD, 0, -1, 1, nullptr, 0, &needed,
                                  nullptr, nullptr),
            MORVEX_INVALID_ARGUMENT);
  EXPECT_EQ(morvex_render_picture(screen.data(), screen.size(), MORVEX_SCREEN_STANDARD, 2, -1, 1,
                                  nullptr, 0, &needed, nullptr, nullptr),
            MORVEX_INVALID_ARGUMENT);
  Bytes flashing(6912, 0);
  flashing[6144] = 0x80;
  EXPECT_EQ(morvex_picture_flashes(flashing.data(), flashing.size(), MORVEX_SCREEN_STANDARD), 1);
  EXPECT_EQ(morvex_picture_flashes(flashing.data(), flashing.size(), MORVEX_SCREEN_NONE), 0);
}

TEST(ZxFilesApi, ScreenRendererWritesExactlyItsPixels) {
  const Bytes screen(6912, 0xC7);
  for (int scale = 1; scale <= 8; ++scale) {
    SCOPED_TRACE(scale);
    std::size_t needed = 0;
    (void)morvex_render_screen(screen.data(), screen.size(), 0, scale, nullptr, 0, &needed);
    Bytes rgba(needed + 32, 0xA5);
    ASSERT_EQ(
        morvex_render_screen(screen.data(), screen.size(), 1, scale, rgba.data(), needed, &needed),
        MORVEX_OK);
    for (std::size_t at = 3; at < needed; at += 4) ASSERT_EQ(rgba[at], 0xFF) << at;
    for (std::size_t at = needed; at < rgba.size(); ++at) ASSERT_EQ(rgba[at], 0xA5) << at;
  }
}

TEST(ZxFilesApi, TapeFilesComeAsHobetaFiles) {
  const Bytes program = {0, 10, 2, 0, 0xF5, 0x0D};
  Bytes tape = testing::TapeProgram("prog", program, 10, static_cast<uint16_t>(program.size()));
  const Bytes code = testing::TapeBytes("screen", Bytes(6912, 0x38), 16384);
  tape.insert(tape.end(), code.begin(), code.end());
  for (const Bytes& form : {tape, testing::TzxOf(tape)}) {
    uint32_t count = 0;
    ASSERT_EQ(morvex_tape_files(form.data(), form.size(), &count), MORVEX_OK);
    EXPECT_EQ(count, 2u);
    std::size_t size = 0;
    EXPECT_EQ(morvex_tape_hobeta_file(form.data(), form.size(), 1, nullptr, 0, &size),
              MORVEX_BUFFER_TOO_SMALL);
    Bytes hobeta(size);
    ASSERT_EQ(
        morvex_tape_hobeta_file(form.data(), form.size(), 1, hobeta.data(), hobeta.size(), &size),
        MORVEX_OK);
    morvex_zx_file file;
    ASSERT_EQ(morvex_zx_file_from_hobeta(hobeta.data(), hobeta.size(), &file), MORVEX_OK);
    EXPECT_EQ(file.type, 'C');
    EXPECT_EQ(file.start, 16384);
    EXPECT_EQ(morvex_screen_format_of(&file), MORVEX_SCREEN_STANDARD);
    EXPECT_EQ(Bytes(hobeta.begin(), hobeta.begin() + 8),
              (Bytes{'s', 'c', 'r', 'e', 'e', 'n', ' ', ' '}));
    EXPECT_EQ(
        morvex_tape_hobeta_file(form.data(), form.size(), 2, hobeta.data(), hobeta.size(), &size),
        MORVEX_END);
  }
  tape.pop_back();
  uint32_t count = 0;
  EXPECT_EQ(morvex_tape_files(tape.data(), tape.size(), &count), MORVEX_BAD_IMAGE);
  EXPECT_EQ(morvex_tape_files(nullptr, 1, &count), MORVEX_INVALID_ARGUMENT);
}

TEST(ZxFilesApi, ListingsAreDrawnIntoExactlyTheirBytes) {
  const Bytes program = {0, 10, 4, 0, 0x12, 1, 'F', 0x0D};  // 10 FLASH 1 "F"
  const morvex_zx_file file = {'B', 0, 0, 0, program.data(), program.size()};
  std::size_t needed = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  int flashes = 0;
  EXPECT_EQ(morvex_render_listing(&file, 0, 2, nullptr, 0, &needed, &width, &height, &flashes),
            MORVEX_BUFFER_TOO_SMALL);
  EXPECT_EQ(width, 256u);
  EXPECT_EQ(height, 8u);
  EXPECT_EQ(flashes, 1);
  ASSERT_EQ(needed, 256u * 8u * 4u * 4u);
  Bytes rgba(needed + 16, 0xA5);
  ASSERT_EQ(
      morvex_render_listing(&file, 1, 2, rgba.data(), needed, &needed, nullptr, nullptr, nullptr),
      MORVEX_OK);
  for (std::size_t at = needed; at < rgba.size(); ++at) ASSERT_EQ(rgba[at], 0xA5);
  const morvex_zx_file code = {'C', 0, 0, 0, program.data(), program.size()};
  EXPECT_EQ(morvex_render_listing(&code, 0, 1, nullptr, 0, &needed, nullptr, nullptr, nullptr),
            MORVEX_INVALID_ARGUMENT);
}

TEST(ZxFilesApi, EntriesImageIsWhatMorvexImageWrites) {
  testing::TemporaryDirectory directory;
  for (const char* volume : {"SAMPLE.$Z0", "SAMPLE.$Z1"}) {
    testing::WriteBytes(directory.File(volume), testing::ReadBytes(kExamples + volume));
  }
  Sample sample;
  for (const char* name : {"SAMPLE.trd", "SAMPLE.scl"}) {
    SCOPED_TRACE(name);
    const testing::RunResult run =
        testing::RunProgram("morvex-image", {name, "SAMPLE"}, directory.path());
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    const morvex_image_kind kind =
        std::string(name).find(".scl") != std::string::npos ? MORVEX_IMAGE_SCL : MORVEX_IMAGE_TRD;
    std::size_t size = 0;
    ASSERT_EQ(morvex_entries_image(sample.archive, kind, nullptr, 0, &size),
              MORVEX_BUFFER_TOO_SMALL);
    Bytes image(size);
    ASSERT_EQ(morvex_entries_image(sample.archive, kind, image.data(), image.size(), &size),
              MORVEX_OK);
    EXPECT_EQ(image, testing::ReadBytes(directory.File(name)));
  }
}

TEST(ZxFilesApi, EntriesImageShowsEveryFileItHolds) {
  // Names that TR-DOS reads as the end of the catalogue and as a deleted file, between two others.
  const std::vector<testing::Volume> volumes = testing::SingleArchive(
      "MARKS",
      testing::StreamBytes(
          {testing::StoredEntry("FIRST", 'C', testing::SampleBytes(10, 1)),
           testing::StoredEntry(std::string("\0HIDE", 5), 'C', testing::SampleBytes(10, 2)),
           testing::StoredEntry("\x01GONE", 'C', testing::SampleBytes(10, 3)),
           testing::StoredEntry("LAST", 'C', testing::SampleBytes(10, 4))}));
  const Bytes file = testing::HobetaBytes(volumes[0].file);
  const morvex_volume list[] = {{"MARKS.$Z", file.data(), file.size()}};
  for (const morvex_image_kind kind : {MORVEX_IMAGE_TRD, MORVEX_IMAGE_SCL}) {
    SCOPED_TRACE(kind);
    morvex_archive* archive = nullptr;
    ASSERT_EQ(morvex_open_memory(list, 1, nullptr, &archive), MORVEX_OK);
    std::size_t size = 0;
    ASSERT_EQ(morvex_entries_image(archive, kind, nullptr, 0, &size), MORVEX_BUFFER_TOO_SMALL);
    Bytes image(size);
    ASSERT_EQ(morvex_entries_image(archive, kind, image.data(), image.size(), &size), MORVEX_OK);
    morvex_close(archive);
    // The catalogue as TR-DOS reads it: up to the first name of byte 0, byte 1 deleted.
    std::vector<std::string> names;
    const std::size_t first = kind == MORVEX_IMAGE_TRD ? 0 : 9;
    const std::size_t step = kind == MORVEX_IMAGE_TRD ? 16 : 14;
    const std::size_t count = kind == MORVEX_IMAGE_TRD ? 128 : image[8];
    for (std::size_t i = 0; i < count; ++i) {
      const uint8_t* entry = image.data() + first + i * step;
      if (entry[0] == 0) break;
      if (entry[0] != 1) names.emplace_back(reinterpret_cast<const char*>(entry), 5);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"FIRST", "LAST "}));
  }
}

}  // namespace
}  // namespace morvex
