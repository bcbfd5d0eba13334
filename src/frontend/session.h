// session.h: the session layer: one Kelpa archive from its name to its files, as every program
// reads it. Name resolution, the two entry buffers and their lifetime, the entries in stream
// order, unpacking and checking one and what became of it, the Hobeta file it becomes and the
// name it is written under, and every text of morvex's report (banner, listing, test and extract
// lines, fatal errors, also unframed, for the other programs). Programs and the C API use
// src/frontend through this header alone, and take from it what they would otherwise copy:
// the output-name rule, the entry's description (entry_header.h), StringOut, the fatal texts and
// the entry buffers; the formats and the host stay one floor down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/entry_buffers.h"
#include "archive/entry_fate.h"
#include "archive/entry_header.h"
#include "archive/extracted_file.h"
#include "archive/fatal_error.h"
#include "archive/volume_stream.h"
#include "explode/crc32.h"
#include "explode/explode.h"
#include "frontend/output_placement.h"
#include "platform/host.h"

namespace morvex {

inline constexpr uint32_t kOutputNameSize = 16;

// What the check of one entry came to: the decoder's failure or the CRC check's verdict under
// their own numbers, or a method that nothing here unpacks.
enum class [[nodiscard]] EntryCheck : int{
    Good = 0,
    InvalidCode = static_cast<int>(DecodeResult::InvalidCode),                // corrupted data
    OverSubscribedCode = static_cast<int>(DecodeResult::OverSubscribedCode),  // corrupted data
    NoMemory = static_cast<int>(DecodeResult::NoMemory),  // no memory for the decoding tables
    BadCrc = static_cast<int>(CrcCheck::Bad),             // unpacked, but the CRC differs
    UnknownMethod = 6,  // neither stored nor imploded: skipped, nothing unpacked
};

// One archive being read. The record is large (the decoder's window) but takes no heap block
// itself: the two entry buffers are the only blocks it holds between entries, so a heap that
// runs out is always FatalError 7 and never an exception. A program keeps it on its stack.
struct Session {
  explicit Session(Host& sessionHost) : host(sessionHost) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Host& host;
  ArchiveStream stream;
  EntryInfo entry;                  // the current entry, valid after ReadNextEntry's kReadDone
  uint8_t* inputBuffer = nullptr;   // kEntryBufferSize bytes: the entry's packed data
  uint8_t* outputBuffer = nullptr;  // kEntryBufferSize bytes: the entry's unpacked data
  ExplodeState explode;             // the decoder's window and counters, reused entry by entry
  char outputName[kOutputNameSize] = {};  // NAME.$T with an optional suffix, no directory
  const char* errorArgument = nullptr;    // what the message of the last FatalError names

  // Where the session stands in the stream.
  ArchiveMode resolvedMode = ArchiveMode::Unresolved;  // as the name resolved, for a rewind
  uint32_t entriesRead = 0;        // the current entry is number entriesRead - 1
  StreamResult ended = kReadDone;  // kReadEnd or the fatal result once the reader stopped
  // False once a read that failed inside the next entry has overwritten `entry` and the
  // buffers with what it got of that one: the current entry must then be read again.
  bool currentIntact = true;
  bool entryChecked = false;  // the current entry has been checked: `check` holds it
  EntryCheck check = EntryCheck::Good;
};

// --- Opening and reading -------------------------------------------------------------------

// Turns `argument` into stream.archiveName and stream.mode: NAME tries NAME.$Z, then NAME.$Z0;
// NAME.$Z tries only itself; NAME.$Zn tries only NAME.$Z0. Nothing is left open. Returns
// kNoFatalError, or kCantOpenArchive with `errorArgument` naming the last candidate, or
// `argument` itself when the name would not fit the name buffer.
[[nodiscard]] FatalError ResolveArchiveName(Host& host, const char* argument, ArchiveStream& stream,
                                            const char*& errorArgument);

// Resolves `argument` and takes the two entry buffers, zero-filled. Returns kNoFatalError;
// kCantOpenArchive (session.errorArgument names the file); or kInsufficientMemory, holding
// nothing.
[[nodiscard]] FatalError OpenArchive(Session& session, const char* argument);

// Finishes or rolls back what a morvex-pack or morvex-image run killed while it replaced the
// archive `argument` names (NAME, NAME.$Z, or a volume of NAME.$Z0) left, by the journal beside
// its first volume (atomic_output.h), so that the archive is whole again before it is read.
// The programs call it; the library never changes a caller's files.
// Nothing is allocated unless a journal is found.
void RecoverInterruptedWrites(Host& host, const char* argument);

// Takes the two entry buffers (input first), zero-filled. Returns kNoFatalError, or
// kInsufficientMemory with neither held.
[[nodiscard]] FatalError TakeEntryBuffers(Session& session);

// Gives back the input and then the output buffer and closes the open volume. Safe to repeat.
void CloseArchive(Session& session);

// Goes back to before the first entry, as the archive stood when it was opened: no volume
// open, buffers and window zero-filled.
void RewindArchive(Session& session);

// Reads the next entry into session.entry and session.inputBuffer. Returns kReadDone, kReadEnd
// or the reader's fatal result, with session.errorArgument naming the volume concerned. Once the
// reader has stopped, the same result comes back without another read.
[[nodiscard]] StreamResult ReadNextEntry(Session& session);

// Makes entry `index` (0 for the first) the current one, reading on, or again from the start for
// an earlier entry. The entry then unpacks as morvex unpacks it whichever entries were unpacked
// before: what it depends on of the entries before it is what reading them left in the input
// buffer, and a match reaching back before an entry's start reads zeros, never an earlier
// entry's bytes. Returns kReadDone, kReadEnd when the archive has fewer entries, or a fatal
// result.
[[nodiscard]] StreamResult SeekEntry(Session& session, uint32_t index);

// Unpacks the current entry when it is imploded and checks its CRC, printing nothing; a second
// call gives the first one's result. Returns an EntryCheck.
[[nodiscard]] EntryCheck CheckEntry(Session& session);

// What became of the entry, by its check: Good, CrcFailed, Corrupted (either fault of the
// decoder), NoMemory or UnknownMethod.
[[nodiscard]] EntryFate FateOf(EntryCheck check);

// --- The file an entry becomes -------------------------------------------------------------

// The bytes of the entry that its file carries: the first `count` bytes of `bytes` (what the CRC
// check covered and what the entry supplied, cut at sectorBytes). Zero bytes follow them. The
// rule is the archive library's (extracted_file.h), which the salvage reader shares.
using EntryData = ExtractedData;
[[nodiscard]] EntryData DataToWrite(const Session& session);

// Size of the Hobeta file of the current entry: its header and its sectors.
[[nodiscard]] uint32_t HobetaFileSize(const EntryInfo& entry);

// Copies the Hobeta file that morvex writes for the current, checked entry: HobetaFileSize
// bytes to `destination`.
void CopyHobetaFile(const Session& session, uint8_t* destination);

// The two forms of an entry's file: the Hobeta file morvex writes, or the entry's data alone.
enum class FileNameForm : uint8_t {
  Hobeta,  // NAME.$T
  Raw,     // NAME.T
};

// The longest name WriteEntryFileName writes, its NUL included: eight characters, ".$" and the
// type.
inline constexpr std::size_t kEntryFileNameSize = 12;

// Writes to `name` the name morvex gives the file of the entry whose display name (as
// EntryInfo::displayName: eight name characters, a blank, the type) is `displayName`, before
// any suffix that keeps it free: the eight characters with trailing blanks cut but never the
// first, ".$" (Raw: ".") and the type, each character that no file name holds (a blank, '?' for
// an unprintable byte, DEL, and \ / : * ? " < > | . , + = [ ] ;) as '_'. `name` receives at most
// kEntryFileNameSize bytes with the NUL. Returns the name's length.
std::size_t WriteEntryFileName(const char* displayName, FileNameForm form, char* name);

// The same name as a string.
[[nodiscard]] std::string EntryFileName(const char* displayName,
                                        FileNameForm form = FileNameForm::Hobeta);

// The suffixes that keep a name free, tried in order after the name itself: NAME.$T0 to
// NAME.$T9, then NAME.$Ta to NAME.$Tz.
inline constexpr char kOutputNameSuffixes[] = "0123456789abcdefghijklmnopqrstuvwxyz";

enum OutputNameResult : int {
  kOutputNameFree = 0,   // session.outputName holds a name that nothing has taken
  kOutputNameTaken = 1,  // all 37 candidates are taken
};

// Builds NAME.$T from entry.displayName (WriteEntryFileName; where the host's NAME.$T is a
// device, NAME_.$T) and tries it, then NAME.$T0 to NAME.$T9 and NAME.$Ta to NAME.$Tz, leaving
// the first free one in session.outputName. A name is taken by a file or a link, not by a
// directory, and by the archive's own volume names when the archive lies in the current folder.
[[nodiscard]] OutputNameResult MakeOutputName(Session& session);

// Creates session.outputName (never replacing or following what exists) and writes the entry's
// Hobeta file. Returns kNoFatalError, or kCantCreate when the file cannot be created or written
// in full (a partial file is removed).
[[nodiscard]] FatalError WriteOutputFile(Session& session);

// --- Texts ---------------------------------------------------------------------------------

// Where a report goes: a program's console, or a text that a caller of the library keeps.
class TextOut {
 public:
  TextOut() = default;
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  virtual ~TextOut() = default;
  virtual void Write(const char* text, std::size_t length) = 0;
};

// A text kept in a string of the caller's.
class StringOut final : public TextOut {
 public:
  explicit StringOut(std::string& text) : text_(text) {}
  void Write(const char* text, std::size_t length) override { text_.append(text, length); }

 private:
  std::string& text_;
};

// Standard output of a host.
class ConsoleOut final : public TextOut {
 public:
  explicit ConsoleOut(Host& host) : host_(host) {}
  void Write(const char* text, std::size_t length) override { host_.WriteConsole(text, length); }

 private:
  Host& host_;
};

// Writes text formatted in the usual printf conventions.
void WriteText(TextOut& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The two lines every run of morvex begins with.
void WriteBanner(TextOut& out);

// The usage text.
void WriteUsage(TextOut& out);

// The message of FatalError `error` (1 to 8), a format with at most one "%s".
[[nodiscard]] const char* FatalMessage(FatalError error);

// The short form of FatalError `error` that the companion tools print after a volume's name,
// without the name ("probably missing volume"); "unreadable archive" for kNoFatalError.
[[nodiscard]] const char* FatalSummary(FatalError error);

// The message of `error` with `argument` (null: nothing) in place of its placeholder, unframed:
// "probably missing volume GAMES.$Z1". Nothing for kNoFatalError.
void WriteFatalText(TextOut& out, FatalError error, const char* argument);

// The same message as a string, as the companion tools and the C interface show it.
[[nodiscard]] std::string FatalText(FatalError error, const char* argument);

// The message as morvex prints it: "\nError: ", WriteFatalText, a line end.
void WriteFatalError(TextOut& out, FatalError error, const char* argument);

// The saving in tenths of a percent: 1000 - packed x 1000 / unpacked, 0 when unpacked is 0.
[[nodiscard]] int32_t SavingRatio(int32_t packedSize, int32_t unpackedSize);

struct ListingTotals {
  int32_t rowCount = 0;
  int32_t totalLength = 0;
  int32_t totalSize = 0;
};

// "\nKelpa archive: NAME\n\n", with the archive's own name.
void WriteArchiveLine(TextOut& out, const ArchiveStream& stream);

// One row of the listing, after the column header when it is the first row; counts it.
void WriteListingRow(TextOut& out, const EntryInfo& entry, ListingTotals& totals);

// The listing's totals (rule and figures).
void WriteListingTotals(TextOut& out, const ListingTotals& totals);

enum class ReportMode {
  List,     // -v: a row per entry and the totals; nothing is unpacked
  Test,     // -t: each entry unpacked and checked
  Extract,  // each good entry written as a Hobeta file
};

// Handles the current entry in Test or Extract mode: prints its line, and when extracting
// writes its file. Returns kNoFatalError to go on (whatever became of the entry), or kCantCreate
// when its file could not be created or written; the line is then left unended and
// session.outputName names the file.
[[nodiscard]] FatalError TestOrExtractEntry(Session& session, ReportMode mode, TextOut& out);

// Reads the archive from where the session stands to its end and reports it as morvex does in
// `mode`: the archive line before the first entry, then the entries' rows or lines, then a
// listing's totals. Returns the FatalError that ended it (session.errorArgument names its
// file), or kNoFatalError at the archive's clean end; the error's text is left to the caller.
[[nodiscard]] FatalError ReportArchive(Session& session, ReportMode mode, TextOut& out);

}  // namespace morvex
