// view_cli_test.cc: the built morvex-view: its listings, its PNG pictures (read back with
// libpng and held against a rendering made here from the screen bytes), its messages and exit
// statuses, and nothing left behind when a picture cannot be written.
#include <gtest/gtest.h>

#include <png.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/version.h"
#include "support/archive_builder.h"
#include "support/basic_program.h"
#include "support/run_binary.h"
#include "view/view_test_support.h"

namespace morvex::testing {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kProgram = "morvex-view";

RunResult View(const TemporaryDirectory& directory, const std::vector<std::string>& arguments) {
  return RunProgram(kProgram, arguments, directory.path());
}

// A screen with every bit pattern and attribute, FLASH and BRIGHT included.
Bytes PatternScreen() {
  Bytes screen(6912);
  uint32_t state = 2024;
  for (uint8_t& byte : screen) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return screen;
}

// The picture as the Spectrum shows it in its first FLASH phase, worked out here pixel by pixel
// from the screen bytes: RGB, 0xD7 for a colour at normal and 0xFF at BRIGHT level.
Bytes ExpectedRgb(const Bytes& screen, int scale) {
  const int width = 256 * scale;
  Bytes rgb(static_cast<std::size_t>(width) * 192 * scale * 3);
  for (int y = 0; y < 192 * scale; ++y) {
    for (int x = 0; x < width; ++x) {
      const int line = y / scale;
      const int column = x / scale;
      // Lines go third by third; inside a third, pixel line by pixel line of the eight rows.
      const int address =
          (line / 64) * 2048 + (line % 8) * 256 + ((line / 8) % 8) * 32 + column / 8;
      const bool ink = (screen[static_cast<std::size_t>(address)] & (0x80 >> (column % 8))) != 0;
      const uint8_t attribute =
          screen[6144 + static_cast<std::size_t>((line / 8) * 32 + column / 8)];
      const int colour = ink ? (attribute & 7) : ((attribute >> 3) & 7);
      const uint8_t level = (attribute & 0x40) != 0 ? 0xFF : 0xD7;
      uint8_t* px = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      px[0] = (colour & 2) != 0 ? level : 0;  // red
      px[1] = (colour & 4) != 0 ? level : 0;  // green
      px[2] = (colour & 1) != 0 ? level : 0;  // blue
    }
  }
  return rgb;
}

TEST(ViewCli, ScreenBecomesAPngOfExactlyItsPixels) {
  const Bytes screen = PatternScreen();
  TemporaryDirectory directory;
  WriteBytes(directory.File("PIC.$C"), HobetaBytes({"PIC", 'C', 16384, 6912, 0, -1, {}, screen}));
  WriteBytes(directory.File("pic.raw"), screen);
  for (int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    const std::string out = "pic" + std::to_string(scale) + ".png";
    const RunResult run = View(directory, {"PIC.$C", "-o", out, "--scale", std::to_string(scale)});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "");
    const Picture picture = ReadPng(ReadBytes(directory.File(out)));
    ASSERT_TRUE(picture.read);
    EXPECT_EQ(picture.width, 256u * static_cast<unsigned>(scale));
    EXPECT_EQ(picture.height, 192u * static_cast<unsigned>(scale));
    EXPECT_TRUE(picture.rgb == ExpectedRgb(screen, scale));
  }
  const RunResult raw = View(directory, {"-t", "C", "pic.raw", "-o", "raw.png"});
  EXPECT_EQ(raw.exitStatus, 0) << raw.standardError;
  EXPECT_EQ(ReadBytes(directory.File("raw.png")), ReadBytes(directory.File("pic1.png")));
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"PIC.$C", "pic.raw", "pic1.png", "pic3.png", "raw.png"}));
}

TEST(ViewCli, ExistingPictureIsReplacedOnlyWithForce) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("PIC.$C"),
             HobetaBytes({"PIC", 'C', 16384, 6912, 0, -1, {}, PatternScreen()}));
  WriteBytes(directory.File("old.png"), {'o', 'l', 'd'});
  const RunResult refused = View(directory, {"PIC.$C", "-o", "old.png"});
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_EQ(refused.standardError, "morvex-view: old.png exists; -f replaces it\n");
  EXPECT_EQ(ReadBytes(directory.File("old.png")), (Bytes{'o', 'l', 'd'}));
  const RunResult forced = View(directory, {"PIC.$C", "-o", "old.png", "-f"});
  EXPECT_EQ(forced.exitStatus, 0) << forced.standardError;
  EXPECT_TRUE(ReadPng(ReadBytes(directory.File("old.png"))).read);
  const RunResult nowhere = View(directory, {"PIC.$C", "-o", "no/such/dir/x.png"});
  EXPECT_EQ(nowhere.exitStatus, 3);
  EXPECT_EQ(ListDirectory(directory.path()), (std::vector<std::string>{"PIC.$C", "old.png"}));
}

#if !defined(_WIN32)
// A device or a named pipe under -o is written into, with or without -f, and stays what it
// was; with -f a link is replaced itself, never what it leads to.
TEST(ViewCli, APictureGoesIntoADeviceOrAPipeAndNeverReplacesIt) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("PIC.$C"),
             HobetaBytes({"PIC", 'C', 16384, 6912, 0, -1, {}, PatternScreen()}));
  const std::string pipe = directory.File("pipe.png");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "-f" : "without -f");
    std::string read;
    std::thread reader([&] {
      std::ifstream in(pipe, std::ios::binary);
      read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    std::vector<std::string> arguments = {"PIC.$C", "-o", "pipe.png"};
    if (force) arguments.push_back("-f");
    const RunResult result = View(directory, arguments);
    reader.join();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_TRUE(ReadPng(Bytes(read.begin(), read.end())).read);
    struct stat status;
    ASSERT_EQ(lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe was replaced";
  }
  const std::string device = directory.File("null");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    EXPECT_EQ(View(directory, {"PIC.$C", "-f", "-o", "null"}).exitStatus, 0);
    struct stat status;
    ASSERT_EQ(lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
  }
  WriteBytes(directory.File("kept"), {'o', 'l', 'd'});
  ASSERT_EQ(symlink("kept", directory.File("link.png").c_str()), 0);
  EXPECT_EQ(View(directory, {"PIC.$C", "-o", "link.png"}).exitStatus, 3);
  EXPECT_EQ(View(directory, {"PIC.$C", "-f", "-o", "link.png"}).exitStatus, 0);
  struct stat status;
  ASSERT_EQ(lstat(directory.File("link.png").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(ReadBytes(directory.File("kept")), (Bytes{'o', 'l', 'd'}));
}
#endif

TEST(ViewCli, BasicProgramIsListedWithItsAutostart) {
  Bytes program = BasicLine(10, {0xF5, '"', 'H', 'I', '"', ';', 0xAF, 'a', '$'});
  const Bytes more = BasicLine(20, {0xEC, '1', '0', 0x0E, 0, 0, 10, 0, 0});
  program.insert(program.end(), more.begin(), more.end());
  const auto length = static_cast<uint16_t>(program.size());
  Bytes data = program;
  for (uint8_t byte : {0x80, 0xAA, 20, 0}) data.push_back(byte);
  TemporaryDirectory directory;
  WriteBytes(directory.File("PROG.$B"),
             HobetaBytes({"PROG", 'B', length, length, 0, -1, {}, data}));
  WriteBytes(directory.File("prog.raw"), data);
  const char* listing = "Autostart: LINE 20\n   10 PRINT \"HI\";CODE a$\n   20 GO TO 10\n";
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"PROG.$B"}, std::vector<std::string>{"-tb", "prog.raw"}}) {
    const RunResult run = View(directory, arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, listing);
  }
  const RunResult notScreen = View(directory, {"PROG.$B", "-o", "x.png"});
  EXPECT_EQ(notScreen.exitStatus, 1);
  EXPECT_EQ(notScreen.standardError,
            "morvex-view: PROG.$B is not a screen (a file of type C of a screen format's size: "
            "6912 bytes, or 6976, 7680, 9216, 11136, 12288, 12289, 13824, 18432); a BASIC "
            "program is drawn with --as-image\n");
  EXPECT_FALSE(FileExists(directory.File("x.png")));
}

TEST(ViewCli, OtherFilesAreTextOrAHexDump) {
  TemporaryDirectory directory;
  const Bytes text = {'H', 'e', 'l', 'l', 'o', '\r', '\n', 0x1B, 'x', '\r', '\n'};
  WriteBytes(directory.File("NOTE.$C"),
             HobetaBytes({"NOTE", 'C', 0, static_cast<uint16_t>(text.size()), 0, -1, {}, text}));
  EXPECT_EQ(View(directory, {"NOTE.$C"}).standardOutput,  // an escape byte: not text
            "00000000  48 65 6c 6c 6f 0d 0a 1b  78 0d 0a                 |Hello...x..|\n");
  const Bytes plain = {'H', 'e', 'l', 'l', 'o', '\r', '\n', 'x'};
  WriteBytes(directory.File("TEXT.$C"),
             HobetaBytes({"TEXT", 'C', 0, static_cast<uint16_t>(plain.size()), 0, -1, {}, plain}));
  EXPECT_EQ(View(directory, {"TEXT.$C"}).standardOutput, "Hello\nx\n");
  const Bytes code = {0xF3, 0xAF, 0xC9};
  WriteBytes(directory.File("CODE.$C"), HobetaBytes({"CODE", 'C', 32768, 3, 0, -1, {}, code}));
  const RunResult dump = View(directory, {"CODE.$C"});
  EXPECT_EQ(dump.exitStatus, 0);
  EXPECT_EQ(dump.standardOutput,  // counted from the code's start address
            "00008000  f3 af c9                                          |...|\n");
}

TEST(ViewCli, ReportsEachFailureWithItsStatus) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("junk.$C"), Bytes(300, 0x41));
  WriteBytes(directory.File("huge"), Bytes(17 + 65536 + 1, 0));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {{"missing"}, 1, "morvex-view: can't open missing\n"},
      {{"junk.$C"}, 1, "morvex-view: junk.$C is not a Hobeta file (damaged Hobeta header"},
      {{"huge"}, 1, "morvex-view: huge is 65554 bytes long, larger than any ZX Spectrum file\n"},
      {{"-z", "junk.$C"}, 2, "morvex-view: unknown option -z\n\nusage: morvex-view"},
      {{}, 2, "morvex-view: no file given\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const RunResult run = View(directory, c.arguments);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.standardError.substr(0, c.error.size()), c.error);
    EXPECT_EQ(run.standardOutput, "");
  }
}

// -v names the file's TR-DOS values first (and the picture written); -q leaves out the notes.
TEST(ViewCli, VerboseNamesTheValuesAndQuietSaysNothingMore) {
  TemporaryDirectory directory;
  WriteBytes(directory.File("PIC.$C"),
             HobetaBytes({"PIC", 'C', 16384, 6912, 0, -1, {}, PatternScreen()}));
  WriteBytes(directory.File("text.bin"), {'h', 'i', '\r'});
  struct Case {
    std::vector<std::string> arguments;
    std::string outputStart;  // standard output begins with it
  };
  const Case cases[] = {
      {{"-v", "PIC.$C", "-o", "a.png"},
       "PIC.$C: type C, start 16384, length 6912\nWrote a.png (256 x 192 pixels)\n"},
      {{"--verbose", "--scale", "2", "PIC.$C", "-o", "b.png"},
       "PIC.$C: type C, start 16384, length 6912\nWrote b.png (512 x 384 pixels)\n"},
      {{"-v", "-t", "C", "text.bin"}, "text.bin: type C, 3 bytes read raw ("},
      {{"-q", "PIC.$C", "-o", "c.png"}, ""},
      {{"-q", "-v", "PIC.$C", "-o", "d.png"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const RunResult run = View(directory, c.arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput.substr(0, c.outputStart.size()), c.outputStart);
    if (c.outputStart.empty()) {
      EXPECT_EQ(run.standardOutput, "");
    }
    EXPECT_EQ(run.standardError, "");
  }
}

TEST(ViewCli, HelpAndVersionGoToStandardOutput) {
  TemporaryDirectory directory;
  const RunResult help = View(directory, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(help.standardOutput.rfind("usage: morvex-view [options] FILE\n", 0), 0u);
  EXPECT_NE(help.standardOutput.find("Exit status:"), std::string::npos);
  const RunResult version = View(directory, {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.standardOutput, std::string("morvex-view ") + ProgramVersion() + "\n");
}

}  // namespace
}  // namespace morvex::testing
