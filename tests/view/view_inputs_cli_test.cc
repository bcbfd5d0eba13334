// view_inputs_cli_test.cc: the built morvex-view on what it is given without being told: raw
// screens of every format by their size, tapes and the choice of their files, standard input,
// a picture in a terminal (or a clear message where there is none), animated GIF pictures of
// FLASH, texts with a few other bytes, and BASIC listings drawn as pictures.
#include <gtest/gtest.h>

#include <png.h>
#if MORVEX_HAVE_GIFLIB
#include <gif_lib.h>
#endif
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/tape_builder.h"
#include "view/view_test_support.h"

namespace morvex::testing {
namespace {

using Bytes = std::vector<uint8_t>;

RunResult View(const TemporaryDirectory& directory, const std::vector<std::string>& arguments) {
  return RunProgram("morvex-view", arguments, directory.path());
}

Bytes Rgb(const Picture& picture, unsigned x, unsigned y) {
  const uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  return Bytes(p, p + 3);
}

// A screen with one flashing cell at the top left: ink 2 (red) on paper 5 (cyan), its first
// pixel line set; every other cell white paper.
Bytes FlashingScreen() {
  Bytes screen(6912, 0);
  for (std::size_t at = 6144; at < 6912; ++at) screen[at] = 0x38;
  screen[0] = 0xFF;
  screen[6144] = 0x80 | (5 << 3) | 2;
  return screen;
}

TEST(ViewInputs, RawScreensOfEveryFormatAreKnownByTheirSize) {
  struct Case {
    std::size_t size;
    unsigned width;  // the picture, with --border in brackets
    unsigned height;
    unsigned borderedWidth;
    unsigned borderedHeight;
  };
  const Case cases[] = {
      {6912, 256, 192, 320, 256},  {6976, 256, 192, 320, 256},  {12288, 256, 192, 320, 256},
      {12289, 512, 384, 640, 512}, {13824, 256, 192, 320, 256}, {9216, 256, 192, 320, 256},
      {7680, 256, 192, 320, 256},  {11136, 384, 304, 384, 304}, {18432, 256, 192, 320, 256},
  };
  TemporaryDirectory directory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    WriteBytes(directory.File("picture.scr"), Bytes(c.size, 0x38));
    for (const bool border : {false, true}) {
      std::vector<std::string> arguments = {"picture.scr", "-f", "-o", "picture.png"};
      if (border) arguments.push_back("--border");
      const RunResult run = View(directory, arguments);
      ASSERT_EQ(run.exitStatus, 0) << run.standardError;
      const Picture picture = ReadPng(ReadBytes(directory.File("picture.png")));
      ASSERT_TRUE(picture.read);
      EXPECT_EQ(picture.width, border ? c.borderedWidth : c.width);
      EXPECT_EQ(picture.height, border ? c.borderedHeight : c.height);
    }
  }
  // The plain screen's border is white (colour 7) when asked for: the top left pixel.
  WriteBytes(directory.File("plain.scr"), Bytes(6912, 0));
  ASSERT_EQ(View(directory, {"plain.scr", "-o", "plain.png", "--border"}).exitStatus, 0);
  const Picture bordered = ReadPng(ReadBytes(directory.File("plain.png")));
  EXPECT_EQ(Rgb(bordered, 0, 0), (Bytes{0xD7, 0xD7, 0xD7}));
  EXPECT_EQ(Rgb(bordered, 32, 32), (Bytes{0, 0, 0}));
}

TEST(ViewInputs, PicturesGoToATerminalOrSayWhereTheyCanGo) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("flash.scr"), FlashingScreen());
  const RunResult piped = View(directory, {"flash.scr"});
  EXPECT_EQ(piped.exitStatus, 1);
  EXPECT_EQ(piped.standardOutput, "");
  EXPECT_EQ(piped.standardError,
            "morvex-view: flash.scr is a picture, and standard output is no terminal to show it "
            "on; -o FILE.png (or FILE.gif) writes it to a file\n");
  // On a terminal (util-linux's script gives the program one): 48 lines of 128 half-block cells,
  // the first cell's upper half the red ink of the flashing cell's first line, its lower half
  // the cyan paper.
#if defined(_WIN32)
  GTEST_SKIP() << "the terminal comes from util-linux's script, a Linux program";
#endif
  if (!FileExists("/usr/bin/script")) GTEST_SKIP() << "script (util-linux) is not installed";
  const RunResult shown = RunProgram(
      "/usr/bin/script", {"-qec", ProgramPath("morvex-view") + " flash.scr", "/dev/null"},
      directory.path());
  ASSERT_EQ(shown.exitStatus, 0) << shown.standardOutput;
  std::size_t lines = 0;
  for (std::size_t at = shown.standardOutput.find("\x1b[0m"); at != std::string::npos;
       at = shown.standardOutput.find("\x1b[0m", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 48u);
  // The mean of a 2 x 2 block: the top two pixels are one red line and one of cyan paper.
  EXPECT_EQ(shown.standardOutput.rfind("\x1b[38;2;107;107;107m\x1b[48;2;0;215;215m", 0), 0u)
      << shown.standardOutput.substr(0, 60);
  EXPECT_NE(shown.standardOutput.find("\xE2\x96\x80"), std::string::npos);
}

#if MORVEX_HAVE_GIFLIB
TEST(ViewInputs, FlashIsAnAnimatedGifOfBothPhases) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("flash.scr"), FlashingScreen());
  const RunResult run = View(directory, {"flash.scr", "-o", "flash.gif", "--scale", "2"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(directory.File("flash.gif").c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(gif->SWidth, 512);
  EXPECT_EQ(gif->SHeight, 384);
  ASSERT_EQ(gif->ImageCount, 2);
  const auto colour = [gif](int frame, int x, int y) {
    const SavedImage& image = gif->SavedImages[frame];
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifColorType c = map->Colors[image.RasterBits[y * gif->SWidth + x]];
    return Bytes{c.Red, c.Green, c.Blue};
  };
  EXPECT_EQ(colour(0, 0, 0), (Bytes{0xD7, 0, 0}));     // red ink
  EXPECT_EQ(colour(1, 0, 0), (Bytes{0, 0xD7, 0xD7}));  // swapped: cyan
  EXPECT_EQ(colour(0, 0, 2), (Bytes{0, 0xD7, 0xD7}));  // the paper below
  EXPECT_EQ(colour(1, 0, 2), (Bytes{0xD7, 0, 0}));
  EXPECT_EQ(colour(0, 100, 100), colour(1, 100, 100));  // a cell without FLASH
  GraphicsControlBlock control{};
  ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &control), GIF_OK);
  EXPECT_EQ(control.DelayTime, 32);  // 320 ms a phase
  DGifCloseFile(gif, &error);
}
#endif

TEST(ViewInputs, TapesListTheirFilesAndShowTheOneChosen) {
  TemporaryDirectory directory;
  const Bytes program = {0, 10, 3, 0, 0xF5, '1', 0x0D};  // 10 PRINT 1 (no stored form)
  Bytes tape = TapeProgram("hello", program, 10, static_cast<uint16_t>(program.size()));
  const Bytes screen(6912, 0x38);
  const Bytes more = TapeBytes("picture", screen, 16384);
  tape.insert(tape.end(), more.begin(), more.end());
  const Bytes code = TapeBytes("code", {0xC9}, 32768);
  tape.insert(tape.end(), code.begin(), code.end());
  WriteBytes(directory.File("game.tap"), tape);
  WriteBytes(directory.File("game.tzx"), TzxOf(tape));
  WriteBytes(directory.File("unnamed"), tape);  // a .tap by its content
  for (const char* name : {"game.tap", "game.tzx", "unnamed"}) {
    SCOPED_TRACE(name);
    const RunResult listed = View(directory, {name});
    EXPECT_EQ(listed.exitStatus, 0) << listed.standardError;
    EXPECT_EQ(listed.standardOutput, "1  hello    B  7\n2  picture  C  6912\n3  code     C  1\n");
    EXPECT_EQ(listed.standardError, std::string("morvex-view: ") + name +
                                        " holds 3 files; -b N (or -b NAME) shows one\n");
    EXPECT_EQ(View(directory, {"-b", "1", name}).standardOutput,
              "Autostart: LINE 10\n   10 PRINT 1\n");
    EXPECT_EQ(View(directory, {"--block=CODE", name}).standardOutput,
              "00008000  c9                                                |.|\n");
    EXPECT_EQ(View(directory, {"-b", "picture", name, "-o", "p.png", "-f"}).exitStatus, 0);
  }
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } refusals[] = {
      {{"-b", "4", "game.tap"}, "morvex-view: game.tap has no file 4 (it holds 3)\n"},
      {{"-b", "0", "game.tap"}, "morvex-view: game.tap has no file 0 (it holds 3)\n"},
      {{"-b", "nothing", "game.tap"}, "morvex-view: game.tap has no file nothing (it holds 3)\n"},
      {{"-b", "1", "p.png"},
       "morvex-view: -b chooses a file of a tape, and p.png is no .tap or .tzx tape\n"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.error);
    const RunResult run = View(directory, refusal.arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, refusal.error);
  }
  tape.pop_back();
  WriteBytes(directory.File("cut.tap"), tape);
  const RunResult cut = View(directory, {"cut.tap"});
  EXPECT_EQ(cut.exitStatus, 1);
  EXPECT_EQ(cut.standardError.rfind("morvex-view: cut.tap is not a readable tape (", 0), 0u)
      << cut.standardError;
}

TEST(ViewInputs, RawDataIsKnownByItsContentsAndStandardInputIsRead) {
#if defined(_WIN32)
  GTEST_SKIP() << "standard input is given through a POSIX shell";
#endif
  TemporaryDirectory directory;
  // Program lines without a header: BASIC; 10 bytes of UTF-8 among plain text: text, marked.
  WriteBytes(directory.File("prog"), {0, 10, 3, 0, 0xF5, '1', 0x0D});
  std::string text(400, 'a');
  text += "\n";
  text.replace(10, 2, "\xC3\xA9");
  WriteBytes(directory.File("readme"), Bytes(text.begin(), text.end()));
  WriteBytes(directory.File("game.tap"), TapeBytes("code", {0xC9}, 32768));
  struct Case {
    std::string command;
    std::string output;
  };
  const Case cases[] = {
      {"prog", "   10 PRINT 1\n"},
      {"readme", std::string(10, 'a') + "\\xc3\\xa9" + std::string(388, 'a') + "\n"},
      {"- < prog", "   10 PRINT 1\n"},
      {"- < game.tap", "00008000  c9                                                |.|\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const RunResult run = RunProgram(
        "/bin/sh", {"-c", ProgramPath("morvex-view") + " " + c.command}, directory.path());
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, c.output);
  }
}

TEST(ViewInputs, ListingsAreDrawnAsTheMachineListsThem) {
  TemporaryDirectory directory;
  // 10 PRINT INK 2;"A" with the INK code stored in the line as 0x10 0x02 before the string,
  // then 20 PRINT "B": the second line starts again in black ink.
  Bytes program = {0, 10, 6, 0, 0xF5, 0x10, 2, '"', 'A', '"'};
  program.push_back(0x0D);
  program[2] = static_cast<uint8_t>(program.size() - 4);
  const Bytes second = {0, 20, 5, 0, 0xF5, '"', 'B', '"', 0x0D};
  program.insert(program.end(), second.begin(), second.end());
  WriteBytes(directory.File("prog.bas"), program);
  const RunResult run = View(directory, {"prog.bas", "--as-image", "-o", "list.png"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  const Picture picture = ReadPng(ReadBytes(directory.File("list.png")));
  ASSERT_TRUE(picture.read);
  EXPECT_EQ(picture.width, 256u);
  EXPECT_EQ(picture.height, 16u);  // two rows of characters
  // Columns: "  10 PRINT "A"": the A in column 12 of row 0, the B in column 12 of row 1.
  const auto inksOf = [&picture](unsigned column, unsigned row) {
    std::vector<Bytes> inks;
    for (unsigned y = row * 8; y < row * 8 + 8; ++y) {
      for (unsigned x = column * 8; x < column * 8 + 8; ++x) {
        const Bytes colour = Rgb(picture, x, y);
        if (colour != Bytes{0xD7, 0xD7, 0xD7}) inks.push_back(colour);
      }
    }
    return inks;
  };
  const std::vector<Bytes> a = inksOf(12, 0);
  ASSERT_FALSE(a.empty());
  for (const Bytes& ink : a) EXPECT_EQ(ink, (Bytes{0xD7, 0, 0}));
  const std::vector<Bytes> b = inksOf(12, 1);
  ASSERT_FALSE(b.empty());
  for (const Bytes& ink : b) EXPECT_EQ(ink, (Bytes{0, 0, 0}));
  EXPECT_TRUE(inksOf(0, 0).empty());  // the number's padding
  const RunResult refused = View(directory, {"prog.bas", "--as-image"});
  EXPECT_EQ(refused.exitStatus, 2);
}

}  // namespace
}  // namespace morvex::testing
