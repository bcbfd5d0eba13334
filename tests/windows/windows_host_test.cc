// Tests of what only Windows has: the host's rules on a Windows file system (device names,
// names that differ in case only, files locked by another process, names beyond ASCII) and the
// .exe programs' console (CR LF line ends, exactly once) and exit statuses (32 bits).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows_host.h"
#include "support/archive_builder.h"
#include "support/memory_run.h"
#include "support/run_binary.h"

namespace morvex::testing {
namespace {

// Checks the Windows behaviour of the built programs from outside and of WindowsHost by direct
// calls. A typical test builds an archive in a fresh TemporaryDirectory, runs a program there, and
// compares its text, its exit status and the files left behind. Expected files come from
// Extracted, which rebuilds the Hobeta bytes from the same Entry that went into the archive. Text
// is mostly compared with LF line ends, while the console tests look at the raw bytes. Locks last
// for the block that holds them, so contents are read back after the block has closed.
constexpr char kArchiveLine[] = "\nKelpa archive: ARCHIVE \n\n";

std::wstring Wide(const std::string& text) {
  const int needed =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), needed);
  return wide;
}

// The fields are copied one by one and entry.data is taken as the contents without unpacking, so
// this suits entries whose data is held as it is.
std::vector<uint8_t> Extracted(const Entry& entry) {
  HobetaFile file;
  file.name = entry.header.name;
  file.type = entry.header.type;
  file.start = entry.header.start;
  file.length = entry.header.length;
  file.sectors = entry.header.sectors;
  file.data = entry.data;
  return HobetaBytes(file);
}

// A file held open by this process with no sharing at all, as another program may hold one.
class LockedFile {
 public:
  // A share mode of 0 makes other opens for reading or writing fail while the handle lives, even
  // from this same process. The file must exist already, since OPEN_EXISTING does not create it.
  explicit LockedFile(const std::string& path)
      : handle(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr)) {}
  ~LockedFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  // A copy would close the same handle a second time.
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  // Tests assert this before running a program; if the lock had not been obtained, they would be
  // checking an ordinary file.
  bool Held() const { return handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle;
};

// Every LF has one CR before it, and no CR stands anywhere else.
void ExpectCrLfOnce(const std::string& text) {
  // CR CR LF is what appears when LF is turned into CR LF twice, once by the program and once by a
  // stream in text mode.
  EXPECT_EQ(text.find("\r\r"), std::string::npos);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
    }
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "CR at " << i;
    }
  }
}

TEST(WindowsConsole, LineEndsAreCrLfExactlyOnce) {
  TemporaryDirectory directory;
  WriteVolumes(directory.path(),
               SingleArchive("GAME", StreamBytes({StoredEntry("DEMO", 'C', {1, 2, 3})})));
  const std::string tested = std::string(kBanner) + kArchiveLine + "Testing: DEMO     C   OK\n";
  const RunResult run = RunProgram("morvex", {"-t", "GAME"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, tested);
  ExpectCrLfOnce(run.rawStandardOutput);
  // kArchiveLine holds three LFs and the "Testing" line one, which leaves two for kBanner. The raw
  // text must be longer by exactly one CR for each.
  EXPECT_EQ(run.rawStandardOutput.size(), tested.size() + 6);  // one CR for each of 6 lines
  // A CR LF that a text brings along (here a file name given with one) is not doubled.
  const RunResult pack = RunProgram("morvex-pack", {"A", "in\r\nput"}, directory.path());
  EXPECT_EQ(pack.exitStatus, 1);
  ExpectCrLfOnce(pack.rawStandardError);
  // The search uses the raw text, since standardError has already lost the CR inside the name.
  EXPECT_NE(pack.rawStandardError.find("in\r\nput"), std::string::npos) << pack.rawStandardError;
}

TEST(WindowsConsole, UsageEndsWithMinusOneAsA32BitStatus) {
  TemporaryDirectory directory;
  const RunResult run = RunProgram("morvex", {}, directory.path());
  // The whole 32-bit status is compared first; exitStatus keeps only its low byte, and so could
  // not tell -1 from a plain 255.
  EXPECT_EQ(run.fullExitStatus, 0xFFFFFFFFu);
  EXPECT_EQ(run.exitStatus, 255);
  ExpectCrLfOnce(run.rawStandardOutput);
}

// An entry named like a device is written under its name with '_' after the base; without the
// rule, CON.$C would be the console and LPT1.$C a printer port.
TEST(WindowsDeviceNames, EntriesNamedLikeDevicesGetAnUnderscoreAfterTheBase) {
  TemporaryDirectory directory;
  std::vector<Entry> entries;
  std::string expected = std::string(kBanner) + kArchiveLine;
  // The archive itself lies in the same directory, so it belongs in the expected listing.
  std::vector<std::string> files{"GAME.$Z"};
  uint32_t seed = 1;
  struct Case {
    const char* name;
    char type;
    const char* file;
  };
  // The table covers both ends of the numbered ranges, 1 and 9, and names in capital, small and
  // mixed letters. The second CON finds CON_.$C taken by the first and gets a 0 appended. CONSOLE
  // and COM0 only resemble device names and must come out unchanged.
  const Case cases[] = {
      {"CON", 'C', "CON_.$C"},        {"prn", 'B', "prn_.$B"},   {"Aux", 'C', "Aux_.$C"},
      {"NUL", 'C', "NUL_.$C"},        {"COM1", 'C', "COM1_.$C"}, {"com9", 'C', "com9_.$C"},
      {"LPT1", 'C', "LPT1_.$C"},      {"lpt9", 'C', "lpt9_.$C"}, {"CON", 'C', "CON_.$C0"},
      {"CONSOLE", 'C', "CONSOLE.$C"}, {"COM0", 'C', "COM0.$C"}};
  for (const Case& c : cases) {
    // Each entry has a seed of its own, so that contents written under the wrong name can show up
    // in the comparison below.
    entries.push_back(StoredEntry(c.name, static_cast<uint8_t>(c.type), SampleBytes(50, seed++)));
    // The name is padded to 9 columns, so the type letter always stands in the tenth: CON gets 6
    // blanks, CONSOLE gets 2.
    std::string shown = std::string(c.name) + std::string(9 - std::strlen(c.name), ' ') + c.type;
    expected += "Extracting: " + shown + "  ->  " + c.file + "\n";
    files.push_back(c.file);
  }
  WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes(entries)));
  const RunResult run = RunProgram("morvex", {"GAME"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, expected);
  std::sort(files.begin(), files.end());
  std::vector<std::string> listed = ListDirectory(directory.path());
  std::sort(listed.begin(), listed.end());
  // Comparing the whole listing also catches a stray file, which looking up the expected names one
  // by one would miss.
  EXPECT_EQ(listed, files);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(cases[i].file);
    // Entries were added in table order, so index i names the same case in both.
    EXPECT_EQ(ReadBytes(directory.File(cases[i].file)), Extracted(entries[i]));
  }
}

TEST(WindowsDeviceNames, ADeviceIsNoArchiveAndNoOutputOfTheTools) {
  TemporaryDirectory directory;
  // The archive name: refused as a file that does not open, whatever the device.
  for (const char* name : {"CON", "NUL", "nul.$Z", "COM1", "\\\\.\\NUL"}) {
    SCOPED_TRACE(name);
    const RunResult run = RunProgram("morvex", {"-t", name}, directory.path());
    EXPECT_EQ(run.exitStatus, 1);
    // Only the start of the message is looked for, because the name that follows differs from case
    // to case.
    EXPECT_NE(run.standardOutput.find("Error: can't open archive "), std::string::npos)
        << run.standardOutput;
  }
  // The tools' outputs go beside the device name.
  WriteBytes(directory.File("data"), {'1', '2', '3'});
  RunResult run = RunProgram("morvex-pack", {"CON", "data"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_NE(run.standardOutput.find("Wrote CON_.$Z"), std::string::npos) << run.standardOutput;
  EXPECT_TRUE(FileExists(directory.File("CON_.$Z")));
  // This step reads the CON_.$Z that the pack run above has just written, so the two runs cannot
  // change places.
  run = RunProgram("morvex-image", {"nul.scl", "CON_"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(FileExists(directory.File("nul_.scl")));
  EXPECT_EQ(ListDirectory(directory.path()),
            (std::vector<std::string>{"CON_.$Z", "data", "nul_.scl"}));
}

// NAME.$c and NAME.$C are one file on Windows: neither overwrites the other.
TEST(WindowsNames, NamesThatDifferInCaseOnlyAreNeverOverwritten) {
  TemporaryDirectory directory;
  const Entry lower = StoredEntry("NAME", 'c', SampleBytes(30, 1));
  const Entry upper = StoredEntry("NAME", 'C', SampleBytes(30, 2));
  const Entry small = StoredEntry("name", 'C', SampleBytes(30, 3));
  WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({lower, upper, small})));
  // With this file present, the names resolve in stream order. NAME.$c is free. NAME.$C is the
  // same file as that, and NAME.$C0 the same as this one, so the second entry gets NAME.$C1. The
  // third finds the plain name, 0 and 1 all taken and gets name.$C2.
  WriteBytes(directory.File("NAME.$c0"), {'o', 'l', 'd'});  // from an earlier run
  const RunResult run = RunProgram("morvex", {"GAME"}, directory.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, std::string(kBanner) + kArchiveLine +
                                    "Extracting: NAME     c  ->  NAME.$c\n"
                                    "Extracting: NAME     C  ->  NAME.$C1\n"
                                    "Extracting: name     C  ->  name.$C2\n");
  EXPECT_EQ(ReadBytes(directory.File("NAME.$c")), Extracted(lower));
  EXPECT_EQ(ReadBytes(directory.File("NAME.$C1")), Extracted(upper));
  EXPECT_EQ(ReadBytes(directory.File("name.$C2")), Extracted(small));
  // The file was written as NAME.$c0; reading it as NAME.$C0 finds the same one, since the file
  // system ignores case.
  EXPECT_EQ(ReadBytes(directory.File("NAME.$C0")), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// A name beyond ASCII from the command line reaches the file system whole, through the wide
// command line and the wide-character API, whatever the code page.
TEST(WindowsNames, NamesBeyondAsciiFromTheCommandLine) {
  TemporaryDirectory directory;
  const std::string archive = "\xD0\x98\xD0\x93\xD0\xA0\xD0\x90";   // Cyrillic, 4 letters
  // A hex escape runs on for as long as hex digits follow. Here t, - and . end each one; a letter
  // from a to f in that place would be swallowed and would need the string split.
  const std::string input = "d\xC3\xA4t\xC3\xA4-\xE2\x82\xAC.bin";  // with a-umlaut, euro
  WriteBytes(directory.File(input), SampleBytes(300, 4));
  RunResult run = RunProgram("morvex-pack", {archive, input}, directory.path());
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_TRUE(FileExists(directory.File(archive + ".$Z")));
  run = RunProgram("morvex", {"-t", archive}, directory.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.standardOutput.find("   OK\n"), std::string::npos) << run.standardOutput;
}

TEST(WindowsLockedFiles, ALockedFileIsNeitherReadNorReplacedNorLost) {
  TemporaryDirectory directory;
  const Entry entry = StoredEntry("PROG", 'B', SampleBytes(100, 5));
  WriteVolumes(directory.path(), SingleArchive("GAME", StreamBytes({entry})));
  {
    SCOPED_TRACE("a locked archive does not open, as one without read permission on POSIX");
    // The lock is taken only after WriteVolumes has finished and goes at the end of the block, so
    // the next run can open GAME.$Z again.
    LockedFile lock(directory.File("GAME.$Z"));
    ASSERT_TRUE(lock.Held());
    const RunResult run = RunProgram("morvex", {"-t", "GAME"}, directory.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardOutput, std::string(kBanner) + "\nError: can't open archive GAME.$Z\n");
  }
  {
    SCOPED_TRACE("a locked file under the output name is a taken name");
    WriteBytes(directory.File("PROG.$B"), {'k', 'e', 'e', 'p'});
    LockedFile lock(directory.File("PROG.$B"));
    ASSERT_TRUE(lock.Held());
    const RunResult run = RunProgram("morvex", {"GAME"}, directory.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput,
              std::string(kBanner) + kArchiveLine + "Extracting: PROG     B  ->  PROG.$B0\n");
    // The new file can be read while the lock is still held, but PROG.$B itself has to wait until
    // the block has ended.
    EXPECT_EQ(ReadBytes(directory.File("PROG.$B0")), Extracted(entry));
  }
  EXPECT_EQ(ReadBytes(directory.File("PROG.$B")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  {
    SCOPED_TRACE("a locked archive or image is not replaced, and nothing is left beside it");
    WriteBytes(directory.File("data"), {'1', '2', '3'});
    WriteBytes(directory.File("A.$Z"), {'o', 'l', 'd'});
    WriteBytes(directory.File("disk.trd"), {'o', 'l', 'd'});
    // Both locks are held across both runs, and -f is given each time: permission to replace does
    // not help against a file that another handle keeps closed.
    LockedFile archiveLock(directory.File("A.$Z"));
    LockedFile imageLock(directory.File("disk.trd"));
    ASSERT_TRUE(archiveLock.Held() && imageLock.Held());
    RunResult run = RunProgram("morvex-pack", {"-f", "A", "data"}, directory.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError, "morvex-pack: cannot write A.$Z; nothing was written\n");
    run = RunProgram("morvex-image", {"-f", "disk.trd", "GAME"}, directory.path());
    EXPECT_EQ(run.exitStatus, 2);
    // The message names disk.trd.tmp, so the listing at the end of the test also shows that this
    // temporary file was removed after the failed rename.
    EXPECT_EQ(run.standardError,
              "morvex-image: can't rename disk.trd.tmp to disk.trd; nothing written\n");
  }
  EXPECT_EQ(ReadBytes(directory.File("A.$Z")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(ReadBytes(directory.File("disk.trd")), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // The full listing shows that the failed runs left nothing behind and that PROG.$B0 is the only
  // file added by extraction.
  EXPECT_EQ(
      ListDirectory(directory.path()),
      (std::vector<std::string>{"A.$Z", "GAME.$Z", "PROG.$B", "PROG.$B0", "data", "disk.trd"}));
}

// The host's own rules, called directly.
TEST(WindowsHostRules, CreatesNeverReplaceAndOnlyOrdinaryFilesOpen) {
  TemporaryDirectory directory;
  WindowsHost host;
  WriteBytes(directory.File("Kept.Txt"), {'k'});
  ASSERT_TRUE(MakeDirectory(directory.File("folder")));
  FileHandle file;
  // The names cover an existing file in two other spellings, a folder, a bare device and a device
  // name with an extension inside an ordinary directory. Creation must fail for each and leave the
  // handle closed.
  for (const std::string& name :
       {directory.File("kept.txt"), directory.File("KEPT.TXT"), directory.File("folder"),
        std::string("NUL"), directory.File("con.txt")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(CreateNewFile(host, name.c_str(), file));
    EXPECT_FALSE(IsOpen(file));
  }
  EXPECT_EQ(ReadBytes(directory.File("Kept.Txt")), std::vector<uint8_t>{'k'});
  for (const std::string& name : {directory.File("folder"), std::string("NUL"), std::string("CON"),
                                  std::string("\\\\.\\NUL"), directory.File("absent")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(OpenExistingFile(host, name.c_str(), file));
  }
  EXPECT_TRUE(NameIsTaken(host, directory.File("KEPT.txt").c_str()));
  // No such file exists here; the device name alone makes it taken.
  EXPECT_TRUE(NameIsTaken(host, directory.File("aux.$C").c_str()));
  // A folder does not count as a taken name, although CreateNewFile fails on it above. An answer
  // of false therefore does not promise that creating the file will work.
  EXPECT_FALSE(NameIsTaken(host, directory.File("folder").c_str()));
  EXPECT_FALSE(NameIsTaken(host, directory.File("absent").c_str()));
  // A rename that must not replace fails on a name in another case; with replacing it works.
  WriteBytes(directory.File("new"), {'n'});
  EXPECT_FALSE(
      RenameFile(host, directory.File("new").c_str(), directory.File("KEPT.txt").c_str(), false));
  EXPECT_EQ(ReadBytes(directory.File("Kept.Txt")), std::vector<uint8_t>{'k'});
  EXPECT_TRUE(
      RenameFile(host, directory.File("new").c_str(), directory.File("kept.txt").c_str(), true));
  EXPECT_EQ(ReadBytes(directory.File("kept.txt")), std::vector<uint8_t>{'n'});
  // Permission to replace does not open the way to a device name; the target is refused even with
  // true.
  EXPECT_FALSE(RenameFile(host, directory.File("kept.txt").c_str(), "LPT1.txt", true));
  // A file written through the host reads back the same, under a name beyond ASCII.
  const std::string name = directory.File("\xC3\xA9t\xC3\xA9.$C");
  ASSERT_TRUE(CreateNewFile(host, name.c_str(), file));
  // These calls take the host as their first argument, which tells them apart from the Windows
  // functions of the same names.
  ASSERT_TRUE(WriteFile(host, file, "abc", 3));
  EXPECT_TRUE(SyncFile(host, file));
  EXPECT_TRUE(CloseFile(host, file));
  // Asks Windows directly instead of the host, so a name that the host garbled the same way when
  // writing and reading would still be noticed.
  EXPECT_TRUE(GetFileAttributesW(Wide(name).c_str()) != INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(OpenExistingFile(host, name.c_str(), file));
  uint64_t size = 0;
  EXPECT_TRUE(GetFileSize(host, file, size));
  EXPECT_EQ(size, 3u);
  char bytes[4] = {};
  // Asks for one byte more than the file holds and must get 3, the count actually read. The fourth
  // byte keeps its zero from the initializer and ends the string for the comparison below.
  EXPECT_EQ(ReadFile(host, file, bytes, 4), 3);
  EXPECT_STREQ(bytes, "abc");
  EXPECT_TRUE(CloseFile(host, file));
  EXPECT_TRUE(RemoveFile(host, name.c_str()));
}

}  // namespace
}  // namespace morvex::testing
